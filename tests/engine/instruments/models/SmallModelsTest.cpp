/*
 * Plays four small instrument types through the shared model fixture and checks them mainly by the
 * voice starts and releases found in the log. Each test fills the bank with sines whose zone tags
 * tell the component which role a sample has, then calls start(), and only then fetches the model
 * and plays. Log captures are opened just before the events of interest, since their lines are
 * what the checks count. Where the log is not enough, the component's own records, note state or
 * voice list is read.
 */
#include "cPluginAccordion.h"
#include "cPluginMetronome.h"
#include "cPluginSynthBass.h"
#include "cPluginTest.h"

#include "SynthModelFixture.h"
#include "cPluginComponentReed.h"
#include "cPluginComponentSynthBass.h"
#include "cPluginComponentTest.h"
#include "cPluginType.h"
#include "cSynthVoice.h"
#include "support/AllocationCounter.h"

namespace
{
constexpr int kTestTag = 1;
constexpr int kMetronomeTag = 16;
constexpr int kReedTag = 30;
constexpr int kBassTag = 33;
constexpr int kBassNoiseTag = 34;

// The single-component types: metronome, accordion, synth bass and the load test.
class SmallModels : public SynthModelFixture
{
protected:
    // Each preset goes to the same program number, so a test adds one, before start(), and hangs
    // its zones on the returned reference.
    TestBank::Preset& preset(int type) { return m_bank.addPreset("Model", kProgram).pluginType(type); }
};
} // namespace

TEST_F(SmallModels, MetronomeClicksOncePerKeyOnWithTheBeatAndItsAccent)
{
    const int beat = m_bank.addSine("Beat");
    const int accent = m_bank.addSine("Accent", 80);
    TestBank::Preset& metronome = preset(kPluginTypeMetronome);
    // The two velocity ranges meet without overlap: a key-on at 80 falls in 1 to 99 and picks
    // Beat, one at 127 falls in 100 to 127 and picks Accent.
    metronome.addZone(beat).tag(kMetronomeTag).velocities(1, 99).oneShot();
    metronome.addZone(accent).tag(kMetronomeTag).velocities(100, 127).oneShot();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NE(model<cPluginMetronome>(), nullptr);
    CapturedLog log({ 1 });
    on(60, 80);
    off(60);
    on(60, 127);
    off(60);
    const Lines lines = log.lines();
    EXPECT_EQ(startedVoices(lines, "Beat"), (Lines { "60(80)" }));
    EXPECT_EQ(startedVoices(lines, "Accent"), (Lines { "60(127)" }));
    EXPECT_EQ(linesWith(lines, "Metronome Voice ON").size(), 2u);
    EXPECT_EQ(releasedVoices(lines, "Beat"), 0) << "key-offs are ignored";
    EXPECT_GT(render(4), 0.01f);
}

TEST_F(SmallModels, AccordionReedsLearnTheShorteningOfQuickRepeats)
{
    const int reed = m_bank.addSine("Reed");
    preset(kPluginTypeAccordion).addZone(reed).tag(kReedTag).keys(48, 72);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NE(model<cPluginAccordion>(), nullptr);
    const auto& reeds = *dynamic_cast<const cPluginComponentReed*>(model<cPluginAccordion>()->getComponent(0));
    struct Case
    {
        int gapMs;
        int shortening;
    };
    // The shortening falls as the gap grows, from 127 for an immediate repeat to 1 after 400 ms.
    const Case cases[] = { { 0, 127 }, { 35, 116 }, { 150, 70 }, { 400, 1 } };
    for (const Case& c : cases)
    {
        on(60, 100);
        // With the pedal down the key-off does not yet end the note, so the gap is counted from
        // the pedal's release and not from off(60).
        cc(64, 127);
        off(60);
        cc(64, 0); // the pedal's release records the key's key-off time
        wait(c.gapMs);
        on(60, 100);
        // A single record shows that the first strike is gone, and it makes back() valid on the
        // next line.
        ASSERT_EQ(reeds.getRecords().size(), 1u);
        EXPECT_EQ(reeds.getRecords().back().m_voices.front().m_voice->m_componentSource19, c.shortening)
            << c.gapMs << " ms after the release";
        off(60);
        // A second of rest is far beyond the 400 ms case, so one case's repeat does not shorten
        // the first strike of the next.
        wait(1000);
    }
    CapturedLog log({ 1 });
    // Key 30 lies below the zone's range of 48 to 72.
    on(30, 100);
    off(30);
    EXPECT_TRUE(reeds.getRecords().empty()) << "no zone, no record";
    EXPECT_TRUE(linesWith(log.lines(), "Reed KeyState").empty());

    on(60, 100);
    on(60, 90);
    // Opened after both strikes, so the one key-off is the only event it can hold.
    CapturedLog oldest({ 1 });
    off(60);
    EXPECT_EQ(linesWith(oldest.lines(), "Reed KeyStateOff"),
              (Lines { "INFO Plugin Component Reed KeyStateOff: 60(64)" }));
    EXPECT_EQ(reeds.getRecords().size(), 1u) << "each key-off releases the oldest strike";
}

