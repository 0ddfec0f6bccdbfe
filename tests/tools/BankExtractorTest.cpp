/*
 * Checks that presets copied out of a source bank sound the same in the new one. The fixture
 * writes the bank of sourceBank to disk, loads it through the engine as the reference and opens it
 * in the extractor. Tests describe their copies with copyOf, and extract runs them through copy,
 * write and load, so the comparisons are made on what the engine reads back. The plain tests at
 * the end need no such reference and cover refused sources and a bank too large to write.
 */
#include "BankExtractor.h"

#include "ToolsTestSupport.h"
#include "support/Sf2Writer.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Values of the sample type field in a SoundFont 2 sample header.
constexpr std::uint16_t kRightSample = 2;
constexpr std::uint16_t kLeftSample = 4;
constexpr std::uint16_t kMonoSample = 1;

// A small General MIDI-like source: a stereo electric piano with a global zone, a key-off
// click and 24-bit extension bytes, a mono piano that uses one half of the stereo pair, an
// unrelated preset, and a variation preset that layers the first two instruments.
Sf2Writer sourceBank()
{
    Sf2Writer bank;
    bank.setName("Source GM");
    Sf2Writer::Sample left = Sf2Writer::loopedSine("Tine L", 20, 50);
    // One extension byte for each 16-bit word. Only this sample has them, so the bank mixes
    // samples with and without the extra bits.
    left.m_low.assign(left.m_words.size(), 0x5A);
    left.m_sampleType = kLeftSample;
    // Links are sample indices in the order of the addSample calls below: left is 0, right is 1.
    left.m_sampleLink = 1;
    left.m_rootKey = 64;
    // 49 words per period instead of 50 gives the halves different lengths, 980 and 1000 words, so
    // they cannot pass for each other.
    Sf2Writer::Sample right = Sf2Writer::loopedSine("Tine R", 20, 49);
    right.m_sampleType = kRightSample;
    right.m_sampleLink = 0;
    right.m_pitchCorrection = -7;
    bank.addSample(left);
    bank.addSample(right);
    bank.addSample(Sf2Writer::oneShot("Click", { 900, -900, 400, -400, 100, -100, 0, 0 }));
    // Reached only through the preset "Other", so it must not turn up in copies of the remaining
    // presets.
    bank.addSample(Sf2Writer::loopedSine("Unused", 10, 40));

    auto& stereo = bank.addInstrument("Tine Stereo");
    stereo.globalZone().generator(sf2::kInitialAttenuation, 30).generator(sf2::kReleaseVolEnv, -1200);
    stereo.addZone().keyRange(0, 100).generator(sf2::kPan, -500).generator(sf2::kSampleModes, 1).sample(0);
    stereo.addZone()
        .keyRange(0, 100)
        .generator(sf2::kPan, 500)
        .generator(sf2::kSampleModes, 1)
        .modulator(sf2::source(1, true), sf2::kVibLfoToPitch, 50)
        .sample(1);
    // The preset zone of "Stereo EP" ends at key 120, so there the click sounds on keys 101 to
    // 120, up to velocity 90. Its component tag 10 is the one the tag tests look for.
    stereo.addZone().keyRange(101, 127).velocityRange(0, 90).component(10).sample(2);

    auto& mono = bank.addInstrument("Piano Mono");
    // Uses the left half without its partner, which is what makes a lone half possible in a copy.
    mono.addZone().keyRange(21, 108).generator(sf2::kCoarseTune, -12).sample(0);

    auto& other = bank.addInstrument("Other");
    other.addZone().sample(3);

    auto& ep = bank.addPreset("Stereo EP", 4, 0);
    ep.globalZone()
        .generator(sf2::kInitialAttenuation, 20)
        .modulator(sf2::source(7, true), sf2::kInitialAttenuation, 100);
    ep.addZone().keyRange(0, 120).generator(sf2::kChorusEffectsSend, 200).instrument(stereo.m_index);
    bank.addPreset("Mono Piano", 0, 0).addZone().instrument(mono.m_index);
    bank.addPreset("Other", 6, 0).addZone().instrument(other.m_index);
    // Shares program 4 with "Stereo EP" and differs only in bank 8, so a lookup that ignored the
    // bank would find the wrong preset.
    auto& layered = bank.addPreset("Layered", 4, 8);
    layered.addZone().instrument(stereo.m_index);
    layered.addZone().velocityRange(64, 127).instrument(mono.m_index);
    return bank;
}

