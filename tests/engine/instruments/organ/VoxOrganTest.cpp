/*
 * Plays an organ of three manuals through the fixture and checks which oscillators start, stop or
 * change level as keys, bus bars and volume move. The tests start the organ first, then send
 * parameters and key events, and read the outcome from two places: the captured log for voices
 * started and released, and the shared organ object for closed contacts and line levels. A capture
 * holds only what happens after its creation, so a new one is opened before a step that is judged
 * by itself. The manuals share their oscillators, so a key on one can affect a note that another
 * holds.
 */
#include "cPluginCommonVox.h"

#include "OrganFixture.h"
#include "cPluginType.h"
#include "cSynthVoice.h"

#include <cmath>

namespace
{
constexpr int kToneTag = 23;

// Every manual sounds one sine zone of tag 23 over the whole key range.
class VoxOrgan : public OrganFixture
{
protected:
    VoxOrgan()
    {
        // The three presets use this one sine at consecutive programs from kFirstProgram, so the
        // name Tone in the log does not tell which manual started a voice.
        const int tone = m_bank.addSine("Tone");
        for (int m = 0; m < 3; ++m)
        {
            m_bank.addPreset("Vox" + std::to_string(m), kFirstProgram + m)
                .pluginType(kPluginTypeVoxOrgan)
                .addZone(tone)
                .tag(kToneTag);
        }
    }

    cPluginCommonVox* organ() const { return common<cPluginCommonVox>(); }
    // Oscillators are stored from high notes to low at index 120 - note: note 119 is at 1 and note
    // 24 at 96.
    const cVoxToneOscillator& oscillatorOf(int note) const { return organ()->getOscillator(120 - note); }
    // The line levels of the oscillator's first voice.
    const float* lineLevels(int note) const { return oscillatorOf(note).m_voices.front().m_voice->m_lineLevel; }
    // Turns a level in decibels into the linear gain expected on a line, after adding 16.5 dB:
    // -26.5 gives 10^(-10/20), about 0.316.
    static float contactGain(float decibels) { return std::pow(10.0f, (decibels + 16.5f) / 20.0f); }
};
} // namespace

TEST_F(VoxOrgan, ThreeManualsShareOneOrganAndItsOscillators)
{
    // A fatal assertion inside startOrgan returns only from that function; this macro ends the
    // test as well, so nothing below runs on an organ that is not set up.
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    EXPECT_EQ(manual(kPedal)->getCommon(), manual(kUpper)->getCommon());
    EXPECT_STREQ(manual(kLower)->getPath(), "/plugin/vox/0/0/1");
    EXPECT_EQ(organ()->getOscillator(1).m_note, 119);
    EXPECT_EQ(organ()->getOscillator(96).m_note, 24);
    EXPECT_STREQ(organ()->getKeyboard(kPedal).m_bars[1].m_name, "BAR_8");
}

// A pressed key closes its contact even while the bar stands at zero, and the oscillator keeps
// that contact. Raising the bar later therefore starts the sound without a new key press.
TEST_F(VoxOrgan, BusBarsAtZeroCloseContactsButStartNothing)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    CapturedLog log({ 1 });
    keyOn(kUpper, 60);
    EXPECT_TRUE(startedVoices(log.lines(), "Tone").empty());
    EXPECT_EQ(oscillatorOf(60).m_closed.size(), 1u) << "its 8' contact";
    EXPECT_FALSE(oscillatorOf(60).m_sounding);

    CapturedLog bar({ 1 });
    parameter(kUpper, 1, 8); // 8'
    const Lines lines = bar.lines();
    EXPECT_EQ(startedVoices(lines, "Tone"), (Lines { "60(127)" })) << "the held key starts its oscillator";
    EXPECT_EQ(linesWith(lines, "VOX BusBar: BAR_8 8 (Upper)").size(), 1u);
    EXPECT_NEAR(lineLevels(60)[0], contactGain(-26.5f), 1e-5f);
}