TEST_F(SmallModels, SynthBassCutsAtEveryKeyOnAndIgnoresKeyOffs)
{
    const int bass = m_bank.addSine("Bass");
    const int noise = m_bank.addSine("BassNoise", 80);
    TestBank::Preset& synthBass = preset(kPluginTypeSynthBass);
    // The range decides which keys can sound: 36 and 40 are inside it, while 100, used further
    // down, is outside.
    synthBass.addZone(bass).tag(kBassTag).keys(24, 60);
    synthBass.addZone(noise).tag(kBassNoiseTag).oneShot();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NE(model<cPluginSynthBass>(), nullptr);
    const auto& component = *dynamic_cast<const cPluginComponentSynthBass*>(model<cPluginSynthBass>()->getComponent(0));
    CapturedLog log({ 1 });
    on(36, 100);
    wait(30);
    on(40, 100);
    off(40);
    Lines lines = log.lines();
    EXPECT_EQ(startedVoices(lines, "Bass"), (Lines { "36(100)", "40(100)" }));
    // Had off(40) also ended a voice, this count would be 2.
    EXPECT_EQ(releasedVoices(lines, "Bass"), 1) << "the second key-on cut the first";
    EXPECT_EQ(startedVoices(lines, "BassNoise"), (Lines { "36(100)" })) << "noises at most every 50 ms";
    EXPECT_EQ(component.getNote().m_key, 40);
    EXPECT_EQ(component.getNote().m_state, 1) << "a key-off does not end the note";
    off(36);
    EXPECT_EQ(component.getNote().m_state, 1) << "releasing the first key does not bring it back";

    CapturedLog none({ 1 });
    on(100, 100); // no zone: the sounding note is cut, silence
    lines = none.lines();
    EXPECT_EQ(releasedVoices(lines, "Bass"), 1);
    EXPECT_EQ(component.getNote().m_state, 0);
    // Key 36 starts a new note from state 0, so the state of 1 after the pedal goes up shows that
    // neither pedal movement ended it.
    cc(64, 127);
    on(36);
    cc(64, 0);
    EXPECT_EQ(component.getNote().m_state, 1) << "pedals change nothing";
}

TEST_F(SmallModels, TestTypeStarts160VoicesFromTheBottomAndStopsWithoutZones)
{
    const int tone = m_bank.addSine("Tone");
    preset(kPluginTypeTest).addZone(tone).tag(kTestTag);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NE(model<cPluginTest>(), nullptr);
    const auto& test = *dynamic_cast<const cPluginComponentTest*>(model<cPluginTest>()->getComponent(0));
    CapturedLog log({ 1 });
    on(60);
    const Lines voices = startedVoices(log.lines(), "Tone");
    // The size is asserted first because the checks below index into the list.
    ASSERT_EQ(voices.size(), 160u);
    EXPECT_EQ(voices.front(), "21(64)");
    // Keys 21 to 108 make 88 voices, indices 0 to 87, so index 88 wraps round to key 21. The
    // remaining 72 voices then end at 21 + 71 = 92.
    EXPECT_EQ(voices[87], "108(64)");
    EXPECT_EQ(voices[88], "21(64)");
    EXPECT_EQ(voices.back(), "92(64)");
    EXPECT_EQ(test.getVoices().size(), 160u);
    CapturedLog release({ 1 });
    off(60);
    EXPECT_EQ(releasedVoices(release.lines(), "Tone"), 160);
    render(2);
    // Five more key-ons start 800 voices in total, so a list that kept ended ones would soon pass
    // the limit of 320, which is two key-ons' worth.
    for (int round = 0; round < 5; ++round)
    {
        on(60);
        off(60);
        render(200); // the released voices end
    }
    EXPECT_LE(test.getVoices().size(), 320u) << "the list does not grow with each key-on";
}

TEST_F(SmallModels, TestTypeWithoutTagOneZonesGivesUpAfterOneRound)
{
    const int tone = m_bank.addSine("Tone");
    // The zone covers the keys but carries tag 0 instead of kTestTag, so the search finds nothing
    // to start on any key.
    preset(kPluginTypeTest).addZone(tone).tag(0);
    ASSERT_NO_FATAL_FAILURE(start());
    CapturedLog log({ 1 });
    on(60); // returns: no endless cycle
    const Lines lines = log.lines();
    EXPECT_TRUE(startedVoices(lines, "Tone").empty());
    EXPECT_EQ(linesWith(lines, "Test Voice ON").size(), 88u) << "one round over keys 21 to 108";
}