// Takes the source address bank first, the reverse of addPreset: copyOf(8, 4, ...) means the
// preset added with program 4 and bank 8.
PresetCopy copyOf(int sourceBank, int sourceProgram, const std::string& name, int program, int pluginType = 2)
{
    PresetCopy copy;
    copy.m_sourceBank = sourceBank;
    copy.m_sourceProgram = sourceProgram;
    copy.m_name = name;
    copy.m_program = program;
    copy.m_pluginType = pluginType;
    return copy;
}

// Equal names fall together in the set, so a sample copied twice does not show here; tests that
// care also check the list's count.
std::set<std::string> sampleNames(const cXfont& font)
{
    std::set<std::string> names;
    for (int i = 0; i < font.m_sampleList.getCount(); ++i)
        names.insert(font.m_sampleList.get(i)->m_name);
    return names;
}

const cXSample* sampleNamed(const cXfont& font, const std::string& name)
{
    for (int i = 0; i < font.m_sampleList.getCount(); ++i)
        if (font.m_sampleList.get(i)->m_name == name)
            return font.m_sampleList.get(i);
    return nullptr;
}

// Compares by pointer, not by name, to give the position that a sample link has to hold. The
// sample must come from the same font.
int indexOf(const cXfont& font, const cXSample* sample)
{
    for (int i = 0; i < font.m_sampleList.getCount(); ++i)
        if (font.m_sampleList.get(i) == sample)
            return i;
    return -1;
}

// Holds the source twice: as the engine loads it, for comparison, and as the extractor opened it,
// for copying.
class BankExtractorTest : public testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so tests can use m_source without
    // checking it.
    void SetUp() override
    {
        ASSERT_TRUE(sourceBank().write(m_folder.file("source.sf2")));
        m_source = loadFont(m_folder.file("source.sf2"));
        ASSERT_NE(m_source, nullptr);
        std::string error;
        ASSERT_TRUE(m_extractor.open(m_folder.file("source.sf2"), error)) << error;
    }

    // Copies, writes and loads the new bank as the engine does, under the block.
    std::unique_ptr<cXfont> extract(const std::vector<PresetCopy>& copies, int block = 0, const char* name = "copy.sf2")
    {
        SoundFontWriter target;
        std::string error;
        // Non-fatal checks, since the fatal ones cannot be used in a function that returns a
        // value. Callers test the returned font for null before using it.
        EXPECT_TRUE(m_extractor.copy(copies, target, error)) << error;
        EXPECT_TRUE(target.write(m_folder.file(name), error)) << error;
        return loadFont(m_folder.file(name), block);
    }

    // Swaps the order for presetAt, which takes the program before the bank. The result is
    // dereferenced unchecked, so the preset must exist in sourceBank.
    const cXPreset& sourcePreset(int bank, int program) const { return *presetAt(*m_source, program, bank, 0); }

    // Declared first and so destroyed last, after the font and the extractor that were opened from
    // files in it.
    ToolFolder m_folder;
    std::unique_ptr<cXfont> m_source;
    BankExtractor m_extractor;
};

TEST_F(BankExtractorTest, CopiesAPresetWithOnlyTheInstrumentsAndSamplesItUses)
{
    // Target program 3 and block 5 both differ from the source's address, so the lookup below
    // succeeds only if the new address was applied.
    const std::unique_ptr<cXfont> copy = extract({ copyOf(0, 4, "Tine", 3) }, 5);
    ASSERT_NE(copy, nullptr);

    ASSERT_EQ(copy->m_presetList.getCount(), 1);
    const cXPreset* preset = presetAt(*copy, 3, 0, 5);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->m_name, "Tine");
    expectSameSound(sourcePreset(0, 4), *preset);

    EXPECT_EQ(copy->m_instrumentList.getCount(), 1);
    // "EOS" is the terminal header that closes a SoundFont 2 sample list; the engine's list
    // includes it.
    EXPECT_EQ(sampleNames(*copy), (std::set<std::string> { "Tine L", "Tine R", "Click", "EOS" }));
}

