/*
 * Drives a three-manual pipe organ through the synth and checks its registers, coupler, manual
 * volumes, effect parameters and teardown. The constructor fills the bank, startOrgan() loads it
 * and selects the manuals, and each test then sends keys, parameters and controllers. Results are
 * read in two ways: from the organ's own state through division(), and from the log lines captured
 * around a step. The sound names carry the manual's letter, which is how a log line is matched to
 * a division.
 */
#include "cPluginCommonPipe.h"

#include "OrganFixture.h"
#include "cPluginType.h"
#include "cSynthVoice.h"

namespace
{
constexpr int kStopTag = 20;
constexpr int kOffNoiseTag = 21;
constexpr const char* kNames[] = { "U", "L", "P" };

// Each manual's sound is its register 0, stop A (bank MSB 0); register 1 stop A sits at bank
// MSB 4.
class PipeOrgan : public OrganFixture
{
protected:
    // Runs before startOrgan() loads the bank, so the presets are in place by then. The names
    // become U0, UOff and U1 for the Upper, and likewise with L and P.
    PipeOrgan()
    {
        for (int m = 0; m < 3; ++m)
        {
            const std::string name = kNames[m];
            const int stop = m_bank.addSine(name + "0", 60 + 10 * m);
            const int off = m_bank.addSine(name + "Off", 55 + 10 * m);
            TestBank::Preset& sound = m_bank.addPreset(name, kFirstProgram + m).pluginType(kPluginTypePipeOrgan);
            sound.addZone(stop).tag(kStopTag);
            sound.addZone(off).tag(kOffNoiseTag).oneShot();
            const int second = m_bank.addSine(name + "1", 58 + 10 * m);
            m_bank.addPreset(name + "1", kFirstProgram + m, 4).addZone(second).tag(kStopTag);
        }
    }

    cPluginCommonPipe* organ() const { return common<cPluginCommonPipe>(); }
    const cPipeOrganManual& division(int m) const { return organ()->getDivision(m); }
    // The register volume of the first live voice of the division's register.
    int voiceVolume(int m, int reg) const
    {
        // Takes the front elements unchecked, so a key must already be sounding on this register.
        return division(m).getVoices(reg).front().m_voices.front().m_voice->m_componentSource20;
    }
};
} // namespace

TEST_F(PipeOrgan, ThreeManualsShareOneOrganWhoseRegistersStartOff)
{
    // A failed ASSERT inside startOrgan() returns only from that function; this wrapper ends the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    EXPECT_EQ(manual(kLower)->getCommon(), manual(kUpper)->getCommon());
    EXPECT_EQ(manual(kPedal)->getCommon(), manual(kUpper)->getCommon());
    EXPECT_STREQ(manual(kPedal)->getPath(), "/plugin/pipe/0/0/1");
    EXPECT_STREQ(division(kPedal).getName(), "Pedal");
    EXPECT_EQ(organ()->getManualCount(), 3);

    CapturedLog log({ 1 });
    keyOn(kUpper, 60);
    EXPECT_TRUE(startedVoices(log.lines(), "U0").empty()) << "no register is on";
    // Shows that the silence above comes from the registers and not from a key that got lost on
    // the way.
    EXPECT_FALSE(linesWith(log.lines(), "onKeyOn[Upper]:60, 100").empty()) << "the key reached the organ";
}

