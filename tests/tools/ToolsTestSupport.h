/*
 * Gives the tool tests a self-removing folder, a way to load banks through cXfont, and comparisons
 * between a source preset and its copy. expectSameSound walks down from the preset through its
 * zones to expectSameInstrument and then expectSameSample, using the generator, modulator and
 * range helpers on the way. Failures are reported through GoogleTest, and a failed ASSERT leaves
 * just the helper it stands in, so the caller carries on with its next comparison. SCOPED_TRACE
 * adds the preset and zone names to what is reported further down.
 */
#pragma once

#include "support/TempName.h"
#include "cXfont.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

// A temporary folder for one test, removed with it.
class ToolFolder
{
public:
    ToolFolder()
        : m_folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getNonexistentChildFile(uniqueTempName("q8m-tools"), "", false))
    {
        // getNonexistentChildFile merely picks an unused name; the folder itself comes into being
        // here.
        m_folder.createDirectory();
    }
    ~ToolFolder() { m_folder.deleteRecursively(); }

    // Copying is ruled out because the destructor of one copy would delete the folder while the
    // other still used it.
    ToolFolder(const ToolFolder&) = delete;
    ToolFolder& operator=(const ToolFolder&) = delete;

    const juce::File& folder() const { return m_folder; }
    juce::File file(const std::string& name) const { return m_folder.getChildFile(name); }

private:
    juce::File m_folder;
};

// A bank loaded through the engine's own loader; null when the load fails.
inline std::unique_ptr<cXfont> loadFont(const juce::File& file, int block = 0)
{
    auto font = std::make_unique<cXfont>();
    // The block is assigned before load runs, so it is already in place while the bank is read.
    font->m_block = block;
    if (font->load(file.getFullPathName().toStdString()) != 0)
        return nullptr;
    return font;
}

inline const cXPreset* presetAt(const cXfont& font, int program, int bankMsb, int bankLsb)
{
    // The casts let tests pass plain ints; a value outside 0 to 65535 would wrap to another
    // address.
    return font.findPreset(cXProgram(static_cast<std::uint16_t>(program), static_cast<std::uint16_t>(bankMsb),
                                     static_cast<std::uint16_t>(bankLsb)));
}

// Generator ids a copy sets itself on the preset's global zone: instrument type and sub-type.
constexpr std::uint32_t kPluginTypeId = 29;
constexpr std::uint32_t kPluginSubTypeId = 61;
// One past the highest id compared, so the loops cover 0 to 61.
constexpr std::uint32_t kGeneratorIdCount = 62;
// Mirrors an instrument zone's component tag, which a copy may replace.
constexpr std::uint32_t kComponentTagId = 28;

inline void expectSameGenerators(const cXGeneratorList& source, const cXGeneratorList& copy, bool skipPluginIds = false)
{
    for (std::uint32_t id = 0; id < kGeneratorIdCount; ++id)
    {
        if (skipPluginIds && (id == kPluginTypeId || id == kPluginSubTypeId))
            continue;
        // Presence is checked apart from the value, so a generator held by one list alone is
        // caught even when get returns equal values for both.
        EXPECT_EQ(source.contains(id), copy.contains(id)) << "generator " << id;
        EXPECT_EQ(source.get(id).m_value, copy.get(id).m_value) << "generator " << id;
    }
}

inline void expectSameModulators(const cXModulatorList& source, const cXModulatorList& copy)
{
    // Equal counts keep the second iterator from running past its end. The pairs are compared in
    // list order, so a reordered copy fails.
    ASSERT_EQ(source.getCount(), copy.getCount());
    auto c = copy.begin();
    for (auto s = source.begin(); s != source.end(); ++s, ++c)
    {
        EXPECT_TRUE(s->m_key == c->m_key);
        EXPECT_EQ(s->m_amount, c->m_amount);
    }
}

inline void expectSameRanges(const cXZone& source, const cXZone& copy)
{
    EXPECT_EQ(source.m_keyLow, copy.m_keyLow);
    EXPECT_EQ(source.m_keyHigh, copy.m_keyHigh);
    EXPECT_EQ(source.m_velocityLow, copy.m_velocityLow);
    EXPECT_EQ(source.m_velocityHigh, copy.m_velocityHigh);
}

// The same sample words (and extension bytes), loop and pitch.
inline void expectSameSample(const cXSample& source, const cXSample& copy)
{
    EXPECT_EQ(source.m_name, copy.m_name);
    EXPECT_EQ(source.m_sampleRate, copy.m_sampleRate);
    EXPECT_EQ(source.m_rootKey, copy.m_rootKey);
    EXPECT_EQ(source.m_pitchCorrection, copy.m_pitchCorrection);
    EXPECT_EQ(source.m_loopStart, copy.m_loopStart);
    EXPECT_EQ(source.m_loopEnd, copy.m_loopEnd);
    // m_end acts as a length counted from m_start, as the comparisons below read m_end samples
    // from there. m_start itself is not compared, since a copy may place the sample elsewhere in
    // its data.
    ASSERT_EQ(source.m_end, copy.m_end) << source.m_name;
    const cXSampleData& from = *source.m_sampleData;
    const cXSampleData& to = *copy.m_sampleData;
    // Keeps the reads below inside the copy's data: a start of 1000 with an end of 500 needs a
    // count of at least 1500. The sum is made in 64 bits so it cannot wrap.
    ASSERT_LE(static_cast<std::uint64_t>(copy.m_start) + copy.m_end, to.m_count);
    EXPECT_EQ(std::memcmp(from.m_samples.get() + source.m_start, to.m_samples.get() + copy.m_start,
                          source.m_end * sizeof(std::int16_t)),
              0)
        << source.m_name;
    // The extension bytes must exist on both sides or on neither, or the comparison below would
    // read through a null pointer.
    ASSERT_EQ(from.m_samples24 != nullptr, to.m_samples24 != nullptr);
    if (from.m_samples24 != nullptr)
    {
        // One byte per sample here, so m_end is already the byte count, unlike the 16-bit words
        // above.
        EXPECT_EQ(
            std::memcmp(from.m_samples24.get() + source.m_start, to.m_samples24.get() + copy.m_start, source.m_end), 0);
    }
}

