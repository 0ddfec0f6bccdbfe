/*
 * Plays the piano type end to end and checks each sound layer by its log lines and by the voice
 * records its component keeps. The fixture class gives each layer's tag a separately named sample,
 * and typed accessors reach the components by their index in the plugin. Most tests run a table of
 * cases on one started model, so a case has to clear its notes and pedals before the next begins.
 * Time matters for decays and shortening, so tests move it on explicitly. The shortening test
 * needs no engine and switches the global clock itself.
 */
#include "cPluginPiano.h"

#include "SynthModelFixture.h"
#include "cDspEffectEfx.h"
#include "cPluginComponentDamperNoise.h"
#include "cPluginComponentHammerNoise.h"
#include "cPluginComponentKeyOffNoise.h"
#include "cPluginComponentMarivel.h"
#include "cPluginComponentPiano.h"
#include "cPluginComponentResonanceRealPro.h"
#include "cPluginComponentStaccato.h"
#include "cPluginComponentUndersound.h"
#include "cPluginShortening.h"
#include "cPluginType.h"
#include "cSynthVoice.h"

#include <functional>
#include <utility>

namespace
{
using States = std::vector<std::pair<int, int>>; // key, state

constexpr int kToneTag = 1;
constexpr int kStaccatoTag = 5;
constexpr int kHammerTag = 6;
constexpr int kMarivelTag = 7;
constexpr int kResonanceTag = 12;
constexpr int kLowestToneKey = 21;
constexpr int kHighestToneKey = 108;
// The Marivel layer's zone answers strikes from this velocity on.
constexpr int kMarivelVelocity = 80;

// Copies as plain int, to match the pairs in States.
constexpr int kOn = KeyStateOn;
constexpr int kSustained = KeyStateSustained;

// The piano end to end: type 1 with a zone of its own sample for the tags its layers play.
class Piano : public SynthModelFixture
{
protected:
    // The Marivel zone is limited in both keys and velocity, so a strike can miss it in either way
    // while the other layers still answer. Tone and resonance are not one-shots, since the tests
    // expect them to be released.
    Piano()
    {
        const int tone = m_bank.addSine("Tone");
        const int marivel = m_bank.addSine("Marivel", 90);
        const int hammer = m_bank.addSine("Hammer", 80);
        const int staccato = m_bank.addSine("Staccato", 70);
        const int resonance = m_bank.addSine("Reso", 60);
        TestBank::Preset& piano = m_bank.addPreset("Piano", kProgram).pluginType(kPluginTypePiano);
        piano.addZone(tone).tag(kToneTag).keys(kLowestToneKey, kHighestToneKey);
        piano.addZone(marivel).tag(kMarivelTag).keys(48, 72).velocities(kMarivelVelocity, 127).oneShot();
        piano.addZone(hammer).tag(kHammerTag).oneShot();
        piano.addZone(staccato).tag(kStaccatoTag).oneShot();
        piano.addZone(resonance).tag(kResonanceTag);
    }

    // Call it inside ASSERT_NO_FATAL_FAILURE, because a failed ASSERT ends only this helper and
    // the accessors below need a running piano.
    void startPiano()
    {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NE(piano(), nullptr) << "type 1 selects the piano";
    }

    cPluginPiano* piano() const { return model<cPluginPiano>(); }
    // The cast result is dereferenced unchecked, so index and type must agree with the component
    // order that the first test verifies.
    template <typename Component>
    const Component& component(int index) const
    {
        return *dynamic_cast<const Component*>(piano()->getComponent(index));
    }
    const cPluginComponentPiano& mainTone() const { return component<cPluginComponentPiano>(0); }
    const cPluginComponentHammerNoise& hammer() const { return component<cPluginComponentHammerNoise>(4); }
    const cPluginComponentStaccato& staccato() const { return component<cPluginComponentStaccato>(5); }
    const cPluginComponentResonanceRealPro& resonance() const { return component<cPluginComponentResonanceRealPro>(6); }

    States mainToneStates() const
    {
        States states;
        for (const cPianoAllocatedVoice& record : mainTone().getRecords())
            states.emplace_back(record.m_key, record.m_state);
        return states;
    }
    // The flags in record order, as 0 or 1, to be read side by side with mainToneStates().
    std::vector<int> latestFlags() const
    {
        std::vector<int> flags;
        for (const cPianoAllocatedVoice& record : mainTone().getRecords())
            flags.push_back(record.m_latest);
        return flags;
    }
    // "key(velocity)" of each sounding resonance, oldest first.
    Lines resonances() const
    {
        Lines notes;
        for (const cResoRealAllocatedVoice& record : resonance().getRecords())
            notes.push_back(std::to_string(record.m_key) + "(" + std::to_string(record.m_velocity) + ")");
        return notes;
    }
};
} // namespace

