/*
 * Pins the layout that a host sees: order, ids, names, kinds, ranges, defaults, labels and texts
 * of the 460 parameters. An expected table covers the first 39, the effect table yields the next
 * 291, and the temperament preset, root and 128 keys fill the rest. Saved sessions and automation
 * find parameters by id or position, so a failure here can mean that existing projects no longer
 * load as before. The fixture's helpers convert between plain and normalised values, so texts pass
 * through the same parameter calls that a host uses.
 */
#include "ParameterTreeProcessor.h"
#include "PluginTestSupport.h"

#include "ParameterDisplayText.h"
#include "plugin/ParameterLayout.h"
#include "cEfxTable.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Int and IntMeta are the same JUCE class; they differ in whether the parameter reports itself as
// a meta parameter, one whose change may alter others. Float and Bool are expected not to.
enum class Kind
{
    Int,
    IntMeta,
    Float,
    Bool
};

// Limits and default are plain values, not normalised ones. They are floats for all kinds, as in
// JUCE's ranges, so a switch is 0 to 1.
struct FixedParameter
{
    const char* id;
    const char* name;
    Kind kind;
    float min, max, def;
    const char* label;
};

// The position in this table is the host index, from "soundId" at 0 to "dummy" at 38. Its length
// must match kFixedParameterCount, which bounds the loop that reads it, and an entry put in the
// middle moves all later ones.
constexpr FixedParameter kFixed[] = {
    { "soundId", "Sound Id", Kind::Int, 0, 70, 0, "" },
    { "masterTune", "Master Tune", Kind::Float, 413.9f, 466.1f, 440.0f, "Master Tune" },
    { "masterCoarse", "Coarse", Kind::Int, -12, 12, 0, "Coarse" },
    { "masterFine", "Fine", Kind::Int, -100, 100, 0, "Fine" },
    { "masterVolume", "Volume", Kind::Float, -24.0f, 6.0f, 0.0f, "Volume" },
    { "masterPan", "Master Pan", Kind::Int, -64, 63, 0, "" },
    { "modulation", "Modulation", Kind::Int, 0, 127, 0, "" },
    { "q8mcontrol1", "Q8M Control 1", Kind::Int, -64, 63, 0, "" },
    { "q8mcontrol2", "Q8M Control 2", Kind::Int, -64, 63, 0, "" },
    { "q8mcontrol3", "Q8M Control 3", Kind::Int, -64, 63, 0, "" },
    { "q8mcontrol4", "Q8M Control 4", Kind::Int, -64, 63, 0, "" },
    { "q8mcontrol5", "Q8M Control 5", Kind::Int, -64, 63, 0, "" },
    { "q8mcontrol6", "Q8M Control 6", Kind::Int, -64, 63, 0, "" },
    { "revEnable", "Reverb On", Kind::Bool, 0, 1, 1, "" },
    { "revSend", "Reverb Send", Kind::Int, 0, 127, 0, "" },
    { "revType", "Reverb Type", Kind::IntMeta, 0, 23, 0, "" },
    { "revDamp", "Reverb Dampening", Kind::Int, 0, 127, 110, "" },
    { "revSize", "Reverb Room Size", Kind::Int, 0, 127, 68, "" },
    { "revWidth", "Reverb Width", Kind::Int, 0, 127, 127, "" },
    { "revPredelay", "Reverb Predelay", Kind::Int, 0, 127, 10, "" },
    { "revLevel", "Reverb Level", Kind::Int, 0, 127, 30, "" },
    { "efx1Type", "EFX1 Type", Kind::IntMeta, 0, 17, 0, "" },
    { "efx2Type", "EFX2 Type", Kind::IntMeta, 0, 17, 0, "" },
    { "efx3Type", "EFX3 Type", Kind::IntMeta, 0, 17, 0, "" },
    { "efx1On", "EFX1 On", Kind::Bool, 0, 1, 1, "" },
    { "efx2On", "EFX2 On", Kind::Bool, 0, 1, 1, "" },
    { "efx3On", "EFX3 On", Kind::Bool, 0, 1, 1, "" },
    { "velcompPreset", "Velocity Preset", Kind::IntMeta, 0, 23, 0, "" },
    { "velcompPpp", "Velocity Compand - ppp", Kind::Int, 0, 127, 0, "" },
    { "velcompPp", "Velocity Compand - pp", Kind::Int, 0, 127, 16, "" },
    { "velcompP", "Velocity Compand - p", Kind::Int, 0, 127, 32, "" },
    { "velcompMp", "Velocity Compand - mp", Kind::Int, 0, 127, 48, "" },
    { "velcompMf", "Velocity Compand - mf", Kind::Int, 0, 127, 64, "" },
    { "velcompF", "Velocity Compand - f", Kind::Int, 0, 127, 80, "" },
    { "velcompFf", "Velocity Compand - ff", Kind::Int, 0, 127, 96, "" },
    { "velcompFff", "Velocity Compand - fff", Kind::Int, 0, 127, 112, "" },
    { "velcompMax", "Velocity Compand - max", Kind::Int, 0, 127, 127, "" },
    { "exprAssign", "Expression Assign", Kind::Int, 0, 1, 0, "Expression Assign" },
    { "dummy", "Dummy", Kind::Int, 0, 1, 0, "" },
};