// componentTag -1: the copy keeps the source's tags; otherwise every zone carries it.
inline void expectSameInstrument(const cXInstrument& source, const cXInstrument& copy, int componentTag)
{
    EXPECT_EQ(source.m_name, copy.m_name);
    ASSERT_EQ(source.m_globalZone != nullptr, copy.m_globalZone != nullptr) << source.m_name;
    if (source.m_globalZone != nullptr)
    {
        expectSameRanges(*source.m_globalZone, *copy.m_globalZone);
        expectSameGenerators(*source.m_globalZone, *copy.m_globalZone);
        expectSameModulators(*source.m_globalZone, *copy.m_globalZone);
    }
    ASSERT_EQ(source.m_zoneList.getCount(), copy.m_zoneList.getCount()) << source.m_name;
    for (int z = 0; z < source.m_zoneList.getCount(); ++z)
    {
        const cXInstrumentZone& from = *source.m_zoneList.get(z);
        const cXInstrumentZone& to = *copy.m_zoneList.get(z);
        SCOPED_TRACE(source.m_name + " zone " + std::to_string(z));
        expectSameRanges(from, to);
        // With a tag of 5 each zone of the copy must hold 5; with -1 it must hold whatever its
        // source zone holds.
        EXPECT_EQ(to.m_component, componentTag < 0 ? from.m_component : componentTag);
        for (std::uint32_t id = 0; id < kGeneratorIdCount; ++id)
        {
            // This id mirrors m_component, which was checked above and may rightly differ from the
            // source, so comparing it would fail on a retagged copy.
            if (id != kComponentTagId)
            {
                EXPECT_EQ(from.get(id).m_value, to.get(id).m_value) << "generator " << id;
            }
        }
        expectSameModulators(from, to);
        ASSERT_NE(to.m_sample, nullptr);
        expectSameSample(*from.m_sample, *to.m_sample);
    }
}

// The copy plays what the source plays: the same zones, generators, modulators, instruments and
// sample words. Its program address, instrument type, sub-type and effect settings are its own.
// layerTags: the copy plays every source zone once more per tag, in this order after the first;
// extraZones: zones the copy adds after those.
inline void expectSameSound(const cXPreset& source, const cXPreset& copy, int componentTag = -1,
                            const std::vector<int>& layerTags = {}, int extraZones = 0)
{
    SCOPED_TRACE(source.m_name);
    // A copy may have a global zone where the source has none, as its own type ids live there;
    // that case is not treated as a difference.
    if (source.m_globalZone != nullptr)
    {
        ASSERT_NE(copy.m_globalZone, nullptr);
        expectSameRanges(*source.m_globalZone, *copy.m_globalZone);
        // Passing true leaves out ids 29 and 61, which the copy sets for itself.
        expectSameGenerators(*source.m_globalZone, *copy.m_globalZone, true);
        expectSameModulators(*source.m_globalZone, *copy.m_globalZone);
    }
    // Layer 0 uses componentTag and the later layers use layerTags in order.
    std::vector<int> tags { componentTag };
    tags.insert(tags.end(), layerTags.begin(), layerTags.end());
    const int count = source.m_zoneList.getCount();
    // Three source zones with two layer tags and one extra zone make 3 * 3 + 1 = 10. The extra
    // zones are counted but not compared.
    ASSERT_EQ(count * static_cast<int>(tags.size()) + extraZones, copy.m_zoneList.getCount());
    for (std::size_t layer = 0; layer < tags.size(); ++layer)
    {
        for (int z = 0; z < count; ++z)
        {
            const cXPresetZone& from = *source.m_zoneList.get(z);
            // The copy stores one whole layer after another: with three source zones, zone 1 of
            // layer 2 is at index 2 * 3 + 1 = 7.
            const cXPresetZone& to = *copy.m_zoneList.get(static_cast<int>(layer) * count + z);
            expectSameRanges(from, to);
            expectSameGenerators(from, to);
            expectSameModulators(from, to);
            ASSERT_NE(to.m_instrument, nullptr);
            expectSameInstrument(*from.m_instrument, *to.m_instrument, tags[layer]);
        }
    }
}

inline std::map<int, int> effectListOf(const cXPreset& preset)
{
    // Keyed by id, so two lists compare equal whatever their order; if an id occurs twice, the
    // later value wins.
    std::map<int, int> values;
    for (const cXEffectPrm& prm : preset.m_effect.getList().getAll())
        values[prm.m_id] = prm.m_value;
    return values;
}
