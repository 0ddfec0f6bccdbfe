/*
 * Plays an organ model through the synth and checks which registers, stops and velocity layers
 * sound. The fixture builds one preset for the sound itself and one for each extra stop, each with
 * its own sample, so the sample names in the log show what started or ended. Keys and controllers
 * arrive through the channel, while parameter() calls the model directly. The state of registers
 * and voices is read from the model's first component. A register keeps its stop, its switch and
 * its voices apart from the others, while the held keys are common to all.
 */
#include "cPluginClassic.h"

#include "SynthModelFixture.h"
#include "cPluginComponentClassic.h"
#include "cPluginType.h"
#include "cSynthVoice.h"

namespace
{
// The layers are two velocity ranges of one stop: a layer value of 1 falls in 1 to 104 and plays
// R0Low, 116 falls in 105 to 127 and plays R0High.
constexpr int kStopTag = 20;
constexpr int kOffNoiseTag = 21;

// Register r, stop s: the preset with the sound's program at bank MSB r x 4 + s. The sound
// itself is register 0's stop A.
class ClassicOrgan : public SynthModelFixture
{
protected:
    ClassicOrgan()
    {
        const int low = m_bank.addSine("R0Low");
        const int high = m_bank.addSine("R0High", 90);
        const int off = m_bank.addSine("Off0", 80);
        TestBank::Preset& organ = m_bank.addPreset("Classic", kProgram).pluginType(kPluginTypeClassicOrgan);
        organ.addZone(low).tag(kStopTag).velocities(1, 104);
        organ.addZone(high).tag(kStopTag).velocities(105, 127);
        organ.addZone(off).tag(kOffNoiseTag).oneShot();
        addStop("R0B", 0, 1);
        addStop("R1A", 1, 0);
        addStop("R2A", 2, 0);
        // Register 3 has no preset in the bank.
    }

    // The bank number encodes register and stop: R0B is 0 x 4 + 1 = 1, R1A is 4 and R2A is 8.
    void addStop(const std::string& name, int reg, int stop)
    {
        const int sample = m_bank.addSine(name, 70 - reg);
        m_bank.addPreset(name, kProgram, reg * 4 + stop).addZone(sample).tag(kStopTag);
    }

    void startOrgan()
    {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NE(model<cPluginClassic>(), nullptr);
    }
    cPluginClassic* organ() const { return model<cPluginClassic>(); }
    const cPluginComponentClassic& classic() const
    {
        return *dynamic_cast<const cPluginComponentClassic*>(organ()->getComponent(0));
    }
    // The tens of the id are the register and the units what is set: 0 the switch, 1 the stop, 3
    // the volume of stop B. So 30 switches register 3, and 70 would need a register 7.
    void parameter(int id, int value) { organ()->parameterChange(id, value); }
    // The layer value the first voice of the register's first record was started with.
    int layerOf(int reg) const
    {
        // Needs at least one record with a voice in the register, since front() on an empty list
        // is undefined.
        return classic().getVoices(reg).front().m_voices.front().m_voice->m_zoneVelocityOverride;
    }
};
} // namespace

TEST_F(ClassicOrgan, OnlyRegisterZeroSoundsAfterConnectAndTheCrescendoSwitchesTheRest)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    CapturedLog log({ 1 });
    on(60, 100);
    Lines lines = log.lines();
    EXPECT_EQ(startedVoices(lines, "R0Low"), (Lines { "60(100)" })) << "a key never played: layer 1";
    EXPECT_TRUE(startedVoices(lines, "R2A").empty());
    EXPECT_EQ(layerOf(0), 1) << "the layer stands for the velocity the voice reads";

    CapturedLog crescendo({ 1 });
    // One bit per register, lowest first: 0x05 has bits 0 and 2 set, logged as IOIOOOO. Register 0
    // was already on, so the held key starts only in register 2.
    cc(106, 0x05);
    lines = crescendo.lines();
    EXPECT_EQ(linesWith(lines, "CRESCENDO"), (Lines { "INFO CRESCENDO: IOIOOOO" }));
    EXPECT_EQ(startedVoices(lines, "R2A"), (Lines { "60(100)" })) << "the held key starts the new register";
    EXPECT_EQ(layerOf(2), 1);
    CapturedLog off({ 1 });
    // 0x04 has only bit 2 set: register 2 stays on, and register 0 goes off and releases its
    // voice.
    cc(88, 0x04);
    lines = off.lines();
    EXPECT_EQ(releasedVoices(lines, "R0Low"), 1);
    EXPECT_TRUE(startedVoices(lines, "Off0").empty()) << "a register switched off plays no off-noise";
    EXPECT_TRUE(classic().getRegister(2).m_on);
    EXPECT_FALSE(classic().getRegister(0).m_on);
}

