#include "ParameterLayout.h"

#include "ParameterDisplayText.h"
#include "cEfxTable.h"

#include <cmath>

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

constexpr int kVersionHint = 1;

constexpr const char* kNoteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
constexpr const char* kExpressionAssignNames[] = { "Expression", "FX Manual" };

// The octave number of MIDI key 0.
constexpr int kLowestOctave = -2;

juce::ParameterID makeId(const juce::String& id)
{
    return { id, kVersionHint };
}

// The leading decimal number of a typed text, in any locale; NaN reads as 0.
double parseLeadingNumber(const juce::String& text)
{
    const double value = prmParseDouble(text.toStdString());
    return std::isnan(value) ? 0.0 : value;
}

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

float parseFloatText(const juce::String& text)
{
    return static_cast<float>(parseLeadingNumber(text));
}

int parseTruncatedInt(const juce::String& text)
{
    return prmTruncateToInt(parseLeadingNumber(text));
}

juce::String signedIntText(int value, const char* suffix)
{
    return signPrefix(value) + juce::String(value) + suffix;
}

juce::String expressionAssignText(int value)
{
    return value == 0 || value == 1 ? juce::String(kExpressionAssignNames[value]) : juce::String("-");
}

int parseExpressionAssign(const juce::String& text)
{
    return prmFindName(text.toStdString(), kExpressionAssignNames, 2);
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

std::unique_ptr<juce::RangedAudioParameter> makeParameter(const ParameterInstance& instance)
{
    const ParameterRow& row = *instance.row;
    switch (row.kind)
    {
    case ParameterKind::decimal:
    {
        constexpr float kInterval = 0.1f;
        return std::make_unique<juce::AudioParameterFloat>(
            makeId(instance.id), instance.name, juce::NormalisableRange<float>(row.minimum, row.maximum, kInterval),
            row.defaultValue, floatAttributes(row));
    }
    case ParameterKind::toggle:
        return std::make_unique<juce::AudioParameterBool>(makeId(instance.id), instance.name, row.defaultValue > 0.0f);
    case ParameterKind::integer:
        break;
    }
    return std::make_unique<juce::AudioParameterInt>(makeId(instance.id), instance.name, static_cast<int>(row.minimum),
                                                     static_cast<int>(row.maximum), static_cast<int>(row.defaultValue),
                                                     intAttributes(row));
}

std::unique_ptr<juce::RangedAudioParameter> makeEfxParameter(const ParameterInstance& instance)
{
    const cEfxParamInfo& entry = *instance.efx;
    const int displayType = entry.displayType;
    return std::make_unique<juce::AudioParameterInt>(
        makeId(instance.id), instance.name, entry.min, entry.max, entry.def,
        juce::AudioParameterIntAttributes()
            .withLabel(instance.name)
            .withStringFromValueFunction(
                [displayType](int value, int) { return juce::String(prmValueToText(value, displayType)); })
            .withValueFromStringFunction(
                [displayType](const juce::String& text) { return prmTextToValue(text.toStdString(), displayType); }));
}

void visitRow(const ParameterRow& row, const std::function<void(const ParameterInstance&)>& visit)
{
    ParameterInstance instance;
    instance.row = &row;
    switch (row.repeat)
    {
    case ParameterRepeat::once:
        instance.id = row.id;
        instance.name = row.name;
        instance.address = row.address;
        visit(instance);
        break;
    case ParameterRepeat::perSlot:
        for (int slot = 0; slot < ParameterLayout::kEfxSlotCount; ++slot)
        {
            instance.id = juce::String(row.id).replace("%d", juce::String(slot + 1));
            instance.name = juce::String(row.name).replace("%d", juce::String(slot + 1));
            instance.address = row.address + slot * kEfxSlotIdStride;
            instance.slot = slot;
            visit(instance);
        }
        break;
    case ParameterRepeat::perKey:
        for (int key = 0; key < ParameterLayout::kTemperamentKeyCount; ++key)
        {
            instance.id = row.id + juce::String(key);
            instance.name = juce::String(row.name) + " " + ParameterLayout::getNoteName(key) +
                            juce::String(key / 12 + kLowestOctave);
            instance.address = row.address + key;
            instance.key = key;
            visit(instance);
        }
        break;
    }
}

void visitEfxParameters(const std::function<void(const ParameterInstance&)>& visit)
{
    const cEfxTable table;
    for (int slot = 0; slot < ParameterLayout::kEfxSlotCount; ++slot)
    {
        for (int type = 0; type < cEfxTable::kTypeCount; ++type)
        {
            const cEfxTypeInfo& info = table.getEfxType(type);
            for (int index = 0; index < info.count; ++index)
            {
                ParameterInstance instance;
                instance.id = ParameterLayout::getEfxParameterId(slot, type, index);
                instance.name = "EFX" + juce::String(slot + 1) + " " + info.name + ":" + info.params[index].name;
                instance.address = slot * kEfxSlotIdStride + kEfxFirstParamId + index;
                instance.slot = slot;
                instance.efxType = type;
                instance.efxIndex = index;
                instance.efx = &info.params[index];
                visit(instance);
            }
        }
    }
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout ParameterLayout::createParameterLayout(
    const ParameterFamilies& families)
{
    Layout layout;
    forEachParameter(families, [&layout](const ParameterInstance& instance) {
        layout.add(instance.row != nullptr ? makeParameter(instance) : makeEfxParameter(instance));
    });
    return layout;
}

void ParameterLayout::forEachParameter(const ParameterFamilies& families,
                                       const std::function<void(const ParameterInstance&)>& visit)
{
    for (std::size_t i = 0; i < families.fixedCount; ++i)
        for (const ParameterRow& row : families.fixed[i])
            visitRow(row, visit);
    visitEfxParameters(visit);
    for (const ParameterRow& row : families.temperament)
        visitRow(row, visit);
}

juce::String ParameterLayout::getEfxParameterId(int slot, int type, int index)
{
    return "EFX" + juce::String(slot) + "type" + juce::String(type) + "param" + juce::String(index);
}

juce::String ParameterLayout::getTemperamentKeyId(int key)
{
    return "temperament_N" + juce::String(key);
}

const char* ParameterLayout::getNoteName(int note)
{
    return kNoteNames[((note % 12) + 12) % 12];
}