// Parameters 1, 15 and 24 each raise a bar that sounds the key's own note, and the three keys are
// an octave apart, so no oscillator is fed by two manuals. Each must then have a level on one line
// and zero on the other two.
TEST_F(VoxOrgan, EachManualReachesItsOwnPreamplifierLine)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    parameter(kUpper, 1, 8);
    parameter(kLower, 15, 8);
    parameter(kPedal, 24, 8);
    keyOn(kUpper, 84);
    keyOn(kLower, 72);
    keyOn(kPedal, 60);
    const struct
    {
        int note;
        int line;
    } cases[] = { { 84, 0 }, { 72, 1 }, { 60, 2 } };
    for (const auto& c : cases)
    {
        for (int line = 0; line < 3; ++line)
            EXPECT_EQ(lineLevels(c.note)[line] > 0.0f, line == c.line) << c.note << " line " << line;
    }
}

// The 16' bar sounds an octave below the key: key 60 feeds notes 48 and 60, key 72 feeds 60 and
// 72. Four contacts thus need three voices, and oscillator 60 must add the second contact to its
// level instead of starting again.
TEST_F(VoxOrgan, TwoKeysOnOneOscillatorKeepOneVoice)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    parameter(kUpper, 0, 8); // 16'
    parameter(kUpper, 1, 8); // 8'
    CapturedLog log({ 1 });
    keyOn(kUpper, 60); // 8' on note 60
    keyOn(kUpper, 72); // 16' on note 60
    Lines lines = log.lines();
    EXPECT_EQ(startedVoices(lines, "Tone"), (Lines { "48(127)", "60(127)", "72(127)" }));
    EXPECT_GT(lineLevels(60)[0], 1.5f * contactGain(-26.5f)) << "the 16' of key 72 adds to the 8' of key 60";

    // A separate capture for each key release keeps this one voice apart from the two that stop
    // with key 60.
    CapturedLog first({ 1 });
    keyOff(kUpper, 72);
    lines = first.lines();
    EXPECT_EQ(releasedVoices(lines, "Tone"), 1) << "only 72's own 8' oscillator";
    EXPECT_TRUE(oscillatorOf(60).m_sounding);
    EXPECT_NEAR(lineLevels(60)[0], contactGain(-26.5f), 1e-5f);
    CapturedLog second({ 1 });
    keyOff(kUpper, 60);
    EXPECT_EQ(releasedVoices(second.lines(), "Tone"), 2);
    EXPECT_FALSE(oscillatorOf(60).m_sounding);
}

TEST_F(VoxOrgan, MovingABusBarChangesLevelsWithoutRestarting)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    parameter(kUpper, 0, 8);
    parameter(kUpper, 1, 4);
    keyOn(kUpper, 60);
    // Kept for comparison: the same pointer after the move, with no start in the log, shows that
    // the running voice took the new level.
    const cSynthVoice* voice = oscillatorOf(60).m_voices.front().m_voice;
    CapturedLog log({ 1 });
    parameter(kUpper, 1, 8);
    Lines lines = log.lines();
    EXPECT_TRUE(startedVoices(lines, "Tone").empty());
    EXPECT_EQ(oscillatorOf(60).m_voices.front().m_voice, voice);
    EXPECT_NEAR(voice->m_lineLevel[0], contactGain(-26.5f), 1e-5f);
    CapturedLog zero({ 1 });
    parameter(kUpper, 1, 0);
    lines = zero.lines();
    EXPECT_EQ(releasedVoices(lines, "Tone"), 1) << "note 60 was fed by the 8' alone";
    EXPECT_TRUE(oscillatorOf(48).m_sounding) << "the 16' still feeds note 48";
}

TEST_F(VoxOrgan, KeysOutsideEachManualAreIgnored)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    // A bar is raised on each manual first, or the keys would be silent for want of a level and
    // the test would prove nothing about key ranges. The id picks the manual: below 14 the upper,
    // below 23 the lower, otherwise the pedal.
    for (int id : { 1, 15, 24 })
        parameter(id < 14 ? kUpper : id < 23 ? kLower : kPedal, id, 8);
    CapturedLog log({ 1 });
    keyOn(kPedal, 73);
    keyOn(kUpper, 20);
    keyOn(kLower, 109);
    keyOn(kUpper, 109);
    EXPECT_TRUE(startedVoices(log.lines(), "Tone").empty());
    CapturedLog inside({ 1 });
    // These keys lie just inside the ranges: 72 sounds on the pedal where 73 did not, and 108 on
    // the upper manual where 109 did not.
    keyOn(kPedal, 72);
    keyOn(kUpper, 108);
    EXPECT_EQ(startedVoices(inside.lines(), "Tone").size(), 2u);
}