TEST_F(BankExtractorTest, CopiesEachInstrumentAndSampleOnceForPresetsThatShareThem)
{
    const std::unique_ptr<cXfont> copy =
        extract({ copyOf(0, 4, "Tine", 0), copyOf(8, 4, "Layered", 1), copyOf(0, 0, "Piano", 2) });
    ASSERT_NE(copy, nullptr);

    // The three presets refer to instruments four times, the stereo one twice and the mono one
    // twice, which leaves two after sharing.
    EXPECT_EQ(copy->m_instrumentList.getCount(), 2);
    EXPECT_EQ(copy->m_sampleList.getCount(), 4); // Tine L, Tine R, Click and the terminal header
    expectSameSound(sourcePreset(0, 4), *presetAt(*copy, 0, 0, 0));
    expectSameSound(sourcePreset(8, 4), *presetAt(*copy, 1, 0, 0));
    expectSameSound(sourcePreset(0, 0), *presetAt(*copy, 2, 0, 0));
    // Both presets begin with the stereo instrument, so their first zones must name the same copy.
    EXPECT_EQ(presetAt(*copy, 1, 0, 0)->m_zoneList.get(0)->m_instrument,
              presetAt(*copy, 0, 0, 0)->m_zoneList.get(0)->m_instrument);
}

TEST_F(BankExtractorTest, StereoHalvesPointAtTheirCopiedPartnerAndALoneHalfBecomesMono)
{
    // The piano comes first and needs only the left half; the right half arrives with the second
    // preset. The links therefore have to be settled across presets.
    const std::unique_ptr<cXfont> pair = extract({ copyOf(0, 0, "Piano", 0), copyOf(0, 4, "Tine", 1) }, 0, "pair.sf2");
    ASSERT_NE(pair, nullptr);
    const cXSample* left = sampleNamed(*pair, "Tine L");
    const cXSample* right = sampleNamed(*pair, "Tine R");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->m_sampleType, kLeftSample);
    EXPECT_EQ(right->m_sampleType, kRightSample);
    // Compared with positions in the new bank, because the source's indices need not hold there.
    EXPECT_EQ(left->m_sampleLink, indexOf(*pair, right));
    EXPECT_EQ(right->m_sampleLink, indexOf(*pair, left));

    // Without the right half, the source's link to sample 1 would point at something unrelated, so
    // both type and link have to be reset.
    const std::unique_ptr<cXfont> alone = extract({ copyOf(0, 0, "Piano", 0) }, 0, "alone.sf2");
    ASSERT_NE(alone, nullptr);
    const cXSample* half = sampleNamed(*alone, "Tine L");
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->m_sampleType, kMonoSample);
    EXPECT_EQ(half->m_sampleLink, 0);
    EXPECT_EQ(sampleNamed(*alone, "Tine R"), nullptr);
}

// One parameter set: the type, sub-type and settings given to the copy, then the values expected
// in the loaded preset.
struct TypeCase
{
    int m_type;
    int m_subType;
    std::vector<SoundFontWriter::Generator> m_settings;
    std::map<int, int> m_effects; // expected entries of the effect list
    int m_control2;
};

// Found by gtest through argument-dependent lookup, so it has to stay in the namespace of
// TypeCase. It gives a failing case a readable description.
void PrintTo(const TypeCase& param, std::ostream* os)
{
    *os << "type " << param.m_type << ", sub-type " << param.m_subType << ", " << param.m_settings.size()
        << " settings";
}

class BankExtractorTypeTest
    : public BankExtractorTest
    , public testing::WithParamInterface<TypeCase>
{};