TEST_F(PipeOrgan, RegisterStepsSetStopAVolumeAndSwitchTheRegister)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    // On the Upper the id is the register number. Step 4 gives stop A volume 56, step 8 gives 127,
    // and step 0 turns the register off.
    parameter(kUpper, 3, 4);
    EXPECT_TRUE(division(kUpper).getRegister(3).m_on);
    EXPECT_EQ(division(kUpper).getRegister(3).m_stops[0].m_volume, 56);
    parameter(kUpper, 3, 0);
    EXPECT_FALSE(division(kUpper).getRegister(3).m_on);
    EXPECT_EQ(division(kUpper).getRegister(3).m_stops[0].m_volume, 0);

    parameter(kUpper, 1, 4); // register 1: stop A is the bank MSB 4 preset
    CapturedLog log({ 1 });
    keyOn(kUpper, 60);
    EXPECT_EQ(startedVoices(log.lines(), "U1"), (Lines { "60(100)" }));
    // The manual volume is 127, so 7176 / 127 in whole numbers leaves 56.
    EXPECT_EQ(voiceVolume(kUpper, 1), 56) << "(127 x 56 + 64) / 127";

    // The Lower's ids start at 14, so 16 - 14 addresses register 2.
    parameter(kLower, 16, 8); // lower register 2
    EXPECT_TRUE(division(kLower).getRegister(2).m_on);
    EXPECT_EQ(division(kLower).getRegister(2).m_stops[0].m_volume, 127);
    CapturedLog none({ 1 });
    for (int id : { 7, 21, 22, 30, 31, 33, 50 })
        parameter(kUpper, id, 8);
    // Goes through the registers of all three divisions, so a stray id that switched one anywhere
    // would show; only the two set above may be on.
    for (int m = 0; m < 3; ++m)
    {
        for (int r = 0; r < cPluginComponentClassic::kRegisterCount; ++r)
            EXPECT_EQ(division(m).getRegister(r).m_on, (m == kUpper && r == 1) || (m == kLower && r == 2));
    }
    EXPECT_TRUE(linesWith(none.lines(), "Register[").empty()) << "ids 7, 21, 22, 30, 31 address no register";
}

TEST_F(PipeOrgan, CouplerPlaysUpperKeysOnTheLowerDivision)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    parameter(kUpper, 0, 8);
    parameter(kLower, 14, 8);
    // Step 5 is the lowest that couples; the next test shows that step 4 does not.
    parameter(kUpper, 8, 5);
    ASSERT_TRUE(organ()->isCoupled());

    CapturedLog coupled({ 1 });
    keyOn(kUpper, 60);
    Lines lines = coupled.lines();
    EXPECT_EQ(startedVoices(lines, "L0"), (Lines { "60(100)" }));
    EXPECT_EQ(startedVoices(lines, "U0"), (Lines { "60(100)" }));
    CapturedLog lowerKey({ 1 });
    // Key 60 of the Lower is now held twice, by its own manual and through the coupler, and the
    // pipe may stop only when both have let go.
    keyOn(kLower, 60);
    keyOff(kLower, 60);
    lines = lowerKey.lines();
    EXPECT_FALSE(linesWith(lines, "onKeyOff[Lower]:60").empty());
    EXPECT_EQ(releasedVoices(lines, "L0"), 0) << "the upper key still holds it";
    CapturedLog upperKey({ 1 });
    keyOff(kUpper, 60);
    lines = upperKey.lines();
    EXPECT_EQ(releasedVoices(lines, "L0"), 1);
    EXPECT_EQ(releasedVoices(lines, "U0"), 1);
    // The release noise also waits for the last holder, and its 64 is the note-off velocity that
    // keyOff() sends.
    EXPECT_EQ(startedVoices(lines, "LOff"), (Lines { "60(64)" }));
}

TEST_F(PipeOrgan, SwitchingTheCouplerStartsAndEndsOnlyCoupledKeys)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    // Only the Lower's register 0 is on, so the Upper keys make no sound of their own and the L0
    // lines tell the whole story.
    parameter(kLower, 14, 8);
    keyOn(kUpper, 60);
    keyOn(kUpper, 62);
    keyOn(kLower, 62);
    parameter(kUpper, 8, 4);
    EXPECT_FALSE(organ()->isCoupled()) << "step 4 is below the coupler's 5";
    CapturedLog on({ 1 });
    parameter(kUpper, 8, 127);
    // A key started by the coupler sounds at velocity 64, not at the 100 it was played with.
    EXPECT_EQ(startedVoices(on.lines(), "L0"), (Lines { "60(64)" })) << "62 already sounds on the lower";
    EXPECT_TRUE(organ()->isKeyCoupled(60));
    EXPECT_TRUE(organ()->isKeyCoupled(62));

    CapturedLog off({ 1 });
    parameter(kUpper, 8, 0);
    EXPECT_EQ(releasedVoices(off.lines(), "L0"), 1) << "only 60: 62 is held on the lower manual";
    EXPECT_FALSE(organ()->isKeyCoupled(60));
    EXPECT_TRUE(division(kLower).isHeld(62));
    EXPECT_FALSE(division(kLower).isHeld(60));
}