class ParameterLayoutTest : public q8m_test::MessageThreadTest
{
protected:
    // The processor's list holds base class pointers; the cast gives access to the id, the range
    // and the conversions.
    juce::RangedAudioParameter& at(int index)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(processor.getParameters()[index]);
        EXPECT_NE(parameter, nullptr) << index;
        return *parameter;
    }

    juce::RangedAudioParameter& byId(const juce::String& id)
    {
        auto* parameter = processor.parameters.getParameter(id);
        EXPECT_NE(parameter, nullptr) << id;
        return *parameter;
    }

    // Takes a plain value such as -12.5. getText expects 0 to 1, so the value is normalised first
    // and the parameter turns it back before formatting.
    juce::String textOf(const juce::String& id, float value)
    {
        auto& parameter = byId(id);
        return parameter.getText(parameter.convertTo0to1(value), 0);
    }

    // The result has passed through the normalised form and is therefore held within the
    // parameter's range. This is why "1 kHz" for a low frequency ends as 7 here, while
    // prmTextToValue alone gives 8.
    float valueOf(const juce::String& id, const juce::String& text)
    {
        auto& parameter = byId(id);
        return parameter.convertFrom0to1(parameter.getValueForText(text));
    }

    juce::String idAt(int index) { return at(index).getParameterID(); }

    q8m_test::ParameterTreeProcessor processor;
};
} // namespace

TEST_F(ParameterLayoutTest, RegistersAllParametersInHostOrder)
{
    // Stops the test on a wrong count, since the lines below reach parameters by fixed index.
    ASSERT_EQ(processor.getParameters().size(), ParameterLayout::getParameterCount());
    // 39 fixed, 291 effect and 130 temperament parameters.
    EXPECT_EQ(ParameterLayout::getParameterCount(), 460);
    EXPECT_EQ(idAt(0), "soundId");
    EXPECT_EQ(idAt(38), "dummy");
    // Effect type 0 has no parameters, so the first one belongs to type 1. The id counts slots
    // from 0 and the visible name from 1: "EFX0..." is shown as "EFX1 ...".
    EXPECT_EQ(idAt(39), "EFX0type1param0");
    EXPECT_EQ(at(39).getName(100), "EFX1 EPTremolo:Speed");
    EXPECT_EQ(idAt(329), "EFX2type17param6");
    EXPECT_EQ(at(329).getName(100), "EFX3 Compressor:Stereo Link");
    EXPECT_EQ(idAt(330), "temperamentPreset");
    EXPECT_EQ(idAt(459), "temperament_N127");
    EXPECT_EQ(at(459).getName(100), "Temperament G8");
    EXPECT_EQ(processor.parameters.state.getType().toString(), "Q8M_Parameters");

    std::set<juce::String> ids;
    for (auto* parameter : processor.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter);
        ASSERT_NE(withId, nullptr);
        // JUCE uses the version hint to order Audio Unit parameters, so a changed hint could move
        // a parameter there even when this list stays the same.
        EXPECT_EQ(withId->getVersionHint(), 1) << withId->getParameterID();
        // insert reports false for an id that is already in the set, which exposes duplicates.
        EXPECT_TRUE(ids.insert(withId->getParameterID()).second) << withId->getParameterID();
    }
}

