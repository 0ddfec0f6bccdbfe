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

juce::AudioParameterIntAttributes signedIntText(const char* label, const char* suffix)
{
    return juce::AudioParameterIntAttributes()
        .withLabel(label)
        .withStringFromValueFunction(
            [suffix](int value, int) { return signPrefix(value) + juce::String(value) + suffix; })
        .withValueFromStringFunction(parseTruncatedInt);
}

juce::AudioParameterIntAttributes meta()
{
    return juce::AudioParameterIntAttributes().withMeta(true);
}

void addInt(Layout& layout, const char* id, const char* name, int min, int max, int def,
            const juce::AudioParameterIntAttributes& attributes = {})
{
    layout.add(std::make_unique<juce::AudioParameterInt>(makeId(id), name, min, max, def, attributes));
}

void addFloat(Layout& layout, const char* id, const char* name, float min, float max, float def, const char* label,
              juce::String (*toText)(float, int))
{
    constexpr float kInterval = 0.1f;
    layout.add(std::make_unique<juce::AudioParameterFloat>(makeId(id), name,
                                                           juce::NormalisableRange<float>(min, max, kInterval), def,
                                                           juce::AudioParameterFloatAttributes()
                                                               .withLabel(label)
                                                               .withStringFromValueFunction(toText)
                                                               .withValueFromStringFunction(parseFloatText)));
}

void addBool(Layout& layout, const char* id, const char* name, bool def)
{
    layout.add(std::make_unique<juce::AudioParameterBool>(makeId(id), name, def));
}

void addFixedParameters(Layout& layout)
{
    addInt(layout, "soundId", "Sound Id", 0, 70, 0);
    addFloat(layout, "masterTune", "Master Tune", 413.9f, 466.1f, 440.0f, "Master Tune", masterTuneText);
    addInt(layout, "masterCoarse", "Coarse", -12, 12, 0, signedIntText("Coarse", " semi"));
    addInt(layout, "masterFine", "Fine", -100, 100, 0, signedIntText("Fine", " cent"));
    addFloat(layout, "masterVolume", "Volume", -24.0f, 6.0f, 0.0f, "Volume", volumeText);
    addInt(layout, "masterPan", "Master Pan", -64, 63, 0);
    addInt(layout, "modulation", "Modulation", 0, 127, 0);
    addInt(layout, "q8mcontrol1", "Q8M Control 1", -64, 63, 0);
    addInt(layout, "q8mcontrol2", "Q8M Control 2", -64, 63, 0);
    addInt(layout, "q8mcontrol3", "Q8M Control 3", -64, 63, 0);
    addInt(layout, "q8mcontrol4", "Q8M Control 4", -64, 63, 0);
    addInt(layout, "q8mcontrol5", "Q8M Control 5", -64, 63, 0);
    addInt(layout, "q8mcontrol6", "Q8M Control 6", -64, 63, 0);

    // Reverb defaults are those of reverb macro 0.
    addBool(layout, "revEnable", "Reverb On", true);
    addInt(layout, "revSend", "Reverb Send", 0, 127, 0);
    addInt(layout, "revType", "Reverb Type", 0, 23, 0, meta());
    addInt(layout, "revDamp", "Reverb Dampening", 0, 127, 110);
    addInt(layout, "revSize", "Reverb Room Size", 0, 127, 68);
    addInt(layout, "revWidth", "Reverb Width", 0, 127, 127);
    addInt(layout, "revPredelay", "Reverb Predelay", 0, 127, 10);
    addInt(layout, "revLevel", "Reverb Level", 0, 127, 30);

    addInt(layout, "efx1Type", "EFX1 Type", 0, cEfxTable::kTypeCount - 1, 0, meta());
    addInt(layout, "efx2Type", "EFX2 Type", 0, cEfxTable::kTypeCount - 1, 0, meta());
    addInt(layout, "efx3Type", "EFX3 Type", 0, cEfxTable::kTypeCount - 1, 0, meta());
    addBool(layout, "efx1On", "EFX1 On", true);
    addBool(layout, "efx2On", "EFX2 On", true);
    addBool(layout, "efx3On", "EFX3 On", true);

    // The velocity points default to the linear curve.
    addInt(layout, "velcompPreset", "Velocity Preset", 0, 23, 0, meta());
    addInt(layout, "velcompPpp", "Velocity Compand - ppp", 0, 127, 0);
    addInt(layout, "velcompPp", "Velocity Compand - pp", 0, 127, 16);
    addInt(layout, "velcompP", "Velocity Compand - p", 0, 127, 32);
    addInt(layout, "velcompMp", "Velocity Compand - mp", 0, 127, 48);
    addInt(layout, "velcompMf", "Velocity Compand - mf", 0, 127, 64);
    addInt(layout, "velcompF", "Velocity Compand - f", 0, 127, 80);
    addInt(layout, "velcompFf", "Velocity Compand - ff", 0, 127, 96);
    addInt(layout, "velcompFff", "Velocity Compand - fff", 0, 127, 112);
    addInt(layout, "velcompMax", "Velocity Compand - max", 0, 127, 127);

    addInt(layout, "exprAssign", "Expression Assign", 0, 1, 0,
           juce::AudioParameterIntAttributes()
               .withLabel("Expression Assign")
               .withStringFromValueFunction([](int value, int) -> juce::String {
                   return value == 0 || value == 1 ? kExpressionAssignNames[value] : "-";
               })
               .withValueFromStringFunction([](const juce::String& text) {
                   return prmFindName(text.toStdString(), kExpressionAssignNames, 2);
               }));
    addInt(layout, "dummy", "Dummy", 0, 1, 0);
}

