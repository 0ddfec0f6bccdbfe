/*
 * Plays an electric-piano model through the synth and checks each of its components: main tone,
 * release noise, damper noise, key-off noise and the layer under the damper. Every zone tag has
 * its own sample, so log lines about started and released voices show which component acted, while
 * the record lists show what is still held. Tests may change the preset only before start(), which
 * loads the bank and selects the program. The clock moves by wait() and audio by render(), and
 * some rules depend on one, some on the other. The last tests cover allocation while playing,
 * effect changes and the curve class.
 */
#include "cPluginElettricPiano.h"

#include "SynthModelFixture.h"

#include "cDspEffectEfx.h"
#include "cEfxType.h"
#include "cSystemSysex.h"
#include "cPluginComponentDamperNoise.h"
#include "cPluginComponentEPiano.h"
#include "cPluginComponentEpOffNoise.h"
#include "cPluginComponentKeyOffNoise.h"
#include "cPluginComponentUndersound.h"
#include "cPluginCurve.h"
#include "cPluginType.h"
#include "support/AllocationCounter.h"
#include "support/CapturedLog.h"
#include "support/TestBank.h"
#include "cAudioProcessorThread.h"
#include "cLog.h"
#include "cMidiEvent.h"
#include "cSynth.h"
#include "cSynthChannel.h"
#include "cSynthVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;
using States = std::vector<std::pair<int, int>>; // key, state

// Tags of the zones this model plays.
constexpr int kMainTag = 0;
constexpr int kKeyOffTag = 2;
constexpr int kDamperDownTag = 3;
constexpr int kDamperUpTag = 4;
constexpr int kReleaseTag = 10;
constexpr int kUndersoundTag = 14;

// Sound-part functions of the assignable controls.
constexpr int kKeyOffNoisePart = 2;
constexpr int kDamperNoisePart = 3;
constexpr int kDamperResoPart = 19;

// Not 0: the channels start on program 0, and selecting it again keeps their model.
constexpr int kPianoProgram = SynthModelFixture::kProgram;
// The main tone covers the piano's keys; the noises every key.
constexpr int kLowestToneKey = 21;
// Keys such as 110 lie above this limit, which lets tests hear the noises without a main tone.
constexpr int kHighestToneKey = 108;
// Timecents and centibels of the undersound's decay.
constexpr int kUndersoundDecay = 2400;
// In SoundFont units 2400 timecents are 2^(2400 / 1200) = 4 s, and 1440 centibels are 144 dB below
// the peak. The note fades that far but is still sounding when the age tests look at it.
constexpr int kUndersoundSustain = 1440;
// A note counts as old for the undersound from this many rendered frames on.
constexpr int kOldAgeBlocks = 24000 / kDspBlockSize + 1;

// The electric piano end to end: a test bank whose preset has instrument type 2 and a zone of
// its own sample for every tag the model plays, played through the synth's channel 0 into a
// renderer. The engine clock is manual, so time moves only when a test advances it.
class ElettricPiano : public SynthModelFixture
{
protected:
    ElettricPiano()
    {
        const int tone = m_bank.addSine("Tone");
        const int release = m_bank.addSine("Release", 90);
        const int damperDown = m_bank.addSine("DamperDown", 80);
        const int damperUp = m_bank.addSine("DamperUp", 70);
        const int keyOff = m_bank.addSine("KeyOff", 60);
        const int undersound = m_bank.addSine("Under", 50);
        TestBank::Preset& piano = m_bank.addPreset("Piano", kPianoProgram).pluginType(kPluginTypeElettricPiano);
        piano.addZone(tone).tag(kMainTag).keys(kLowestToneKey, kHighestToneKey);
        piano.addZone(release).tag(kReleaseTag).oneShot();
        // Unlike the other noises this zone is not a one-shot: it sounds until the up noise lets
        // it go.
        piano.addZone(damperDown).tag(kDamperDownTag);
        piano.addZone(damperUp).tag(kDamperUpTag).oneShot();
        piano.addZone(keyOff).tag(kKeyOffTag).oneShot();
        // A one-shot voice of a looping sample ends with its decay: 4 s towards silence.
        piano.addZone(undersound)
            .tag(kUndersoundTag)
            .generator(sf2::kDecayVolEnv, kUndersoundDecay)
            .generator(sf2::kSustainVolEnv, kUndersoundSustain);
        // Kept so that a test can add settings and controls to the preset before it calls start().
        m_piano = &piano;
    }

    // Loads the bank and selects the piano on the channel. Tests change the preset before.
    // Stops the test when the channel did not select the electric piano.
    void start(int channel = 0)
    {
        // A failed ASSERT leaves only the function it stands in, so the failure has to be passed
        // on here, and tests wrap their own call of start() in the same macro.
        ASSERT_NO_FATAL_FAILURE(SynthModelFixture::start(channel));
        ASSERT_NE(model(), nullptr) << "type 2 selects the electric piano";
    }

