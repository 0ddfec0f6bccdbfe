/*
 * Plays an organ of three manuals through the synth with keys, tabs and controllers, and checks it
 * at several stages of its path. Keys close contacts, a tab that is on lets its contacts feed
 * gains into the registers of shared oscillators, and an oscillator that is fed runs a voice,
 * heard through the organ's effect host. Oscillator state can be read straight after an action,
 * while the engine's voice count, the host's parameters and the sound need a commit and a rendered
 * block first.
 */
#include "cPluginCommonFarfisa.h"

#include "InstrumentTestSupport.h"
#include "OrganFixture.h"
#include "cDspEffectFarfisa.h"
#include "cPluginType.h"
#include "cPrmSynthTuning.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <set>

namespace
{
// Upper tab ids.
constexpr int kBass16 = 0;
constexpr int kFlute8 = 2;
constexpr int kFlute4 = 6;
constexpr int k223 = 8;
// The Lower tabs count on from 14 in the footage order of the Upper ones: 16 is the Lower FLUTE 8,
// as 2 is the Upper, and 20 the Lower FLUTE 4, as 6 is the Upper.
constexpr int kLowerBass16 = 14;
constexpr int kPedalBass = 23;
constexpr int kPedalMode = 24;
constexpr int kMultitoneBooster = 105;
constexpr int kOn = 127;

// Turns a contact's level in decibels into the gain expected in a register, with 11.4 dB added to
// it: -27.2 + 11.4 = -15.8 dB, a factor of 0.162181.
float contactGain(float db)
{
    return std::pow(10.0f, (db + 11.4f) / 20.0f);
}

// The three manuals of organ 1 as types 11; the organ plays no samples, so the presets have
// no zones.
class FarfisaOrgan : public OrganFixture
{
protected:
    // Three consecutive programs select the manuals of one organ. The fourth starts a second
    // organ, which the test with two organs puts on channel 3.
    FarfisaOrgan()
    {
        for (int m = 0; m < 3; ++m)
            m_bank.addPreset("Farfisa" + std::to_string(m), kFirstProgram + m).pluginType(kPluginTypeFarfisaOrgan);
        m_bank.addPreset("Farfisa2", kFirstProgram + 3).pluginType(kPluginTypeFarfisaOrgan);
    }

    cPluginCommonFarfisa* organ() const { return common<cPluginCommonFarfisa>(); }
    const cFarfisaToneOscillator& oscillator(int n) const { return organ()->getOscillator(n); }
    // Works for a silent oscillator too, since each one holds its voice whether it runs or not.
    const cDspFarfisaVoice& voice(int n) const { return *oscillator(n).m_voice; }
    // Lists the gains of all registers in order, so that comparing the whole list also catches a
    // stray feed into another register.
    std::vector<float> gains(int n) const
    {
        std::vector<float> g;
        for (int r = 0; r < cDspFarfisaVoice::kRegisterCount; ++r)
            g.push_back(voice(n).getRegisterGain(r));
        return g;
    }
    // Asks all 73 oscillators, so comparing with an exact set also catches one that was started or
    // left running by mistake.
    std::set<int> running() const
    {
        std::set<int> numbers;
        for (int n = 1; n <= 73; ++n)
        {
            if (oscillator(n).m_running)
                numbers.insert(n);
        }
        return numbers;
    }
    // What the action sent the Farfisa host, as the renderer applied it in the next block.
    Lines sent(const std::function<void()>& action)
    {
        // What was queued before is applied first.
        m_processor.commit();
        render();
        // The capture begins after the first commit and render, which keeps leftovers of earlier
        // calls out of the result. The second commit and render must run while it is still open,
        // as the host logs a parameter when it applies it.
        CapturedLog log({ 1 });
        action();
        m_processor.commit();
        render();
        return linesWith(log.lines(), "Set (Farfisa) Parameter: ");
    }
    // The engine's voice count once the queued changes have reached it.
    int voicesInEngine()
    {
        m_processor.commit();
        render();
        return m_processor.getPolyphonyJobCount();
    }
    // Must match the host's log text to the letter, since whole lines are compared.
    static std::string parameterLine(int id, int value)
    {
        return "INFO Set (Farfisa) Parameter: id=" + std::to_string(id) + " value=" + std::to_string(value);
    }
};

} // namespace