TEST_F(Piano, TypeOneGivesItsEightComponentsInOrderAndTheEffectArray)
{
    ASSERT_NO_FATAL_FAILURE(startPiano());
    using IsA = std::function<bool(cPluginComponent*)>;
    // Position in this table is the expected component index. The name serves only the failure
    // message.
    const std::pair<const char*, IsA> expected[] = {
        { "main tone", [](cPluginComponent* c) { return dynamic_cast<cPluginComponentPiano*>(c) != nullptr; } },
        { "Marivel", [](cPluginComponent* c) { return dynamic_cast<cPluginComponentMarivel*>(c) != nullptr; } },
        { "key-off noise",
          [](cPluginComponent* c) { return dynamic_cast<cPluginComponentKeyOffNoise*>(c) != nullptr; } },
        { "damper noise",
          [](cPluginComponent* c) { return dynamic_cast<cPluginComponentDamperNoise*>(c) != nullptr; } },
        { "hammer noise",
          [](cPluginComponent* c) { return dynamic_cast<cPluginComponentHammerNoise*>(c) != nullptr; } },
        { "staccato", [](cPluginComponent* c) { return dynamic_cast<cPluginComponentStaccato*>(c) != nullptr; } },
        { "resonance",
          [](cPluginComponent* c) { return dynamic_cast<cPluginComponentResonanceRealPro*>(c) != nullptr; } },
        { "undersound", [](cPluginComponent* c) { return dynamic_cast<cPluginComponentUndersound*>(c) != nullptr; } },
    };
    ASSERT_EQ(piano()->getComponentCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(expected[i].second(piano()->getComponent(i))) << i << ": " << expected[i].first;
    EXPECT_NE(dynamic_cast<cDspEffectEfxArray*>(piano()->getDspEffect()), nullptr);
    on(60);
    // Some level must come out of render, which shows that the effect array passes the tone on.
    EXPECT_GT(render(8), 0.01f) << "the tone is heard through the array";
}

TEST_F(Piano, SameNoteCheckAndReStrikeOfTheMainTone)
{
    struct Case
    {
        const char* what;
        bool damper;
        int secondVelocity;
        int releasedByTheStrike;
        States afterStrike;
        std::vector<int> latest;
    };
    // The first strike is at 100. A second at 80 is 20 softer, so the first record stays, returns
    // to kOn and loses its latest flag. A second at 95 is only 5 softer, so the first is released
    // and one record remains.
    const Case cases[] = {
        { "damper down, first strike more than 10 louder: kept and held again",
          true,
          80,
          0,
          { { 60, kOn }, { 60, kOn } },
          { 0, 1 } },
        { "damper down, first strike at most 10 louder: ended first", true, 95, 1, { { 60, kOn } }, { 1 } },
    };
    ASSERT_NO_FATAL_FAILURE(startPiano());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cc(64, c.damper ? 127 : 0);
        on(60, 100);
        // This key-off under the pedal is what makes the first strike sustained, the state in
        // which the re-strike has to find it.
        off(60);
        ASSERT_EQ(mainToneStates(), (States { { 60, kSustained } }));
        CapturedLog log({ 1 });
        on(60, c.secondVelocity);
        const Lines lines = log.lines();
        EXPECT_EQ(releasedVoices(lines, "Tone"), c.releasedByTheStrike);
        EXPECT_EQ(linesWith(lines, "Piano KeyStateOff(checkPolyphonyOnSameNote)").size(),
                  static_cast<std::size_t>(c.releasedByTheStrike));
        EXPECT_EQ(startedVoices(lines, "Tone"), (Lines { "60(" + std::to_string(c.secondVelocity) + ")" }));
        EXPECT_EQ(mainToneStates(), c.afterStrike);
        EXPECT_EQ(latestFlags(), c.latest);
        off(60);
        for (const auto& state : mainToneStates())
            EXPECT_EQ(state.second, kSustained) << "the next key-off hands every strike to the damper";
        // With the key already up, lifting the pedal must empty the records, which also gives the
        // next case a clean start.
        cc(64, 0);
        EXPECT_TRUE(mainToneStates().empty());
    }
}