    // The newest model of the channel, when it is the electric piano.
    cPluginElettricPiano* model() const { return SynthModelFixture::model<cPluginElettricPiano>(); }
    // The index has to match the type, in the order that the first test below pins down.
    template <typename Component>
    const Component& component(int index) const
    {
        return *dynamic_cast<const Component*>(model()->getComponent(index));
    }
    const cPluginComponentEPiano& mainTone() const { return component<cPluginComponentEPiano>(0); }
    const cPluginComponentUndersound& undersound() const { return component<cPluginComponentUndersound>(4); }

    States mainToneStates() const
    {
        States states;
        for (const cEPianoAllocatedVoice& record : mainTone().getRecords())
            states.emplace_back(record.m_key, record.m_state);
        return states;
    }
    // Same order as mainToneStates(), so the flag at a position belongs to the state at that
    // position. 1 marks a strike at which a key-off stops.
    std::vector<int> latestFlags() const
    {
        std::vector<int> flags;
        for (const cEPianoAllocatedVoice& record : mainTone().getRecords())
            flags.push_back(record.m_latest);
        return flags;
    }
    // Key and velocity of every layer note, oldest first.
    States undersoundNotes() const
    {
        States notes;
        for (const cUndersoundAllocatedVoice& record : undersound().getRecords())
            notes.emplace_back(record.m_key, record.m_velocity);
        return notes;
    }

    TestBank::Preset* m_piano = nullptr;
};

constexpr int kOn = KeyStateOn;
constexpr int kSustained = KeyStateSustained;
constexpr int kSostenuto = KeyStateSostenuto;
} // namespace

// The order matters beyond this test: the helpers above fetch the main tone at 0 and the
// undersound at 4, and another test fetches the damper noise at 2.
TEST_F(ElettricPiano, TypeTwoPlaysItsFiveComponentsInOrderIntoTheEffectArray)
{
    ASSERT_NO_FATAL_FAILURE(start());
    cPluginElettricPiano* piano = model();
    ASSERT_EQ(piano->getComponentCount(), 5);
    EXPECT_NE(dynamic_cast<cPluginComponentEPiano*>(piano->getComponent(0)), nullptr);
    EXPECT_NE(dynamic_cast<cPluginComponentEpOffNoise*>(piano->getComponent(1)), nullptr);
    EXPECT_NE(dynamic_cast<cPluginComponentDamperNoise*>(piano->getComponent(2)), nullptr);
    EXPECT_NE(dynamic_cast<cPluginComponentKeyOffNoise*>(piano->getComponent(3)), nullptr);
    EXPECT_NE(dynamic_cast<cPluginComponentUndersound*>(piano->getComponent(4)), nullptr);
    EXPECT_NE(dynamic_cast<cDspEffectEfxArray*>(piano->getDspEffect()), nullptr);
}

TEST_F(ElettricPiano, EffectArrayHasThePresetsEffectParametersAtItsFirstBlock)
{
    // Block A: type 1, on, level 100; block B: type 2, off, level 80; block C: type 3, on, level 127.
    const int common[3][3] = { { 1, 1, 100 }, { 2, 0, 80 }, { 3, 1, 127 } };
    const std::uint16_t commonOps[3] = { sf2::kEffectCommonA, sf2::kEffectCommonB, sf2::kEffectCommonC };
    for (int block = 0; block < 3; ++block)
    {
        // Type, switch and level of a block are consecutive settings, so adding i to the block's
        // first one reaches each in turn.
        for (int i = 0; i < 3; ++i)
            m_piano->setting(static_cast<std::uint16_t>(commonOps[block] + i), common[block][i]);
    }
    ASSERT_NO_FATAL_FAILURE(start());
    cc(91, 90);

    cPluginElettricPiano* piano = model();
    auto* host = dynamic_cast<cDspEffectEfxArray*>(piano->getDspEffect());
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(piano->isEffectStarted()) << "no voice yet";
    // The rendered block brings the count of effect jobs up to date before the first note, so the
    // rise by one can be put down to that note.
    render();
    const int effectsBefore = m_synth.getEffectsJobCount();

    on(60);
    render();
    EXPECT_EQ(m_synth.getEffectsJobCount(), effectsBefore + 1) << "started with the first voice";
    for (int block = 0; block < 3; ++block)
    {
        const cEfxBlock& slot = host->getBlock(block);
        // The preset level is squared after scaling: 100 becomes (100 / 127)^2, about 0.62, and
        // 127 stays 1. The send level is squared and halved too: controller 91 at 90 gives about
        // 0.25.
        const float level = common[block][2] / 127.0f;
        EXPECT_EQ(slot.getType(), common[block][0]) << "block " << block;
        EXPECT_EQ(slot.getSwitch(), common[block][1] != 0) << "block " << block;
        EXPECT_FLOAT_EQ(slot.getLevel(), level * level) << "block " << block;
        EXPECT_FLOAT_EQ(slot.getSendLevel(), (90 / 127.0f) * (90 / 127.0f) * 0.5f) << "controller 91 is the send level";
    }
    const float peak = render(20);
    EXPECT_FALSE(std::isnan(peak));
    EXPECT_GT(peak, 0.01f) << "the tone is heard through the array";
}