TEST_F(FarfisaOrgan, ThreeManualsShareOneOrganWhoseOscillatorsHaveTheirOwnVoices)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    EXPECT_EQ(manual(kPedal)->getCommon(), manual(kUpper)->getCommon());
    // The path names the organ, not the manual, which is how the manuals find the same object.
    EXPECT_STREQ(manual(kLower)->getPath(), "/plugin/farfisa/0/0/1");
    for (int n = 1; n <= 73; ++n)
    {
        // Oscillator 1 is note 36 and oscillator 73 is note 108, so a note's oscillator is the
        // note minus 35: note 60 gives 25.
        EXPECT_EQ(oscillator(n).m_note, n + 35) << n;
        EXPECT_EQ(oscillator(n).m_voice, const_cast<cDspFarfisaVoiceFactory*>(organ()->getVoices())->getVoice(n)) << n;
    }
    EXPECT_FLOAT_EQ(voice(1).getFrequency(), 65.41f);
    EXPECT_FLOAT_EQ(voice(25).getFrequency(), 261.63f);
    EXPECT_FLOAT_EQ(voice(73).getFrequency(), 4186.01f);
    EXPECT_FLOAT_EQ(voice(61).getLevel(), 1.0f) << "note 96, the last of the plain rows";
    // 2.9 dB is a level of about 1.396, against 1.0 in the rows below.
    EXPECT_NEAR(20.0 * std::log10(voice(62).getLevel()), 2.9, 1e-5) << "note 97 starts the top rows";
    EXPECT_FLOAT_EQ(voice(10).getOutputGain(), -1.0f);
    EXPECT_EQ(organ()->getKeyboard(kUpper).m_switcher.m_busBarCount, 14);
    EXPECT_EQ(organ()->getKeyboard(kPedal).m_switcher.m_busBarCount, 1);
    EXPECT_EQ(organ()->getKeyboard(kPedal).m_switcher.m_busBars[0].m_type, 4);
    EXPECT_STREQ(organ()->getKeyboard(kLower).m_name, "Lower");
    EXPECT_TRUE(running().empty()) << "all tabs start off";
}

TEST_F(FarfisaOrgan, TabsOffCloseContactsAndATabSwitchedLaterStartsTheHeldKeys)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    CapturedLog log({ 1 });
    keyOn(kUpper, 60);
    EXPECT_TRUE(linesWith(log.lines(), "FARFISA On").empty());
    // With its tab off the contact is still recorded at the oscillator but adds no gain. That
    // record lets a later tab start keys that are already down.
    EXPECT_EQ(oscillator(25).m_closed.size(), 1u) << "its 8' contact";
    EXPECT_TRUE(running().empty());
    EXPECT_EQ(voicesInEngine(), 0);

    // A second capture, so the lines checked below come from the tab and not from the key press.
    CapturedLog tab({ 1 });
    parameter(kUpper, kFlute8, kOn);
    const Lines lines = tab.lines();
    EXPECT_EQ(linesWith(lines, "SWITCH FLUTE 8: ON").size(), 1u);
    // Reads as oscillator 25, register 1 and gain 0.162181, the value of contactGain(-27.2f).
    EXPECT_EQ(linesWith(lines, "FARFISA On: "), (Lines { "INFO Plugin Component FARFISA On: 25(1 0.162181)(60)" }));
    EXPECT_EQ(running(), (std::set<int> { 25 }));
    EXPECT_EQ(voicesInEngine(), 1);
    EXPECT_GT(render(40), 0.001f) << "the host sounds the voice";
}