TEST_F(Piano, WithTheDamperUpTheFirstKeyOffEndsOnlyTheFirstOfTwoStrikes)
{
    ASSERT_NO_FATAL_FAILURE(startPiano());
    // No key-off comes between the strikes and the pedal is up, so both records stay on and both
    // keep the latest flag. This differs from a re-strike of a pedalled note, where the older
    // record loses it.
    on(60, 100);
    on(60, 90);
    EXPECT_EQ(mainToneStates(), (States { { 60, kOn }, { 60, kOn } }));
    EXPECT_EQ(latestFlags(), (std::vector<int> { 1, 1 }));
    CapturedLog log({ 1 });
    off(60);
    EXPECT_EQ(releasedVoices(log.lines(), "Tone"), 1);
    EXPECT_EQ(mainToneStates(), (States { { 60, kOn } })) << "the second waits for another key-off";
    off(60);
    EXPECT_TRUE(mainToneStates().empty());
}

TEST_F(Piano, MainToneVoicesFollowTheDamperInTheirRelease)
{
    ASSERT_NO_FATAL_FAILURE(startPiano());
    on(60);
    ASSERT_EQ(mainTone().getRecords().size(), 1u);
    // A reference into the record of key 60. It is used before the next strike, which may add a
    // record and move the existing ones.
    const cPluginVoiceRef& ref = mainTone().getRecords().front().m_voices.front();
    EXPECT_TRUE(ref.m_voice->isDamperReleaseEnabled());
    on(30); // the hammer noise of another key is a one-shot that does not follow the damper
    ASSERT_FALSE(hammer().getRecords().empty());
    EXPECT_FALSE(hammer().getRecords().back().m_voices.front().m_voice->isDamperReleaseEnabled());
}

TEST_F(Piano, MarivelLayerPlaysAtKeyOnByItsVelocityRangeAndIsNotEndedByKeyOff)
{
    ASSERT_NO_FATAL_FAILURE(startPiano());
    struct Case
    {
        int key;
        int velocity;
        Lines marivel;
    };
    // 80 is the lowest velocity the zone accepts and 79 just misses it. Key 40 lies below the
    // zone's lowest key, 48.
    const Case cases[] = {
        { 60, 100, { "60(100)" } },
        { 60, kMarivelVelocity, { "60(80)" } },
        { 60, kMarivelVelocity - 1, {} },
        { 40, 100, {} }, // no tag-7 zone for the key
    };
    for (const Case& c : cases)
    {
        CapturedLog log({ 1 });
        on(c.key, c.velocity);
        const Lines struck = log.lines();
        EXPECT_EQ(startedVoices(struck, "Marivel"), c.marivel) << c.key << " at " << c.velocity;
        EXPECT_EQ(linesWith(struck, "Marivel Voice ON").size(), c.marivel.size());
        // Captured apart from the strike, so that only releases caused by the key-off are counted.
        CapturedLog release({ 1 });
        off(c.key);
        EXPECT_EQ(releasedVoices(release.lines(), "Marivel"), 0) << "a one-shot plays out";
    }
}

TEST_F(Piano, HammerNoiseOfARepeatedKeyIsCutUnlessTheFirstWasMuchLouder)
{
    struct Case
    {
        int second;
        int cut;
        std::size_t records;
    };
    // The first strike is at 100. A difference of 30 keeps both noises, while 20 or 10 cuts the
    // first. The margin is wider than that of the main tone, where under the damper a difference
    // of 20 already keeps the earlier strike.
    const Case cases[] = { { 70, 0, 2 }, { 80, 1, 1 }, { 90, 1, 1 } };
    ASSERT_NO_FATAL_FAILURE(startPiano());
    for (const Case& c : cases)
    {
        on(60, 100);
        CapturedLog log({ 1 });
        on(60, c.second);
        const Lines lines = log.lines();
        EXPECT_EQ(releasedVoices(lines, "Hammer"), c.cut) << "second strike at " << c.second;
        EXPECT_EQ(linesWith(lines, "Plugin Component Hammer Voice OFF (checkPolyphonyOnSameNote): 60(100)").size(),
                  static_cast<std::size_t>(c.cut));
        EXPECT_EQ(startedVoices(lines, "Hammer"), (Lines { "60(" + std::to_string(c.second) + ")" }));
        EXPECT_EQ(hammer().getRecords().size(), c.records);
        // Clears the layer without a key-off, so the next case starts with no hammer record.
        cc(123, 0);
        EXPECT_TRUE(hammer().getRecords().empty()) << "all notes off releases the layer";
    }
}