TEST_F(ParameterLayoutTest, FixedParametersHaveTheirKindsRangesDefaultsAndLabels)
{
    for (int index = 0; index < ParameterLayout::kFixedParameterCount; ++index)
    {
        const FixedParameter& expected = kFixed[index];
        auto& parameter = at(index);
        EXPECT_EQ(parameter.getParameterID(), expected.id) << index;
        EXPECT_EQ(parameter.getName(100), expected.name) << expected.id;
        EXPECT_EQ(parameter.getLabel(), expected.label) << expected.id;
        // Holds in both directions: a parameter that wrongly reports itself as meta fails just
        // like one that should and does not.
        EXPECT_EQ(parameter.isMetaParameter(), expected.kind == Kind::IntMeta) << expected.id;
        // JUCE returns the default normalised. Converting it back can lose the last bits, hence
        // the float comparison with its small tolerance.
        EXPECT_FLOAT_EQ(parameter.convertFrom0to1(parameter.getDefaultValue()), expected.def) << expected.id;
        EXPECT_FLOAT_EQ(parameter.getNormalisableRange().start, expected.min) << expected.id;
        EXPECT_FLOAT_EQ(parameter.getNormalisableRange().end, expected.max) << expected.id;
        // The range cannot tell an integer of 0 to 1 from a switch, so the class itself is
        // checked.
        switch (expected.kind)
        {
        case Kind::Int:
        case Kind::IntMeta:
            EXPECT_NE(dynamic_cast<juce::AudioParameterInt*>(&parameter), nullptr) << expected.id;
            break;
        case Kind::Float:
            ASSERT_NE(dynamic_cast<juce::AudioParameterFloat*>(&parameter), nullptr) << expected.id;
            // Steps of 0.1 fit the one decimal in the texts, and a skew of 1 keeps the host's
            // slider linear.
            EXPECT_FLOAT_EQ(parameter.getNormalisableRange().interval, 0.1f) << expected.id;
            EXPECT_FLOAT_EQ(parameter.getNormalisableRange().skew, 1.0f) << expected.id;
            break;
        case Kind::Bool:
            EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(&parameter), nullptr) << expected.id;
            break;
        }
    }
}

TEST_F(ParameterLayoutTest, EffectParametersFollowTheEffectTable)
{
    const cEfxTable table;
    // Runs on through all three loops without a reset, so one parameter too many or too few makes
    // every later id fail.
    int index = ParameterLayout::kFixedParameterCount;
    for (int slot = 0; slot < ParameterLayout::kEfxSlotCount; ++slot)
        for (int type = 0; type < cEfxTable::kTypeCount; ++type)
        {
            const cEfxTypeInfo& row = table.getEfxType(type);
            // A type with a count of 0 takes no index, so the next type follows directly.
            for (int p = 0; p < row.count; ++p, ++index)
            {
                const cEfxParamInfo& entry = row.params[p];
                // Built here by hand instead of with getEfxParameterId, so that the function is
                // checked against an independent spelling.
                const juce::String id =
                    "EFX" + juce::String(slot) + "type" + juce::String(type) + "param" + juce::String(p);
                const juce::String name = "EFX" + juce::String(slot + 1) + " " + row.name + ":" + entry.name;
                auto& parameter = at(index);
                ASSERT_EQ(parameter.getParameterID(), id);
                EXPECT_EQ(ParameterLayout::getEfxParameterId(slot, type, p), id);
                EXPECT_EQ(parameter.getName(100), name);
                // The label repeats the full name and holds no unit; the unit is part of the text.
                EXPECT_EQ(parameter.getLabel(), name);
                EXPECT_FALSE(parameter.isMetaParameter());
                auto* integer = dynamic_cast<juce::AudioParameterInt*>(&parameter);
                ASSERT_NE(integer, nullptr) << id;
                EXPECT_EQ(integer->getRange().getStart(), entry.min) << id;
                EXPECT_EQ(integer->getRange().getEnd(), entry.max) << id;
                EXPECT_EQ(integer->get(), entry.def) << id;
                // The text must come from the entry's own display type, so a parameter wired to
                // the wrong type fails even if its range is right.
                EXPECT_EQ(parameter.getText(parameter.convertTo0to1(float(entry.def)), 0),
                          juce::String(prmValueToText(entry.def, entry.displayType)))
                    << id;
            }
        }
    // 39 + 3 slots of 97 parameters each = 330, the index where the temperament parameters begin.
    EXPECT_EQ(index, 330);
}