// A tab is on from value 4; only a change of its state reaches the host, as the effect id of
// its footage (on when it is on on either manual), its pedal switch or its switch.
TEST_F(FarfisaOrgan, TabValuesFromFourAreOnAndOnlyChangesReachTheHost)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    struct Case
    {
        int manual;
        int id;
        int effectId;
    };
    // Footage tabs map to 1007 plus their place in the row: Upper 5 gives 1012, and Lower 22,
    // eight after 14, gives 1015. Upper 0 and Lower 14 therefore share 1007.
    const Case cases[] = {
        { kUpper, 0, 1007 },  { kUpper, 5, 1012 },  { kUpper, 9, 1016 },   { kLower, 14, 1007 },  { kLower, 22, 1015 },
        { kPedal, 23, 1017 }, { kPedal, 24, 1018 }, { kUpper, 100, 1001 }, { kLower, 104, 1005 }, { kUpper, 105, 1006 },
    };
    // Each case starts and ends with its tab off. Without the closing 0, Upper 16' would still be
    // on when Lower 14 is tried, and switching that one off would send 1 instead of 0.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(sent([&] { parameter(c.manual, c.id, 3); }).empty()) << "3 is off, as it was";
        EXPECT_EQ(sent([&] { parameter(c.manual, c.id, 4); }), (Lines { parameterLine(c.effectId, 1) }));
        EXPECT_TRUE(sent([&] { parameter(c.manual, c.id, 100); }).empty()) << "still on";
        EXPECT_TRUE(sent([&] { parameter(c.manual, c.id, 5); }).empty()) << "5 after 100 changes nothing";
        EXPECT_EQ(sent([&] { parameter(c.manual, c.id, 0); }), (Lines { parameterLine(c.effectId, 0) }));
    }
    // A footage on both manuals stays on at the host until both are off.
    parameter(kUpper, kBass16, kOn);
    // A changed tab sends the combined state of its footage even if the host already has that
    // value. The Upper tab's own message is applied by the first commit in sent(), so the line
    // seen here is a second 1.
    EXPECT_EQ(sent([&] { parameter(kLower, kLowerBass16, kOn); }), (Lines { parameterLine(1007, 1) }));
    EXPECT_EQ(sent([&] { parameter(kLower, kLowerBass16, 0); }), (Lines { parameterLine(1007, 1) }));
    EXPECT_EQ(sent([&] { parameter(kUpper, kBass16, 0); }), (Lines { parameterLine(1007, 0) }));
}

TEST_F(FarfisaOrgan, SettingsReachTheHostClampedAndOtherIdsAreIgnored)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    struct Case
    {
        int id;
        int value;
        int effectId;
        int sentValue;
    };
    // A value outside a setting's range goes to the nearest limit: 10 becomes 20 for id 39, and
    // 600 becomes 500 for id 40. Ids 56 and 63 pass their values on unchanged, the negative one
    // included.
    const Case cases[] = {
        { 32, 5, 1019, 1 },       { 34, 9, 1020, 5 },     { 36, 2, 1021, 1 },     { 38, -1, 1023, 0 },
        { 39, 10, 1024, 20 },     { 43, 101, 1028, 100 }, { 40, 600, 1025, 500 }, { 44, 299, 1029, 300 },
        { 41, 1, 1026, 2 },       { 46, 200, 1031, 150 }, { 47, 200, 1035, 127 }, { 49, -5, 1034, 0 },
        { 56, 1000, 1036, 1000 }, { 63, -3, 1043, -3 },   { 64, 7, 1032, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(sent([&] { parameter(kUpper, c.id, c.value); }), (Lines { parameterLine(c.effectId, c.sentValue) }))
            << c.id;
    // These lie in the gaps between the known ids or beyond either end. The value 5 would switch a
    // tab on, so an id taken for a tab would show up.
    for (int id : { 10, 13, 25, 33, 48, 50, 65, 99, 106, 200, -1 })
        EXPECT_TRUE(sent([&] { parameter(kUpper, id, 5); }).empty()) << id;
    EXPECT_EQ(sent([&] { controller(kUpper, 11, 90); }), (Lines { parameterLine(1033, 90) }));
}

// Each footage's contact of a key drives the oscillator of its folded note into its register
// at the contact's gain (controller 7 at 127: bar gain 1).
TEST_F(FarfisaOrgan, AContactDrivesItsFoldedOscillatorIntoItsRegister)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    struct Case
    {
        int manual;
        int tab;
        int key;
        int oscillator;
        int reg;
        float db;
    };
    // The footage shifts the key's note, octaves then bring it into the oscillators' range of 36
    // to 108, and subtracting 35 gives the oscillator: 108 + 19 = 127, 115, 103, so 68. The level
    // does not follow from the number of octaves alone: one octave up gives -30.2 dB for the 16'
    // of key 47 but -31.2 dB for the 4' of key 21.
    const Case cases[] = {
        { kUpper, kFlute8, 60, 25, 1, -27.2f },  // note 60 through bar 5
        { kUpper, k223, 108, 68, 3, -27.2f },    // 108 + 19 lowered twice: note 103
        { kUpper, kBass16, 21, 10, 0, -38.2f },  // 21 - 12 raised three octaves: 45
        { kUpper, kBass16, 47, 12, 0, -30.2f },  // 35 raised one octave: 47
        { kUpper, kFlute8, 22, 11, 1, -35.2f },  // raised two octaves: 46
        { kUpper, kFlute8, 100, 65, 1, -32.2f }, // the top octave not folded
        { kUpper, kFlute4, 100, 65, 2, -34.2f }, // 112 lowered one octave
        { kUpper, kFlute4, 21, 10, 2, -31.2f },  // 33 raised one octave
        { kLower, 14, 40, 5, 0, -30.2f },          { kLower, 20, 84, 61, 2, -27.2f },
        { kPedal, kPedalBass, 22, 11, 4, -33.2f }, { kPedal, kPedalBass, 30, 7, 4, -30.2f },
        { kPedal, kPedalBass, 72, 37, 4, -27.2f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.manual) + "/" + std::to_string(c.tab) + "/" + std::to_string(c.key));
        parameter(c.manual, c.tab, kOn);
        keyOn(c.manual, c.key);
        ASSERT_EQ(running(), (std::set<int> { c.oscillator }));
        // Vectors of floats compare without a tolerance, so the other four registers must be
        // exactly 0.
        std::vector<float> expected(5, 0.0f);
        expected[static_cast<std::size_t>(c.reg)] = contactGain(c.db);
        EXPECT_EQ(gains(c.oscillator), expected);
        // The key goes up while its tab is still on, so the release itself has to take the gain
        // back. A leftover would add to a later case, since several share an oscillator, such as
        // 10, 11 and 65.
        keyOff(c.manual, c.key);
        parameter(c.manual, c.tab, 0);
        EXPECT_TRUE(running().empty());
    }
    EXPECT_NEAR(20.0 * std::log10(contactGain(-27.2f)), -15.8, 1e-5);
}

