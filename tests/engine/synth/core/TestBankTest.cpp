/*
 * Builds a bank with the test builder, loads it through the engine's own font classes and compares
 * every property with what was asked for. The first preset sets each option to a value that
 * differs from its default; the second sets none and so pins down the defaults.
 */
#include "support/TestBank.h"

#include "cXGenerator.h"
#include "cXInstrument.h"
#include "cXPreset.h"
#include "cXSample.h"
#include "cXZone.h"

#include <gtest/gtest.h>

// The test bank builder is what the engine tests stand on: what it is told is what the
// engine reads back.
namespace
{
TEST(TestBank, TheEngineReadsBackThePresetsZonesAndSamplesAsBuilt)
{
    TestBank bank("Built");
    // 100 samples per period and root key 62; both are checked on the loaded sample below.
    const int tone = bank.addSine("Tone", 100, 62);
    // Calls before addZone() describe the preset, those after it the zone.
    bank.addPreset("First", 3, 2)
        .pluginType(2)
        .pluginSubType(5)
        .control(1, 7)
        .addZone(tone)
        .keys(10, 20)
        .velocities(30, 40)
        .tag(14)
        .oneShot()
        .rootKey(50);
    bank.addPreset("Second", 4).addZone(tone);

    // The argument is the block, which becomes the bank LSB of every preset: program 3, MSB 2, LSB
    // 9.
    std::unique_ptr<cXfont> font = bank.load(9);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->m_name, "Built");
    ASSERT_EQ(font->m_presetList.getCount(), 2);

    const cXPreset& first = *font->m_presetList.get(0);
    EXPECT_EQ(first.m_name, "First");
    EXPECT_EQ(first.m_program, cXProgram(3, 2, 9));
    EXPECT_EQ(first.getPluginType(), 2);
    EXPECT_EQ(first.getPluginSubType(), 5);
    EXPECT_EQ(first.m_controlList.get(1), 7);
    ASSERT_EQ(first.m_zoneList.getCount(), 1);
    const cXInstrument& instrument = *first.m_zoneList.get(0)->m_instrument;
    EXPECT_EQ(instrument.m_name, "First");
    ASSERT_EQ(instrument.m_zoneList.getCount(), 1);
    const cXInstrumentZone& zone = *instrument.m_zoneList.get(0);
    EXPECT_EQ(zone.m_keyLow, 10);
    EXPECT_EQ(zone.m_keyHigh, 20);
    EXPECT_EQ(zone.m_velocityLow, 30);
    EXPECT_EQ(zone.m_velocityHigh, 40);
    EXPECT_EQ(zone.m_component, 14);
    EXPECT_EQ(zone.get(kXGenSamplePlayMode).m_value, 0);
    // The zone's root key of 50 stands beside the sample's own 62; neither overwrites the other.
    EXPECT_EQ(zone.get(kXGenSampleRootKeyNumber).m_value, 50);
    ASSERT_NE(zone.m_sample, nullptr);
    EXPECT_EQ(zone.m_sample->m_sampleRate, static_cast<std::uint32_t>(TestBank::kSampleRate));
    EXPECT_EQ(zone.m_sample->m_rootKey, 62);
    // The end is exclusive, so the difference is the length in samples.
    EXPECT_EQ(zone.m_sample->m_end - zone.m_sample->m_start, static_cast<std::uint32_t>(100 * TestBank::kSinePeriods));

    const cXPreset& second = *font->m_presetList.get(1);
    EXPECT_EQ(second.getPluginType(), 0);
    const cXInstrumentZone& looping = *second.m_zoneList.get(0)->m_instrument->m_zoneList.get(0);
    // A zone loops with mode 1 unless oneShot() sets it to 0.
    EXPECT_EQ(looping.get(kXGenSamplePlayMode).m_value, 1);
    EXPECT_EQ(looping.m_component, 0);
}
} // namespace