void addEfxParameters(Layout& layout)
{
    const cEfxTable table;
    for (int slot = 0; slot < ParameterLayout::kEfxSlotCount; ++slot)
    {
        for (int type = 0; type < cEfxTable::kTypeCount; ++type)
        {
            const cEfxTypeInfo& row = table.getEfxType(type);
            for (int index = 0; index < row.count; ++index)
            {
                const cEfxParamInfo& entry = row.params[index];
                const int displayType = entry.displayType;
                const juce::String name = "EFX" + juce::String(slot + 1) + " " + row.name + ":" + entry.name;
                layout.add(std::make_unique<juce::AudioParameterInt>(
                    makeId(ParameterLayout::getEfxParameterId(slot, type, index)), name, entry.min, entry.max,
                    entry.def,
                    juce::AudioParameterIntAttributes()
                        .withLabel(name)
                        .withStringFromValueFunction(
                            [displayType](int value, int) { return juce::String(prmValueToText(value, displayType)); })
                        .withValueFromStringFunction([displayType](const juce::String& text) {
                            return prmTextToValue(text.toStdString(), displayType);
                        })));
            }
        }
    }
}

void addTemperamentParameters(Layout& layout)
{
    constexpr int kTemperamentTypeCount = 26;
    addInt(layout, "temperamentPreset", "Temperament Preset", 0, kTemperamentTypeCount - 1, 0, meta());
    addInt(layout, "temperamentRoot", "Temperament Root Note", 0, 11, 0, meta());

    // Tuning offset of a key in hundredths of a cent.
    for (int key = 0; key < ParameterLayout::kTemperamentKeyCount; ++key)
    {
        const juce::String name =
            juce::String("Temperament ") + ParameterLayout::getNoteName(key) + juce::String(key / 12 + kLowestOctave);
        layout.add(std::make_unique<juce::AudioParameterInt>(makeId(ParameterLayout::getTemperamentKeyId(key)), name,
                                                             -9999, 9999, 0));
    }
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout ParameterLayout::createParameterLayout()
{
    Layout layout;
    addFixedParameters(layout);
    addEfxParameters(layout);
    addTemperamentParameters(layout);
    return layout;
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
