/*
 * Plays three keyboard types end to end and checks which extra noises sound beside the main tone,
 * when, and at which velocity. The fixture class fills a test bank with one separately named sine
 * sample per tag and then starts the engine. A test sends keys and pedals, captures the log around
 * the step of interest and looks for sample names in it, so each expected "key(velocity)" string
 * stands for one started voice. The click level tables are tested directly, without an engine. The
 * last test counts allocations while a Hammond is played.
 */
#include "cPluginHammond.h"
#include "cPluginHarpsichord.h"
#include "cPluginOrgan.h"

#include "SynthModelFixture.h"
#include "cPluginComponentOrganClick.h"
#include "cPluginComponentOrganPercussion.h"
#include "cPluginComponentSoundOffNoise.h"
#include "cPluginType.h"

#include <functional>

namespace
{
// startType pairs each of these tags with its own sample, so a sample name in a log line shows
// which tag was played.
constexpr int kSoundOffTag = 11;
constexpr int kOffNoiseTag = 15;
constexpr int kClickOffTag = 17;
constexpr int kClickOnTag = 18;
constexpr int kPercussionTag = 19;

// The organ, harpsichord and Hammond types: the standard main tone with their noises.
class OrganTypes : public SynthModelFixture
{
protected:
    // Builds the preset before start(). Call it inside ASSERT_NO_FATAL_FAILURE: a failed ASSERT in
    // here returns from this helper only, and the test would otherwise go on with no running
    // model.
    void startType(int type)
    {
        const int tone = m_bank.addSine("Tone");
        const int soundOff = m_bank.addSine("SoundOff", 90);
        const int offNoise = m_bank.addSine("OffNoise", 80);
        const int clickOn = m_bank.addSine("ClickOn", 70);
        const int clickOff = m_bank.addSine("ClickOff", 60);
        const int percussion = m_bank.addSine("Perc", 50);
        TestBank::Preset& preset = m_bank.addPreset("Organ", kProgram).pluginType(type);
        preset.addZone(tone).tag(0);
        preset.addZone(soundOff).tag(kSoundOffTag).oneShot();
        preset.addZone(offNoise).tag(kOffNoiseTag).oneShot();
        preset.addZone(clickOn).tag(kClickOnTag).oneShot();
        preset.addZone(clickOff).tag(kClickOffTag).oneShot();
        // Unlike the noises above, this zone is not a one-shot, because the percussion test
        // expects the key-off to release its voice.
        preset.addZone(percussion).tag(kPercussionTag);
        ASSERT_NO_FATAL_FAILURE(start());
    }
};
} // namespace

TEST_F(OrganTypes, SoundOffNoiseWhenTheKeysSoundEnds)
{
    struct Case
    {
        const char* what;
        std::function<void()> play;
        Lines beforeLast; // noises before the last step
        std::function<void()> last;
        Lines afterLast;
    };
    // Key-on and key-off velocities differ where both are given, so the number in the result shows
    // which was used. In the case struck twice, 70 and 100 tell the two records apart.
    const std::vector<Case> cases = {
        { "pedals up: at the key-on velocity, whatever the key-off velocity",
          [this] { on(60, 90); },
          {},
          [this] { off(60, 10); },
          { "60(90)" } },
        { "damper: at the pedal's release",
          [this] {
              on(60, 90);
              cc(64, 127);
              off(60, 10);
          },
          {},
          [this] { cc(64, 0); },
          { "60(90)" } },
        { "sostenuto: at the pedal's release",
          [this] {
              on(60, 80);
              cc(66, 127);
              off(60);
          },
          {},
          [this] { cc(66, 0); },
          { "60(80)" } },
        { "struck twice: the first record goes silently, one key-off plays one noise",
          [this] {
              on(60, 70);
              on(60, 100);
          },
          {},
          [this] { off(60); },
          { "60(100)" } },
        { "all notes off: held keys never play their noise",
          [this] {
              on(60, 70);
              cc(123, 0);
          },
          {},
          [this] { off(60); },
          {} },
    };
    ASSERT_NO_FATAL_FAILURE(startType(kPluginTypeOrgan));
    ASSERT_NE(model<cPluginOrgan>(), nullptr);
    // All cases share one model, so each must end with key 60 up and both pedals released, or it
    // would disturb the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CapturedLog before({ 1 });
        c.play();
        EXPECT_EQ(startedVoices(before.lines(), "SoundOff"), c.beforeLast);
        // A fresh capture separates the last step from the steps before it. A noise that comes too
        // early then fails the check against beforeLast.
        CapturedLog after({ 1 });
        c.last();
        const Lines lines = after.lines();
        EXPECT_EQ(startedVoices(lines, "SoundOff"), c.afterLast);
        // The component writes one line of its own per noise, so a case without a noise must show
        // none of these either.
        EXPECT_EQ(linesWith(lines, "Plugin Component SoundOff on:").size(), c.afterLast.size());
        render(2);
    }
}