TEST_F(PipeOrgan, ManualVolumeScalesSoundingAndLaterVoices)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    parameter(kPedal, 23, 8);
    keyOn(kPedal, 36);
    // The first voice is read before and after the controller, which shows that a sounding voice
    // is rescaled; key 38 then covers a voice started later.
    EXPECT_EQ(voiceVolume(kPedal, 0), 127);
    controller(kPedal, 7, 64);
    EXPECT_EQ(division(kPedal).getManualVolume(), 64);
    EXPECT_EQ(voiceVolume(kPedal, 0), 64) << "(64 x 127 + 64) / 127";
    keyOn(kPedal, 38);
    EXPECT_EQ(division(kPedal).getVoices(0).back().m_voices.front().m_voice->m_componentSource20, 64);
    EXPECT_EQ(division(kUpper).getManualVolume(), 127) << "one volume per manual";
}

TEST_F(PipeOrgan, EffectParametersAreClamped)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    CapturedLog log({ 1 });
    // Values beyond a limit stop at it: -20 becomes -12, 9 becomes 1 and -3 becomes 0. The 90 from
    // controller 11 is within range and passes unchanged.
    parameter(kUpper, 48, -20);
    parameter(kUpper, 32, 9);
    parameter(kUpper, 47, -3);
    controller(kUpper, 11, 90);
    render();
    const Lines lines = log.lines();
    EXPECT_EQ(linesWith(lines, "id=1006 value=-12").size(), 1u);
    EXPECT_EQ(linesWith(lines, "id=1004 value=1").size(), 1u);
    EXPECT_EQ(linesWith(lines, "id=1003 value=0").size(), 1u);
    EXPECT_EQ(linesWith(lines, "id=1001 value=90").size(), 1u);
}

TEST_F(PipeOrgan, ClearingTheChannelsWithKeysHeldLetsTheEffectUnitFinish)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    parameter(kUpper, 0, 8);
    keyOn(kUpper, 60);
    render(8);
    // Makes sure the organ is really sounding, so the teardown below starts with a live voice.
    EXPECT_GT(render(), 0.0f);
    ASSERT_EQ(m_synth.getEffectsJobCount(), 2) << "the master reverb and the organ's unit";
    Lines lines;
    EXPECT_TRUE(clearChannelsAndWaitForTheEffectUnit(lines)) << "the unit finished and left the list";
    EXPECT_EQ(releasedVoices(lines, "U0"), 1);
    EXPECT_EQ(linesWith(lines, "Release dsp effect...").size(), 1u);
}

TEST_F(PipeOrgan, PlayingDoesNotAllocate)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    parameter(kUpper, 0, 8);
    parameter(kLower, 14, 8);
    parameter(kPedal, 23, 8);
    // Covers coupled keys, a register switched on under held keys and a volume change on sounding
    // voices. It undoes each of its changes, so a further run would start from the same state.
    auto play = [this] {
        parameter(kUpper, 8, 8);
        for (int key : { 48, 52, 55, 60 })
            keyOn(kUpper, key);
        keyOn(kLower, 40);
        keyOn(kPedal, 36);
        parameter(kUpper, 1, 5);
        controller(kLower, 7, 90);
        render(4);
        parameter(kUpper, 8, 0);
        for (int key : { 48, 52, 55, 60 })
            keyOff(kUpper, key);
        keyOff(kLower, 40);
        keyOff(kPedal, 36);
        parameter(kUpper, 1, 0);
        controller(kLower, 7, 127);
        render(4);
    };
    Lines lines;
    EXPECT_EQ(allocationsWhilePlaying(play, lines), 0);
    // Without this check a run in which no stop sounded would also count zero allocations.
    EXPECT_FALSE(linesWith(lines, "Organ Stop KeyOn").empty()) << "the path ran";
}