TEST_F(ParameterLayoutTest, TemperamentParameters)
{
    EXPECT_TRUE(byId("temperamentPreset").isMetaParameter());
    EXPECT_FLOAT_EQ(byId("temperamentPreset").getNormalisableRange().end, 25.0f);
    EXPECT_TRUE(byId("temperamentRoot").isMetaParameter());
    EXPECT_FLOAT_EQ(byId("temperamentRoot").getNormalisableRange().end, 11.0f);
    EXPECT_EQ(at(331).getName(100), "Temperament Root Note");

    struct Key
    {
        int key;
        const char* name;
    };
    // The name is the key modulo 12 and the octave is key / 12 - 2: key 70 is 5 octaves and 10
    // semitones, so A#3, and key 127 is 10 octaves and 7, so G8.
    constexpr Key kKeys[] = { { 0, "Temperament C-2" },
                              { 13, "Temperament C#-1" },
                              { 60, "Temperament C3" },
                              { 70, "Temperament A#3" },
                              { 127, "Temperament G8" } };
    for (const Key& k : kKeys)
    {
        // The preset at 330 and the root at 331 come before the keys, so key 60 is at 392.
        auto& parameter = at(332 + k.key);
        EXPECT_EQ(parameter.getParameterID(), "temperament_N" + juce::String(k.key));
        EXPECT_EQ(parameter.getName(100), k.name);
        EXPECT_FALSE(parameter.isMetaParameter());
        EXPECT_FLOAT_EQ(parameter.getNormalisableRange().start, -9999.0f);
        EXPECT_FLOAT_EQ(parameter.getNormalisableRange().end, 9999.0f);
        EXPECT_FLOAT_EQ(parameter.convertFrom0to1(parameter.getDefaultValue()), 0.0f);
    }
}

TEST_F(ParameterLayoutTest, FixedParameterTexts)
{
    EXPECT_EQ(textOf("masterVolume", -24.0f), "-24.0 dB");
    // Zero carries a plus sign too, and the decimal is kept.
    EXPECT_EQ(textOf("masterVolume", 0.0f), "+0.0 dB");
    EXPECT_EQ(textOf("masterVolume", -12.5f), "-12.5 dB");
    EXPECT_FLOAT_EQ(valueOf("masterVolume", "-12.5 dB"), -12.5f);
    EXPECT_EQ(textOf("masterTune", 440.0f), "440.0 Hz");
    EXPECT_EQ(textOf("masterTune", 413.9f), "413.9 Hz");
    EXPECT_FLOAT_EQ(valueOf("masterTune", "441.5 Hz"), 441.5f);
    // The number is read as 1000 and then limited to the top of the range.
    EXPECT_FLOAT_EQ(valueOf("masterTune", "1000"), 466.1f);

    EXPECT_EQ(textOf("masterFine", 0.0f), "+0 cent");
    EXPECT_EQ(textOf("masterFine", -7.0f), "-7 cent");
    EXPECT_FLOAT_EQ(valueOf("masterFine", "-100 cent"), -100.0f);
    EXPECT_FLOAT_EQ(valueOf("masterFine", "-5 cent"), -5.0f);
    EXPECT_EQ(textOf("masterCoarse", 7.0f), "+7 semi");
    // Integer parameters cut off the fraction toward zero: 3.7 gives 3 and, below, -3.7 gives -3,
    // where rounding would give 4 and -4.
    EXPECT_FLOAT_EQ(valueOf("masterCoarse", "3.7"), 3.0f);
    EXPECT_FLOAT_EQ(valueOf("masterCoarse", "-3.7 semi"), -3.0f);

    EXPECT_EQ(textOf("exprAssign", 0.0f), "Expression");
    EXPECT_EQ(textOf("exprAssign", 1.0f), "FX Manual");
    // Case does not matter, but the whole text must match: the extra "!" further down makes it
    // fall back to the first choice, 0.
    EXPECT_FLOAT_EQ(valueOf("exprAssign", "fx MANUAL"), 1.0f);
    EXPECT_FLOAT_EQ(valueOf("exprAssign", "Expression"), 0.0f);
    EXPECT_FLOAT_EQ(valueOf("exprAssign", "FX Manual!"), 0.0f);

    EXPECT_EQ(textOf("soundId", 12.0f), "12");
}

