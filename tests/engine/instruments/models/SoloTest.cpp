/*
 * Plays the solo type through the shared model fixture: which held key sounds, with which
 * articulation, and which noises and glides go with it. startSolo() builds a preset with one sine
 * per zone tag, so a sample name in the log tells which kind of voice started. The tests then play
 * keys with timed waits, because the gap between notes decides about glides and noises, and
 * compare the log with the component's mode and key records. The last test checks that such
 * playing makes no allocations.
 */
#include "cPluginSolo.h"

#include "SynthModelFixture.h"
#include "cPluginComponentSolo.h"
#include "cPluginType.h"

namespace
{
constexpr int kLegatoTag = 24;
constexpr int kStaccatoTag = 25;
constexpr int kNoteNoiseTag = 31;
constexpr int kTransitionNoiseTag = 32;
// The sound-part function of the note-priority control.
constexpr int kModePart = 20;

// The solo type end to end, with its mode control on controller 106.
class Solo : public SynthModelFixture
{
protected:
    // A failed ASSERT returns from this helper only, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. The zones have no key or velocity limits,
    // so tag and mode alone decide what sounds.
    void startSolo(int subType = 0)
    {
        const int legato = m_bank.addSine("Legato");
        const int staccato = m_bank.addSine("Staccato", 90);
        const int noteNoise = m_bank.addSine("NoteNoise", 80);
        const int transition = m_bank.addSine("Transition", 70);
        TestBank::Preset& preset =
            m_bank.addPreset("Solo", kProgram).pluginType(kPluginTypeSolo).pluginSubType(subType).control(0, kModePart);
        preset.addZone(legato).tag(kLegatoTag);
        preset.addZone(staccato).tag(kStaccatoTag);
        preset.addZone(noteNoise).tag(kNoteNoiseTag).oneShot();
        preset.addZone(transition).tag(kTransitionNoiseTag).oneShot();
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NE(model<cPluginSolo>(), nullptr);
    }

    // The reference is valid only after startSolo() has succeeded, since neither the model nor the
    // cast is checked here.
    const cPluginComponentSolo& solo() const
    {
        return *dynamic_cast<const cPluginComponentSolo*>(model<cPluginSolo>()->getComponent(0));
    }
    // key(sounding) of every record, in key-on order.
    Lines records() const
    {
        Lines keys;
        // Silent held keys keep their record: 60 followed by 64 in last-note mode gives "60-",
        // "64+".
        for (const cAllocatedSoloKey& record : solo().getRecords())
            keys.push_back(std::to_string(record.m_key) + (record.isSounding() ? "+" : "-"));
        return keys;
    }
};
} // namespace

TEST_F(Solo, LastNoteLegatoCutsGlidesAndHandsTheSoundBack)
{
    ASSERT_NO_FATAL_FAILURE(startSolo());
    // No controller has been sent yet, so this is the starting mode.
    EXPECT_EQ(solo().getMode(), cPluginComponentSolo::kLastNoteLegato);
    CapturedLog first({ 1 });
    on(60, 100);
    Lines lines = first.lines();
    EXPECT_EQ(startedVoices(lines, "Staccato"), (Lines { "60(100)" })) << "from silence";
    EXPECT_EQ(startedVoices(lines, "NoteNoise"), (Lines { "60(100)" }));
    wait(200);

    CapturedLog second({ 1 });
    on(64, 110);
    lines = second.lines();
    EXPECT_EQ(releasedVoices(lines, "Staccato"), 1) << "the sounding note is cut";
    EXPECT_EQ(startedVoices(lines, "Legato"), (Lines { "64(110)" }));
    // The number in brackets is the velocity, not the target key: the step from 60 to 67 in the
    // upward-noise test also logs 60(64).
    EXPECT_EQ(startedVoices(lines, "Transition"), (Lines { "60(64)" }));
    EXPECT_EQ(records(), (Lines { "60-", "64+" }));
    EXPECT_EQ(linesWith(lines, "Portamento:"), (Lines { "INFO Portamento: 60->64" }))
        << "alike velocities, 200 ms apart: a glide";

    wait(100);
    CapturedLog back({ 1 });
    off(64);
    lines = back.lines();
    // Key 60 was struck at 100 but returns at 110, the velocity of key 64, and as a legato voice
    // although it first started as staccato.
    EXPECT_EQ(startedVoices(lines, "Legato"), (Lines { "60(110)" }))
        << "the held key sounds again at the velocity of the released one";
    EXPECT_EQ(records(), (Lines { "60+" }));
    CapturedLog end({ 1 });
    off(60);
    EXPECT_EQ(releasedVoices(end.lines(), "Legato"), 1);
    EXPECT_TRUE(records().empty());
}

