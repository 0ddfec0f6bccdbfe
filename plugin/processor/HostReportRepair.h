#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

// JUCE's VST3 wrapper hands the values that a program change made on the host's thread to the
// host only with the next block, and says nothing of what a state restore changes. A state
// restored between the two would be undone by the host taking those older values: this keeps
// what the wrapper will report, and the next block reports the restored values in their place.
//
// Threads: noteValuesReportedLater and markOutdatedReports on the host's thread that changes
// programs and state; replaceOutdatedReports at the start of each block on the audio thread.
class HostReportRepair
{
public:
    // Sized once, before the host can change a program.
    void prepare(int parameterCount);

    // A program change on the host's thread has left these values for the wrapper to report.
    void noteValuesReportedLater(const juce::Array<juce::AudioProcessorParameter*>& parameters);
    // A state was restored: the values it changed since the program change are outdated reports.
    void markOutdatedReports(const juce::Array<juce::AudioProcessorParameter*>& parameters);
    // The wrapper reports at the end of this block whatever it was told last. Telling it takes
    // the parameter's listener lock, as the wrapper's own automation of a parameter does on this
    // thread; it happens once after such a restore, for the values it changed.
    void replaceOutdatedReports(const juce::Array<juce::AudioProcessorParameter*>& parameters);

private:
    std::vector<float> reportedValues;
    std::atomic<bool> reportsPending { false };
    std::vector<std::atomic<bool>> outdatedReports;
    std::atomic<bool> outdatedReportsPending { false };
};