// Two steps act on typed text: the list search may return one past the end, then the parameter's
// range limits it. A Q of 20 is found as 7 and ends as 6. A ratio of 50 needs no limiting, as
// INF:1 at 16 is the first entry not below it.
TEST_F(ParameterLayoutTest, EffectParameterTextsAndClamping)
{
    // Chorus rate: display type 3.
    EXPECT_EQ(textOf("EFX0type5param0", 12.0f), "0.60 Hz");
    EXPECT_FLOAT_EQ(valueOf("EFX0type5param0", "0.6 Hz"), 12.0f);
    // Equalizer low frequency: one past the list clamps to the maximum.
    EXPECT_FLOAT_EQ(valueOf("EFX1type2param0", "1 kHz"), 7.0f);
    // Equalizer Q typed above 12 ends as 6.
    EXPECT_FLOAT_EQ(valueOf("EFX2type2param6", "20"), 6.0f);
    // Compressor ratio typed above every finite entry selects INF:1.
    EXPECT_FLOAT_EQ(valueOf("EFX2type17param1", "50"), 16.0f);
    EXPECT_EQ(textOf("EFX2type17param1", 16.0f), "INF:1");
}

TEST_F(ParameterLayoutTest, ParameterTextsIgnoreTheCLocale)
{
    // Stays active until the end of the test, so formatting and parsing both run under it. The
    // values have fractions because whole numbers would not show a wrong separator.
    q8m_test::ScopedCommaLocale comma;
    EXPECT_EQ(textOf("masterTune", 441.5f), "441.5 Hz");
    EXPECT_FLOAT_EQ(valueOf("masterTune", "441.5 Hz"), 441.5f);
    EXPECT_EQ(textOf("masterVolume", -0.5f), "-0.5 dB");
    EXPECT_EQ(textOf("EFX0type5param0", 12.0f), "0.60 Hz");
    EXPECT_FLOAT_EQ(valueOf("EFX0type5param0", "0.6 Hz"), 12.0f);
}

// Needs no processor, as these functions work from their arguments alone.
TEST(ParameterLayoutIds, EffectIdsDifferOnlyInTheSlotDigit)
{
    EXPECT_EQ(ParameterLayout::getEfxParameterId(0, 5, 2), "EFX0type5param2");
    EXPECT_EQ(ParameterLayout::getEfxParameterId(1, 5, 2), "EFX1type5param2");
    // The id is put together without a table lookup: type 17 ends at parameter 6, and 15 still
    // gives an id. Whether a parameter exists has to be checked elsewhere.
    EXPECT_EQ(ParameterLayout::getEfxParameterId(2, 17, 15), "EFX2type17param15");
    EXPECT_EQ(ParameterLayout::getTemperamentKeyId(60), "temperament_N60");
    EXPECT_STREQ(ParameterLayout::getNoteName(61), "C#");
    // Notes below 0 wrap around to the end of the octave. In C++ -1 % 12 is -1, so a plain
    // remainder would index before the first name.
    EXPECT_STREQ(ParameterLayout::getNoteName(-1), "B");
}