TEST_F(Piano, StaccatoPlaysOnlyWhileTheDamperIsUp)
{
    ASSERT_NO_FATAL_FAILURE(startPiano());
    // One capture spans the strike, the key-off and the pedal's release, so a staccato that was
    // merely delayed would show up too.
    CapturedLog log({ 1 });
    cc(64, 127);
    on(60, 100);
    off(60);
    cc(64, 0);
    EXPECT_TRUE(startedVoices(log.lines(), "Staccato").empty()) << "neither the strike nor the pedal's release";
    CapturedLog up({ 1 });
    on(62, 100);
    const Lines lines = up.lines();
    EXPECT_EQ(startedVoices(lines, "Staccato"), (Lines { "62(100)" }));
    EXPECT_EQ(linesWith(lines, "Plugin Component Staccato Voice ON: 62(100)").size(), 1u);
    CapturedLog again({ 1 });
    // Struck again without a key-off, so the one release counted here comes from the new strike
    // itself.
    on(62, 90);
    EXPECT_EQ(releasedVoices(again.lines(), "Staccato"), 1) << "the same note cuts the earlier staccato";
}

TEST(PluginShortening, ValueFromTheTimeSinceTheKeyWasReleased)
{
    // The manual clock is global state. It is handed back in the last line, and the checks use
    // EXPECT, which does not leave the function early, so a failed value cannot skip that step.
    cCurTime::setManual(true);
    cCurTime::advanceManualMilliseconds(5000);
    cPluginShortening shortening;
    EXPECT_EQ(shortening.getShortening(60), 1) << "a key never released";
    struct Case
    {
        int elapsed;
        int value;
    };
    // The value falls from 127 to a floor of 1, but not at an even rate: by 11 in the first 35 ms,
    // by 35 between 70 and 150 ms, and by 13 between 310 and 389 ms. Later times stay at 1.
    const Case cases[] = { { 0, 127 },  { 35, 116 }, { 70, 105 }, { 150, 70 }, { 230, 41 },
                           { 310, 14 }, { 389, 1 },  { 390, 1 },  { 5000, 1 } };
    for (const Case& c : cases)
    {
        // Every case needs its own key-off, because reading the value also restarts the interval.
        shortening.keyOff(61);
        cCurTime::advanceManualMilliseconds(c.elapsed);
        EXPECT_EQ(shortening.getShortening(61), c.value) << c.elapsed << " ms";
    }
    shortening.keyOff(62);
    cCurTime::advanceManualMilliseconds(35);
    EXPECT_EQ(shortening.getShortening(62), 116);
    // No time has passed since the call above, so the result is that of 0 ms.
    EXPECT_EQ(shortening.getShortening(62), 127) << "each call restarts the interval";

    CapturedLog log({ 1 });
    // Keys outside 0 to 127 give 0, which differs from the floor of 1 for a valid key. A key-off
    // out of range is ignored without a log line.
    EXPECT_EQ(shortening.getShortening(128), 0);
    EXPECT_EQ(shortening.getShortening(-1), 0);
    shortening.keyOff(200);
    EXPECT_TRUE(log.lines().empty());
    cCurTime::setManual(false);
}