// The second strike puts the sustained first one back to KeyStateOn with its latest flag cleared.
// The next key-off therefore passes over it to the new strike and changes both, and the damper
// later releases both together.
TEST_F(ElettricPiano, ReleasedKeyStruckAgainIsHeldAgainAndEndsWithTheNewStrike)
{
    ASSERT_NO_FATAL_FAILURE(start());
    cc(64, 127);
    on(60, 100);
    off(60);
    EXPECT_EQ(mainToneStates(), (States { { 60, kSustained } }));

    CapturedLog strike({ 1 });
    on(60, 90);
    const Lines struck = strike.lines();
    EXPECT_EQ(linesWith(struck, "Plugin Component Piano KeyStateOn++"),
              (Lines { "INFO Plugin Component Piano KeyStateOn++: 60(90)" }));
    EXPECT_EQ(linesWith(struck, "Plugin Component EPiano"),
              (Lines { "INFO Plugin Component EPiano KeyStateOn: 60(90)" }));
    EXPECT_EQ(startedVoices(struck, "Tone"), (Lines { "60(90)" })) << "the earlier strike sounds on beside it";
    EXPECT_EQ(mainToneStates(), (States { { 60, kOn }, { 60, kOn } }));
    EXPECT_EQ(latestFlags(), (std::vector<int> { 0, 1 }));
    EXPECT_GT(render(8), 0.01f);

    CapturedLog release({ 1 });
    off(60, 30);
    EXPECT_EQ(releasedVoices(release.lines(), "Tone"), 0) << "the damper still holds both";
    EXPECT_EQ(mainToneStates(), (States { { 60, kSustained }, { 60, kSustained } }));

    CapturedLog damperUp({ 1 });
    cc(64, 0);
    const Lines lines = damperUp.lines();
    EXPECT_EQ(releasedVoices(lines, "Tone"), 2);
    // Both lines carry 64, not the 30 of the last key-off: a release by the pedal does not use the
    // velocity at which the key was let go.
    EXPECT_EQ(linesWith(lines, "Plugin Component EPiano KeyStateOff"),
              (Lines { "INFO Plugin Component EPiano KeyStateOff: 60(64)",
                       "INFO Plugin Component EPiano KeyStateOff: 60(64)" }));
    EXPECT_TRUE(mainToneStates().empty());
}

TEST_F(ElettricPiano, KeyStatesOfTheMainTone)
{
    ASSERT_NO_FATAL_FAILURE(start());
    struct Case
    {
        const char* what;
        std::function<void()> play;
        States after;
        int releasedTones;
        Lines stateLines; // of the main tone, without "Plugin Component EPiano "
    };
    const std::vector<Case> cases = {
        { "damper up: released at key-off",
          [this] {
              on(60, 100);
              off(60, 20);
          },
          {},
          1,
          { "KeyStateOn: 60(100)", "KeyStateOff: 60(20)" } },
        { "struck twice while held: the first release ends the first strike only",
          [this] {
              // Both strikes are made with the key down, so the first is still flagged latest, and
              // the key-off stops there.
              on(60, 100);
              on(60, 80);
              off(60, 64);
          },
          { { 60, kOn } },
          1,
          { "KeyStateOn: 60(100)", "KeyStateOn: 60(80)", "KeyStateOff: 60(64)" } },
        { "a strike the sostenuto holds is taken back by the next one",
          [this] {
              // The second strike takes the first back from the sostenuto, so the key-off at 50
              // moves both records and is logged twice. After the last key-off both are held by
              // the pedal and no tone is released.
              on(62, 100);
              cc(66, 127);
              off(62, 64);
              on(62, 70);
              off(62, 50);
          },
          { { 62, kSostenuto }, { 62, kSostenuto } },
          0,
          { "KeyStateOn: 62(100)", "Sostenuto ON: 62", "KeyStateSostenuto: 62(64)", "KeyStateOn: 62(70)",
            "KeyStateSostenuto: 62(50)", "KeyStateSostenuto: 62(50)" } },
        { "a key without a main-tone zone leaves no record",
          [this] {
              // Key 110 is above the range of the tone zone, so the main tone logs nothing at all,
              // although the noises have zones there.
              on(110, 100);
              off(110, 64);
          },
          {},
          0,
          {} },
    };
    // The "KeyStateOn++" line of a re-strike is logged under "Plugin Component Piano", so this
    // prefix leaves it out of the lists compared here.
    const std::string prefix = "INFO Plugin Component EPiano ";
    for (const Case& c : cases)
    {
        CapturedLog log({ 1 });
        c.play();
        const Lines lines = log.lines();
        Lines stateLines;
        for (const std::string& line : linesWith(lines, prefix))
            stateLines.push_back(line.substr(prefix.size()));
        EXPECT_EQ(mainToneStates(), c.after) << c.what;
        EXPECT_EQ(releasedVoices(lines, "Tone"), c.releasedTones) << c.what;
        EXPECT_EQ(stateLines, c.stateLines) << c.what;
        // Next case from a clean state.
        cc(120, 0);
        // Controller 120 has ended the voices; 121 lifts the pedals, which would otherwise hold
        // the notes of the next case.
        cc(121, 0);
        ASSERT_TRUE(mainToneStates().empty()) << c.what;
    }
}

