// Sound changes while playing, through the synth's event path with the commit after every event
// and enough blocks for every fade to finish: nothing is allocated or freed on the audio thread.

#include "SynthTestSupport.h"
#include "cDspEffect.h"
#include "cEfxType.h"
#include "cPluginBase.h"
#include "cPluginPipe.h"
#include "cPluginType.h"
#include "cRtMemory.h"
#include "cSystemSysex.h"
#include "cXPreset.h"
#include "support/AllocationCounter.h"
#include "support/TestBank.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <thread>

namespace
{
using synthtest::SynthRig;

constexpr int kStandardProgram = 0;
constexpr int kPianoProgram = 1;
constexpr int kMissingProgram = 2; // no preset: the mute model
// Blocks after each change: longer than every switch, type-change and level fade.
constexpr int kBlocksPerChange = 50;
// Bound for an effect unit's finishing (envelope under -96 dB, then its 0.3 s fade-out).
constexpr int kMaxFinishBlocks = 3000;

// Program 2 gets no preset, so selecting it leads to the mute model.
TestBank modelBank()
{
    TestBank bank("Models");
    const int tone = bank.addSine("Tone", 100);
    const int noise = bank.addSine("Noise", 37);
    bank.addPreset("Keys", kStandardProgram).pluginType(0).addZone(tone);
    TestBank::Preset& piano = bank.addPreset("EP", kPianoProgram).pluginType(2);
    piano.addZone(tone).tag(0);
    piano.addZone(noise).tag(10).oneShot();
    piano.addZone(noise).tag(2).oneShot();
    piano.addZone(noise).tag(14);
    return bank;
}

// The synth with the model bank on channel 0, rendered without keeping the output.
class RealTimeChanges : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_font = modelBank().load();
        ASSERT_NE(m_font, nullptr);
        m_rig.addFont(m_font.get());
    }
    // The heap switch holds for the whole process and must not stay on for the next test.
    void TearDown() override { cRtMemory::setHeapOnly(false); }

    void render(int blocks)
    {
        // The buffers are on the stack, so this helper adds nothing to the counted allocations.
        float left[kDspBlockSize];
        float right[kDspBlockSize];
        float* outputs[] = { left, right };
        for (int b = 0; b < blocks; ++b)
            m_rig.m_renderer.process(outputs, kDspBlockSize);
    }

    int effectUnits() { return m_rig.m_renderer.getEffectsJobCount() - 1; } // without the master reverb
    const cPluginPipe& pipe() { return m_rig.channel(0).getPipe(); }
    // The newest model is the last in the pipe. The cast gives null if it is of another kind, so
    // callers check the result before using it.
    cPluginBase* newestModel() { return dynamic_cast<cPluginBase*>(pipe().getPlugin(pipe().getCount() - 1)); }

    // Sends a channel-0 parameter as the processor does, by SysEx; the synth commits.
    void channelParameter(int id, int value)
    {
        cSysexData data;
        cEfxSysex().build(data, 0, id, value);
        m_rig.m_synth.onSysex(cMidiEventSysex(data.getBytes(), data.getCount()));
    }

    // A key held across the change, released after it; then every fade runs out.
    void changeProgramWhilePlaying(int program)
    {
        // The key is down while the program changes, so the old model must stay beside the new one
        // until the key goes up.
        m_rig.noteOn(60);
        render(4);
        m_rig.program(program);
        render(4);
        m_rig.noteOff(60);
        render(kBlocksPerChange);
    }

    bool renderUntilUnitsAre(int units)
    {
        // The count is checked before each block, so nothing is rendered if it already fits. The
        // limit turns a unit that does not finish into a failed test instead of an endless loop.
        for (int b = 0; b < kMaxFinishBlocks && effectUnits() != units; ++b)
            render(1);
        return effectUnits() == units;
    }

    std::unique_ptr<cXfont> m_font;
    SynthRig m_rig;
};

// The round ends on the standard program, so the next round starts from the same model.
constexpr int kProgramRound[] = { kPianoProgram, kMissingProgram, kStandardProgram };
// The instrument types expected after each step of the round; 17 is what the missing preset gives.
constexpr int kRoundTypes[] = { 2, 17, 0 };
} // namespace