TEST_F(Solo, HighNotePriorityReturnsToTheHighestHeldKeyWithoutNoise)
{
    ASSERT_NO_FATAL_FAILURE(startSolo());
    cc(106, 63);
    EXPECT_EQ(solo().getMode(), cPluginComponentSolo::kHighNotePriority);
    on(60, 100);
    wait(60);
    on(64, 100);
    wait(60);
    CapturedLog lower({ 1 });
    on(62, 100);
    EXPECT_TRUE(startedVoices(lower.lines(), "Legato").empty()) << "below the highest: a silent held key";
    EXPECT_EQ(records(), (Lines { "60-", "64+", "62-" }));
    // At 60 ms this wait outlasts the 50 ms noise pause, so the pause cannot be why no transition
    // noise follows the key-off.
    wait(60);
    CapturedLog back({ 1 });
    off(64);
    const Lines lines = back.lines();
    // Of the held keys 60 and 62 the higher one takes over, although 64 had been reached from 60.
    EXPECT_EQ(startedVoices(lines, "Legato"), (Lines { "62(100)" }));
    EXPECT_TRUE(startedVoices(lines, "Transition").empty());
}

TEST_F(Solo, ModesFromTheControlAndTheModeMessages)
{
    ASSERT_NO_FATAL_FAILURE(startSolo());
    // The order matters: 126 has to change the mode that 106=65 left behind, and 107 is expected
    // to leave the mode set by 127 as it is. The notes after the loop rely on that last mode.
    const std::pair<std::pair<int, int>, cPluginComponentSolo::Mode> cases[] = {
        { { 106, 0 }, cPluginComponentSolo::kLowNotePriority },
        { { 106, 62 }, cPluginComponentSolo::kLowNotePriority },
        { { 106, 63 }, cPluginComponentSolo::kHighNotePriority },
        { { 106, 64 }, cPluginComponentSolo::kLastNoteLegato },
        { { 106, 65 }, cPluginComponentSolo::kPolyphonicStaccato },
        { { 126, 0 }, cPluginComponentSolo::kLastNoteLegato },
        { { 127, 0 }, cPluginComponentSolo::kPolyphonicStaccato },
        { { 107, 0 }, cPluginComponentSolo::kPolyphonicStaccato },
    };
    for (const auto& c : cases)
    {
        cc(c.first.first, c.first.second);
        EXPECT_EQ(solo().getMode(), c.second) << c.first.first << "=" << c.first.second;
    }
    CapturedLog log({ 1 });
    on(60);
    wait(60);
    on(64);
    EXPECT_EQ(startedVoices(log.lines(), "Staccato").size(), 2u) << "polyphonic staccato cuts nothing";
    EXPECT_EQ(records(), (Lines { "60+", "64+" }));
}

TEST_F(Solo, NotesWithin120MsNeverGlideAndNoisesPauseFor50Ms)
{
    ASSERT_NO_FATAL_FAILURE(startSolo());
    CapturedLog log({ 1 });
    on(60, 100);
    // A gap of 30 ms is under both limits, the 50 ms for noises and the 120 ms for glides.
    wait(30);
    on(62, 100);
    const Lines lines = log.lines();
    // This proves that a legato change took place, without which the missing glide below would
    // mean nothing.
    ASSERT_EQ(startedVoices(lines, "Legato"), (Lines { "62(100)" }));
    EXPECT_EQ(startedVoices(lines, "NoteNoise"), (Lines { "60(100)" })) << "the second start noise came within 50 ms";
    EXPECT_TRUE(linesWith(lines, "Portamento:").empty());
}

TEST_F(Solo, UpwardNoiseSubTypePlaysNoTransitionNoiseGoingDown)
{
    ASSERT_NO_FATAL_FAILURE(startSolo(2));
    on(64, 100);
    // Waiting 200 ms clears the noise pause, leaving the direction as the reason for the silence.
    // The upward step below then shows that the noise itself works.
    wait(200);
    CapturedLog down({ 1 });
    on(60, 100);
    EXPECT_TRUE(startedVoices(down.lines(), "Transition").empty());
    wait(200);
    CapturedLog up({ 1 });
    on(67, 100);
    EXPECT_EQ(startedVoices(up.lines(), "Transition"), (Lines { "60(64)" }));
}

TEST_F(Solo, PlayingDoesNotAllocate)
{
    ASSERT_NO_FATAL_FAILURE(startSolo());
    // The sequence covers a start from silence, a legato change, the hand-back to a held key and a
    // note kept by the pedal. It ends with the keys and the pedal up, so no note stays held.
    auto play = [this] {
        on(60, 100);
        wait(200);
        on(64, 100);
        wait(200);
        off(64);
        off(60);
        cc(64, 127);
        on(67);
        off(67);
        cc(64, 0);
        render(2);
    };
    Lines lines;
    EXPECT_EQ(allocationsWhilePlaying(play, lines), 0);
    // Zero allocations would also result if nothing had played, so the log has to show a legato
    // key-on.
    EXPECT_FALSE(linesWith(lines, "Solo LEGATO Key ON").empty()) << "the path ran";
}