TEST_F(FarfisaOrgan, KeysSharingAnOscillatorFeedTwoRegistersAndReleaseOnlyTheirOwn)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    parameter(kUpper, kBass16, kOn);
    parameter(kUpper, kFlute8, kOn);
    // Key 60 feeds oscillator 13 through its 16' (60 - 12 - 35) and 25 through its 8'. Key 48
    // feeds 1 through its 16' and 13 through its 8', so four contacts need only three oscillators.
    keyOn(kUpper, 60);
    keyOn(kUpper, 48);
    const float g = contactGain(-27.2f);
    EXPECT_EQ(gains(13), (std::vector<float> { g, g, 0.0f, 0.0f, 0.0f })) << "16' of key 60, 8' of key 48";
    EXPECT_EQ(running(), (std::set<int> { 1, 13, 25 }));
    EXPECT_EQ(voicesInEngine(), 3) << "one voice each";

    CapturedLog log({ 1 });
    keyOff(kUpper, 60);
    const Lines lines = log.lines();
    EXPECT_EQ(gains(13), (std::vector<float> { 0.0f, g, 0.0f, 0.0f, 0.0f }));
    // The shared oscillator 13 only has its register 0 set to 0 and sounds on for key 48.
    // Oscillator 25 was fed by key 60 alone and stops.
    EXPECT_EQ(linesWith(lines, "FARFISA Volume: "),
              (Lines { "INFO Plugin Component FARFISA Volume: 13(0 0.000000)(48)" }));
    EXPECT_EQ(linesWith(lines, "FARFISA Off Volume: "),
              (Lines { "INFO Plugin Component FARFISA Off Volume: 25(1 0.000000)(60)" }));
    EXPECT_EQ(running(), (std::set<int> { 1, 13 }));
    EXPECT_EQ(voicesInEngine(), 2);
}

TEST_F(FarfisaOrgan, ManualVolumeScalesTheBarsOfItsManual)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    parameter(kUpper, kFlute8, kOn);
    parameter(kLower, 16, kOn); // Lower FLUTE 8
    keyOn(kUpper, 60);
    keyOn(kLower, 60);
    const float g = contactGain(-27.2f);
    // The FLUTE 8 contacts of both manuals land in register 1 of the same oscillator, where their
    // gains add up.
    EXPECT_FLOAT_EQ(gains(25)[1], 2.0f * g);
    controller(kLower, 7, 64);
    // Controller 7 acts by its square: 64 / 127 is about 0.504, squared about 0.254, so the
    // register falls from 2g to about 1.254g.
    const float lower = (64.0f / 127.0f) * (64.0f / 127.0f);
    EXPECT_FLOAT_EQ(gains(25)[1], g + lower * g);
    controller(kUpper, 7, 0);
    EXPECT_FLOAT_EQ(gains(25)[1], lower * g);
    // Both shares are now 0, which stops the oscillator although both keys are still down.
    controller(kLower, 7, 0);
    EXPECT_TRUE(running().empty()) << "nothing feeds it any more";
}