TEST_F(RealTimeChanges, ProgramChangesToEachModelAndBackAllocateAndFreeNothing)
{
    ASSERT_EQ(m_rig.channel(0).getPluginType(), 0);
    for (int program : kProgramRound) // the first round fills the pools that stay
        changeProgramWhilePlaying(program);
    // Units from the first round may still be fading. They must be gone before the arena is
    // measured, or the later comparison would have a wrong start.
    ASSERT_TRUE(renderUntilUnitsAre(0));
    const std::size_t arenaInUse = cRtMemory::getInstance().getBytesInUse();

    // Results are kept in fixed arrays and compared after the counts are read, so the checks do
    // not disturb the counter.
    std::array<int, 3> types {};
    std::array<int, 3> modelsAfter {};
    // Counts from here on: count() gives the allocations and releases() the frees.
    AllocationCounter counter;
    for (std::size_t i = 0; i < types.size(); ++i)
    {
        changeProgramWhilePlaying(kProgramRound[i]);
        types[i] = m_rig.channel(0).getPluginType();
        modelsAfter[i] = pipe().getCount();
    }
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(counter.releases(), 0);

    EXPECT_EQ(types, (std::array<int, 3> { kRoundTypes[0], kRoundTypes[1], kRoundTypes[2] }));
    EXPECT_STREQ(getPluginTypeName(types[0]), "Elettric Piano");
    EXPECT_EQ(modelsAfter, (std::array<int, 3> { 1, 1, 1 })) << "the replaced model is gone once its key is up";
    ASSERT_TRUE(renderUntilUnitsAre(0));
    EXPECT_EQ(cRtMemory::getInstance().getBytesInUse(), arenaInUse) << "models and units went back to the arena";
}

// The control for the test above. Without it, a counter that saw nothing would also report zero.
TEST_F(RealTimeChanges, WithoutTheArenaTheSameChangesAllocate)
{
    // The pools are filled first, so the allocations counted below come from the changes
    // themselves.
    for (int program : kProgramRound)
        changeProgramWhilePlaying(program);

    cRtMemory::setHeapOnly(true);
    AllocationCounter counter;
    for (int program : kProgramRound)
        changeProgramWhilePlaying(program);
    // Read before the switch goes back and before any assertion runs.
    const int allocations = counter.count();
    cRtMemory::setHeapOnly(false);

    EXPECT_EQ(m_rig.channel(0).getPluginType(), 0);
    EXPECT_GT(allocations, 0) << "the counter sees what the arena saves";
}

TEST_F(RealTimeChanges, EffectTypeChangesOnEachBlockWhileNotesPlayAllocateAndFreeNothing)
{
    const int types[] = { cEfxType::kReverb, cEfxType::kDelay, cEfxType::kCrossDelay, cEfxType::kEpTremolo,
                          cEfxType::kThru };
    // The expected names are made before counting, because creating the effects and the strings
    // may allocate.
    std::string expected[3][5];
    for (int t = 0; t < 5; ++t)
        for (int slot = 0; slot < 3; ++slot)
            expected[slot][t] = cEfxType::create(types[t])->getName().c_str();

    m_rig.program(kPianoProgram);
    // These keys are not released in this test, so notes sound through all the type changes.
    for (int key : { 48, 55, 64 })
        m_rig.noteOn(key, 90);
    render(4);
    cPluginBase* piano = newestModel();
    ASSERT_NE(piano, nullptr);
    ASSERT_TRUE(piano->isEffectStarted());
    // The same host is asked for its name after every change, so the effects must be exchanged
    // inside it and not by replacing the unit.
    cDspEffect* host = piano->getDspEffect();
    // Each slot has its own range of 200 ids. For slot 1, id 200 sets the type and id 300 another
    // parameter, and the blocks that follow let the change finish before the next slot is touched.
    auto changeAll = [&](int type) {
        for (int slot = 0; slot < 3; ++slot)
        {
            channelParameter(slot * 200, type);
            channelParameter(slot * 200 + 100, 40);
            render(kBlocksPerChange);
        }
    };
    for (int type : types) // the first round reaches every type's buffer sizes
        changeAll(type);

    bool namesMatch = true;
    AllocationCounter counter;
    for (int t = 0; t < 5; ++t)
    {
        changeAll(types[t]);
        const cDspEffectName name = host->getName();
        // The name is built in the engine's own string type, since this runs while the counter is
        // active and the comparison must not allocate.
        cDspEffectName want = "EFX-ARRAY:";
        for (int slot = 0; slot < 3; ++slot)
            want.append(slot == 0 ? "" : "->").append(expected[slot][t].c_str());
        // Collected in a flag, so that no assertion runs before the counts are read.
        namesMatch = namesMatch && name == want.c_str();
    }
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(counter.releases(), 0);
    EXPECT_TRUE(namesMatch) << host->getName();
    // kThru is the last type in the list, so all three slots end on it.
    EXPECT_EQ(host->getName(), "EFX-ARRAY:THRU->THRU->THRU");
    // Id 400 is the type of the third slot, so the stored parameter must agree with what is
    // running.
    EXPECT_EQ(piano->getEffectParameters().getRange(400, 400).front().m_value, cEfxType::kThru);
}