TEST_F(ClassicOrgan, QuickRepeatsSelectTheUpperLayerAndTheReleasePlaysTheOffNoise)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    on(60, 100);
    CapturedLog release({ 1 });
    off(60, 40);
    Lines lines = release.lines();
    EXPECT_EQ(startedVoices(lines, "Off0"), (Lines { "60(40)" }));
    EXPECT_EQ(linesWith(lines, "Stop KeyStateOff: 60(40)(0)").size(), 1u);
    // 35 ms after the key-off the repeat counts as quick and gets layer 116. The later gap of 400
    // ms is long enough to return to the lower layer. The played velocity is 100 each time, so it
    // is not what picks the layer.
    wait(35);
    CapturedLog again({ 1 });
    on(60, 100);
    lines = again.lines();
    EXPECT_EQ(startedVoices(lines, "R0High"), (Lines { "60(100)" }));
    EXPECT_EQ(layerOf(0), 116);
    EXPECT_EQ(linesWith(lines, "Organ Stop KeyOn: 60(100)(0)(sh=116)").size(), 1u);
    off(60);
    wait(400);
    CapturedLog late({ 1 });
    on(60, 100);
    EXPECT_EQ(startedVoices(late.lines(), "R0Low"), (Lines { "60(100)" }));
}

TEST_F(ClassicOrgan, StopsVolumesAndMissingPresets)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    CapturedLog same({ 1 });
    parameter(1, 0); // the current stop again
    // 4 and -1 lie outside the stops 0 to 3 and must leave stop A selected.
    parameter(1, 4);
    parameter(1, -1);
    Lines lines = same.lines();
    EXPECT_EQ(classic().getRegister(0).m_stop, 0);
    EXPECT_EQ(linesWith(lines, "(pal)").back(), "INFO Register: AAAAAAA (pal)");

    parameter(3, 50); // stop B's volume, not selected: stored
    on(60, 100);
    EXPECT_EQ(classic().getVoices(0).front().m_voices.front().m_voice->m_componentSource20, 127);
    CapturedLog select({ 1 });
    // Selecting stop B swaps the voice under the held key, and the new voice starts with the 50
    // stored while B was not selected.
    parameter(1, 1);
    lines = select.lines();
    EXPECT_EQ(releasedVoices(lines, "R0Low"), 1);
    EXPECT_EQ(startedVoices(lines, "R0B"), (Lines { "60(100)" }));
    EXPECT_EQ(classic().getVoices(0).front().m_voices.front().m_voice->m_componentSource20, 50);
    EXPECT_EQ(linesWith(lines, "(tab)"), (Lines { "INFO Register: IOOOOOO (tab)" }));
    EXPECT_EQ(linesWith(lines, "(pal)"), (Lines { "INFO Register: BAAAAAA (pal)" }));
    parameter(3, 90); // now selected: the sounding voices follow
    EXPECT_EQ(classic().getVoices(0).front().m_voices.front().m_voice->m_componentSource20, 90);

    CapturedLog missing({ 1 });
    parameter(30, 1);
    lines = missing.lines();
    EXPECT_TRUE(classic().getRegister(3).m_on);
    EXPECT_TRUE(classic().getVoices(3).empty()) << "register 3 has no preset: silent";
    EXPECT_TRUE(linesWith(lines, "Organ Stop KeyOn").empty());

    CapturedLog outside({ 1 });
    parameter(70, 1);
    parameter(-5, 1);
    EXPECT_TRUE(outside.lines().empty()) << "no register 7";
}

// The held key must be forgotten as well as released: a later key-off plays no off-noise, and a
// register switched on afterwards starts nothing.
TEST_F(ClassicOrgan, AllNotesOffLeavesNoKeyHeld)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    on(60, 100);
    CapturedLog log({ 1 });
    cc(123, 0);
    EXPECT_EQ(releasedVoices(log.lines(), "R0Low"), 1);
    EXPECT_FALSE(classic().isHeld(60));
    CapturedLog late({ 1 });
    off(60);
    EXPECT_TRUE(startedVoices(late.lines(), "Off0").empty());
    CapturedLog register2({ 1 });
    parameter(20, 1);
    EXPECT_TRUE(startedVoices(register2.lines(), "R2A").empty()) << "no key is held any more";
}

TEST_F(ClassicOrgan, PlayingDoesNotAllocate)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    auto play = [this] {
        for (int key : { 48, 52, 55, 60 })
            on(key, 100);
        // Switches registers 0 to 2 on under four held keys. Register 1 then moves to stop B,
        // which has no preset in the bank, and back to A.
        cc(106, 0x07);
        parameter(11, 1);
        parameter(11, 0);
        for (int key : { 48, 52, 55, 60 })
            off(key);
        // Back to register 0 alone, so the passage ends with the registers it began with.
        cc(106, 0x01);
        render(4);
    };
    Lines lines;
    EXPECT_EQ(allocationsWhilePlaying(play, lines), 0);
    EXPECT_FALSE(linesWith(lines, "Organ Stop KeyOn").empty()) << "the path ran";
}