TEST_F(ElettricPiano, AllNotesOffReleasesEveryStrikeEvenWithTheDamperDown)
{
    ASSERT_NO_FATAL_FAILURE(start());
    on(60);
    on(64);
    cc(64, 127);
    off(60);
    CapturedLog log({ 1 });
    cc(123, 0);
    EXPECT_EQ(releasedVoices(log.lines(), "Tone"), 2);
    EXPECT_TRUE(mainToneStates().empty());
}

// The noise velocity is velocity x e^(-held / decay), cut to a whole number and kept at 10 or
// more. Key 64 has 4 s: held for 2 s, 100 x e^-0.5 = 60.65 gives 60. Between the curve's points
// the decay time is linear: key 46 lies halfway between 28 (6 s) and 64 (4 s), so it has 5 s.
TEST_F(ElettricPiano, ReleaseNoiseVelocityDecaysWithTheTimeTheKeyWasHeld)
{
    ASSERT_NO_FATAL_FAILURE(start());
    struct Case
    {
        int key;
        int velocity;
        int heldMilliseconds;
        int noiseVelocity;
    };
    // Decay times: 6 s up to key 28, 5 s at key 46, 4 s at key 64, 2.2 s at key 80, 0.4 s from key 96.
    const Case cases[] = {
        { 64, 100, 2000, 60 },                         // 100 x e^-0.5
        { 64, 100, 20000, 10 },                        // never quieter than 10
        { 64, 127, 0, 127 },    { 46, 100, 5000, 36 }, // 100 x e^-1
        { 80, 100, 2200, 36 },  { 20, 100, 6000, 36 }, // held flat below key 28
        { 100, 100, 400, 36 },                         // and above key 96
        { 100, 100, 1600, 10 }, { 110, 90, 0, 90 },    // no main tone on that key, the noise still plays
    };
    for (const Case& c : cases)
    {
        on(c.key, c.velocity);
        wait(c.heldMilliseconds);
        CapturedLog log({ 1 });
        off(c.key, 64);
        const Lines lines = log.lines();
        // The key-off velocity is 64 in every case and must not appear: the noise follows the
        // velocity of the strike.
        const std::string expected = std::to_string(c.key) + "(" + std::to_string(c.noiseVelocity) + ")";
        EXPECT_EQ(startedVoices(lines, "Release"), (Lines { expected }))
            << "key " << c.key << " held " << c.heldMilliseconds;
        EXPECT_EQ(linesWith(lines, "EpOffNoise"), (Lines { "INFO Plugin Component EpOffNoise Voice ON: " + expected }));
        wait(100);
    }
}

// The interval runs from the last noise that played, not from the last key-off. After key 60 the
// waits add up to 30, 49 and 50 ms: 62 and 64 are silent without restarting it, and 65 plays.
TEST_F(ElettricPiano, KeyOffNoisePlaysAtMostOncePer50Milliseconds)
{
    ASSERT_NO_FATAL_FAILURE(start());
    for (int key : { 60, 62, 64, 65, 67 })
        on(key);
    struct Step
    {
        int key;
        int waitBefore;
        bool plays;
    };
    const Step steps[] = {
        { 60, 0, true },   { 62, 30, false }, // 30 ms after the last noise
        { 64, 19, false },                    // 49 ms
        { 65, 1, true },                      // 50 ms
        { 67, 50, true },
    };
    for (const Step& step : steps)
    {
        wait(step.waitBefore);
        CapturedLog log({ 1 });
        off(step.key, 40);
        const Lines lines = log.lines();
        const std::string expected = std::to_string(step.key) + "(40)";
        EXPECT_EQ(startedVoices(lines, "KeyOff"), step.plays ? Lines { expected } : Lines {}) << "key " << step.key;
        EXPECT_EQ(linesWith(lines, "KeyOffNoise").size(), step.plays ? 1u : 0u) << "key " << step.key;
    }
}