TEST_F(FarfisaOrgan, WithTheMultitoneBoosterOnTabsOnlyReachTheHost)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    parameter(kUpper, kFlute8, kOn);
    keyOn(kUpper, 60);
    // From here a tab change is stored and sent to the host, but the contacts are not worked out
    // again. The stored tabs and the running oscillators may differ until a tab changes with the
    // booster off.
    parameter(kUpper, kMultitoneBooster, kOn);
    EXPECT_EQ(sent([&] { parameter(kUpper, kFlute8, 0); }), (Lines { parameterLine(1009, 0) }));
    EXPECT_FALSE(organ()->isUpperTabOn(kFlute8)) << "stored";
    EXPECT_EQ(running(), (std::set<int> { 25 })) << "the footages stay as they were";
    parameter(kUpper, kFlute4, kOn);
    EXPECT_EQ(running(), (std::set<int> { 25 }));
    parameter(kUpper, kMultitoneBooster, 0);
    EXPECT_EQ(running(), (std::set<int> { 25 })) << "switching it off recomputes nothing";
    parameter(kUpper, k223, kOn);
    // FLUTE 4, stored while the booster was on, counts now: 60 + 12 - 35 = 37. The new tab adds 60
    // + 19 - 35 = 44, and 25 stops because FLUTE 8 is stored as off.
    EXPECT_EQ(running(), (std::set<int> { 37, 44 })) << "the next tab change takes every stored tab";
}

TEST_F(FarfisaOrgan, PedalKeysSoundOnlyWithPedalBass)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    // The key goes down before its tab is on, so PEDAL BASS must later find it held.
    keyOn(kPedal, 36);
    EXPECT_EQ(sent([&] { parameter(kPedal, kPedalMode, kOn); }), (Lines { parameterLine(1018, 1) }));
    EXPECT_TRUE(running().empty()) << "the mode only reaches the host";
    parameter(kPedal, kPedalBass, kOn);
    EXPECT_EQ(running(), (std::set<int> { 1 }));
    EXPECT_EQ(gains(1), (std::vector<float> { 0.0f, 0.0f, 0.0f, 0.0f, contactGain(-27.2f) }));
    // The pedal tab is on, so only the key range keeps these two silent. Folded like other keys,
    // 73 would reach oscillator 38, and 20, raised two octaves to 44, oscillator 9.
    keyOn(kPedal, 73);
    keyOn(kPedal, 20);
    EXPECT_EQ(running(), (std::set<int> { 1 })) << "keys outside 21-72";
    parameter(kUpper, kBass16, kOn);
    EXPECT_EQ(running(), (std::set<int> { 1 })) << "the manual tabs leave the pedal alone";
    parameter(kPedal, kPedalBass, 0);
    EXPECT_TRUE(running().empty());
}

TEST_F(FarfisaOrgan, AllKeysOffReleasesOneManualAndTuningRetunesTheSoundingVoices)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    parameter(kUpper, kFlute8, kOn);
    parameter(kLower, 16, kOn);
    keyOn(kUpper, 60);
    keyOn(kLower, 62);
    // Stops the Upper manual's oscillator 25 and leaves the Lower's, 62 - 35 = 27, running.
    controller(kUpper, 123, 0);
    EXPECT_EQ(running(), (std::set<int> { 27 }));
    m_synth.getTuning()->setMasterTuning(50.0);
    // The new tuning is passed on through a manual and reaches the oscillators that are running. A
    // voice's offset counts semitones, so 50 cents become 0.5.
    manual(kLower)->tuningChange();
    EXPECT_NEAR(voice(27).getPitch(), farfisaOscillatorRow(27).frequency * std::pow(2.0, 50.0 / 1200.0), 1e-6);
    EXPECT_DOUBLE_EQ(voice(25).getTuningOffset(), 0.0) << "a silent oscillator takes it when it starts";
    keyOn(kUpper, 60);
    EXPECT_DOUBLE_EQ(voice(25).getTuningOffset(), 0.5);
    m_synth.getTuning()->setMasterTuning(0.0);
}