TEST_F(Piano, ResonanceOfHeldAndPedalledStrings)
{
    struct Case
    {
        const char* what;
        int damper;
        std::vector<int> held;
        Lines resonances;   // key(velocity) after striking 60 at 100
        Lines startedLines; // the KeyStateOn lines
    };
    // Strings 12, 19, 24, 28, 31 and 34 keys away ring along, close to the harmonics 2 to 7. Below
    // 60 these are 48, 41, 36, 32, 29 and 26; above it 72, 79, 84, 88 and 91, while 94 is past the
    // limit. With the damper up, 100 * 75 / 160 = 46.875 is cut to 46. With it down the division
    // by 160 drops out, so 72 gets 75.
    const std::vector<Case> cases = {
        { "damper up, 48 held: 75 % of 100 / 160",
          0,
          { 48 },
          { "60(46)" },
          { "INFO Plugin Component Resonance KeyStateOn: 48,-->60(46,75%)" } },
        { "damper up, nothing held: no string rings", 0, {}, {}, {} },
        { "damper down: six lower strings and five upper ones below 92",
          127,
          {},
          { "60(100)", "72(75)", "79(70)", "84(60)", "88(50)", "91(50)" },
          { "INFO Plugin Component Resonance KeyStateOn: 48,41,36,32,29,26,-->60(100,100%)",
            "INFO Plugin Component Resonance KeyStateOn: 72,-->72(75,75%)",
            "INFO Plugin Component Resonance KeyStateOn: 79,-->79(70,70%)",
            "INFO Plugin Component Resonance KeyStateOn: 84,-->84(60,60%)",
            "INFO Plugin Component Resonance KeyStateOn: 88,-->88(50,50%)",
            "INFO Plugin Component Resonance KeyStateOn: 91,-->91(50,50%)" } },
    };
    ASSERT_NO_FATAL_FAILURE(startPiano());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cc(64, c.damper);
        // The held keys are struck before the capture opens, so their own voices and lines stay
        // out of the comparison.
        for (int key : c.held)
            on(key, 90);
        CapturedLog log({ 1 });
        on(60, 100);
        const Lines lines = log.lines();
        EXPECT_EQ(resonances(), c.resonances);
        EXPECT_EQ(linesWith(lines, "Resonance KeyStateOn"), c.startedLines);
        EXPECT_EQ(startedVoices(lines, "Reso"), c.resonances) << "one voice per resonance, at its velocity";
        EXPECT_GT(render(4), 0.0f);
        // All notes off must end the resonances while the pedal is still in its place. It must
        // also forget held keys: no key-off is sent for 48, yet the next case expects that nothing
        // rings.
        cc(123, 0);
        EXPECT_TRUE(resonances().empty());
        cc(64, 0);
    }
}

TEST_F(Piano, ResonanceEndsWhenItsStringsAreDampedAgain)
{
    ASSERT_NO_FATAL_FAILURE(startPiano());
    on(40, 90);
    // The velocity is 46 again, from the strike at 100; the 90 of the held key 40 plays no part.
    on(52, 100); // 52 - 12 = 40 rings along
    ASSERT_EQ(resonances(), (Lines { "52(46)" }));
    CapturedLog keyOff({ 1 });
    // Key 52 is still down, but its only ringing string is damped, so the resonance ends. The log
    // carries the key-off velocity of 40, here 33.
    off(40, 33);
    Lines lines = keyOff.lines();
    EXPECT_EQ(linesWith(lines, "Resonance KeyStateOff"),
              (Lines { "INFO Plugin Component Resonance KeyStateOff: 40,-->52(33)" }));
    EXPECT_EQ(releasedVoices(lines, "Reso"), 1);
    EXPECT_TRUE(resonances().empty());
    // Leaves no key held, so the pedal part below starts with all strings at rest.
    off(52);

    cc(64, 127);
    on(60, 100);
    off(60);
    ASSERT_EQ(resonances().size(), 6u) << "the pedal holds the strings";
    render(4);
    CapturedLog damperUp({ 1 });
    // The key is already up, so nothing but the pedal keeps the six resonances alive, and its
    // release must end them all at once.
    cc(64, 0);
    lines = damperUp.lines();
    EXPECT_EQ(releasedVoices(lines, "Reso"), 6) << "every resonance stops when the damper rises";
    EXPECT_TRUE(resonances().empty());
}

TEST_F(Piano, SostenutoKeepsTheStringsItCaught)
{
    ASSERT_NO_FATAL_FAILURE(startPiano());
    on(48, 90);
    // The pedal has to go down while 48 is held, and before its key-off, to catch that string.
    cc(66, 127);
    off(48);
    on(60, 100);
    EXPECT_EQ(resonances(), (Lines { "60(46)" })) << "48 rings through the sostenuto";
    CapturedLog log({ 1 });
    // Key 60 is still held. The resonance ends because 48 is damped, and as no key-off causes
    // this, the line shows 64 as its velocity.
    cc(66, 0);
    EXPECT_EQ(linesWith(log.lines(), "Resonance KeyStateOff"),
              (Lines { "INFO Plugin Component Resonance KeyStateOff: 48,-->60(64)" }));
    EXPECT_TRUE(resonances().empty());
}