TEST_F(ElettricPiano, KeyOffNoiseFollowsItsAssignedControl)
{
    // Control n of the preset answers to controller 106 + n, so 1 is 107 here, and later tests use
    // 2 for 108 and 5 for 111.
    m_piano->control(1, kKeyOffNoisePart); // controller 107
    ASSERT_NO_FATAL_FAILURE(start());
    const std::pair<int, bool> cases[] = { { 0, false }, { 1, true }, { 127, true } };
    for (const auto& [value, plays] : cases)
    {
        cc(107, value);
        on(60);
        // Keeps the key-offs more than 50 ms apart, so a missing noise can come only from the
        // control. At 1 and at 127 the noise has the same velocity, so the control works as a
        // switch.
        wait(100);
        CapturedLog log({ 1 });
        off(60, 50);
        EXPECT_EQ(startedVoices(log.lines(), "KeyOff"), plays ? Lines { "60(50)" } : Lines {})
            << "controller 107 at " << value;
    }
}

// Values from 2 to 32 are the pedal's travel. Leaving it above 32 plays the down noise and leaving
// it below 2 the up noise, both on key 108, and the faster the crossing the louder: 9 ms gives
// 100, 20 ms gives 77, 40 ms gives 50, 250 ms gives 1. A jump over the travel has no time to
// measure: between 0 and 127 it gives 61, in the other jumps here 95.
TEST_F(ElettricPiano, DamperNoiseVelocityFromThePedalMovement)
{
    ASSERT_NO_FATAL_FAILURE(start());
    on(60); // the model sounds, so a pedal release is heard
    off(60);
    struct Move
    {
        int value;
        int waitBefore;
    };
    struct Case
    {
        const char* what;
        std::vector<Move> moves;
        Lines downNoises;
        Lines upNoises;
    };
    // In the last case the pedal drops to 20 and returns to 64 without reaching the rest, so
    // neither noise plays again. The up noise comes from the jump from 64 to 0, hence 95 rather
    // than 61.
    const std::vector<Case> cases = {
        { "switch pedal", { { 127, 0 }, { 0, 10 } }, { "108(61)" }, { "108(61)" } },
        { "jumps over the whole travel", { { 100, 0 }, { 0, 10 } }, { "108(95)" }, { "108(95)" } },
        { "continuous, 20 ms each way",
          { { 10, 0 }, { 40, 20 }, { 20, 10 }, { 0, 20 } },
          { "108(77)" },
          { "108(77)" } },
        { "fast", { { 5, 0 }, { 90, 9 }, { 30, 10 }, { 1, 5 } }, { "108(100)" }, { "108(100)" } },
        { "40 ms down, 250 ms up", { { 2, 0 }, { 33, 40 }, { 32, 10 }, { 0, 250 } }, { "108(50)" }, { "108(1)" } },
        { "resting between 2 and 32", { { 20, 0 }, { 32, 10 }, { 2, 10 }, { 20, 10 } }, {}, {} },
        { "going up, then down again before the rest",
          { { 127, 0 }, { 20, 10 }, { 64, 10 }, { 0, 10 } },
          { "108(61)" },
          { "108(95)" } },
    };
    for (const Case& c : cases)
    {
        CapturedLog log({ 1 });
        for (const Move& move : c.moves)
        {
            wait(move.waitBefore);
            cc(64, move.value);
        }
        const Lines lines = log.lines();
        EXPECT_EQ(startedVoices(lines, "DamperDown"), c.downNoises) << c.what;
        EXPECT_EQ(startedVoices(lines, "DamperUp"), c.upNoises) << c.what;
        // The down noise sounds until the up noise lets it go.
        EXPECT_EQ(releasedVoices(lines, "DamperDown"), static_cast<int>(c.upNoises.size())) << c.what;
        // Brings the pedal back to rest after a case that ends inside the travel, so the next case
        // starts from the same phase. The lines were copied before, so this movement is not
        // counted.
        cc(64, 0);
        wait(100);
    }
}

TEST_F(ElettricPiano, DamperNoiseLogsAndEndsTheDownNoiseAtTheUpNoise)
{
    ASSERT_NO_FATAL_FAILURE(start());
    on(60);
    CapturedLog log({ 1 });
    cc(64, 127);
    EXPECT_GT(render(4), 0.0f);
    cc(64, 0);
    // The order of the lines is part of the check: the down noise is let go before the up noise
    // starts.
    EXPECT_EQ(linesWith(log.lines(), "DamperNoise"),
              (Lines { "INFO Plugin Component DamperNoiseOn Voice ON: 108(61)",
                       "INFO Plugin Component DamperNoiseOn Voice OFF: 108(61)",
                       "INFO Plugin Component DamperNoiseOff Voice ON: 108(61)" }));
}

