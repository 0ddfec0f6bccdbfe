/*
 * Turns each parameter instance the families expand to into a JUCE parameter object, in the order
 * of the walk, which becomes the order of the layout. An instance with a row goes to
 * makeParameter, which picks the JUCE class from the row's kind; one without a row takes its
 * range, default and text from its effect table entry. The attribute builders attach a pair of
 * text functions, value to string and back, for the row's text style. The remaining methods
 * forward to ParameterInstances, so ids and counts come from the same place as the walk.
 */
#include "ParameterLayout.h"

#include "ParameterChoices.h"
#include "ParameterDisplayText.h"
#include "cEfxTable.h"

#include <cmath>

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// JUCE orders Audio Unit parameters by this hint, so changing it for ids already in use can move
// them in a host.
constexpr int kVersionHint = 1;

juce::ParameterID makeId(const juce::String& id)
{
    return { id, kVersionHint };
}

// The leading decimal number of a typed text, in any locale; NaN reads as 0.
double parseLeadingNumber(const juce::String& text)
{
    const double value = prmParseDouble(text.toStdString());
    // NaN compares unequal even to itself, so it is replaced here before a parameter has to fit it
    // into its range.
    return std::isnan(value) ? 0.0 : value;
}

// Only the plus has to be added, as a negative number prints its own minus. Zero counts as
// positive and reads "+0".
juce::String signPrefix(double value)
{
    return value >= 0.0 ? "+" : "";
}

juce::String masterTuneText(float value, int)
{
    return juce::String(prmFormatFixed(value, 1)) + " Hz";
}

juce::String volumeText(float value, int)
{
    return signPrefix(value) + juce::String(prmFormatFixed(value, 1)) + " dB";
}

// Only the leading number counts, so a displayed text such as "440.0 Hz" can be typed back with
// its unit.
float parseFloatText(const juce::String& text)
{
    return static_cast<float>(parseLeadingNumber(text));
}

int parseTruncatedInt(const juce::String& text)
{
    return prmTruncateToInt(parseLeadingNumber(text));
}

// The suffix brings its own leading space: 5 with " semi" gives "+5 semi", -5 gives "-5 semi".
juce::String signedIntText(int value, const char* suffix)
{
    return signPrefix(value) + juce::String(value) + suffix;
}

juce::String expressionAssignText(int value)
{
    const char* name = getChoiceName(ParameterChoices::expressionAssign, value);
    // A value without a name shows as a dash, since a null pointer must not reach the String
    // constructor.
    return name != nullptr ? juce::String(name) : juce::String("-");
}

int parseExpressionAssign(const juce::String& text)
{
    // The length comes from the array itself, so a name added there is searched without a change
    // here.
    return prmFindName(text.toStdString(), ParameterChoiceNames::kExpressionAssign,
                       static_cast<int>(std::size(ParameterChoiceNames::kExpressionAssign)));
}

juce::AudioParameterIntAttributes intAttributes(const ParameterRow& row)
{
    auto attributes = juce::AudioParameterIntAttributes().withMeta(row.meta).withLabel(row.label);
    switch (row.text)
    {
    case ParameterText::semitones:
        return attributes.withStringFromValueFunction([](int value, int) { return signedIntText(value, " semi"); })
            .withValueFromStringFunction(parseTruncatedInt);
    case ParameterText::cents:
        return attributes.withStringFromValueFunction([](int value, int) { return signedIntText(value, " cent"); })
            .withValueFromStringFunction(parseTruncatedInt);
    case ParameterText::expressionAssign:
        return attributes.withStringFromValueFunction([](int value, int) { return expressionAssignText(value); })
            .withValueFromStringFunction(parseExpressionAssign);
    // These styles keep JUCE's own integer text. They are listed instead of a default label so
    // that the compiler can warn when a new style is not handled.
    case ParameterText::number:
    case ParameterText::masterTune:
    case ParameterText::volume:
        break;
    }
    return attributes;
}