// Every voice takes its phase from the engine's frames-with-voices count, also after the count
// has passed 2^32: a voice started then is in step with one that started before.
TEST_F(FarfisaOrgan, VoicesRunInPhaseWithTheEnginesTimeBasePastAThirtyTwoBitCount)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    parameter(kUpper, kFlute8, kOn);
    render();
    // Three blocks short of 2^32, so the first voice starts below the limit. Seven blocks later
    // the second starts with the count four blocks past it, and after five more the count is nine
    // blocks past.
    const std::uint64_t nearWrap = (std::uint64_t(1) << 32) - 3 * kDspBlockSize;
    m_processor.setVoiceFrameCounter(nearWrap);
    keyOn(kUpper, 60);
    // The voice must be in the engine before the render, since the count moves only while there
    // are voices. Otherwise the 12 rendered blocks would not add 12 blocks to it.
    m_processor.commit();
    render(7);
    keyOn(kUpper, 67);
    m_processor.commit();
    render(5);
    const std::uint64_t now = m_processor.getVoiceFrameCounter();
    ASSERT_EQ(now, nearWrap + 12 * kDspBlockSize);
    ASSERT_GE(now, std::uint64_t(1) << 32);
    for (int n : { 25, 32 })
    {
        // A voice that is never rendered, only aligned to the present count, shows the phase that
        // is due now whatever block the played voice started in.
        cDspFarfisaVoice reference;
        reference.setTone(farfisaOscillatorRow(n));
        reference.computePitch();
        reference.alignTo(now);
        // A rendered voice's counter is the step after its phase.
        const int period = reference.getPeriodSteps();
        EXPECT_EQ(voice(n).getStepCounter(), (reference.getStepCounter() + 1) % period) << n;
        // Measures the distance round the period, so that a phase just below its end and one just
        // above 0 count as close. With a period of 100, phases 99.9 and 0.1 give a lag of 99.8 and
        // a distance of 0.2.
        const double lag = std::fmod(voice(n).getPhase() - reference.getPhase() + period, period);
        EXPECT_NEAR(std::min(lag, period - lag), 0.0, 1e-5) << n;
    }
}

TEST_F(FarfisaOrgan, TwoOrgansPlayTheirOwnVoices)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    m_synth.onProgramChange(cMidiEventProgramChange(3, kFirstProgram + 3));
    auto* other = dynamic_cast<cPluginCommonFarfisa*>(model<cPluginManualBase>(3)->getCommon());
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, organ());
    EXPECT_NE(other->getVoices(), organ()->getVoices());
    parameter(kUpper, kFlute8, kOn);
    // The same tab and key as on the first organ, so both organs need their oscillator 25 and
    // would meet in one voice if they shared them.
    model<cPluginManualBase>(3)->parameterChange(kFlute8, kOn);
    keyOn(kUpper, 60);
    keyOn(3, 60);
    EXPECT_NE(other->getOscillator(25).m_voice, oscillator(25).m_voice);
    EXPECT_EQ(voicesInEngine(), 2);
}

TEST_F(FarfisaOrgan, ClearingTheChannelsWithKeysHeldLetsTheEffectUnitFinish)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    parameter(kUpper, kFlute8, kOn);
    parameter(kPedal, kPedalBass, kOn);
    keyOn(kUpper, 60);
    keyOn(kPedal, 36);
    render(8);
    ASSERT_EQ(m_synth.getEffectsJobCount(), 2);
    ASSERT_EQ(m_synth.getPolyphonyJobCount(), 2);
    Lines lines;
    EXPECT_TRUE(clearChannelsAndWaitForTheEffectUnit(lines)) << "the unit finished and left the list";
    // One line for oscillator 25 of the Upper key and one for oscillator 1 of the pedal key.
    EXPECT_EQ(linesWith(lines, "FARFISA Off Volume: ").size(), 2u);
    EXPECT_EQ(linesWith(lines, "cDspEffectFarfisa Finished!!!").size(), 0u) << "not in the first block";
    EXPECT_EQ(m_synth.getPolyphonyJobCount(), 0) << "its voices left the engine before it";
}