TEST_F(Piano, DeeperDamperReExaminesHeldKeysAndMergesTheirResonance)
{
    ASSERT_NO_FATAL_FAILURE(startPiano());
    on(60, 100);
    ASSERT_TRUE(resonances().empty());
    // One second turns the strike at 100 into 100 e^-0.5 = 60.65, cut to 60, which is the velocity
    // used when the deeper pedal looks at the held key again.
    wait(1000);
    CapturedLog nothing({ 1 });
    cc(64, 10); // level 0 still
    EXPECT_TRUE(linesWith(nothing.lines(), "£").empty());
    CapturedLog deeper({ 1 });
    // Value 30 reaches level 2, whereas 10 was still level 0. It is the change of level, not of
    // the value, that starts the new look at held keys.
    cc(64, 30);
    const Lines lines = deeper.lines();
    EXPECT_EQ(resonance().getDamperLevel(), 2);
    EXPECT_EQ(linesWith(lines, " velocity 100-->"), (Lines { "INFO £££££££££££££££££££££££££££££ velocity 100-->60" }))
        << "trunc(100 e^-0.5)";
    EXPECT_FALSE(resonances().empty()) << "strings freed by the deeper pedal ring along";

    CapturedLog again({ 1 });
    cc(64, 35); // level 2 as before: only the value changes
    EXPECT_TRUE(linesWith(again.lines(), "£").empty());
    // Taken before the pedal goes fully down, because merging may add resonances but must not lose
    // any of those sounding.
    const std::size_t sounding = resonances().size();
    CapturedLog merge({ 1 });
    cc(64, 127);
    EXPECT_FALSE(linesWith(merge.lines(), "Resonance Merge").empty()) << "what sounds already absorbs the new";
    EXPECT_GE(resonances().size(), sounding);
}

TEST_F(Piano, LouderResonanceOfTheSamePitchIsKeptAQuieterOneReplaced)
{
    ASSERT_NO_FATAL_FAILURE(startPiano());
    cc(64, 127);
    on(60, 120); // upper strings 72... at 75 % of 120 = 90
    ASSERT_EQ(resonances().front(), "60(120)");
    CapturedLog kept({ 1 });
    // The old resonance wins, so the log shows the comparison of 120 with 50 and no record at 50
    // may appear.
    on(60, 50); // 60 again: resonance 60 at 50 is quieter than the sounding 120
    Lines lines = kept.lines();
    EXPECT_FALSE(linesWith(lines, ">>>>>(120)  (120):(50)").empty());
    Lines sounding = resonances();
    EXPECT_EQ(std::count(sounding.begin(), sounding.end(), "60(50)"), 0);

    CapturedLog replaced({ 1 });
    // 127 beats the sounding 120, so the old resonance is ended with its six strings and the new
    // one takes its place. Checking both counts shows that the two never remain side by side.
    on(60, 127);
    lines = replaced.lines();
    EXPECT_FALSE(linesWith(lines, "KeyStateOff (OverPolyphony): 48,41,36,32,29,26,-->60(64)").empty());
    sounding = resonances();
    EXPECT_EQ(std::count(sounding.begin(), sounding.end(), "60(127)"), 1);
    EXPECT_EQ(std::count(sounding.begin(), sounding.end(), "60(120)"), 0);
}

TEST_F(Piano, PlayingAndPedallingDoNotAllocate)
{
    ASSERT_NO_FATAL_FAILURE(startPiano());
    // 36, 48, 60 and 72 are octaves apart, so held keys make each other ring even before the pedal
    // goes down.
    auto play = [this] {
        for (int key : { 36, 48, 55, 60, 64, 67, 72 })
            on(key, 100);
        render(2);
        cc(64, 127);
        cc(66, 127);
        for (int key : { 36, 48, 55, 60, 64, 67, 72 })
            off(key, 64);
        wait(50);
        // A half pedal followed by the full one covers the changes of damper level while notes are
        // sounding.
        cc(64, 30);
        cc(64, 127);
        // These strikes fall on strings that both pedals already hold, so re-strikes and new
        // resonances are counted as well.
        for (int key : { 40, 60, 80 })
        {
            on(key, 80);
            off(key, 40);
        }
        render(2);
        cc(66, 0);
        cc(64, 0);
        wait(500);
        render(4);
    };
    Lines lines;
    EXPECT_EQ(allocationsWhilePlaying(play, lines), 0);
    // These two checks make sure that the layers really played, since a silent run would also
    // count zero allocations.
    EXPECT_FALSE(linesWith(lines, "Resonance KeyStateOn").empty()) << "the resonance played";
    EXPECT_FALSE(linesWith(lines, "Plugin Component Piano KeyStateOn").empty()) << "the main tone played";
}