TEST_P(BankExtractorTypeTest, TheCopyCarriesItsInstrumentTypeSubTypeAndSettings)
{
    const TypeCase& param = GetParam();
    PresetCopy tine = copyOf(0, 4, "Tine", 0, param.m_type);
    tine.m_pluginSubType = param.m_subType;
    tine.m_settings = param.m_settings;
    const std::unique_ptr<cXfont> copy = extract({ tine });
    ASSERT_NE(copy, nullptr);
    const cXPreset& preset = *presetAt(*copy, 0, 0, 0);

    EXPECT_EQ(preset.getPluginType(), param.m_type);
    EXPECT_EQ(preset.getPluginSubType(), param.m_subType);
    const std::map<int, int> effects = effectListOf(preset);
    // Checks only the ids a case lists; other entries of the effect list may hold anything.
    for (const auto& [id, value] : param.m_effects)
    {
        // Fatal, because at() below would throw on a missing id.
        ASSERT_EQ(effects.count(id), 1u) << "effect id " << id;
        EXPECT_EQ(effects.at(id), value) << "effect id " << id;
    }
    EXPECT_EQ(preset.m_controlList.get(2), param.m_control2);
    // The source's global zone stays under the copy's own generators.
    expectSameSound(sourcePreset(0, 4), preset);
}

// In these cases an effect setting comes back under its operator number less 300: operator 500
// with value 5 is expected as effect id 200 with value 5. Operator 702 shows up as entry 2 of the
// control list instead.
INSTANTIATE_TEST_SUITE_P(
    Settings, BankExtractorTypeTest,
    testing::Values(
        // Electric piano, EP tremolo (its default speed 41) in block A, chorus in block B, control 3 on string resonance.
        TypeCase { 2,
                   0,
                   { { 300, 1 }, { 301, 1 }, { 500, 5 }, { 501, 0 }, { 702, 4 } },
                   { { 0, 1 }, { 1, 1 }, { 100, 41 }, { 200, 5 }, { 201, 0 }, { 400, 0 } },
                   4 },
        // An explicit parameter overrides the type's default; type 0 leaves the default lists.
        TypeCase { 0, 0, { { 300, 1 }, { 400, 80 } }, { { 0, 1 }, { 100, 80 }, { 101, 33 }, { 200, 0 } }, 0 },
        // Sub-types travel with the type (a pipe organ's manual).
        TypeCase { 12, 2, {}, { { 0, 0 }, { 1, 1 }, { 2, 127 } }, 0 }));

TEST_F(BankExtractorTest, AComponentTagIsWrittenOnEveryZoneAndOtherwiseTheSourceTagsStay)
{
    PresetCopy piano = copyOf(0, 4, "Piano", 0, 1);
    piano.m_componentTag = 1;
    const std::unique_ptr<cXfont> tagged = extract({ piano }, 0, "tagged.sf2");
    ASSERT_NE(tagged, nullptr);
    expectSameSound(sourcePreset(0, 4), *presetAt(*tagged, 0, 0, 0), 1);
    EXPECT_TRUE(tagged->m_instrumentList.get(0)->m_zoneList.hasComponent(1));
    // The click carried tag 10 in the source, so this shows that the new tag replaces the old one
    // and is not added beside it.
    EXPECT_FALSE(tagged->m_instrumentList.get(0)->m_zoneList.hasComponent(10));

    const std::unique_ptr<cXfont> kept = extract({ copyOf(0, 4, "EP", 0) }, 0, "kept.sf2");
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->m_instrumentList.get(0)->m_zoneList.hasComponent(10));
}

TEST_F(BankExtractorTest, LayerTagsPlayEveryZoneOncePerTagFromTheSameSamples)
{
    PresetCopy solo = copyOf(0, 4, "Solo", 0, 9);
    solo.m_componentTag = 25;
    solo.m_layerTags = { 24 };
    const std::unique_ptr<cXfont> layered = extract({ solo }, 0, "layered.sf2");
    ASSERT_NE(layered, nullptr);
    expectSameSound(sourcePreset(0, 4), *presetAt(*layered, 0, 0, 0), 25, { 24 });
    // One source instrument under two tags, 25 and 24, becomes two instruments, with the main
    // tag's first.
    ASSERT_EQ(layered->m_instrumentList.getCount(), 2);
    EXPECT_TRUE(layered->m_instrumentList.get(0)->m_zoneList.hasComponent(25));
    EXPECT_TRUE(layered->m_instrumentList.get(1)->m_zoneList.hasComponent(24));
    EXPECT_FALSE(layered->m_instrumentList.get(1)->m_zoneList.hasComponent(25));
    // The samples are copied once.
    EXPECT_EQ(sampleNames(*layered), (std::set<std::string> { "Tine L", "Tine R", "Click", "EOS" }));
}