TEST_F(ElettricPiano, NoUpNoiseFromAModelThatHasNotSounded)
{
    // Channel 1 takes the pedal down before it selects the piano: the model starts pedal down.
    m_channel = 1;
    // No piano is selected on this channel yet, so the value reaches the model only through the
    // channel's stored controller when it connects. That is why the phase starts as down.
    cc(64, 127);
    ASSERT_NO_FATAL_FAILURE(start(1));
    EXPECT_EQ(component<cPluginComponentDamperNoise>(2).getPhase(), cPluginComponentDamperNoise::kPhaseDown);
    {
        CapturedLog log({ 1 });
        cc(64, 0);
        EXPECT_TRUE(startedVoices(log.lines(), "DamperUp").empty());
    }
    EXPECT_FALSE(model()->isEffectStarted());

    // One note is enough for the model to count as having sounded, even though it was let go
    // before the pedal moved.
    on(60);
    off(60);
    cc(64, 127);
    CapturedLog log({ 1 });
    cc(64, 0);
    EXPECT_EQ(startedVoices(log.lines(), "DamperUp"), (Lines { "108(61)" }));
}

// The control at 0 silences the down and the up noise alike, although the pedal makes the same
// full movement that is heard in the tests above.
TEST_F(ElettricPiano, DamperNoiseFollowsItsAssignedControl)
{
    m_piano->control(2, kDamperNoisePart); // controller 108
    ASSERT_NO_FATAL_FAILURE(start());
    on(60);
    cc(108, 0);
    CapturedLog log({ 1 });
    cc(64, 127);
    cc(64, 0);
    const Lines lines = log.lines();
    EXPECT_TRUE(startedVoices(lines, "DamperDown").empty());
    EXPECT_TRUE(startedVoices(lines, "DamperUp").empty());
}

TEST_F(ElettricPiano, UndersoundOnlyWhileTheDamperIsDown)
{
    ASSERT_NO_FATAL_FAILURE(start());
    {
        CapturedLog log({ 1 });
        on(60);
        EXPECT_TRUE(startedVoices(log.lines(), "Under").empty()) << "damper up: no layer";
    }
    off(60);
    cc(64, 127);
    wait(100);
    // The capture begins with the damper already down, so the lines hold the layer's start at
    // velocity 70 and its single release by the pedal.
    CapturedLog log({ 1 });
    on(60, 70);
    off(60);
    EXPECT_EQ(undersoundNotes(), (States { { 60, 70 } })) << "a key-off never ends a layer note";
    cc(64, 0);
    const Lines lines = log.lines();
    EXPECT_EQ(startedVoices(lines, "Under"), (Lines { "60(70)" }));
    EXPECT_EQ(linesWith(lines, "Undersound Voice On"), (Lines { "INFO Plugin Component Undersound Voice On: 60(70)" }));
    EXPECT_EQ(releasedVoices(lines, "Under"), 1) << "the damper's release ends it";
    EXPECT_TRUE(undersoundNotes().empty());
}

// A key within 4 semitones of a layer note less than 75 ms old is skipped. The strikes fall at 0,
// 20, 20, 74 and 75 ms: 56 is 74 ms after 60 and is skipped, 57 comes at 75 ms and plays. The
// skipped 62 leaves no trace, so 65 may follow at once, 5 semitones from 60. On the same key an
// old note stays if it is more than 15 louder: 70 - 54 = 16 stays, 70 - 55 = 15 is replaced.
TEST_F(ElettricPiano, UndersoundSkipsNearbyKeysAndReplacesTheSameNoteUnlessItWasMuchLouder)
{
    ASSERT_NO_FATAL_FAILURE(start());
    cc(64, 127);
    struct Step
    {
        const char* what;
        int waitBefore;
        int key;
        int velocity;
        States after;
    };
    const Step steps[] = {
        { "first note", 0, 60, 70, { { 60, 70 } } },
        { "2 semitones, 20 ms later: skipped", 20, 62, 70, { { 60, 70 } } },
        { "5 semitones at the same moment", 0, 65, 70, { { 60, 70 }, { 65, 70 } } },
        { "4 semitones down, 74 ms after 60: skipped", 54, 56, 70, { { 60, 70 }, { 65, 70 } } },
        { "75 ms after 60, 55 after 65", 1, 57, 70, { { 60, 70 }, { 65, 70 }, { 57, 70 } } },
        { "same key, much softer: the old note stays",
          100,
          60,
          54,
          { { 60, 70 }, { 65, 70 }, { 57, 70 }, { 60, 54 } } },
        { "same key, 15 softer than the louder: both replaced", 100, 60, 55, { { 65, 70 }, { 57, 70 }, { 60, 55 } } },
    };
    for (const Step& step : steps)
    {
        wait(step.waitBefore);
        on(step.key, step.velocity);
        EXPECT_EQ(undersoundNotes(), step.after) << step.what;
    }
}

TEST_F(ElettricPiano, UndersoundSameNoteReleaseIsLogged)
{
    ASSERT_NO_FATAL_FAILURE(start());
    cc(64, 127);
    on(60, 70);
    wait(100);
    CapturedLog log({ 1 });
    // 70 - 60 = 10 is within the limit of 15, so the old note is replaced. The count is logged
    // after that release and before the new note is added, hence "Polyphony 0".
    on(60, 60);
    const Lines lines = log.lines();
    EXPECT_EQ(linesWith(lines, "Undersound Voice Off"),
              (Lines { "INFO Plugin Component Undersound Voice Off (checkPolyphonyOnSameNote): 60(70)" }));
    EXPECT_EQ(releasedVoices(lines, "Under"), 1);
    EXPECT_EQ(linesWith(lines, "--Polyphony"), (Lines { "INFO --------------------------------Polyphony 0" }));
}