juce::AudioParameterFloatAttributes floatAttributes(const ParameterRow& row)
{
    auto attributes = juce::AudioParameterFloatAttributes().withMeta(row.meta).withLabel(row.label);
    switch (row.text)
    {
    case ParameterText::masterTune:
        return attributes.withStringFromValueFunction(masterTuneText).withValueFromStringFunction(parseFloatText);
    case ParameterText::volume:
        return attributes.withStringFromValueFunction(volumeText).withValueFromStringFunction(parseFloatText);
    case ParameterText::number:
    case ParameterText::semitones:
    case ParameterText::cents:
    case ParameterText::expressionAssign:
        break;
    }
    return attributes;
}

// Needs an instance with a row; createParameterLayout sends those without one to makeEfxParameter.
std::unique_ptr<juce::RangedAudioParameter> makeParameter(const ParameterInstance& instance)
{
    const ParameterRow& row = *instance.row;
    switch (row.kind)
    {
    case ParameterKind::decimal:
    {
        // Values snap to tenths, the same precision the texts show: 413.9 to 466.1 Hz makes 522
        // steps.
        constexpr float kInterval = 0.1f;
        return std::make_unique<juce::AudioParameterFloat>(
            makeId(instance.id), juce::String(instance.name),
            juce::NormalisableRange<float>(row.minimum, row.maximum, kInterval), row.defaultValue,
            floatAttributes(row));
    }
    case ParameterKind::toggle:
        return std::make_unique<juce::AudioParameterBool>(makeId(instance.id), juce::String(instance.name),
                                                          row.defaultValue > 0.0f);
    case ParameterKind::integer:
        break;
    }
    // Rows hold their limits as decimals, so the casts would drop a fraction in an integer row.
    return std::make_unique<juce::AudioParameterInt>(makeId(instance.id), juce::String(instance.name),
                                                     static_cast<int>(row.minimum), static_cast<int>(row.maximum),
                                                     static_cast<int>(row.defaultValue), intAttributes(row));
}

std::unique_ptr<juce::RangedAudioParameter> makeEfxParameter(const ParameterInstance& instance)
{
    const cEfxParamInfo& entry = *instance.efx;
    // Copied out so that the text lambdas, which live as long as the parameter, hold a plain
    // number and no reference to the instance or its entry.
    const int displayType = entry.displayType;
    const juce::String name(instance.name);
    return std::make_unique<juce::AudioParameterInt>(
        makeId(instance.id), name, entry.min, entry.max, entry.def,
        juce::AudioParameterIntAttributes()
            .withLabel(name)
            .withStringFromValueFunction(
                [displayType](int value, int) { return juce::String(prmValueToText(value, displayType)); })
            .withValueFromStringFunction(
                [displayType](const juce::String& text) { return prmTextToValue(text.toStdString(), displayType); }));
}

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout ParameterLayout::createParameterLayout(
    const ParameterFamilies& families)
{
    Layout layout;
    forEachParameter(families, [&layout](const ParameterInstance& instance) {
        // A null row marks a slot's effect parameter, whose efx entry is then dereferenced.
        layout.add(instance.row != nullptr ? makeParameter(instance) : makeEfxParameter(instance));
    });
    return layout;
}

void ParameterLayout::forEachParameter(const ParameterFamilies& families,
                                       const std::function<void(const ParameterInstance&)>& visit)
{
    ParameterInstances::forEach(families, visit);
}

int ParameterLayout::getParameterCount(const ParameterFamilies& families)
{
    return ParameterInstances::countParameters(families);
}

int ParameterLayout::getEfxParametersPerSlot()
{
    return ParameterInstances::countEfxParametersPerSlot();
}

juce::String ParameterLayout::getEfxParameterId(int slot, int type, int index)
{
    return ParameterInstances::getEfxParameterId(slot, type, index);
}

juce::String ParameterLayout::getTemperamentKeyId(int key)
{
    return ParameterInstances::getTemperamentKeyId(key);
}

const char* ParameterLayout::getNoteName(int note)
{
    // The leading :: is needed: without it the name would find this member and call itself without
    // end.
    return ::getNoteName(note);
}