TEST_F(RealTimeChanges, AModelFinishingItsNotesAndItsEffectUnitFinishingGoWithoutTheHeap)
{
    // Both rounds are held to zero. The second one starts from the mute model that the first one
    // leaves behind.
    for (int round = 0; round < 2; ++round)
    {
        m_rig.program(kPianoProgram);
        m_rig.noteOn(60);
        render(4);
        cPluginBase* old = newestModel();
        ASSERT_NE(old, nullptr);
        ASSERT_TRUE(old->isEffectStarted());
        m_rig.program(kStandardProgram);
        ASSERT_EQ(pipe().getCount(), 2) << "the piano keeps its held key";
        // The standard model has no unit yet, as one is started with its first note.
        ASSERT_EQ(effectUnits(), 1);
        m_rig.noteOn(64); // the standard model starts its own unit
        render(4);
        ASSERT_EQ(effectUnits(), 2);

        // Both models and both units exist by now, so what is counted is their ending.
        AllocationCounter counter;
        m_rig.noteOff(60);
        // Read without rendering a block in between: the key-off itself removes the model, while
        // its effect unit goes on until it has finished.
        const int modelsAfterKeyUp = pipe().getCount();
        const bool pianoUnitGone = renderUntilUnitsAre(1); // the standard model's unit stays
        m_rig.noteOff(64);
        m_rig.program(kMissingProgram);
        const bool standardUnitGone = renderUntilUnitsAre(0);
        EXPECT_EQ(counter.count(), 0) << "round " << round;
        EXPECT_EQ(counter.releases(), 0) << "round " << round;

        EXPECT_EQ(modelsAfterKeyUp, 1) << "the piano went at its key-off";
        EXPECT_TRUE(pianoUnitGone) << "the piano's unit finished and went";
        EXPECT_TRUE(standardUnitGone);
        EXPECT_EQ(m_rig.channel(0).getPluginType(), 17);
    }
}

TEST_F(RealTimeChanges, AFontHandOverAtTheStartOfABlockWhileNotesPlayAllocatesAndFreesNothing)
{
    // The list is emptied, filled and attached again without a block in between, so the renderer
    // does not meet the state without a font. The fixture owns the font, so taking it off the list
    // does not end its life.
    auto handOver = [this] {
        m_rig.noteOn(60);
        render(4);
        m_rig.m_synth.clearFontList();
        m_rig.m_synth.addFont(m_font.get());
        m_rig.m_synth.attachChannels();
        render(kBlocksPerChange);
        m_rig.noteOff(60);
        render(kBlocksPerChange);
    };
    // An uncounted pass first, so that one-time allocations are over before counting starts.
    handOver();

    AllocationCounter counter;
    handOver();
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(counter.releases(), 0);

    ASSERT_NE(m_rig.channel(0).getPreset(), nullptr);
    EXPECT_EQ(m_rig.channel(0).getPreset()->m_name, "Keys");
    EXPECT_EQ(m_rig.channel(0).getPluginType(), 0);
    EXPECT_EQ(pipe().getCount(), 1);
}