TEST_F(OrganTypes, HarpsichordReleaseNoiseAtEveryKeyOffWithItsVelocity)
{
    ASSERT_NO_FATAL_FAILURE(startType(kPluginTypeHarpsichord));
    ASSERT_NE(model<cPluginHarpsichord>(), nullptr);
    // The pedal goes down first. A noise that waited for the pedal would be absent from the log,
    // which is read while the pedal is still down.
    cc(64, 127);
    on(60, 100);
    CapturedLog log({ 1 });
    off(60, 33);
    const Lines lines = log.lines();
    EXPECT_EQ(startedVoices(lines, "OffNoise"), (Lines { "60(33)" })) << "the damper does not hold it back";
    EXPECT_EQ(linesWith(lines, "OffNoise Voice ON: 60(33)").size(), 1u);
    EXPECT_TRUE(startedVoices(lines, "SoundOff").empty());
}

TEST(OrganClick, TablesSilenceAboutHalfTheClicksAndNeverIndexBelowZero)
{
    int silentOn = 0;
    int silentOff = 0;
    // 49 and 50 share no factor, so 2450 numbers are one full common period. Each key-on entry is
    // drawn 50 times and each key-off entry 49 times, which makes the counts below exact: 1300 and
    // 1274.
    for (std::uint32_t r = 0; r < 49 * 50; ++r)
    {
        silentOn += cPluginComponentOrganClick::keyOnClickLevel(r) == 0;
        silentOff += cPluginComponentOrganClick::keyOffClickLevel(r) == 0;
    }
    EXPECT_EQ(silentOn, 26 * 50) << "26 of 49 key-on entries";
    EXPECT_EQ(silentOff, 26 * 49) << "26 of 50 key-off entries";
    // 48 and 49 are the last indexes of the two tables.
    EXPECT_EQ(cPluginComponentOrganClick::keyOnClickLevel(48), 127);
    EXPECT_EQ(cPluginComponentOrganClick::keyOffClickLevel(49), 127);
    EXPECT_EQ(cPluginComponentOrganClick::keyOnClickLevel(30), 40);
    EXPECT_EQ(cPluginComponentOrganClick::keyOffClickLevel(40), 100);
    // A random number that is negative as a signed value picks a valid entry.
    EXPECT_EQ(cPluginComponentOrganClick::keyOnClickLevel(0xFFFFFFFFu), 100) << "4294967295 % 49 = 38";
}

