/*
 * Compares the parameter values noted at a program change with those after a state restore, and
 * has the differing ones announced again from the audio thread. Both vectors are indexed by
 * parameter position, and two atomic flags carry the sequence: note, then mark, then replace at
 * the next block.
 */
#include "HostReportRepair.h"

#include <algorithm>

void HostReportRepair::prepare(int parameterCount)
{
    reportedValues.assign(static_cast<std::size_t>(parameterCount), 0.0f);
    // Atomics can be neither copied nor moved, so a whole new vector takes the old one's place
    // instead of a resize.
    outdatedReports = std::vector<std::atomic<bool>>(static_cast<std::size_t>(parameterCount));
}

void HostReportRepair::noteValuesReportedLater(const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    const std::size_t count = std::min(static_cast<std::size_t>(parameters.size()), reportedValues.size());
    for (std::size_t i = 0; i < count; ++i)
        reportedValues[i] = parameters[static_cast<int>(i)]->getValue();
    reportsPending = true;
}

void HostReportRepair::markOutdatedReports(const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    if (!reportsPending.load())
        return;
    const std::size_t count = std::min(static_cast<std::size_t>(parameters.size()), reportedValues.size());
    bool any = false;
    for (std::size_t i = 0; i < count; ++i)
        if (parameters[static_cast<int>(i)]->getValue() != reportedValues[i])
        {
            outdatedReports[i] = true;
            any = true;
        }
    // Raised only after the single marks are set, so the audio thread finds them once it sees this
    // flag.
    if (any)
        outdatedReportsPending = true;
}

void HostReportRepair::replaceOutdatedReports(const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    // A block ends the waiting: a restore after it marks nothing until the next program change.
    reportsPending = false;
    if (!outdatedReportsPending.exchange(false))
        return;
    const std::size_t count = std::min(static_cast<std::size_t>(parameters.size()), outdatedReports.size());
    for (std::size_t i = 0; i < count; ++i)
        if (outdatedReports[i].exchange(false))
        {
            juce::AudioProcessorParameter& parameter = *parameters[static_cast<int>(i)];
            parameter.sendValueChangedMessageToListeners(parameter.getValue());
        }
}