TEST_F(BankExtractorTest, LongNamesAreCutToWhatTheNameFieldHolds)
{
    const std::unique_ptr<cXfont> copy = extract({ copyOf(0, 4, "Detuned Drawbar Organ", 0) });
    ASSERT_NE(copy, nullptr);
    // The full name has 21 characters. The SoundFont 2 name field is 20 bytes including the
    // terminating zero, which leaves 19.
    EXPECT_EQ(copy->m_presetList.get(0)->m_name, "Detuned Drawbar Org");
    EXPECT_EQ(copy->m_presetList.get(0)->m_name.size(), PresetCopy::kMaxNameLength);
}

TEST_F(BankExtractorTest, APresetTheSourceLacksFailsWithItsAddress)
{
    SoundFontWriter target;
    std::string error;
    // The first entry could be copied; one missing preset is enough to fail the whole call.
    EXPECT_FALSE(m_extractor.copy({ copyOf(0, 4, "Tine", 0), copyOf(3, 99, "Missing", 1) }, target, error));
    EXPECT_NE(error.find("no preset 3:99"), std::string::npos) << error;
    EXPECT_TRUE(m_extractor.hasPreset(8, 4));
    EXPECT_FALSE(m_extractor.hasPreset(3, 99));
}

TEST(BankExtractorSource, ReadsContainersAndRefusesWhatTheEngineRefuses)
{
    ToolFolder folder;
    ASSERT_TRUE(sourceBank().write(folder.file("source.qvs"), 777));
    BankExtractor extractor;
    std::string error;
    EXPECT_TRUE(extractor.open(folder.file("source.qvs"), error)) << error;
    EXPECT_EQ(extractor.getText(cSfontFile::kTextName), "Source GM");

    // A well-formed RIFF header whose size of 4 covers just the form type, but the form is WAVE
    // and not a sound bank.
    const char wave[] = { 'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E' };
    ASSERT_TRUE(folder.file("wave.sf2").replaceWithData(wave, sizeof(wave)));
    EXPECT_FALSE(extractor.open(folder.file("wave.sf2"), error));
    EXPECT_NE(error.find("wave.sf2"), std::string::npos) << error;
    // Preset 0:4 was there in the container opened before, so a failed open must also drop the
    // earlier bank.
    EXPECT_FALSE(extractor.hasPreset(0, 4));

    EXPECT_FALSE(extractor.open(folder.file("missing.sf2"), error));
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
    SoundFontWriter target;
    // For the same reason copy has to fail here and not fall back on the first source.
    EXPECT_FALSE(extractor.copy({ copyOf(0, 4, "Tine", 0) }, target, error));
}

TEST(SoundFontWriterLimits, ABankWhoseRecordIndicesOverflowSixteenBitsIsNotWritten)
{
    ToolFolder folder;
    SoundFontWriter bank;
    SoundFontWriter::Zone& zone = bank.addPreset("Huge", 0, 0).globalZone();
    // 0x10000 is 65536 generators, one more than the largest 16-bit index, 65535. A single zone is
    // enough, since the records of all zones share one list.
    for (int i = 0; i < 0x10000; ++i)
        zone.generator(sf2::kPan, 0);
    EXPECT_FALSE(bank.fitsRecordIndices());
    std::string error;
    EXPECT_FALSE(bank.write(folder.file("huge.sf2"), error));
    EXPECT_NE(error.find("65535"), std::string::npos) << error;
    // The refusal must not leave a partial file behind.
    EXPECT_FALSE(folder.file("huge.sf2").exists());
}
} // namespace