TEST_F(RealTimeChanges, AFontLetGoWhilePlayingIsFreedOffTheAudioThread)
{
    TestBankFile file(modelBank(), "own.sf2");
    const std::string name = file.path();
    // The command texts are built in advance, so that no string is made while counting.
    const std::string load = "LOAD " + name;
    const std::string unload = "UNLOAD " + name;
    auto playAndUnload = [&] {
        m_rig.command(load.c_str());
        m_rig.program(kPianoProgram);
        m_rig.noteOn(60);
        render(4);
        // The key is still down here, so the font is let go while its samples may be sounding.
        m_rig.command(unload.c_str());
        render(kBlocksPerChange);
    };
    playAndUnload();
    // Unloading takes the font out of use but keeps its memory, until deleteRetiredFonts() frees
    // it and returns how many it freed.
    ASSERT_EQ(m_rig.m_synth.getRetiredFontCount(), 1);
    EXPECT_EQ(m_rig.m_synth.deleteRetiredFonts(), 1);

    // Empties the list, so that the file loaded next is the only font when the counted unload
    // runs.
    m_rig.m_synth.clearFontList();
    m_rig.noteOff(60);
    render(kBlocksPerChange);
    m_rig.command(load.c_str());
    m_rig.program(kPianoProgram);
    m_rig.noteOn(60);
    render(4);
    ASSERT_NE(m_rig.m_synth.findFont(name), nullptr);
    int allocations = -1;
    int releases = -1;
    {
        // The counter lives in its own block and ends before the assertions and the thread below.
        AllocationCounter counter;
        m_rig.command(unload.c_str());
        render(kBlocksPerChange);
        allocations = counter.count();
        releases = counter.releases();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(releases, 0) << "the font is not freed on the audio thread";
    EXPECT_EQ(m_rig.m_synth.findFont(name), nullptr);
    EXPECT_EQ(m_rig.m_synth.getRetiredFontCount(), 1);

    int deleted = 0;
    int releasesThere = 0;
    // The counter is created on the thread that frees the font, so it counts the frees made there.
    std::thread housekeeping([&] {
        AllocationCounter counter;
        deleted = m_rig.m_synth.deleteRetiredFonts();
        releasesThere = counter.releases();
    });
    // Joining first makes the two results written by the thread ready to read.
    housekeeping.join();
    EXPECT_EQ(deleted, 1);
    EXPECT_GT(releasesThere, 0) << "the font's memory went back on the other thread";
    EXPECT_EQ(m_rig.m_synth.getRetiredFontCount(), 0);
}

namespace
{
constexpr int kTypeCount = 19;

// One preset per instrument type (program = type), each with a zone for every component tag.
TestBank everyTypeBank()
{
    TestBank bank("Every type");
    const int tone = bank.addSine("Tone", 100);
    // Program number and instrument type are the same here, so a test can select a type by its
    // program. The tags from 0 to 34 without 13 give each preset 34 zones.
    for (int type = 0; type < kTypeCount; ++type)
    {
        TestBank::Preset& preset = bank.addPreset(getPluginTypeName(type), type).pluginType(type);
        for (int tag = 0; tag <= 34; ++tag)
            if (tag != 13)
                preset.addZone(tone).tag(tag);
    }
    return bank;
}

void renderBlocks(SynthRig& rig, int blocks)
{
    float left[kDspBlockSize];
    float right[kDspBlockSize];
    float* outputs[] = { left, right };
    for (int b = 0; b < blocks; ++b)
        rig.m_renderer.process(outputs, kDspBlockSize);
}

// Into the type and back to the standard model, a key held across each change.
void visitType(SynthRig& rig, int type)
{
    // Visits the type and then the standard model, with both keys down at each change. For type 0
    // both steps select the same program.
    for (int program : { type, 0 })
    {
        rig.noteOn(60);
        rig.noteOn(67);
        renderBlocks(rig, 4);
        rig.program(program);
        renderBlocks(rig, 4);
        rig.noteOff(60);
        rig.noteOff(67);
        renderBlocks(rig, kBlocksPerChange);
    }
}
} // namespace

TEST(RealTimeModelChanges, AProgramChangeToEveryInstrumentTypeAndBackAllocatesAndFreesNothing)
{
    std::unique_ptr<cXfont> font = everyTypeBank().load();
    ASSERT_NE(font, nullptr);
    SynthRig rig;
    rig.addFont(font.get());
    for (int type = 0; type < kTypeCount; ++type) // fills the pools and shared tables that stay
        visitType(rig, type);

    for (int type = 0; type < kTypeCount; ++type)
    {
        int selected = -1;
        // A new counter for each type, so a failure names the type that caused it.
        AllocationCounter counter;
        rig.noteOn(60);
        renderBlocks(rig, 4);
        rig.program(type);
        // Read right after the change: the new type must be selected at once, not after some
        // blocks.
        selected = rig.channel(0).getPluginType();
        renderBlocks(rig, 4);
        rig.noteOff(60);
        renderBlocks(rig, kBlocksPerChange);
        // The way back happens with no key down, unlike the warm-up, where keys are held in both
        // directions.
        rig.program(0);
        renderBlocks(rig, kBlocksPerChange);
        // Both counts are read before the assertions, whose messages could allocate.
        const int allocations = counter.count();
        const int releases = counter.releases();
        EXPECT_EQ(selected, type);
        EXPECT_EQ(allocations, 0) << getPluginTypeName(type);
        EXPECT_EQ(releases, 0) << getPluginTypeName(type);
    }
    EXPECT_EQ(rig.channel(0).getPluginType(), 0);
}