TEST_F(FarfisaOrgan, PlayingDoesNotAllocate)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    parameter(kPedal, kPedalBass, kOn);
    // Changes oscillators while they sound: eight keys on four footages, volume and tuning moved
    // under held keys, and a tab dropped before the release. It ends with the keys up and the
    // volume back at 127, so it can be repeated.
    auto play = [this] {
        for (int tab : { kBass16, kFlute8, kFlute4, k223 })
            parameter(kUpper, tab, kOn);
        for (int key : { 48, 52, 55, 60, 72, 84, 96, 108 })
            keyOn(kUpper, key);
        // No Lower tab is on, so this key closes contacts without starting an oscillator.
        keyOn(kLower, 40);
        keyOn(kPedal, 36);
        controller(kUpper, 7, 90);
        m_synth.getTuning()->setMasterTuning(10.0);
        manual(kUpper)->tuningChange();
        render(4);
        parameter(kUpper, kFlute8, 0);
        for (int key : { 48, 52, 55, 60, 72, 84, 96, 108 })
            keyOff(kUpper, key);
        keyOff(kLower, 40);
        keyOff(kPedal, 36);
        controller(kUpper, 7, 127);
        render(4);
    };
    Lines lines;
    EXPECT_EQ(allocationsWhilePlaying(play, lines), 0);
    EXPECT_FALSE(linesWith(lines, "Plugin Component FARFISA On").empty()) << "the path ran";
    m_synth.getTuning()->setMasterTuning(0.0);
}

// The organ object, its voices and its host are made and let go on the audio thread from the
// real-time arena: program changes away from the organ with keys held and back allocate nothing.
TEST_F(FarfisaOrgan, ProgramChangesThatMakeAndDeleteTheOrganDoNotAllocate)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    // Holds a key across the change to the mute model, so the old Upper manual has to live on
    // until the release. The long render then gives the voices and the host time to end before a
    // new organ is made. FLUTE 8 is switched on in each round because a new organ starts with its
    // tabs off.
    auto cycle = [this] {
        parameter(kUpper, kFlute8, kOn);
        keyOn(kUpper, 60);
        render(2);
        for (int m = 0; m < 3; ++m)
            m_synth.onProgramChange(cMidiEventProgramChange(m, 9)); // no preset: the mute model
        render(2);
        keyOff(kUpper, 60); // the old Upper manual goes with its last key
        render(400);
        for (int m = 0; m < 3; ++m)
            m_synth.onProgramChange(cMidiEventProgramChange(m, kFirstProgram + m));
        render(2);
    };
    Lines lines;
    EXPECT_EQ(allocationsWhilePlaying(cycle, lines), 0);
    EXPECT_EQ(linesWith(lines, "Plugin Component FARFISA: SETUP!!!!!!!!").size(), 3u) << "the path ran";
    EXPECT_EQ(linesWith(lines, "cDspEffectFarfisa Finished!!!").size(), 3u);
}

// What a listener hears: the Flute 8' of key 60 through the host is a tone at note 60's
// divider frequency, and master tuning moves it by as many cents.
TEST_F(FarfisaOrgan, TheFlute8OfKey60SoundsAtItsPitchThroughTheHost)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    parameter(kUpper, kFlute8, kOn);
    for (double cents : { 0.0, 30.0 })
    {
        SCOPED_TRACE(cents);
        // No key is down here, so the voice takes the tuning when it starts. 30 cents raise 261.63
        // Hz to about 266.20 Hz.
        m_synth.getTuning()->setMasterTuning(cents);
        manual(kUpper)->tuningChange();
        keyOn(kUpper, 60);
        m_processor.commit();
        render(75); // the host's switch fades and filters settle
        std::vector<float> left;
        float l[kDspBlockSize];
        float r[kDspBlockSize];
        float* outputs[2] = { l, r };
        // The blocks are joined into one unbroken stretch, as a gap would shift the crossings from
        // which the frequency is measured.
        for (int b = 0; b < 750; ++b)
        {
            m_processor.process(outputs, kDspBlockSize);
            left.insert(left.end(), l, l + kDspBlockSize);
        }
        keyOff(kUpper, 60);
        const double hz = risingCrossingsHz(left);
        ASSERT_GT(hz, 0.0);
        EXPECT_NEAR(1200.0 * std::log2(hz / 261.63), cents, 1.0);
    }
    m_synth.getTuning()->setMasterTuning(0.0);
}
