/*
 * Checks how SoundFont 2 banks are read and converted, by building them in memory, writing them to
 * disk and loading them through cSfontFile. A test starts from a valid bank made with Sf2Writer
 * and loads it as it is, adds zones to it, or edits its chunk tree before serialising. The load
 * then yields a result code, log lines and a cXfont, which are compared with values written out by
 * hand. Tables of cases drive the parameterised suites for chunk faults, sample headers and
 * generators, while single tests cover zone placement, effects, modulators and the reader object.
 * Helpers such as generatorsOf and modulatorsOf turn converted objects into plain maps and tuples,
 * so that one comparison covers a whole object.
 */
#include "SfontTestSupport.h"

#include "cEfxType.h"
#include "cSfontFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <stdexcept>
#include <tuple>

namespace
{
using Bytes = Sf2Writer::Bytes;
using Chunk = Sf2Writer::Chunk;
using Lines = std::vector<std::string>;
using Values = std::map<std::uint32_t, std::int32_t>;

// "{path}" in an expected line stands for the bank's path.
Lines withPath(const Lines& lines, const std::string& path)
{
    Lines result;
    // The loop variable is a copy because replace edits it in place. Only the first placeholder of
    // a line is filled in, and the 6 is the length of "{path}".
    for (std::string line : lines)
    {
        const std::size_t at = line.find("{path}");
        result.push_back(at == std::string::npos ? line : line.replace(at, 6, path));
    }
    return result;
}

// A test name from a case name.
auto caseName = [](const auto& info) {
    // GoogleTest accepts only letters, digits and underscores in a parameterised test's name, so
    // "attenuation -7" becomes "attenuation__7". Two cases of one table must still differ after
    // this replacement, because duplicate test names are rejected. The cast to unsigned char is
    // needed since isalnum is undefined for negative char values.
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
};

// Key and velocity range.
std::tuple<int, int, int, int> rangesOf(const cXZone& zone)
{
    return std::make_tuple(zone.m_keyLow, zone.m_keyHigh, zone.m_velocityLow, zone.m_velocityHigh);
}

// Only ids present in the list get an entry, so an absent generator and one set to 0 compare as
// different. The loop mode cases rely on this: mode 0 must give { 5, 0 }, while mode 4 must give
// no entry.
Values generatorsOf(const cXGeneratorList& list)
{
    Values values;
    for (std::uint32_t id = 0; id < kXGeneratorCount; ++id)
        if (list.contains(id))
            values[id] = list.get(id).m_value;
    return values;
}

// Collecting into a map drops the list's order, and a repeated id keeps its last value, so
// comparisons look at the final value per id.
std::map<int, int> effectsOf(const cXEffectPrmList& list)
{
    std::map<int, int> values;
    for (const cXEffectPrm& prm : list.getAll())
        values[prm.m_id] = prm.m_value;
    return values;
}

// A block's common settings and its effect type's default parameters.
void putBlock(std::map<int, int>& values, int typeId, int type, int on, int level, int send)
{
    // A block starts at id 0, 200 or 400: type, on, level and send take the first four ids, and
    // parameters start 100 above the base. Parameter index 3 of the block at 200 therefore has id
    // 303. Entries are written over what the map holds but nothing is removed, so calling this
    // again for the same base leaves behind parameters that the new type does not have. Overrides
    // of single parameters must come after the call.
    values[typeId] = type;
    values[typeId + 1] = on;
    values[typeId + 2] = level;
    values[typeId + 3] = send;
    for (int i = 0; i < cEfxType::getPrmCount(type); ++i)
        if (const cEfxPrm* prm = cEfxType::getPrm(type, i))
            values[typeId + 100 + prm->getIndex()] = prm->getDefault();
}

// What a preset without effect settings must convert to: three blocks of type 0, switched on, at
// level 127 and with no send.
std::map<int, int> defaultEffects()
{
    std::map<int, int> values;
    for (int typeId : { 0, 200, 400 })
        putBlock(values, typeId, 0, 1, 127, 0);
    return values;
}

using ModulatorFields = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, // primary
                                   std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, // amount source
                                   std::int32_t, std::uint32_t, std::uint32_t>; // amount, transform, destination

// Each modulator as (type, bipolar, negative, index) twice, amount, transform, destination.
std::vector<ModulatorFields> modulatorsOf(const cXModulatorList& list)
{
    std::vector<ModulatorFields> fields;
    for (const cXModulator& m : list)
    {
        const cXModulatorSource& p = m.m_key.m_primary;
        const cXModulatorSource& a = m.m_key.m_amountSource;
        fields.emplace_back(p.m_type, p.m_bipolar, p.m_negative, p.m_index, a.m_type, a.m_bipolar, a.m_negative,
                            a.m_index, m.m_amount, m.m_key.m_transform, m.m_key.m_destination);
    }
    // Sorting makes the comparison independent of the order in which the list stores its
    // modulators. Expected vectors must therefore be written in ascending tuple order, with the
    // primary source's type compared first.
    std::sort(fields.begin(), fields.end());
    return fields;
}

// Two samples, two instruments and two presets that exercise every converted field.
constexpr int kTinePeriods = 40;
// 40 periods of 50 words make 2000 words. The loop covers the last 10 periods, so it runs from
// word 1500 to word 2000, which is what expectFixture works out again from these constants.
constexpr int kTinePeriodWords = 50;
constexpr int kTineLoopPeriods = 10;
constexpr std::uint32_t kTineWords = kTinePeriods * kTinePeriodWords;
constexpr std::uint32_t kThumpWords = 300;

// Samples, instruments and presets are referred to by the order in which they are added, so "Tine"
// must stay sample 0 and "Thump" sample 1. The zones that must be dropped stand beside the ones
// that must survive, and expectFixture counts the survivors. A change here needs a matching change
// there.
Sf2Writer fixtureBank()
{
    Sf2Writer bank;
    bank.setName("Fixture EP").setInfo("ICOP", "(c) Tests");

    Sf2Writer::Sample tine = Sf2Writer::loopedSine("Tine", kTinePeriods, kTinePeriodWords, kTineLoopPeriods);
    tine.m_rootKey = 60;
    tine.m_pitchCorrection = -5;
    // The low bytes become the sm24 chunk. The product is cut to 8 bits, so word 1 gets 7 and word
    // 1999 gets 13993 mod 256 = 169. Such a varying pattern shows up a shift by one byte, which a
    // constant would hide.
    for (std::uint32_t i = 0; i < kTineWords; ++i)
        tine.m_low.push_back(static_cast<std::uint8_t>(i * 7));
    bank.addSample(tine);

    std::vector<std::int16_t> ramp;
    // Runs from -1500 at word 0 to 1490 at word 299, so both signs occur. The index is cast to int
    // before the subtraction; unsigned arithmetic would wrap for the first 150 words.
    for (std::uint32_t i = 0; i < kThumpWords; ++i)
        ramp.push_back(static_cast<std::int16_t>(10 * static_cast<int>(i) - 1500));
    Sf2Writer::Sample thump = Sf2Writer::oneShot("Thump", ramp);
    thump.m_sampleRate = 22050;
    thump.m_rootKey = 64;
    thump.m_pitchCorrection = 3;
    // The bank has no sample 7. The link and the type are only expected to pass through unchanged,
    // so a link without a target must not cause an error.
    thump.m_sampleLink = 7;
    thump.m_sampleType = 2;
    bank.addSample(thump);

    auto& tines = bank.addInstrument("EP Tines");
    // This zone names no sample and comes first, which makes it the instrument's global zone. Its
    // key range, velocity range and component become the starting values of the zones after it,
    // while its generators and modulators stay on the global zone itself.
    tines.globalZone()
        .keyRange(21, 108)
        .velocityRange(1, 127)
        .component(0)
        .generator(sf2::kPan, 100)
        .modulator(sf2::source(2, false, true, false, 1), sf2::kInitialFilterFc, -2400);
    // No velocity range is given, so 1 to 127 must come from the global zone. The modulator uses a
    // controller as its source, which the reader stores as 128 plus the number: controller 7
    // becomes index 135.
    tines.addZone()
        .keyRange(21, 64)
        .generator(sf2::kStartAddrsCoarseOffset, 1)
        .generator(sf2::kStartAddrsOffset, 10)
        .generator(sf2::kInitialAttenuation, 100)
        .generator(sf2::kSampleModes, 1)
        .generator(sf2::kChorusEffectsSend, 0xFFFF)
        .generator(sf2::kCoarseTune, -12)
        .modulator(sf2::source(7, true), sf2::kInitialAttenuation, 300, sf2::source(0), 2)
        .sample(0);
    // Covers the conversions that change a value: loop mode 3 is stored as 2, and attenuation -7
    // times 0.4 is -2.8, which is cut towards zero to -2. The component tag 2 reappears as
    // generator 28 as well as in m_component.
    tines.addZone()
        .keyRange(65, 108)
        .velocityRange(64, 127)
        .component(2)
        .generator(sf2::kSampleModes, 3)
        .generator(sf2::kInitialAttenuation, -7)
        .sample(1)
        .generator(sf2::kPan, -200);         // after the sample: ignored
    tines.addZone().component(13).sample(0); // dropped by its tag
    tines.addZone().keyRange(0, 10);         // no sample: dropped

    auto& noise = bank.addInstrument("Thump");
    noise.addZone().keyRange(0, 127).component(10).sample(1);

    auto& ep = bank.addPreset("Fixture EP", 5, 1);
    ep.globalZone().keyRange(0, 100).modulator(sf2::source(1, true), sf2::kVibLfoToPitch, 40);
    // These settings are expected to take effect through the preset's global zone. The plugin
    // type, the sub-type and the reverb send appear there as generators 29, 61 and 27, whereas the
    // effect and control operators go to m_effect and m_controlList and leave no generator behind.
    ep.pluginType(3)
        .pluginSubType(2)
        .setting(sf2::kReverbEffectsSend, 200)
        .setting(sf2::kEffectCommonA, cEfxType::kRotary)
        .setting(sf2::kEffectParameterA + 1, 50)
        .setting(sf2::kEffectCommonB, cEfxType::kChorus)
        .setting(sf2::kEffectParameterB + 3, 20)
        .setting(sf2::kEffectCommonC + 1, 0)
        .setting(sf2::kControl, 1)
        .setting(sf2::kControl + 5, 29);
    // Gives only a velocity range, so the keys 0 to 100 must be inherited from the global zone.
    ep.addZone()
        .velocityRange(0, 100)
        .generator(sf2::kCoarseTune, 2)
        .modulator(sf2::source(13), sf2::kFineTune, 25)
        .instrument(tines.m_index);
    // The zone's own range replaces the inherited one and is not clipped by it: keys 50 to 127
    // reach beyond the global 0 to 100 and must stay so. The effect operator stands outside the
    // global zone and must have no influence on the preset's effects.
    ep.addZone().keyRange(50, 127).generator(sf2::kEffectCommonA, cEfxType::kReverb).instrument(noise.m_index);
    ep.addZone().instrument(9); // no such instrument: dropped

    // Its first zone names an instrument, so there is no global zone and the preset must end up
    // with default effects and six controls at 0.
    bank.addPreset("Plain", 0, 0).addZone().instrument(noise.m_index);
    return bank;
}

// Compares a converted font with fixtureBank field by field. A failing ASSERT leaves only this
// function and not the calling test, so the call should stay the last step of its caller. The size
// is that of the plain bank, even when the file on disk is a container.
void expectFixture(const cXfont& font, const Sf2Writer& bank, const std::string& path, std::int32_t size)
{
    EXPECT_EQ(font.m_fileName, path);
    EXPECT_EQ(font.m_name, "Fixture EP");
    EXPECT_EQ(font.m_size, size);

    // Sample data: every word, and one extension byte per word.
    const std::vector<std::int16_t> words = bank.sampleWords();
    // The count includes the guard words after each sample, because sampleWords returns the
    // chunk's whole content. The asserts on count and pointer must come first, since the
    // comparison below reads that many words through the pointer.
    ASSERT_EQ(font.m_sampleData.m_count, words.size());
    ASSERT_NE(font.m_sampleData.m_samples, nullptr);
    EXPECT_TRUE(std::equal(words.begin(), words.end(), font.m_sampleData.m_samples.get()));
    ASSERT_NE(font.m_sampleData.m_samples24, nullptr);
    EXPECT_EQ(font.m_sampleData.m_samples24[0], 0);
    EXPECT_EQ(font.m_sampleData.m_samples24[1], 7);
    EXPECT_EQ(font.m_sampleData.m_samples24[kTineWords - 1], static_cast<std::uint8_t>((kTineWords - 1) * 7));
    EXPECT_EQ(font.m_sampleData.m_samples24[kTineWords], 0); // guard words

    // Samples, the terminal header included.
    ASSERT_EQ(font.m_sampleList.getCount(), 3);
    // The start is an absolute word index, while the end and both loop points are relative to the
    // start. The first sample starts at 0, so only the second one can show the difference.
    const cXSample* tine = font.m_sampleList.get(0);
    EXPECT_EQ(tine->m_name, "Tine");
    EXPECT_EQ(tine->m_start, 0u);
    EXPECT_EQ(tine->m_end, kTineWords);
    EXPECT_EQ(tine->m_loopStart, kTineWords - kTineLoopPeriods * kTinePeriodWords);
    EXPECT_EQ(tine->m_loopEnd, kTineWords);
    EXPECT_EQ(tine->m_sampleRate, 44100u);
    EXPECT_EQ(tine->m_rootKey, 60);
    EXPECT_EQ(tine->m_pitchCorrection, -5);
    EXPECT_EQ(tine->m_sampleLink, 0);
    EXPECT_EQ(tine->m_sampleType, 1);
    EXPECT_EQ(tine->m_sampleData, &font.m_sampleData);
    const cXSample* thump = font.m_sampleList.get(1);
    EXPECT_EQ(thump->m_name, "Thump");
    // With 2000 words and 46 guard words before it, the sample starts at word 2046. Its end is
    // still 300 and its loop still begins at 0, because those values are relative.
    EXPECT_EQ(thump->m_start, kTineWords + Sf2Writer::kSampleGuardWords);
    EXPECT_EQ(thump->m_end, kThumpWords);
    EXPECT_EQ(thump->m_loopStart, 0u);
    EXPECT_EQ(thump->m_loopEnd, kThumpWords);
    EXPECT_EQ(thump->m_sampleRate, 22050u);
    EXPECT_EQ(thump->m_rootKey, 64);
    EXPECT_EQ(thump->m_pitchCorrection, 3);
    EXPECT_EQ(thump->m_sampleLink, 7);
    EXPECT_EQ(thump->m_sampleType, 2);
    const cXSample* terminal = font.m_sampleList.get(2);
    EXPECT_EQ(terminal->m_name, "EOS");
    EXPECT_EQ(terminal->m_start + terminal->m_end + terminal->m_loopStart + terminal->m_loopEnd, 0u);

    // Instrument 0: its global zone, and the two zones that survive (sorted by lower key).
    ASSERT_EQ(font.m_instrumentList.getCount(), 2);
    const cXInstrument* tines = font.m_instrumentList.get(0);
    EXPECT_EQ(tines->m_name, "EP Tines");
    ASSERT_NE(tines->m_globalZone, nullptr);
    const cXInstrumentZone& global = *tines->m_globalZone;
    EXPECT_EQ(rangesOf(global), std::make_tuple(21, 108, 1, 127));
    EXPECT_EQ(global.m_component, 0);
    EXPECT_EQ(global.m_sample, nullptr);
    // Id 23 is the pan and id 28 the component tag. The tag was written explicitly as 0 and is
    // therefore present, whereas the low zone, which only inherits it, has no entry 28.
    EXPECT_EQ(generatorsOf(global), (Values { { 23, 100 }, { 28, 0 } }));
    // The source index is 2 and not 130, because this source is not a controller and gets no 128
    // added. The filter cutoff operator 8 maps to destination 14.
    EXPECT_EQ(modulatorsOf(global), (std::vector<ModulatorFields> { { 1, 0, 1, 2, 0, 0, 0, 0, -2400, 0, 14 } }));

    ASSERT_EQ(tines->m_zoneList.getCount(), 2);
    EXPECT_TRUE(tines->m_zoneList.m_sorted);
    const cXInstrumentZone* low = tines->m_zoneList.get(0);
    EXPECT_EQ(rangesOf(*low), std::make_tuple(21, 64, 1, 127));
    EXPECT_EQ(low->m_component, 0);
    EXPECT_EQ(low->m_sample, tine);
    // Start offset 10 + 32768 x 1; attenuation x 0.4; loop mode 1; chorus send read unsigned.
    EXPECT_EQ(generatorsOf(*low), (Values { { 1, 32778 }, { 5, 1 }, { 10, 40 }, { 11, -12 }, { 26, 65535 } }));
    EXPECT_EQ(modulatorsOf(*low), (std::vector<ModulatorFields> { { 0, 0, 0, 135, 0, 0, 0, 0, 300, 2, 10 } }));
    const cXInstrumentZone* high = tines->m_zoneList.get(1);
    EXPECT_EQ(rangesOf(*high), std::make_tuple(65, 108, 64, 127));
    EXPECT_EQ(high->m_component, 2);
    EXPECT_EQ(high->m_sample, thump);
    EXPECT_EQ(generatorsOf(*high), (Values { { 5, 2 }, { 10, -2 }, { 28, 2 } }));
    // The zone serves both as a generator list and as a modulator list, so the cast states which
    // count is meant.
    EXPECT_EQ(static_cast<const cXModulatorList&>(*high).getCount(), 0);
    EXPECT_TRUE(tines->m_zoneList.hasComponent(0));
    EXPECT_TRUE(tines->m_zoneList.hasComponent(2));
    EXPECT_FALSE(tines->m_zoneList.hasComponent(13));
    EXPECT_EQ(tines->m_zoneList.getFirstZone(21), 0);
    EXPECT_EQ(tines->m_zoneList.getFirstZone(65), 1);

    const cXInstrument* noise = font.m_instrumentList.get(1);
    EXPECT_EQ(noise->m_name, "Thump");
    EXPECT_EQ(noise->m_globalZone, nullptr); // its first zone names a sample
    ASSERT_EQ(noise->m_zoneList.getCount(), 1);
    EXPECT_EQ(noise->m_zoneList.get(0)->m_component, 10);
    EXPECT_EQ(noise->m_zoneList.get(0)->m_sample, thump);

    // Presets.
    ASSERT_EQ(font.m_presetList.getCount(), 2);
    const cXPreset* ep = font.m_presetList.get(0);
    EXPECT_EQ(ep->m_name, "Fixture EP");
    // The third part is the block number handed to loadBank, not something stored in the bank. The
    // same number has to be used in the lookup at the end of this function.
    EXPECT_EQ(ep->m_program, cXProgram(5, 1, 7));
    EXPECT_EQ(ep->m_font, &font);
    ASSERT_NE(ep->m_globalZone, nullptr);
    EXPECT_EQ(std::tie(ep->m_globalZone->m_keyLow, ep->m_globalZone->m_keyHigh), std::make_tuple(0, 100));
    EXPECT_EQ(generatorsOf(*ep->m_globalZone), (Values { { 27, 200 }, { 29, 3 }, { 61, 2 } }));
    EXPECT_EQ(modulatorsOf(*ep->m_globalZone),
              (std::vector<ModulatorFields> { { 0, 0, 0, 129, 0, 0, 0, 0, 40, 0, 49 } }));
    EXPECT_EQ(ep->getPluginType(), 3);
    EXPECT_EQ(ep->getPluginSubType(), 2);

    // The two single assignments override type defaults that putBlock has filled in, so they must
    // follow it. Parameter 1 of the first block has id 101 and parameter 3 of the second has id
    // 303. The third block was only switched off, so it keeps type 0 and level 127.
    std::map<int, int> effects;
    putBlock(effects, 0, cEfxType::kRotary, 1, 127, 0);
    putBlock(effects, 200, cEfxType::kChorus, 1, 127, 0);
    putBlock(effects, 400, cEfxType::kThru, 0, 127, 0);
    effects[101] = 50;
    effects[303] = 20;
    EXPECT_EQ(effectsOf(ep->m_effect.getList()), effects);
    EXPECT_EQ(std::vector<int>(ep->m_controlList.m_control, ep->m_controlList.m_control + 6),
              (std::vector<int> { 1, 0, 0, 0, 0, 29 }));

    ASSERT_EQ(ep->m_zoneList.getCount(), 2);
    const cXPresetZone* first = ep->m_zoneList.get(0);
    EXPECT_EQ(first->m_instrument, tines);
    EXPECT_EQ(rangesOf(*first), std::make_tuple(0, 100, 0, 100));
    EXPECT_EQ(generatorsOf(*first), (Values { { 11, 2 } }));
    EXPECT_EQ(modulatorsOf(*first), (std::vector<ModulatorFields> { { 0, 0, 0, 13, 0, 0, 0, 0, 25, 0, 12 } }));
    const cXPresetZone* second = ep->m_zoneList.get(1);
    EXPECT_EQ(second->m_instrument, noise);
    EXPECT_EQ(rangesOf(*second), std::make_tuple(50, 127, 0, 127));
    EXPECT_EQ(generatorsOf(*second), Values {});

    const cXPreset* plain = font.m_presetList.get(1);
    EXPECT_EQ(plain->m_name, "Plain");
    EXPECT_EQ(plain->m_program, cXProgram(0, 0, 7));
    EXPECT_EQ(plain->m_globalZone, nullptr);
    EXPECT_EQ(plain->getPluginType(), 0);
    EXPECT_EQ(effectsOf(plain->m_effect.getList()), defaultEffects());
    EXPECT_EQ(std::vector<int>(plain->m_controlList.m_control, plain->m_controlList.m_control + 6),
              std::vector<int>(6, 0));
    ASSERT_EQ(plain->m_zoneList.getCount(), 1);
    EXPECT_EQ(plain->m_zoneList.get(0)->m_instrument, noise);

    EXPECT_EQ(font.findPreset(cXProgram(5, 1, 7)), ep);
}

class SfontFixture : public testing::TestWithParam<const char*>
{
protected:
    BankFolder m_folder;
};

// The same expectations hold for the plain file and for the container, including an upper-case
// extension. The block number 7 must match the one in expectFixture. The single expected error
// comes from the preset zone that names instrument 9; the instrument zones dropped for their tag
// or for a missing sample leave no error.
TEST_P(SfontFixture, ConvertsEveryField)
{
    const Sf2Writer bank = fixtureBank();
    const std::string name = GetParam();
    ASSERT_TRUE(bank.write(m_folder.file(name), 1234));

    const LoadedBank loaded = loadBank(m_folder.path(name), { cLog::kError }, 7);
    ASSERT_EQ(loaded.m_result, 0);
    EXPECT_EQ(loaded.errors(), (Lines { "Wrong Instrument Index!!!" }));
    // The plain file's size, or the container's payload.
    expectFixture(*loaded.m_font, bank, m_folder.path(name), static_cast<std::int32_t>(bank.build().size()));
}

INSTANTIATE_TEST_SUITE_P(PlainAndContainer, SfontFixture, testing::Values("fixture.sf2", "fixture.qvs", "FIXTURE.QVS"));

// Looks up each expected line on its own, so neither the order nor additional lines matter. The
// sfbk size is 8 less than the file, since a RIFF size leaves out its own id and size fields. The
// 138 bytes of shdr are three records of 46: two samples and the terminal.
TEST(SfontFile, InfoLinesNameEveryChunkAndItsContents)
{
    BankFolder folder;
    Sf2Writer bank = fixtureBank();
    const std::string path = folder.path("bank.sf2");
    ASSERT_TRUE(bank.write(folder.file("bank.sf2")));

    const LoadedBank loaded = loadBank(path, { cLog::kInfo });
    ASSERT_EQ(loaded.m_result, 0);
    const Lines info = loaded.linesOf("INFO");
    const std::uint32_t words = static_cast<std::uint32_t>(bank.sampleWords().size());
    for (const std::string& expected :
         { "Found Chunk: /sfbk (" + std::to_string(bank.build().size() - 8) + ")",
           std::string("Found Chunk: /sfbk/INFO/ifil (4)"), std::string("Found ifil: \"2.4\""),
           std::string("Found isng: \"EMU8000\""), std::string("Found INAM: \"Fixture EP\""),
           std::string("Found ICOP: \"(c) Tests\""), "Found smpl: " + std::to_string(words) + " 16-bit sample",
           "Found sm24: " + std::to_string(words) + " 8-bit sample", std::string("Found Chunk: /sfbk/pdta/shdr (138)"),
           "Succesfully Load file " + path })
        EXPECT_NE(std::find(info.begin(), info.end(), expected), info.end()) << expected;
}

// The last extension alone selects the reader's path, without regard to case; the content is not
// probed. "bank.qvs.sf2" therefore counts as a plain file, and a plain bank named "bank.qvs" is
// refused. A failed load must leave the font without presets.
TEST(SfontFile, ContainerExtensionDecidesTheFileClass)
{
    BankFolder folder;
    Sf2Writer bank;
    bank.addSample(Sf2Writer::loopedSine("Tone", 10, 50));
    bank.addInstrument("Inst").addZone().sample(0);
    bank.addPreset("Prog", 0, 0).addZone().instrument(0);
    const Bytes plain = bank.build();
    const Bytes container = ContainerWriter::build(plain, 77);

    struct Case
    {
        const char* name;
        const Bytes* bytes;
        int result;
        Lines errors;
    };
    const Case cases[] = {
        { "bank.Qvs", &container, 0, {} },
        { "bank.QVS", &container, 0, {} },
        { "bank.qvs.sf2", &plain, 0, {} },
        // Read plainly, the container header is a chunk far larger than the file.
        { "bank.qvs.sf2",
          &container,
          -1,
          { "Invalid chunk size. Out of file size.", "Riff file Error", "failed to load file {path}" } },
        { "bank.sf2",
          &container,
          -1,
          { "Invalid chunk size. Out of file size.", "Riff file Error", "failed to load file {path}" } },
        { "bank.qvs", &plain, -1, { "Unsupported File!!!", "failed to open {path}" } },
    };
    for (const Case& c : cases)
    {
        // Writing inside the loop lets cases share a name, because the file is replaced just
        // before it is loaded. That also holds where the file system treats "bank.Qvs" and
        // "bank.QVS" as the same file.
        ASSERT_TRUE(ContainerWriter::writeBytes(folder.file(c.name), *c.bytes));
        const std::string path = folder.path(c.name);
        const LoadedBank loaded = loadBank(path);
        EXPECT_EQ(loaded.m_result, c.result) << c.name;
        EXPECT_EQ(loaded.errors(), withPath(c.errors, path)) << c.name;
        EXPECT_EQ(loaded.m_font->m_presetList.getCount(), c.result == 0 ? 1 : 0) << c.name;
    }
}

// Expects two log lines in this order, which differ only in the case of their first letter. Making
// the spelling uniform in the reader would break this test.
TEST(SfontFile, MissingFileFails)
{
    BankFolder folder;
    const std::string path = folder.path("none.sf2");
    const LoadedBank loaded = loadBank(path);
    EXPECT_EQ(loaded.m_result, -1);
    EXPECT_EQ(loaded.errors(), (Lines { "Failed to open " + path, "failed to open " + path }));
}

// ---- Chunk faults on a small valid bank -------------------------------------------------

Sf2Writer smallBank()
{
    // The smallest complete bank, on which the byte offsets of the fault table rest. With their
    // terminal records, phdr has 2 records of 38 bytes, inst 2 of 22, pbag and ibag 2 of 4, pgen 2
    // of 4, igen 3 of 4, and shdr 2 of 46. pmod and imod hold just a terminal record of 10 bytes.
    // Adding a zone, generator or modulator here shifts those numbers.
    Sf2Writer bank;
    bank.setName("Small");
    bank.addSample(Sf2Writer::loopedSine("Tone", 10, 50, 2)); // 500 words, 546 with the guard
    bank.addInstrument("Inst").addZone().keyRange(0, 127).sample(0);
    bank.addPreset("Prog", 0, 0).addZone().instrument(0);
    return bank;
}

constexpr std::uint32_t kSmallWords = 500 + Sf2Writer::kSampleGuardWords;

// Throws on an unknown path, so that a misspelt path in a table ends its test with a message
// instead of a null access. The reference points into the tree and becomes invalid when the list
// that holds the chunk grows or shrinks.
Chunk& chunkAt(Chunk& riff, const std::string& path)
{
    Chunk* chunk = riff.find(path);
    if (chunk == nullptr)
        throw std::logic_error("no chunk " + path);
    return *chunk;
}

Chunk leaf(const std::string& id, Bytes data)
{
    return Chunk { id, "", std::move(data), {} };
}

// Adds no terminating zero, which is exactly what the unterminated text cases need.
Bytes textBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Moves the chunk before another of the same list.
void moveBefore(Chunk& riff, const std::string& listPath, const std::string& id, const std::string& before)
{
    // Both ids must exist in the list, because the iterators are used without a check against the
    // end. The chunk is copied before the erase, and the position is looked up again afterwards
    // since erasing invalidates iterators.
    auto& children = chunkAt(riff, listPath).m_children;
    auto at = [&](const std::string& name) {
        return std::find_if(children.begin(), children.end(), [&](const Chunk& c) { return c.m_id == name; });
    };
    Chunk moved = *at(id);
    children.erase(at(id));
    children.insert(at(before), moved);
}

// The record counts depend on one another: the last phdr record gives the number of pbag records,
// and the last pbag record gives those of pmod and pgen. Once phdr or pbag is rejected, the later
// chunks have no valid count to match, so one fault brings the whole series of lines. The
// instrument side behaves the same way from inst through ibag to imod and igen.
const Lines kPresetCascade = { "Wrong expected size in pbag tag", "Wrong expected size in pmod tag",
                               "Wrong expected size in pgen tag", "Missing mandatory chunk in file !!!" };
const Lines kInstrumentCascade = { "Wrong expected size in ibag tag", "Wrong expected size in imod tag",
                                   "Wrong expected size in igen tag", "Missing mandatory chunk in file !!!" };

Lines after(const std::string& first, const Lines& rest)
{
    Lines lines { first };
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

// Used where the bag chunk has the right size but its indices fall. No line about the bag's own
// size appears then, only those of the two chunks that depend on it. The level "p" yields pmod and
// pgen.
Lines afterBags(const std::string& first, const std::string& level)
{
    return { first, "Wrong expected size in " + level + "mod tag", "Wrong expected size in " + level + "gen tag",
             "Missing mandatory chunk in file !!!" };
}

// One change to the chunk tree of smallBank together with its expected outcome. The edit runs
// before serialising, so chunk sizes in the file agree with the edited data and the fault lies in
// the content. The check is optional and also runs after a failed load.
struct ChunkCase
{
    const char* name;
    std::function<void(Chunk&)> edit;
    int result;
    Lines errors; // "{path}" stands for the bank's path
    std::function<void(const cXfont&)> check = nullptr;
};

// Follows a load that was refused, where nothing at all is converted, so the sample list is empty
// as well.
void expectNoSampleData(const cXfont& font)
{
    EXPECT_EQ(font.m_sampleData.m_count, 0u);
    EXPECT_EQ(font.m_sampleData.m_samples, nullptr);
    EXPECT_EQ(font.m_sampleData.m_samples24, nullptr);
    EXPECT_EQ(font.m_sampleList.getCount(), 0);
}

// A faulty sm24 chunk costs only the 8-bit extension. The 16-bit words stay and the load succeeds.
void expectWordsWithout24(const cXfont& font)
{
    EXPECT_EQ(font.m_sampleData.m_count, kSmallWords);
    EXPECT_NE(font.m_sampleData.m_samples, nullptr);
    EXPECT_EQ(font.m_sampleData.m_samples24, nullptr);
}

// Captures the name by value, because the check runs long after the temporary string passed in has
// gone.
std::function<void(const cXfont&)> nameIs(const std::string& name)
{
    return [name](const cXfont& font) { EXPECT_EQ(font.m_name, name); };
}

// Faults differ in their weight. Broken pdta records or a bad or absent smpl give -1, whereas
// faulty INFO texts and versions are logged and the load still returns 0. The index cases raise a
// value in record 0 above that of the terminal: writing 2 at byte 24 of phdr makes the bag indices
// 2, 1 where they were 0, 1. The expected lines are compared in full and in order.
const ChunkCase kChunkCases[] = {
    { "valid", [](Chunk&) {}, 0, {}, nameIs("Small") },
    { "pbag one record short", [](Chunk& r) { chunkAt(r, "pdta/pbag").m_data.resize(4); }, -1, kPresetCascade },
    { "pbag one record long", [](Chunk& r) { chunkAt(r, "pdta/pbag").m_data.resize(12); }, -1, kPresetCascade },
    { "phdr ragged", [](Chunk& r) { chunkAt(r, "pdta/phdr").m_data.resize(76 + 2); }, -1,
      after("Wrong phdr size", kPresetCascade) },
    { "phdr empty", [](Chunk& r) { chunkAt(r, "pdta/phdr").m_data.clear(); }, -1,
      after("Wrong phdr size", kPresetCascade) },
    { "phdr bag index falls", [](Chunk& r) { Sf2Writer::putU16(chunkAt(r, "pdta/phdr").m_data, 24, 2); }, -1,
      after("Non-Monotonic Preset header bag index", kPresetCascade) },
    { "inst bag index falls", [](Chunk& r) { Sf2Writer::putU16(chunkAt(r, "pdta/inst").m_data, 20, 2); }, -1,
      after("Non-Monotonic Instrument bag index", kInstrumentCascade) },
    { "inst empty", [](Chunk& r) { chunkAt(r, "pdta/inst").m_data.clear(); }, -1,
      after("Wrong inst size", kInstrumentCascade) },
    { "inst beyond 16-bit indices", [](Chunk& r) { chunkAt(r, "pdta/inst").m_data.resize(22 * 65538); }, -1,
      after("Too many records in inst", kInstrumentCascade) },
    { "pbag generator index falls", [](Chunk& r) { Sf2Writer::putU16(chunkAt(r, "pdta/pbag").m_data, 0, 2); }, -1,
      afterBags("Non-Monotonic bag generator index", "p") },
    { "pbag modulator index falls", [](Chunk& r) { Sf2Writer::putU16(chunkAt(r, "pdta/pbag").m_data, 2, 1); }, -1,
      afterBags("Non-Monotonic bag modulator index", "p") },
    { "ibag both indices fall",
      [](Chunk& r) {
          // The terminal ibag record points at generator 2 and modulator 0, so 3 and 1 in the
          // first record make both indices fall. Both faults must be reported, not just the first
          // one found.
          Sf2Writer::putU16(chunkAt(r, "pdta/ibag").m_data, 0, 3);
          Sf2Writer::putU16(chunkAt(r, "pdta/ibag").m_data, 2, 1);
      },
      -1,
      { "Non-Monotonic bag generator index", "Non-Monotonic bag modulator index", "Wrong expected size in imod tag",
        "Wrong expected size in igen tag", "Missing mandatory chunk in file !!!" } },
    { "ibag one record long", [](Chunk& r) { chunkAt(r, "pdta/ibag").m_data.resize(12); }, -1, kInstrumentCascade },
    { "pmod one record long",
      [](Chunk& r) { chunkAt(r, "pdta/pmod").m_data.resize(20); },
      -1,
      { "Wrong expected size in pmod tag", "Missing mandatory chunk in file !!!" } },
    { "pgen one record short",
      [](Chunk& r) { chunkAt(r, "pdta/pgen").m_data.resize(4); },
      -1,
      { "Wrong expected size in pgen tag", "Missing mandatory chunk in file !!!" } },
    { "imod empty",
      [](Chunk& r) { chunkAt(r, "pdta/imod").m_data.clear(); },
      -1,
      { "Wrong expected size in imod tag", "Missing mandatory chunk in file !!!" } },
    { "igen one record long",
      [](Chunk& r) { chunkAt(r, "pdta/igen").m_data.resize(16); },
      -1,
      { "Wrong expected size in igen tag", "Missing mandatory chunk in file !!!" } },
    { "shdr ragged",
      [](Chunk& r) { chunkAt(r, "pdta/shdr").m_data.resize(92 + 2); },
      -1,
      { "Wrong shdr size", "Missing mandatory chunk in file !!!" } },
    { "shdr empty",
      [](Chunk& r) { chunkAt(r, "pdta/shdr").m_data.clear(); },
      -1,
      { "Wrong shdr size", "Missing mandatory chunk in file !!!" } },
    { "shdr beyond 16-bit indices",
      [](Chunk& r) { chunkAt(r, "pdta/shdr").m_data.resize(46 * 65538); },
      -1,
      { "Too many records in shdr", "Missing mandatory chunk in file !!!" } },
    { "shdr missing",
      [](Chunk& r) { chunkAt(r, "pdta").remove("shdr"); },
      -1,
      { "Missing mandatory chunk in file !!!" } },
    { "pgen before pbag",
      [](Chunk& r) { moveBefore(r, "pdta", "pgen", "pbag"); },
      -1,
      { "Wrong expected size in pgen tag", "Missing mandatory chunk in file !!!" } },
    { "ibag before inst", [](Chunk& r) { moveBefore(r, "pdta", "ibag", "inst"); }, -1, kInstrumentCascade },
    { "pdta before INFO and sdta",
      [](Chunk& r) { std::rotate(r.m_children.begin(), r.m_children.begin() + 2, r.m_children.end()); },
      0,
      {} },
    { "ifil of 6 bytes", [](Chunk& r) { chunkAt(r, "INFO/ifil").m_data.resize(6); }, 0, { "Wrong ifil size" } },
    { "iver of 2 bytes",
      [](Chunk& r) { chunkAt(r, "INFO").m_children.push_back(leaf("iver", Bytes(2))); },
      0,
      { "Wrong iver size" } },
    { "INAM of 258 bytes",
      [](Chunk& r) { chunkAt(r, "INFO/INAM").m_data = Bytes(258, 'x'); },
      0,
      { "Wrong INAM size" },
      nameIs("") },
    { "INAM unterminated",
      [](Chunk& r) { chunkAt(r, "INFO/INAM").m_data = textBytes("ABCD"); },
      0,
      { "Unterminated string INAM" },
      nameIs("ABCD") },
    { "INAM of 256 bytes unterminated",
      [](Chunk& r) { chunkAt(r, "INFO/INAM").m_data = Bytes(256, 'y'); },
      0,
      { "Unterminated string INAM" },
      nameIs(std::string(256, 'y')) },
    { "INAM of 256 bytes terminated",
      [](Chunk& r) {
          // 256 bytes with the terminator included is the longest text accepted without a message,
          // which leaves 255 characters for the name.
          Bytes text(256, 'z');
          text.back() = 0;
          chunkAt(r, "INFO/INAM").m_data = text;
      },
      0,
      {},
      nameIs(std::string(255, 'z')) },
    { "INAM empty",
      [](Chunk& r) { chunkAt(r, "INFO/INAM").m_data.clear(); },
      0,
      { "Unterminated string INAM" },
      nameIs("") },
    { "ICMT of 65538 bytes",
      [](Chunk& r) { chunkAt(r, "INFO").m_children.push_back(leaf("ICMT", Bytes(65538, 0))); },
      0,
      { "Wrong ICMT size" } },
    { "ICMT unterminated",
      [](Chunk& r) { chunkAt(r, "INFO").m_children.push_back(leaf("ICMT", textBytes("note"))); },
      0,
      { "Unterminated string ICMT" } },
    { "ICMT of 65536 bytes",
      [](Chunk& r) { chunkAt(r, "INFO").m_children.push_back(leaf("ICMT", Bytes(65536, 0))); },
      0,
      {} },
    { "smpl of odd size",
      [](Chunk& r) { chunkAt(r, "sdta/smpl").m_data.resize(2 * kSmallWords - 1); },
      -1,
      { "Wrong smpl size", "Bad End/Start index in Sample 0: Tone", "Missing sample data in file !!!" },
      expectNoSampleData },
    { "smpl missing",
      [](Chunk& r) { chunkAt(r, "sdta").remove("smpl"); },
      -1,
      { "Bad End/Start index in Sample 0: Tone", "Missing sample data in file !!!" },
      expectNoSampleData },
    { "sm24 one byte per word and two more",
      [](Chunk& r) { chunkAt(r, "sdta").m_children.push_back(leaf("sm24", Bytes(kSmallWords + 2))); },
      0,
      { "Wrong expected size in sm24 tag" },
      expectWordsWithout24 },
    { "sm24 padded to an even size after an odd word count",
      [](Chunk& r) {
          // Gives smpl 547 words, an odd count. The sm24 chunk is then expected to hold 548 bytes,
          // one per word rounded up to an even size. The last real byte is at index 546, and the
          // check reads it.
          chunkAt(r, "sdta/smpl").m_data.resize(2 * (kSmallWords + 1));
          chunkAt(r, "sdta").m_children.push_back(leaf("sm24", Bytes(kSmallWords + 2, 7)));
      },
      0,
      {},
      [](const cXfont& font) {
          EXPECT_EQ(font.m_sampleData.m_count, kSmallWords + 1);
          ASSERT_NE(font.m_sampleData.m_samples24, nullptr);
          EXPECT_EQ(font.m_sampleData.m_samples24[kSmallWords], 7);
      } },
    { "sm24 without its pad byte after an odd word count",
      [](Chunk& r) {
          // Here sm24 has 547 bytes, exactly one per word, where the rounded size of 548 is
          // expected. The extension is dropped and the words remain.
          chunkAt(r, "sdta/smpl").m_data.resize(2 * (kSmallWords + 1));
          chunkAt(r, "sdta").m_children.push_back(leaf("sm24", Bytes(kSmallWords + 1)));
      },
      0,
      { "Wrong expected size in sm24 tag" },
      [](const cXfont& font) {
          EXPECT_EQ(font.m_sampleData.m_count, kSmallWords + 1);
          EXPECT_EQ(font.m_sampleData.m_samples24, nullptr);
      } },
    { "sm24 before smpl",
      [](Chunk& r) {
          // No words are known when this sm24 is met, so 546 bytes do not match the expected size.
          // The next case shows the other side of the rule: an empty sm24 in the same place
          // matches and is accepted without a message, but yields no extension either.
          chunkAt(r, "sdta").m_children.insert(chunkAt(r, "sdta").m_children.begin(), leaf("sm24", Bytes(kSmallWords)));
      },
      0,
      { "Wrong expected size in sm24 tag" },
      expectWordsWithout24 },
    { "empty sm24 before smpl",
      [](Chunk& r) { chunkAt(r, "sdta").m_children.insert(chunkAt(r, "sdta").m_children.begin(), leaf("sm24", {})); },
      0,
      {},
      expectWordsWithout24 },
    { "sm24 between two smpl",
      [](Chunk& r) {
          // The second smpl holds 2 x 546 + 4 = 1096 bytes, or 548 words, and replaces the first.
          // The 546 bytes of sm24 fitted the first smpl but not the second, so the font must not
          // keep them beside the longer data.
          auto& sdta = chunkAt(r, "sdta").m_children;
          sdta.push_back(leaf("sm24", Bytes(kSmallWords)));
          sdta.push_back(leaf("smpl", Bytes(2 * kSmallWords + 4)));
      },
      0,
      { "Wrong expected size in sm24 tag" },
      [](const cXfont& font) {
          EXPECT_EQ(font.m_sampleData.m_count, kSmallWords + 2);
          EXPECT_EQ(font.m_sampleData.m_samples24, nullptr);
      } },
    { "unknown chunks inside the bank",
      [](Chunk& r) {
          // Three bytes is an odd payload, which RIFF pads to an even length, so the walk has to
          // allow for the pad byte. Unknown ids are passed over without an error, both within INFO
          // and directly under the bank.
          chunkAt(r, "INFO").m_children.push_back(leaf("JUNK", Bytes(3)));
          r.m_children.push_back(leaf("xtra", Bytes(4)));
      },
      0,
      {} },
    { "chunk after the bank", [](Chunk&) {}, -1, { "It is not a sound font file !!!", "failed to load file {path}" } },
    { "WAVE file",
      [](Chunk& r) { r.m_listType = "WAVE"; },
      -1,
      { "It is not a sound font file !!!", "failed to load file {path}" } },
};

// GoogleTest finds this by its argument type and prints the case's name on a failure, in place of
// a dump of the structure's bytes. It must stay in the same namespace as ChunkCase to be found.
void PrintTo(const ChunkCase& c, std::ostream* os)
{
    *os << c.name;
}

class SfontChunkFaults : public testing::TestWithParam<ChunkCase>
{};

TEST_P(SfontChunkFaults, GiveTheirResultAndLog)
{
    const ChunkCase& c = GetParam();
    Chunk riff = smallBank().buildRiff();
    c.edit(riff);
    Bytes bytes = Sf2Writer::serialise(riff);
    // An edit receives only the root chunk and cannot add a sibling next to it. This case
    // therefore has an empty edit, is recognised by its name, and gets the second top-level chunk
    // appended to the finished bytes. Renaming it in the table means renaming it here.
    if (std::string(c.name) == "chunk after the bank")
    {
        const Bytes junk = Sf2Writer::serialise(leaf("JUNK", Bytes(4)));
        bytes.insert(bytes.end(), junk.begin(), junk.end());
    }

    BankFolder folder;
    const LoadedBank loaded = loadBytes(folder, bytes);
    EXPECT_EQ(loaded.m_result, c.result);
    EXPECT_EQ(loaded.errors(), withPath(c.errors, folder.path("bank.sf2")));
    // A failed load converts nothing.
    EXPECT_EQ(loaded.m_font->m_presetList.getCount(), c.result == 0 ? 1 : 0);
    if (c.check)
        c.check(*loaded.m_font);
}

INSTANTIATE_TEST_SUITE_P(Table, SfontChunkFaults, testing::ValuesIn(kChunkCases), caseName);

// Cuts the finished bytes, so the chunk headers still state the full sizes and point past the end
// of the file. The chunk table cannot produce this, because serialising writes sizes that fit the
// edited data.
TEST(SfontFile, TruncatedBankFailsInTheWalker)
{
    BankFolder folder;
    Bytes bytes = smallBank().build();
    bytes.resize(bytes.size() - 100);
    const LoadedBank loaded = loadBytes(folder, bytes);
    EXPECT_EQ(loaded.m_result, -1);
    EXPECT_EQ(loaded.errors(), (Lines { "Invalid chunk size. Out of file size.", "Riff file Error",
                                        "failed to load file " + folder.path("bank.sf2") }));
}

// ---- Sample headers ---------------------------------------------------------------------

struct HeaderCase
{
    const char* name;
    std::uint32_t start, end, startLoop, endLoop;                 // as written
    std::uint32_t wantStart, wantEnd, wantStartLoop, wantEndLoop; // as converted: relative to start
    const char* error;                                            // null when the header passes
};

constexpr std::uint32_t kHeaderWords = 6000;

// The end may equal the word count, since it is one past the last word. A sample outside the words
// or shorter than four words gets all four values set to 0. A faulty loop is replaced: from 20
// words on it runs from 8 to length - 8, so 4000 words give 8 to 3992 and 20 words give 8 to 12.
// Shorter samples get 1 to length - 1, so 19 words give 1 to 18. With start 0xFFFFFFFE and end
// 100, an unsigned difference would wrap to 102 and look valid.
const HeaderCase kHeaderCases[] = {
    { "valid", 1000, 5000, 1200, 4000, 1000, 4000, 200, 3000, nullptr },
    { "loop on the sample bounds", 1000, 5000, 1000, 5000, 1000, 4000, 0, 4000, nullptr },
    { "four words", 10, 14, 10, 14, 10, 4, 0, 4, nullptr },
    { "end on the last word", 0, kHeaderWords, 8, 16, 0, kHeaderWords, 8, 16, nullptr },
    { "end past the words", 0, kHeaderWords + 1, 8, 16, 0, 0, 0, 0, "Bad End/Start index in Sample 0: S" },
    { "three words", 10, 13, 10, 13, 0, 0, 0, 0, "Bad End/Start index in Sample 0: S" },
    { "end below four", 0, 2, 0, 1, 0, 0, 0, 0, "Bad End/Start index in Sample 0: S" },
    { "start after end", 5, 3, 0, 1, 0, 0, 0, 0, "Bad End/Start index in Sample 0: S" },
    { "start near the top of the range", 0xFFFFFFFE, 100, 0, 1, 0, 0, 0, 0, "Bad End/Start index in Sample 0: S" },
    { "empty loop, short sample", 1000, 1015, 1005, 1005, 1000, 15, 1, 14, "Bad Loop index in Sample 0: S" },
    { "empty loop, long sample", 1000, 5000, 1005, 1005, 1000, 4000, 8, 3992, "Bad Loop index in Sample 0: S" },
    { "19 words", 1000, 1019, 0, 0, 1000, 19, 1, 18, "Bad Loop index in Sample 0: S" },
    { "20 words", 1000, 1020, 0, 0, 1000, 20, 8, 12, "Bad Loop index in Sample 0: S" },
    { "loop end past the end", 1000, 5000, 1200, 5001, 1000, 4000, 8, 3992, "Bad Loop index in Sample 0: S" },
    { "loop start before the start", 1000, 5000, 999, 4000, 1000, 4000, 8, 3992, "Bad Loop index in Sample 0: S" },
    { "loop backwards", 1000, 5000, 4000, 1200, 1000, 4000, 8, 3992, "Bad Loop index in Sample 0: S" },
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class SfontSampleHeaders : public testing::TestWithParam<HeaderCase>
{};

// Swaps the sample data for silence and the headers for the given ones, and leaves the rest of
// smallBank alone. Its zone still names sample 0, so the list needs the header under test first
// and a terminal record last.
Bytes bankWithHeaders(const std::vector<Sf2Writer::SampleHeader>& headers, std::uint32_t words = kHeaderWords)
{
    Chunk riff = smallBank().buildRiff();
    chunkAt(riff, "sdta/smpl").m_data.assign(2 * words, 0);
    chunkAt(riff, "pdta/shdr").m_data = Sf2Writer::encodeSampleHeaders(headers);
    return Sf2Writer::serialise(riff);
}

// The rate and root key are fixed and unusual, so a test can tell that they survive when the
// sample's bounds are set to 0.
Sf2Writer::SampleHeader header(const std::string& name, std::uint32_t start, std::uint32_t end, std::uint32_t startLoop,
                               std::uint32_t endLoop)
{
    Sf2Writer::SampleHeader h;
    h.m_name = name;
    h.m_start = start;
    h.m_end = end;
    h.m_startLoop = startLoop;
    h.m_endLoop = endLoop;
    h.m_sampleRate = 32000;
    h.m_rootKey = 48;
    return h;
}

// A bad header is logged but does not fail the load, unlike a fault in the record structure. Only
// the four positions are changed; the rate and root key keep the values written.
TEST_P(SfontSampleHeaders, AreZeroedOrRepaired)
{
    const HeaderCase& c = GetParam();
    BankFolder folder;
    const LoadedBank loaded = loadBytes(
        folder, bankWithHeaders({ header("S", c.start, c.end, c.startLoop, c.endLoop), header("EOS", 0, 0, 0, 0) }));
    ASSERT_EQ(loaded.m_result, 0);
    EXPECT_EQ(loaded.errors(), c.error ? Lines { c.error } : Lines {});

    const cXSample* sample = loaded.m_font->m_sampleList.get(0);
    EXPECT_EQ(std::tie(sample->m_start, sample->m_end, sample->m_loopStart, sample->m_loopEnd),
              std::tie(c.wantStart, c.wantEnd, c.wantStartLoop, c.wantEndLoop));
    EXPECT_EQ(sample->m_sampleRate, 32000u);
    EXPECT_EQ(sample->m_rootKey, 48);
    // A zeroed sample still plays (nothing); its zone stays.
    EXPECT_EQ(loaded.m_font->m_instrumentList.get(0)->m_zoneList.get(0)->m_sample, sample);
}

INSTANTIATE_TEST_SUITE_P(Table, SfontSampleHeaders, testing::ValuesIn(kHeaderCases), caseName);

// The last shdr record is converted like the others, but its bounds are not checked: start 9 and
// end 3 give a relative end that wraps to 4294967290, and no error is logged. It still does not
// count as a sample for zones.
TEST(SfontFile, TerminalSampleHeaderIsConvertedButNeverCheckedOrNamed)
{
    BankFolder folder;
    // The terminal record carries garbage and a name of 20 characters without a terminator.
    const std::string longName = "ABCDEFGHIJKLMNOPQRST";
    const LoadedBank loaded =
        loadBytes(folder, bankWithHeaders({ header(longName, 0, 100, 0, 100), header(longName + "UV", 9, 3, 0, 1) }));
    ASSERT_EQ(loaded.m_result, 0);
    EXPECT_EQ(loaded.errors(), Lines {});
    const cXSample* terminal = loaded.m_font->m_sampleList.get(1);
    EXPECT_EQ(terminal->m_name, longName);
    EXPECT_EQ(terminal->m_start, 9u);
    EXPECT_EQ(terminal->m_end, 3u - 9u); // unsigned, as written
    EXPECT_EQ(loaded.m_font->m_sampleList.get(0)->m_name, longName);

    // A zone that names the terminal header is dropped like one with a bad index.
    Chunk riff = smallBank().buildRiff();
    // Byte 6 is the amount of the second igen record. The first four bytes are the key range
    // generator, and the next two hold the sampleID operator.
    Sf2Writer::putU16(chunkAt(riff, "pdta/igen").m_data, 6, 1); // sampleID 0 -> 1 (the terminal)
    const LoadedBank named = loadBytes(folder, Sf2Writer::serialise(riff));
    ASSERT_EQ(named.m_result, 0);
    EXPECT_EQ(named.errors(), (Lines { "Wrong Sample Index!!!" }));
    EXPECT_EQ(named.m_font->m_instrumentList.get(0)->m_zoneList.getCount(), 0);
}

// A name field has 20 bytes and need not be terminated, so the message must stop after 20
// characters instead of reading on into the following fields.
TEST(SfontFile, BadHeaderNamesAreCutAtTwentyCharacters)
{
    BankFolder folder;
    const LoadedBank loaded = loadBytes(
        folder,
        bankWithHeaders({ header("ABCDEFGHIJKLMNOPQRSTUVWX", 0, kHeaderWords + 1, 0, 1), header("EOS", 0, 0, 0, 0) }));
    ASSERT_EQ(loaded.m_result, 0);
    EXPECT_EQ(loaded.errors(), (Lines { "Bad End/Start index in Sample 0: ABCDEFGHIJKLMNOPQRST" }));
}

// ---- Generators of one zone ---------------------------------------------------------------

struct GeneratorCase
{
    // The defaults are the full ranges and tag 0, so a case lists only what differs. The component
    // is not compared for preset zones.
    const char* name;
    std::vector<Sf2Writer::Generator> generators; // followed by the zone's link unless it holds one
    Values want;
    int keyLow = 0;
    int keyHigh = 127;
    int velocityLow = 0;
    int velocityHigh = 127;
    int component = 0;
};

using G = Sf2Writer::Generator;

// A range amount holds the low bound in its low byte: 0x6C15 gives 0x15 = 21 to 0x6C = 108. Coarse
// offsets count 32768 words and are added to the fine ones in either order, so coarse 2 and fine
// 100 give 65636, and fine -5 with coarse 1 gives 32763. Loop modes 0 and 2 both become 0, mode 1
// stays 1, mode 3 becomes 2, and mode 4 leaves no generator. What follows the sample link is
// ignored.
const GeneratorCase kInstrumentCases[] = {
    { "attenuation 100", { G { 48, 100 } }, { { 10, 40 } } },
    { "attenuation -7", { G { 48, static_cast<std::uint16_t>(-7) } }, { { 10, -2 } } },
    { "ranges from low and high byte", { G { 43, 0x6C15 }, G { 44, 0x7F40 } }, {}, 21, 108, 64, 127 },
    { "keyRange, sampleID, pan", { G { 43, 0x4030 }, G { 53, 0 }, G { 17, 100 } }, {}, 48, 64 },
    { "loop mode 0", { G { 54, 0 } }, { { 5, 0 } } },
    { "loop mode 1", { G { 54, 1 } }, { { 5, 1 } } },
    { "loop mode 2", { G { 54, 2 } }, { { 5, 0 } } },
    { "loop mode 3", { G { 54, 3 } }, { { 5, 2 } } },
    { "loop mode 4", { G { 54, 4 } }, {} },
    { "coarse before fine start", { G { 4, 2 }, G { 0, 100 } }, { { 1, 65636 } } },
    { "fine before coarse start", { G { 0, 100 }, G { 4, 2 } }, { { 1, 65636 } } },
    { "end offsets", { G { 1, static_cast<std::uint16_t>(-5) }, G { 12, 1 } }, { { 2, 32763 } } },
    { "loop offsets",
      { G { 45, static_cast<std::uint16_t>(-1) }, G { 2, 7 }, G { 50, 3 }, G { 3, 0 } },
      { { 3, 7 - 32768 }, { 4, 3 * 32768 } } },
    { "unsigned amounts",
      { G { 15, 0xFFFF }, G { 16, 0x8000 }, G { 46, 0xFFFF }, G { 47, 0x8001 }, G { 57, 0xFFFF } },
      { { 26, 65535 }, { 27, 32768 }, { 6, 65535 }, { 7, 32769 }, { 9, 65535 } } },
    { "signed amounts",
      { G { 58, 0xFFFF }, G { 52, static_cast<std::uint16_t>(-5) }, G { 8, 0xFFFF }, G { 17, 0x8000 } },
      { { 8, -1 }, { 12, -5 }, { 14, -1 }, { 23, -32768 } } },
    { "component tag", { G { 61, 5 } }, { { 28, 5 } }, 0, 127, 0, 127, 5 },
    { "program's own operators",
      { G { 63, 100 }, G { 64, 200 }, G { 67, 2 }, G { 68, 500 }, G { 73, 50 } },
      { { 21, 100 }, { 52, 200 }, { 13, 2 }, { 55, 500 }, { 60, 50 } } },
    { "preset-level and unused operators ignored",
      { G { 62, 3 }, G { 74, 2 }, G { 41, 0 }, G { 56, 100 }, G { 14, 1 }, G { 42, 1 }, G { 59, 1 }, G { 60, 1 },
        G { 300, 11 } },
      {} },
    { "a later generator replaces", { G { 17, 100 }, G { 17, -100 & 0xFFFF } }, { { 23, -100 } } },
};

// A preset zone ends at its instrument link, operator 41. Sample offsets, loop mode, root key and
// the component tag have no effect at this level, and even operator 53, the link of an instrument
// zone, is passed over. Operators 62 and 74 work the other way round and count only here.
const GeneratorCase kPresetCases[] = {
    { "attenuation 100", { G { 48, 100 } }, { { 10, 40 } } },
    { "ranges", { G { 43, 0x6C15 }, G { 44, 0x7F40 } }, {}, 21, 108, 64, 127 },
    { "instrument ends the zone", { G { 43, 0x4030 }, G { 41, 0 }, G { 17, 100 } }, {}, 48, 64 },
    { "type and sub-type unsigned", { G { 62, 0xFFFF }, G { 74, 0x8000 } }, { { 29, 65535 }, { 61, 32768 } } },
    { "sends unsigned", { G { 15, 0xFFFF }, G { 16, 1 } }, { { 26, 65535 }, { 27, 1 } } },
    { "shared operators",
      { G { 8, 0xFFFF }, G { 51, 2 }, G { 63, 5 }, G { 25, 100 }, G { 73, static_cast<std::uint16_t>(-9) } },
      { { 14, -1 }, { 11, 2 }, { 21, 5 }, { 30, 100 }, { 60, -9 } } },
    { "instrument-level operators ignored",
      { G { 0, 1 }, G { 4, 1 }, G { 12, 1 }, G { 46, 1 }, G { 47, 1 }, G { 53, 0 }, G { 54, 1 }, G { 57, 1 },
        G { 58, 1 }, G { 61, 3 } },
      {} },
};

// Puts the case's generators into the only zone of smallBank and loads it. The zone handed back
// points into the loaded font, so the caller supplies that object and must keep it alive. EXPECT
// is used because GoogleTest's ASSERT macros need a function that returns void.
Values generatorsAfterLoad(const std::vector<Sf2Writer::Generator>& generators, bool atPresetLevel, const cXZone** zone,
                           BankFolder& folder, LoadedBank& loaded)
{
    Sf2Writer bank = smallBank();
    Sf2Writer::Zone& target = atPresetLevel ? bank.preset(0).m_zones[0] : bank.instrument(0).m_zones[0];
    const std::uint16_t link = atPresetLevel ? sf2::kInstrument : sf2::kSampleId;
    // Replacing the list also removes the link, and a zone without one would be dropped. It is
    // added at the end, since generators behind it would be ignored. A case that holds its own
    // link keeps its position.
    target.m_generators = generators;
    if (std::none_of(generators.begin(), generators.end(), [&](const G& g) { return g.m_operator == link; }))
        target.m_generators.push_back(G { link, 0 });
    loaded = loadBytes(folder, bank.build());
    EXPECT_EQ(loaded.m_result, 0);
    EXPECT_EQ(loaded.errors(), Lines {});
    if (atPresetLevel)
    {
        const cXPresetZone* presetZone = loaded.m_font->m_presetList.get(0)->m_zoneList.get(0);
        *zone = presetZone;
        return generatorsOf(*presetZone);
    }
    const cXInstrumentZone* instrumentZone = loaded.m_font->m_instrumentList.get(0)->m_zoneList.get(0);
    *zone = instrumentZone;
    return generatorsOf(*instrumentZone);
}

void expectCase(const GeneratorCase& c, bool atPresetLevel)
{
    BankFolder folder;
    LoadedBank loaded;
    const cXZone* zone = nullptr;
    const Values values = generatorsAfterLoad(c.generators, atPresetLevel, &zone, folder, loaded);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(values, c.want);
    EXPECT_EQ(rangesOf(*zone), std::tie(c.keyLow, c.keyHigh, c.velocityLow, c.velocityHigh));
    // Only instrument zones have a component, and the cast is valid because the pointer came from
    // the instrument's zone list in this case.
    if (!atPresetLevel)
    {
        EXPECT_EQ(static_cast<const cXInstrumentZone*>(zone)->m_component, c.component);
    }
}

void PrintTo(const GeneratorCase& c, std::ostream* os)
{
    *os << c.name;
}

// A separate class per level lets each table be bound to its own suite, although both use the same
// parameter type.
class SfontInstrumentGenerators : public testing::TestWithParam<GeneratorCase>
{};
class SfontPresetGenerators : public testing::TestWithParam<GeneratorCase>
{};

TEST_P(SfontInstrumentGenerators, MapOntoGeneratorIds)
{
    expectCase(GetParam(), false);
}

TEST_P(SfontPresetGenerators, MapOntoGeneratorIds)
{
    expectCase(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(Table, SfontInstrumentGenerators, testing::ValuesIn(kInstrumentCases), caseName);
INSTANTIATE_TEST_SUITE_P(Table, SfontPresetGenerators, testing::ValuesIn(kPresetCases), caseName);

// ---- Zone placement ---------------------------------------------------------------------

TEST(SfontFile, InstrumentZonesArePlacedOrDropped)
{
    Sf2Writer bank = smallBank();
    auto& inst = bank.addInstrument("Layers");
    // Sets values that differ from the defaults of 0 to 127 and tag 0, so inheritance can be told
    // apart from a zone that simply starts from the defaults.
    inst.globalZone().keyRange(30, 90).velocityRange(20, 100).component(2).generator(sf2::kPan, 50);
    inst.addZone().generator(sf2::kCoarseTune, 1).sample(0); // inherits ranges and tag
    inst.addZone().keyRange(40, 50).component(12).sample(0);
    inst.addZone().generator(sf2::kCoarseTune, 2); // no sample: dropped
    inst.addZone().sample(99);                     // bad index: dropped
    inst.addZone().component(13).sample(0);        // tag 13: dropped
    inst.addZone().component(13);                  // not first, no sample: dropped
    bank.addPreset("Layers", 1, 0).addZone().instrument(inst.m_index);

    BankFolder folder;
    const LoadedBank loaded = loadBytes(folder, bank.build());
    ASSERT_EQ(loaded.m_result, 0);
    // Only the bad index is logged. A zone without a sample or with tag 13 is dropped without an
    // error.
    EXPECT_EQ(loaded.errors(), (Lines { "Wrong Sample Index!!!" }));

    const cXInstrument* layers = loaded.m_font->m_instrumentList.get(1);
    ASSERT_NE(layers->m_globalZone, nullptr);
    EXPECT_EQ(generatorsOf(*layers->m_globalZone), (Values { { 23, 50 }, { 28, 2 } }));
    ASSERT_EQ(layers->m_zoneList.getCount(), 2);
    const cXInstrumentZone* inherited = layers->m_zoneList.get(0);
    EXPECT_EQ(rangesOf(*inherited), std::make_tuple(30, 90, 20, 100));
    EXPECT_EQ(inherited->m_component, 2);
    EXPECT_EQ(generatorsOf(*inherited), (Values { { 11, 1 } })); // the global generators are not copied
    const cXInstrumentZone* own = layers->m_zoneList.get(1);
    // Inheritance works per range: this zone gave its own keys, 40 to 50, and still takes the
    // velocities 20 to 100 from the global zone.
    EXPECT_EQ(rangesOf(*own), std::make_tuple(40, 50, 20, 100));
    EXPECT_EQ(own->m_component, 12);
    EXPECT_FALSE(layers->m_zoneList.hasComponent(13));
}

TEST(SfontFile, PresetZonesArePlacedOrDropped)
{
    // The preset's place in the list follows the order of adding: "Prog" from smallBank is 0,
    // "Layers" 1 and "Linked first" 2. As for instruments, a zone without a link is dropped
    // without an error, while an index out of range is logged. The second zone carries its own
    // effect type and control value, which must not reach the preset.
    Sf2Writer bank = smallBank();
    auto& preset = bank.addPreset("Layers", 1, 0);
    preset.globalZone().keyRange(30, 90).velocityRange(20, 100);
    preset.setting(sf2::kControl + 2, 4);
    preset.addZone().instrument(0);
    preset.addZone()
        .keyRange(40, 50)
        .generator(sf2::kEffectCommonA, cEfxType::kChorus)
        .generator(sf2::kControl, 9)
        .instrument(0);
    preset.addZone().generator(sf2::kCoarseTune, 1); // no instrument: dropped
    preset.addZone().instrument(1);                  // the terminal instrument header is not an instrument
    auto& first = bank.addPreset("Linked first", 2, 0);
    first.addZone().generator(sf2::kEffectCommonA, cEfxType::kChorus).instrument(0); // names one: not global

    BankFolder folder;
    const LoadedBank loaded = loadBytes(folder, bank.build());
    ASSERT_EQ(loaded.m_result, 0);
    EXPECT_EQ(loaded.errors(), (Lines { "Wrong Instrument Index!!!" }));

    const cXPreset* layers = loaded.m_font->m_presetList.get(1);
    ASSERT_NE(layers->m_globalZone, nullptr);
    ASSERT_EQ(layers->m_zoneList.getCount(), 2);
    const cXPresetZone* inherited = layers->m_zoneList.get(0);
    EXPECT_EQ(rangesOf(*inherited), std::make_tuple(30, 90, 20, 100));
    const cXPresetZone* own = layers->m_zoneList.get(1);
    EXPECT_EQ(std::tie(own->m_keyLow, own->m_keyHigh), std::make_tuple(40, 50));
    // Only the global zone's settings count.
    EXPECT_EQ(effectsOf(layers->m_effect.getList()), defaultEffects());
    EXPECT_EQ(std::vector<int>(layers->m_controlList.m_control, layers->m_controlList.m_control + 6),
              (std::vector<int> { 0, 0, 4, 0, 0, 0 }));

    const cXPreset* linked = loaded.m_font->m_presetList.get(2);
    // The first zone names an instrument, so it becomes an ordinary zone and its chorus setting is
    // ignored. The effects must therefore be the defaults.
    EXPECT_EQ(linked->m_globalZone, nullptr);
    EXPECT_EQ(linked->m_zoneList.getCount(), 1);
    EXPECT_EQ(effectsOf(linked->m_effect.getList()), defaultEffects());
}

// ---- Effect and control operators -----------------------------------------------------------

TEST(SfontFile, ExplicitEffectParametersWinWhateverTheirOrder)
{
    // Choosing a type fills in that type's default parameters. Applied strictly in file order, a
    // type that follows the parameter would overwrite 50 with its default, so both orders are
    // tried and must give the same result.
    for (const bool typeFirst : { true, false })
    {
        Sf2Writer bank = smallBank();
        auto& preset = bank.addPreset("Rotary", 1, 0);
        if (typeFirst)
            preset.setting(sf2::kEffectCommonA, cEfxType::kRotary).setting(sf2::kEffectParameterA + 1, 50);
        else
            preset.setting(sf2::kEffectParameterA + 1, 50).setting(sf2::kEffectCommonA, cEfxType::kRotary);
        preset.addZone().instrument(0);

        BankFolder folder;
        const LoadedBank loaded = loadBytes(folder, bank.build());
        ASSERT_EQ(loaded.m_result, 0);
        std::map<int, int> want = defaultEffects();
        putBlock(want, 0, cEfxType::kRotary, 1, 127, 0);
        want[101] = 50;
        // Makes sure that the rotary type has parameters besides the one set explicitly. Otherwise
        // the comparison would say nothing about the defaults being filled in around it.
        ASSERT_GT(cEfxType::getPrmCount(cEfxType::kRotary), 2);
        EXPECT_EQ(effectsOf(loaded.m_font->m_presetList.get(1)->m_effect.getList()), want) << typeFirst;
    }
}

TEST(SfontFile, EveryEffectAndControlOperatorReachesItsId)
{
    Sf2Writer bank = smallBank();
    auto& preset = bank.addPreset("All", 1, 0);
    // Thru everywhere, so no type defaults mix in; parameters land at their ids all the same.
    for (int i = 0; i < 4; ++i)
    {
        preset.setting(sf2::kEffectCommonA + i, 10 + i);
        preset.setting(sf2::kEffectCommonB + i, 20 + i);
        preset.setting(sf2::kEffectCommonC + i, 30 + i);
    }
    // The first pass of the loop above wrote 10, 20 and 30 into the type operators, since i = 0
    // addresses the type itself. These calls set the types to 0, while the other three operators
    // of each block keep values such as 11, 12 and 13.
    preset.setting(sf2::kEffectCommonA, 0).setting(sf2::kEffectCommonB, 0).setting(sf2::kEffectCommonC, 0);
    for (int i = 0; i < 16; ++i)
    {
        preset.setting(sf2::kEffectParameterA + i, 100 + i);
        // Negative amounts show that effect parameters are read as signed values, unlike the
        // sends.
        preset.setting(sf2::kEffectParameterB + i, -300 - i);
        preset.setting(sf2::kEffectParameterC + i, 500 + i);
    }
    for (int i = 0; i < 6; ++i)
        preset.setting(sf2::kControl + i, i + 20);
    preset.setting(416, 1).setting(504, 1).setting(706, 1).setting(999, 1).setting(75, 1); // outside every group
    preset.addZone().instrument(0);

    BankFolder folder;
    const LoadedBank loaded = loadBytes(folder, bank.build());
    ASSERT_EQ(loaded.m_result, 0);
    std::map<int, int> want;
    for (int base : { 0, 200, 400 })
    {
        // Mirrors the values written above: block 200 with i = 3 expects (200 / 200 + 1) * 10 + 3
        // = 23. The type itself is 0.
        want[base] = 0;
        for (int i = 1; i < 4; ++i)
            want[base + i] = (base / 200 + 1) * 10 + i;
    }
    for (int i = 0; i < 16; ++i)
    {
        want[100 + i] = 100 + i;
        want[300 + i] = -300 - i;
        want[500 + i] = 500 + i;
    }
    const cXPreset* all = loaded.m_font->m_presetList.get(1);
    EXPECT_EQ(effectsOf(all->m_effect.getList()), want);
    EXPECT_EQ(std::vector<int>(all->m_controlList.m_control, all->m_controlList.m_control + 6),
              (std::vector<int> { 20, 21, 22, 23, 24, 25 }));
    // Effect and control operators, and those outside the known groups, must leave no trace among
    // the global zone's generators.
    EXPECT_EQ(generatorsOf(*all->m_globalZone), Values {});
}

// ---- Modulators -----------------------------------------------------------------------------

TEST(SfontFile, ModulatorsAreSplitMappedAndDeduplicated)
{
    Sf2Writer bank = smallBank();
    Sf2Writer::Zone& zone = bank.instrument(0).m_zones[0];
    // Removes the key range and sample link from smallBank, so that the sample call at the end of
    // the chain writes the link only once.
    zone.m_generators.clear();
    zone.modulator(0x0502, sf2::kInitialAttenuation, 960) // concave, negative, velocity
        .modulator(sf2::source(10, true, false, true, 3), sf2::kPan, -500, sf2::source(1, true, true), 2)
        .modulator(sf2::source(3), sf2::kPluginSubType, 7)
        .modulator(sf2::source(2), sf2::kKeynum, 1)           // not a destination: dropped
        .modulator(sf2::source(2), sf2::kPreReleaseVolEnv, 1) // neither
        .modulator(sf2::source(2), 0x8001, 1)                 // linked: dropped
        .modulator(sf2::source(2), 75, 1)
        .modulator(0x0502, sf2::kInitialAttenuation, 480) // same identity: replaces
        .sample(0);

    BankFolder folder;
    const LoadedBank loaded = loadBytes(folder, bank.build());
    ASSERT_EQ(loaded.m_result, 0);
    const cXInstrumentZone* converted = loaded.m_font->m_instrumentList.get(0)->m_zoneList.get(0);
    // The source word 0x0502 splits into index 2, the negative flag and type 1. Controllers 10 and
    // 1 are stored as 138 and 129. Source, amount source, transform and destination together form
    // a modulator's identity, while the amount does not: the second modulator from 0x0502 to
    // attenuation replaces the first, leaving 480 and not 960.
    EXPECT_EQ(modulatorsOf(*converted), (std::vector<ModulatorFields> {
                                            { 0, 0, 0, 3, 0, 0, 0, 0, 7, 0, 61 },
                                            { 1, 0, 1, 2, 0, 0, 0, 0, 480, 0, 10 },
                                            { 3, 1, 0, 138, 0, 0, 1, 129, -500, 2, 23 },
                                        }));
}

TEST(SfontFile, EveryModulatorDestinationOperator)
{
    // Operator -> id as a modulator destination; every other operator below 75 is dropped.
    const std::map<std::uint16_t, std::uint32_t> destinations = {
        { 0, 1 },   { 1, 2 },   { 2, 3 },   { 3, 4 },   { 4, 1 },   { 5, 48 },  { 6, 49 },  { 7, 50 },  { 8, 14 },
        { 9, 15 },  { 10, 43 }, { 11, 36 }, { 12, 2 },  { 13, 51 }, { 15, 26 }, { 16, 27 }, { 17, 23 }, { 21, 41 },
        { 22, 42 }, { 23, 46 }, { 24, 47 }, { 25, 30 }, { 26, 31 }, { 27, 32 }, { 28, 33 }, { 29, 34 }, { 30, 35 },
        { 31, 37 }, { 32, 38 }, { 33, 16 }, { 34, 17 }, { 35, 18 }, { 36, 19 }, { 37, 20 }, { 38, 22 }, { 39, 24 },
        { 40, 25 }, { 45, 3 },  { 48, 10 }, { 50, 4 },  { 51, 11 }, { 52, 12 }, { 64, 52 }, { 65, 53 }, { 66, 54 },
        { 67, 13 }, { 68, 55 }, { 69, 56 }, { 70, 57 }, { 71, 58 }, { 72, 59 }, { 73, 60 }, { 74, 61 },
    };
    // One zone receives a modulator for each operator below the reader's operator count, and the
    // converted list is compared with the table in full. An operator that is dropped by mistake
    // shows up just as one that is let through.
    Sf2Writer bank = smallBank();
    Sf2Writer::Zone& zone = bank.instrument(0).m_zones[0];
    zone.m_generators.clear();
    // The source index tells the modulators apart, so none replaces another.
    for (std::uint16_t op = 0; op < cSfontFile::kOperatorCount; ++op)
        zone.modulator(sf2::source(op, true), op, 1);
    zone.sample(0);

    BankFolder folder;
    const LoadedBank loaded = loadBytes(folder, bank.build());
    ASSERT_EQ(loaded.m_result, 0);
    std::map<std::uint16_t, std::uint32_t> found;
    // The source was the controller with the operator's number, so subtracting 128 from the stored
    // index gives the operator back. The destination cannot serve as the key, because operators 0
    // and 4 both lead to id 1.
    for (const cXModulator& m : *loaded.m_font->m_instrumentList.get(0)->m_zoneList.get(0))
        found[static_cast<std::uint16_t>(m.m_key.m_primary.m_index - 128)] = m.m_key.m_destination;
    EXPECT_EQ(found, destinations);
}

// ---- Reader object ---------------------------------------------------------------------------

TEST(SfontFile, ConvertHandsTheSampleArraysOver)
{
    BankFolder folder;
    ASSERT_TRUE(fixtureBank().write(folder.file("bank.sf2")));
    cFile file;
    file.setPathName(folder.path("bank.sf2"));
    cSfontFile reader;
    reader.setBlock(3);
    ASSERT_EQ(reader.load(&file), 0);
    EXPECT_EQ(reader.m_path, folder.path("bank.sf2"));
    EXPECT_EQ(reader.getText(cSfontFile::kTextCopyright), "(c) Tests");
    EXPECT_EQ(reader.m_version.m_major, 2);
    EXPECT_EQ(reader.m_version.m_minor, 4);
    // The address must be taken before convert, because afterwards the reader no longer has it.
    // Finding the same address in the font proves that the words were handed over and not copied.
    const std::int16_t* words = reader.m_samples.get();
    ASSERT_NE(words, nullptr);

    cXfont font;
    EXPECT_EQ(reader.convert(font), 0);
    EXPECT_EQ(font.m_sampleData.m_samples.get(), words); // not copied
    EXPECT_EQ(reader.m_samples, nullptr);
    EXPECT_EQ(reader.m_samples24, nullptr);
    EXPECT_EQ(font.m_presetList.get(0)->m_program.m_bankLsb, 3);
    EXPECT_FALSE(file.isOpen());
}
} // namespace