// At 0 the control keeps the layer from starting although the damper is down, and 1 is already
// enough to start it again.
TEST_F(ElettricPiano, UndersoundControlAtZeroSwitchesTheLayerOff)
{
    m_piano->control(5, kDamperResoPart); // controller 111
    ASSERT_NO_FATAL_FAILURE(start());
    cc(64, 127);
    cc(111, 0);
    on(60);
    EXPECT_TRUE(undersoundNotes().empty());
    wait(100);
    cc(111, 1);
    on(70);
    EXPECT_EQ(undersoundNotes(), (States { { 70, 100 } }));
}

namespace
{
// Seven layer notes, 12 semitones and 100 ms apart.
class ElettricPianoSevenNotes : public ElettricPiano
{
protected:
    // Octave steps keep each key more than 4 semitones from the others, so none is skipped as a
    // neighbour.
    static constexpr int kKeys[] = { 24, 36, 48, 60, 72, 84, 96 };

    void playSeven()
    {
        ASSERT_NO_FATAL_FAILURE(start());
        cc(64, 127);
        for (int key : kKeys)
        {
            on(key, 80);
            wait(100);
        }
        // The tests that follow need all seven records, since a note gives way only from seven on.
        ASSERT_EQ(undersoundNotes().size(), 7u);
    }
    std::vector<int> layerKeys() const
    {
        std::vector<int> keys;
        for (const auto& note : undersoundNotes())
            keys.push_back(note.first);
        return keys;
    }
};
} // namespace

TEST_F(ElettricPianoSevenNotes, YoungNotesAllStayBesideAnEighth)
{
    ASSERT_NO_FATAL_FAILURE(playSeven());
    // Stays short of the age at which a note counts as old, so although seven notes are present
    // none may be ended. The logged 7 is the count before the eighth is added.
    render(kOldAgeBlocks - 2);
    CapturedLog log({ 1 });
    on(108, 80);
    EXPECT_EQ(linesWith(log.lines(), "--Polyphony"), (Lines { "INFO --------------------------------Polyphony 7" }));
    EXPECT_EQ(undersoundNotes().size(), 8u);
}

TEST_F(ElettricPianoSevenNotes, FromSevenNotesOnAnOldLiveNoteGivesWay)
{
    ASSERT_NO_FATAL_FAILURE(playSeven());
    render(kOldAgeBlocks);
    // Checks the precondition: had the voices already faded out, the test would no longer show a
    // live note giving way.
    for (const cUndersoundAllocatedVoice& record : undersound().getRecords())
        ASSERT_FALSE(record.m_voices.front().m_voice->isFinished()) << "key " << record.m_key << " still sounds";
    CapturedLog log({ 1 });
    on(108, 80);
    const Lines lines = log.lines();
    EXPECT_EQ(linesWith(lines, "--Polyphony"), (Lines { "INFO --------------------------------Polyphony 7" }));
    // Every note is sounding and old: the last one found in list order gives way.
    EXPECT_EQ(linesWith(lines, "Undersound Voice Off"),
              (Lines { "INFO Plugin Component Undersound Voice Off (CheckPolyphonyMax): 96(80)" }));
    EXPECT_EQ(releasedVoices(lines, "Under"), 1);
    EXPECT_EQ(layerKeys(), (std::vector<int> { 24, 36, 48, 60, 72, 84, 108 }));
}

// The killed note is the last in the list, which would otherwise be the one to give way as in the
// test above. The choice falls on 84 instead, and the record of 96 stays.
TEST_F(ElettricPianoSevenNotes, AKilledVoiceCountsAsNewAndLoud)
{
    ASSERT_NO_FATAL_FAILURE(playSeven());
    render(kOldAgeBlocks);
    // The engine kills the newest note's voice: it no longer counts as an old note.
    for (const cPluginVoiceRef& ref : undersound().getRecords().back().m_voices)
        ref.m_voice->kill();
    render(2);
    CapturedLog log({ 1 });
    on(108, 80);
    EXPECT_EQ(linesWith(log.lines(), "Undersound Voice Off"),
              (Lines { "INFO Plugin Component Undersound Voice Off (CheckPolyphonyMax): 84(80)" }));
    EXPECT_EQ(layerKeys(), (std::vector<int> { 24, 36, 48, 60, 72, 96, 108 }));
}