TEST_F(VoxOrgan, VolumeZeroOnOneManualStopsWhatOnlyItFeeds)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    parameter(kUpper, 1, 8);
    parameter(kLower, 15, 8);
    keyOn(kUpper, 60);
    keyOn(kLower, 60);
    keyOn(kLower, 62);
    CapturedLog log({ 1 });
    // Volume 0 takes away the lower manual's share of each oscillator. Note 62 has no other feed
    // and is released although its key is still held.
    controller(kLower, 7, 0);
    EXPECT_EQ(releasedVoices(log.lines(), "Tone"), 1) << "note 62; note 60 has the upper contact too";
    EXPECT_TRUE(oscillatorOf(60).m_sounding);
    EXPECT_FALSE(oscillatorOf(62).m_sounding);
}

TEST_F(VoxOrgan, ParametersReachTheEffectUnitClampedAndUnlistedIdsDoNothing)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    // Has to run before the capture, or the set-up message would be counted among the five
    // parameter lines expected below.
    render(); // the expression sent at set-up
    CapturedLog log({ 1 });
    parameter(kUpper, 7, 12);
    parameter(kPedal, 31, 3);
    // The 100 must arrive as 300, since the lines for 1016 and 1025 both carry 300. In the same
    // way the 12 sent to id 7 arrives as 8.
    parameter(kUpper, 40, 100);
    parameter(kUpper, 57, 300);
    parameter(kUpper, 33, 5);
    parameter(kUpper, 65, 5);
    controller(kUpper, 11, 80);
    render();
    const Lines lines = log.lines();
    EXPECT_EQ(linesWith(lines, "VOX Tone BusBar: S 8 (Upper)").size(), 1u);
    EXPECT_EQ(linesWith(lines, "id=1001 value=8").size(), 1u);
    EXPECT_EQ(linesWith(lines, "id=1006 value=3").size(), 1u);
    EXPECT_EQ(linesWith(lines, "id=1016 value=300").size(), 1u);
    EXPECT_EQ(linesWith(lines, "id=1025 value=300").size(), 1u);
    EXPECT_EQ(linesWith(lines, "id=1007 value=80").size(), 1u);
    EXPECT_EQ(linesWith(lines, "Parameter: id=").size(), 5u) << "ids 33 and 65 send nothing";
}

TEST_F(VoxOrgan, ClearingTheChannelsWithKeysHeldLetsTheEffectUnitFinish)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    parameter(kUpper, 1, 8);
    keyOn(kUpper, 60);
    render(8);
    // With the key held and blocks rendered, two effect jobs must be in the list; otherwise there
    // would be nothing to wait for after the clearing.
    ASSERT_EQ(m_synth.getEffectsJobCount(), 2);
    Lines lines;
    EXPECT_TRUE(clearChannelsAndWaitForTheEffectUnit(lines)) << "the unit finished and left the list";
    EXPECT_EQ(releasedVoices(lines, "Tone"), 1);
}

TEST_F(VoxOrgan, PlayingDoesNotAllocate)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    parameter(kPedal, 23, 8);
    // The measured part covers bar moves, keys on all three manuals, a volume change, and blocks
    // rendered both with keys down and after their release.
    auto play = [this] {
        parameter(kUpper, 0, 6);
        parameter(kUpper, 4, 8);
        for (int key : { 48, 52, 55, 60, 72 })
            keyOn(kUpper, key);
        keyOn(kLower, 40);
        keyOn(kPedal, 36);
        controller(kUpper, 7, 90);
        render(4);
        parameter(kUpper, 0, 0);
        for (int key : { 48, 52, 55, 60, 72 })
            keyOff(kUpper, key);
        keyOff(kLower, 40);
        keyOff(kPedal, 36);
        controller(kUpper, 7, 127);
        render(4);
    };
    Lines lines;
    EXPECT_EQ(allocationsWhilePlaying(play, lines), 0);
    // Guards against an empty pass: if no note had reached the organ, the allocation count would
    // be 0 as well.
    EXPECT_FALSE(linesWith(lines, "Plugin Component VOX On").empty()) << "the path ran";
}