TEST_F(OrganTypes, HammondClicksAtKeyOnAndReleaseAtDrawnLevels)
{
    ASSERT_NO_FATAL_FAILURE(startType(kPluginTypeHammond));
    ASSERT_NE(model<cPluginHammond>(), nullptr);
    ASSERT_NE(dynamic_cast<cPluginComponentOrganClick*>(model<cPluginHammond>()->getComponent(1)), nullptr);
    CapturedLog log({ 1 });
    int offClicks = 0;
    // The levels are drawn at random, so only wide bounds are tested. With 23 of 49 and 24 of 50
    // entries audible, 200 notes give about 94 key-on and 96 key-off clicks.
    for (int i = 0; i < 200; ++i)
    {
        on(60, 100);
        off(60, 20);
        render();
    }
    const Lines lines = log.lines();
    const Lines onClicks = startedVoices(lines, "ClickOn");
    offClicks = static_cast<int>(startedVoices(lines, "ClickOff").size());
    EXPECT_GT(onClicks.size(), 40u);
    EXPECT_LT(onClicks.size(), 160u) << "about half are silent";
    EXPECT_GT(offClicks, 40);
    EXPECT_LT(offClicks, 160);
    for (const std::string& click : onClicks)
    {
        // Cuts the velocity out of "60(100)": it skips the three characters "60(" and leaves out
        // the closing bracket, so 7 - 4 = 3 characters remain. This relies on a two-digit key.
        const std::string velocity = click.substr(3, click.size() - 4);
        EXPECT_TRUE(velocity == "20" || velocity == "40" || velocity == "60" || velocity == "100" || velocity == "127")
            << click << ": a table level, not the note velocity";
    }
    // The component logs this same text for clicks at key-on too, hence the sum of both counts.
    EXPECT_EQ(linesWith(lines, "Plugin Component Organ ClickOff on:").size(),
              onClicks.size() + static_cast<std::size_t>(offClicks));
}

TEST_F(OrganTypes, PercussionSoundsOnTheFirstKeyAndDecaysForLegatoKeys)
{
    ASSERT_NO_FATAL_FAILURE(startType(kPluginTypeHammond));
    const auto& percussion =
        *dynamic_cast<const cPluginComponentOrganPercussion*>(model<cPluginHammond>()->getComponent(2));
    CapturedLog log({ 1 });
    on(60, 100);
    // After 150 ms the exponent is -1. On the same curve 700 ms leaves 100 e^(-700/150), about
    // 0.9, which is too little for a voice.
    wait(150);
    on(64, 100);
    wait(550);
    on(67, 100); // 700 ms after the first: below 1, the trigger is spent
    EXPECT_FALSE(percussion.isTriggerArmed());
    wait(10);
    on(72, 100);
    Lines lines = log.lines();
    EXPECT_EQ(startedVoices(lines, "Perc"), (Lines { "60(100)", "64(36)" })) << "trunc(100 e^-1) = 36";
    // One line of each kind: the strike at 72 finds the trigger already spent and does not switch
    // it off again.
    EXPECT_EQ(linesWith(lines, "Trigger"), (Lines { "INFO Trigger On", "INFO Trigger Off" }));

    CapturedLog release({ 1 });
    off(60, 30);
    EXPECT_EQ(releasedVoices(release.lines(), "Perc"), 1) << "the percussion voice ends at its key-off";
    // The damper must be down before these key-offs, so that the three notes stay held although no
    // key is pressed.
    cc(64, 127);
    for (int key : { 64, 67, 72 })
        off(key);
    CapturedLog held({ 1 });
    on(48, 100);
    EXPECT_TRUE(startedVoices(held.lines(), "Perc").empty()) << "keys held by the damper keep it from re-arming";
    // Both steps are needed to re-arm the trigger: the pedal lets go of 64, 67 and 72, and the
    // key-off ends 48, the last key down.
    cc(64, 0);
    off(48);
    CapturedLog again({ 1 });
    on(50, 90);
    lines = again.lines();
    EXPECT_EQ(startedVoices(lines, "Perc"), (Lines { "50(90)" })) << "every key up: full velocity again";
    EXPECT_EQ(linesWith(lines, "Trigger On").size(), 1u);
}

TEST_F(OrganTypes, PlayingDoesNotAllocate)
{
    ASSERT_NO_FATAL_FAILURE(startType(kPluginTypeHammond));
    // Takes one chord through key-on, both pedals, key-off and the release of each pedal, so that
    // every one of these paths is counted.
    auto play = [this] {
        for (int key : { 48, 55, 60, 64 })
            on(key, 100);
        cc(64, 127);
        cc(66, 127);
        for (int key : { 48, 55, 60, 64 })
            off(key);
        cc(66, 0);
        cc(64, 0);
        render(4);
    };
    Lines lines;
    EXPECT_EQ(allocationsWhilePlaying(play, lines), 0);
    // Zero allocations would prove nothing if no percussion had played.
    EXPECT_FALSE(linesWith(lines, "Organ Percussion on").empty()) << "the path ran";
}