TEST_F(ElettricPiano, PlayingDoesNotAllocate)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto play = [this] {
        for (int key : { 40, 52, 64, 76 })
            on(key, 90);
        wait(100);
        cc(64, 10);
        wait(10);
        // The pedal goes through its travel in 10 ms and plays the down noise. From here each
        // key-off leaves a sustained tone, and each new strike also goes to the undersound layer.
        cc(64, 127);
        for (int key : { 40, 52, 64, 76 })
        {
            off(key, 64);
            wait(100);
            on(key, 70);
            off(key, 64);
        }
        cc(66, 127);
        cc(66, 0);
        cc(64, 20);
        wait(20);
        // Ends the travel begun at 20, which plays the up noise, and releases what the damper
        // held, so the next round starts without held notes.
        cc(64, 0);
        wait(100);
        render(4);
    };
    // The first round starts the effect host and fills the voice records, which may allocate.
    play();
    // Counting begins after the first round, so the start-up work does not count.
    AllocationCounter counter;
    for (int round = 0; round < 3; ++round)
        play();
    EXPECT_EQ(counter.count(), 0);
}

TEST_F(ElettricPiano, EffectTypeChangesWhilePlayingDoNotAllocate)
{
    ASSERT_NO_FATAL_FAILURE(start());
    for (int key : { 40, 52, 64 })
        on(key, 90);
    render(2);
    cPluginElettricPiano* piano = model();
    ASSERT_TRUE(piano->isEffectStarted());
    const int types[] = { cEfxType::kChorus, cEfxType::kPhaser, cEfxType::kRotary, cEfxType::kThru, cEfxType::kDelay };
    // As the processor sends them: channel parameters by SysEx, each committed by the synth,
    // and enough blocks for the old type's fade-out and the new one's fade-in.
    auto changeAll = [this](int type) {
        // The ids 0, 200 and 400 are the type parameters of the three blocks, so one call gives
        // the whole array the same type.
        for (int typeId : { 0, 200, 400 })
        {
            cSysexData data;
            cEfxSysex().build(data, m_channel, typeId, type);
            m_synth.onSysex(cMidiEventSysex(data.getBytes(), data.getCount()));
        }
        cSysexData data;
        cEfxSysex().build(data, m_channel, 101, 40);
        m_synth.onSysex(cMidiEventSysex(data.getBytes(), data.getCount()));
        render(50);
    };
    for (int type : types) // the first round reaches every type's buffers
        changeAll(type);

    // Built before the counter starts, because creating an effect and joining strings allocate.
    std::string expectedLast = cEfxType::create(cEfxType::kDelay)->getName().c_str();
    expectedLast = "EFX-ARRAY:" + expectedLast + "->" + expectedLast + "->" + expectedLast;
    AllocationCounter counter;
    for (int type : types)
        changeAll(type);
    EXPECT_EQ(counter.count(), 0);
    // Memory given back while playing counts as a failure too, so a type change must neither take
    // nor free any.
    EXPECT_EQ(counter.releases(), 0);

    EXPECT_EQ(piano->getDspEffect()->getName(), expectedLast) << "the running blocks took the last type";
    const cXEffectPrmList& parameters = piano->getEffectParameters();
    EXPECT_EQ(parameters.getRange(0, 0).front().m_value, cEfxType::kDelay);
    EXPECT_EQ(parameters.getRange(101, 101).front().m_value, 40);
    // The number of parameters in this range follows the type of the block, so it must equal the
    // delay's own count after the last change.
    EXPECT_EQ(parameters.getRange(300, 315).size(), static_cast<std::size_t>(cEfxType::getPrmCount(cEfxType::kDelay)));
}

// Uses the points of the release noise's decay times. 46 lies halfway between 28 and 64, giving (6
// + 4) / 2 = 5, and 80 halfway between 64 and 96, giving (4 + 0.4) / 2 = 2.2. Outside the points
// the value of the nearest end holds, and a curve without points gives 0.
TEST(PluginCurve, InterpolatesBetweenItsPointsAndHoldsBeyondThem)
{
    cPluginCurve curve;
    EXPECT_EQ(curve.getValue(10.0f), 0.0f) << "no points";
    constexpr cCurveCorner kRelease[] = { { 28.0f, 6.0f }, { 64.0f, 4.0f }, { 96.0f, 0.4f } };
    curve.setPoints(kRelease);
    const std::pair<float, float> cases[] = { { 20.0f, 6.0f }, { 28.0f, 6.0f }, { 46.0f, 5.0f }, { 64.0f, 4.0f },
                                              { 80.0f, 2.2f }, { 96.0f, 0.4f }, { 100.0f, 0.4f } };
    for (const auto& [x, y] : cases)
        EXPECT_NEAR(curve.getValue(x), y, 1e-5f) << "x " << x;

    // Removes the three points, so that the single one added next decides the value on both sides
    // of it.
    curve.clear();
    curve.add(cCurvePoint(0.0f, 1.0f));
    EXPECT_EQ(curve.getValue(-1.0f), 1.0f);
    EXPECT_EQ(curve.getValue(5.0f), 1.0f) << "one point holds everywhere";
}
