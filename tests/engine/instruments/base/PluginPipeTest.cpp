/*
 * Checks how a pipe of instrument models changes sound without cutting off held notes. A push
 * closes the keyboard of the model in front and connects the new one; the closed model stays until
 * its keys are released and its pedal latches have ended, then it is disconnected and deleted.
 * Fixture tests send keys and controllers through the pipe into recording models and compare the
 * shared journal, so the order of calls is checked as well as their content. The keyboard tests
 * drive the same rules directly, without models or a channel.
 */
#include "cPluginPipe.h"

#include "InstrumentTestSupport.h"
#include "cPluginInterface.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A model that writes every call into the journal.
class RecordingPlugin
    : public cPluginInterface
    , private JournalWriter
{
public:
    // The journal is shared with the fixture, so entries can still be read after the pipe has
    // deleted the model that wrote them.
    RecordingPlugin(std::string name, std::shared_ptr<Journal> journal)
        : JournalWriter(std::move(name), std::move(journal))
    {}
    ~RecordingPlugin() override { note("deleted"); }

    void connect(cPluginContainer* container) override { note(container != nullptr ? "connect" : "connect null"); }
    void disconnect(cPluginContainer* container) override
    {
        // A model refused for lack of a container is still disconnected, with null as the
        // argument, so the two cases need different words.
        note(container != nullptr ? "disconnect" : "disconnect null");
    }
    void setup() override { note("setup"); }
    void keyOn(int key, int velocity) override { note("keyOn " + pair(key, velocity)); }
    void keyOff(int key, int velocity) override { note("keyOff " + pair(key, velocity)); }
    void controlChange(int cc, int value) override { note("cc " + pair(cc, value)); }
    void effectParameterChange(int id, int value) override { note("effect " + pair(id, value)); }
    void parameterChange(int id, int value) override { note("parameter " + pair(id, value)); }
    void tuningChange() override { note("tuning"); }
    void programChange() override { note("program"); }
};

class PluginPipe : public testing::Test
{
protected:
    PluginPipe() { m_pipe.setContainer(&m_channel); }

    // The pipe takes ownership of the raw pointer and deletes the model itself; deleting it here
    // as well would free it twice.
    void push(const std::string& name) { m_pipe.push(new RecordingPlugin(name, m_journal)); }
    // As the channel does: its own state first, then the pipe.
    void controller(int cc, int value)
    {
        // A keyboard made by a later push takes its pedal positions from the channel, so the
        // channel has to know the value too.
        m_channel.setController(cc, value);
        m_pipe.controlChange(cc, value);
    }
    // The journal since the last call.
    Journal take()
    {
        // Copies before clearing because the models keep writing to this same object. A call whose
        // result is dropped discards the entries of the setup.
        Journal taken = *m_journal;
        m_journal->clear();
        return taken;
    }

    FakeChannel m_channel { 1 };
    std::shared_ptr<Journal> m_journal = std::make_shared<Journal>();
    // Declared last so that it is destroyed first: its destructor disconnects the remaining
    // models, which uses the channel pointer and writes to the journal.
    cPluginPipe m_pipe;
};
} // namespace

TEST_F(PluginPipe, SilentModelIsDeletedBeforeItsSuccessorConnects)
{
    // A has no key down and no pedal latched, so closing it finishes it at once and it goes during
    // the push of B.
    push("A");
    push("B");
    EXPECT_EQ(take(), (Journal { "A connect", "A disconnect", "A deleted", "B connect" }));
    EXPECT_EQ(m_pipe.getCount(), 1);
    EXPECT_TRUE(m_pipe.getKeyboard(0)->isOpen());
}

TEST_F(PluginPipe, HeldKeyStaysWithItsModelAcrossSoundChange)
{
    push("A");
    m_pipe.keyOn(60, 100);
    controller(64, 127);
    // A is closed with key 60 held and the damper at 127, two separate reasons to stay; the steps
    // below take them away one at a time.
    push("B");
    EXPECT_EQ(m_pipe.getCount(), 2);
    take();

    // The key-off goes to the model that got the key-on, not the newest.
    m_pipe.keyOff(60, 64);
    EXPECT_EQ(take(), (Journal { "A keyOff 60 64" }));
    EXPECT_EQ(m_pipe.getCount(), 2) << "the damper still holds A's note";

    controller(64, 11);
    EXPECT_EQ(take(), (Journal { "A cc 64 11", "B cc 64 11" }));
    EXPECT_EQ(m_pipe.getCount(), 2) << "11 still counts as down for the pipe";

    // Coming down from 11, 10 is the first value that counts as up. A hears the controller before
    // it is retired, so the pedal change comes ahead of the disconnect.
    controller(64, 10);
    EXPECT_EQ(take(), (Journal { "A cc 64 10", "B cc 64 10", "A disconnect", "A deleted" }));
    EXPECT_EQ(m_pipe.getCount(), 1);

    // New keys go to the newest model.
    m_pipe.keyOn(62, 90);
    EXPECT_EQ(take(), (Journal { "B keyOn 62 90" }));
}

TEST_F(PluginPipe, KeyShiftIsTheOneRecordedAtKeyOn)
{
    push("A");
    take();
    m_channel.m_keyShift = 12;
    m_pipe.keyOn(60, 100);
    m_channel.m_keyShift = 0;
    // The channel's shift is 0 by now, but the keyboard recorded 60 as 72 at key-on. Shifting
    // again here would send 60 and leave 72 sounding in the model.
    m_pipe.keyOff(60, 30);
    EXPECT_EQ(take(), (Journal { "A keyOn 72 100", "A keyOff 72 30" }));
}

TEST_F(PluginPipe, ShiftedOutOfRangeKeyIsRecordedButReachesNoModel)
{
    push("A");
    m_channel.m_keyShift = 12;
    // The note is stored under the played key, 120, although the shifted key lies above 127 and is
    // not sent. The later key-off can therefore still find it.
    m_pipe.keyOn(120, 100); // 132
    m_channel.m_keyShift = -12;
    m_pipe.keyOn(5, 100); // -7
    EXPECT_EQ(m_pipe.getKeyboard(0)->getNoteCount(), 2);

    // The recorded notes keep A from being retired.
    push("B");
    EXPECT_EQ(m_pipe.getCount(), 2);
    take();

    // This removes one of the two recorded notes, so A stays. The key-off for 5 removes the last
    // one and retires A, again without a key-off in its journal.
    m_pipe.keyOff(120, 64);
    EXPECT_EQ(take(), Journal {});
    m_pipe.keyOff(5, 64);
    EXPECT_EQ(take(), (Journal { "A disconnect", "A deleted" }));
}

TEST_F(PluginPipe, KeyOffOfUnheldKeyReachesNoModel)
{
    push("A");
    take();
    m_pipe.keyOff(60, 64);
    EXPECT_EQ(take(), Journal {});
}

TEST_F(PluginPipe, SameKeyTwiceEndsOnEachModelInKeyOnOrder)
{
    push("A");
    m_pipe.keyOn(60, 100);
    push("B");
    m_pipe.keyOn(60, 90);
    take();
    // The search starts at the oldest keyboard: the first key-off finds A's 60 and empties A,
    // which is retired, so the second one finds B's. B stays because its keyboard is open.
    m_pipe.keyOff(60, 64);
    m_pipe.keyOff(60, 64);
    EXPECT_EQ(take(), (Journal { "A keyOff 60 64", "A disconnect", "A deleted", "B keyOff 60 64" }));
}

TEST_F(PluginPipe, ControllersReachOldModelsOnlyWhileTheyLatchAPedal)
{
    push("A");
    m_pipe.keyOn(60, 100);
    controller(64, 100);
    controller(66, 100); // captures key 60
    push("B");
    // With the key released, A is held by its damper latch and its sostenuto latch alone.
    m_pipe.keyOff(60, 64);
    take();

    struct Case
    {
        int cc;
        int value;
        Journal expected;
    };
    // The rows share one pipe and depend on their order. Damper value 5 ends A's damper latch, so
    // A misses the next damper value of 100 but still hears controller 66. Sostenuto value 0 ends
    // the last latch and retires A, which leaves B alone for the final row.
    const Case cases[] = {
        { 7, 90, { "A cc 7 90", "B cc 7 90" } },
        { 64, 100, { "A cc 64 100", "B cc 64 100" } },
        { 64, 5, { "A cc 64 5", "B cc 64 5" } }, // releases A's damper latch
        { 64, 100, { "B cc 64 100" } },
        { 66, 100, { "A cc 66 100", "B cc 66 100" } }, // the sostenuto still holds
        { 64, 0, { "B cc 64 0" } },
        { 66, 0, { "A cc 66 0", "B cc 66 0", "A disconnect", "A deleted" } },
        { 66, 100, { "B cc 66 100" } },
    };
    for (const Case& c : cases)
    {
        controller(c.cc, c.value);
        EXPECT_EQ(take(), c.expected) << "cc " << c.cc << " = " << c.value;
    }
}

TEST_F(PluginPipe, AllNotesOffEmptiesEveryKeyboardAndReachesEveryModel)
{
    push("A");
    m_pipe.keyOn(60, 100);
    push("B");
    m_pipe.keyOn(62, 100);
    take();
    controller(123, 0);
    // The models get the controller itself and no separate key-offs for 60 and 62. A is closed and
    // now empty, so it goes; B is just as empty but open, so it stays.
    EXPECT_EQ(take(), (Journal { "A cc 123 0", "B cc 123 0", "A disconnect", "A deleted" }));
    EXPECT_EQ(m_pipe.getKeyboard(0)->getNoteCount(), 0);

    // The emptied keyboard forwards no key-off.
    m_pipe.keyOff(62, 64);
    EXPECT_EQ(take(), Journal {});
}

TEST_F(PluginPipe, ParametersAndTuningReachOpenModelsProgramChangeTheNewest)
{
    push("A");
    m_pipe.keyOn(60, 100);
    push("B");
    take();
    // A is still in the pipe with key 60 held, but its keyboard is closed, so none of these four
    // calls reaches it.
    m_pipe.effectParameterChange(203, 40);
    m_pipe.parameterChange(5, 7);
    m_pipe.tuningChange();
    m_pipe.programChange();
    EXPECT_EQ(take(), (Journal { "B effect 203 40", "B parameter 5 7", "B tuning", "B program" }));
}

TEST_F(PluginPipe, NewKeyboardStartsFromThePedalPositions)
{
    // Set on the channel alone, with no call to the pipe, so the new keyboard can have these
    // values from nowhere else.
    m_channel.setController(64, 100);
    m_channel.setController(66, 127);
    push("A");
    EXPECT_EQ(m_pipe.getKeyboard(0)->getDamperValue(), 100);
    EXPECT_FALSE(m_pipe.getKeyboard(0)->isSostenutoHolding()) << "no note was held when it went down";

    // Closed with the damper down and nothing held: A waits for the damper.
    push("B");
    EXPECT_EQ(m_pipe.getCount(), 2);
    controller(64, 0);
    EXPECT_EQ(m_pipe.getCount(), 1);
}

TEST_F(PluginPipe, NullModelOnlyClosesAndRetires)
{
    push("A");
    // Works as a push without a successor: A is silent and is retired, and nothing takes its
    // place.
    m_pipe.push(nullptr);
    EXPECT_EQ(take(), (Journal { "A connect", "A disconnect", "A deleted" }));
    EXPECT_EQ(m_pipe.getCount(), 0);
}

TEST_F(PluginPipe, PushWithoutContainerDeletesTheModel)
{
    cPluginPipe pipe;
    CapturedLog log({ 3 });
    // The pipe owns the model from the moment of the call, even when it refuses it, so the caller
    // has nothing to clean up.
    pipe.push(new RecordingPlugin("A", m_journal));
    EXPECT_EQ(log.lines(), (std::vector<std::string> { "ERROR Cannot push plugin, m_container is NULL!!" }));
    EXPECT_EQ(take(), (Journal { "A disconnect null", "A deleted" }));
    EXPECT_EQ(pipe.getCount(), 0);
}

TEST_F(PluginPipe, ClearDisconnectsEveryModelOldestFirst)
{
    push("A");
    m_pipe.keyOn(60, 100);
    push("B");
    take();
    // Held notes do not delay a clear: A goes with key 60 still down. The container stays set,
    // unlike after a detach.
    m_pipe.clear();
    EXPECT_EQ(take(), (Journal { "A disconnect", "A deleted", "B disconnect", "B deleted" }));
    EXPECT_EQ(m_pipe.getCount(), 0);
    EXPECT_EQ(m_pipe.getContainer(), &m_channel);
}

TEST_F(PluginPipe, DetachOnlyByItsOwnContainer)
{
    push("A");
    take();
    // Built with the same argument as the fixture's channel, so a match has to come from the
    // pointer and not from equal content.
    FakeChannel other(1);
    m_pipe.detach(&other);
    EXPECT_EQ(take(), Journal {});
    EXPECT_EQ(m_pipe.getCount(), 1);

    m_pipe.detach(&m_channel);
    EXPECT_EQ(take(), (Journal { "A disconnect", "A deleted" }));
    EXPECT_EQ(m_pipe.getContainer(), nullptr);
}

TEST_F(PluginPipe, DestructorDeletesTheModels)
{
    {
        cPluginPipe pipe;
        pipe.setContainer(&m_channel);
        pipe.push(new RecordingPlugin("A", m_journal));
        // Drops the connect entry, so what is read after the closing brace comes from the pipe's
        // destructor.
        take();
    }
    EXPECT_EQ(take(), (Journal { "A disconnect", "A deleted" }));
}

// The keyboard on its own: when a model has fallen silent, and which controllers it hears.
TEST(PluginKeyboard, ClosedKeyboardHearsTheDamperUntilItIsReleased)
{
    cPluginKeyboard keyboard;
    keyboard.open();
    EXPECT_TRUE(keyboard.controlChange(64, 100));
    keyboard.close();
    // Closing with the damper at 100 sets the latch, which keeps the keyboard unfinished although
    // it holds no note.
    EXPECT_TRUE(keyboard.isDamperLatched());
    EXPECT_FALSE(keyboard.isFinished());

    EXPECT_TRUE(keyboard.controlChange(64, 100));
    EXPECT_TRUE(keyboard.isDamperLatched());
    // The release itself returns true, so the model hears it, and the latch ends in the same call.
    // From then on damper values return false and are not stored.
    EXPECT_TRUE(keyboard.controlChange(64, 5));
    EXPECT_FALSE(keyboard.isDamperLatched());
    EXPECT_TRUE(keyboard.isFinished());
    EXPECT_FALSE(keyboard.controlChange(64, 100));
    EXPECT_EQ(keyboard.getDamperValue(), 5) << "a closed keyboard no longer follows the damper";
    EXPECT_TRUE(keyboard.controlChange(7, 100)) << "other controllers still pass";
}

TEST_F(PluginPipe, SostenutoThatWentDownOverNoKeyDoesNotHoldAClosedModel)
{
    // The pedal goes down with no key held, then a key is played on A and B replaces A.
    push("A");
    controller(66, 127);
    // Played after the pedal went down, so the sostenuto did not capture it and the key is the one
    // thing that holds A.
    m_pipe.keyOn(60, 100);
    push("B");
    EXPECT_EQ(m_pipe.getCount(), 2) << "A still sounds its key";
    EXPECT_FALSE(m_pipe.getKeyboard(0)->isSostenutoLatched());

    // Releasing the key ends A although the pedal is still down.
    take();
    m_pipe.keyOff(60, 64);
    EXPECT_EQ(take(), (Journal { "A keyOff 60 64", "A disconnect", "A deleted" }));
    EXPECT_EQ(m_pipe.getCount(), 1);
}

TEST(PluginKeyboard, ClosedKeyboardTakesNoKeysButReleasesItsOwn)
{
    cPluginKeyboard keyboard;
    EXPECT_FALSE(keyboard.noteOn(60, 100, 60)) << "closed after construction";
    keyboard.open();
    // The third argument is the shifted key, which noteOff hands back through its last parameter:
    // 60 goes in and 67 comes out.
    EXPECT_TRUE(keyboard.noteOn(60, 100, 67));
    keyboard.close();
    EXPECT_FALSE(keyboard.noteOn(62, 100, 62));
    EXPECT_FALSE(keyboard.isFinished());

    int shifted = 0;
    EXPECT_FALSE(keyboard.noteOff(62, 64, shifted));
    EXPECT_TRUE(keyboard.noteOff(60, 64, shifted));
    EXPECT_EQ(shifted, 67);
    EXPECT_TRUE(keyboard.isFinished());
}

TEST(PluginKeyboard, SostenutoHoldsOnlyWhenItWentDownOverAHeldNote)
{
    cPluginKeyboard keyboard;
    keyboard.open();
    keyboard.setSostenuto(127);
    EXPECT_FALSE(keyboard.isSostenutoHolding());
    // The pedal goes up again so that the next 127 is a new press, this time with key 60 held.
    keyboard.setSostenuto(0);
    keyboard.noteOn(60, 100, 60);
    keyboard.setSostenuto(127);
    EXPECT_TRUE(keyboard.isSostenutoHolding());
    keyboard.close();
    EXPECT_TRUE(keyboard.isSostenutoLatched());

    int shifted = 0;
    keyboard.noteOff(60, 64, shifted);
    EXPECT_FALSE(keyboard.isFinished()) << "the sostenuto still holds the note";
    EXPECT_TRUE(keyboard.setSostenuto(127));
    EXPECT_TRUE(keyboard.setSostenuto(0)) << "the model hears the pedal go up";
    EXPECT_FALSE(keyboard.isSostenutoLatched());
    EXPECT_TRUE(keyboard.isFinished());
    EXPECT_FALSE(keyboard.setSostenuto(127));
}

TEST(PluginKeyboard, ResetAllControllersLetsBothPedalsUp)
{
    cPluginKeyboard keyboard;
    keyboard.open();
    keyboard.noteOn(60, 100, 60);
    keyboard.controlChange(64, 127);
    // Key 60 is held at this point, so the sostenuto captures it and both pedals latch at the
    // close.
    keyboard.controlChange(66, 127);
    keyboard.close();
    int shifted = 0;
    keyboard.noteOff(60, 64, shifted);
    EXPECT_FALSE(keyboard.isFinished());

    EXPECT_TRUE(keyboard.controlChange(121, 1));
    EXPECT_FALSE(keyboard.isFinished()) << "121 with a value other than 0 resets nothing";
    // The key is already up, so ending both latches in one call finishes the keyboard.
    EXPECT_TRUE(keyboard.controlChange(121, 0));
    EXPECT_EQ(keyboard.getDamperValue(), 0);
    EXPECT_FALSE(keyboard.isDamperLatched());
    EXPECT_FALSE(keyboard.isSostenutoLatched());
    EXPECT_TRUE(keyboard.isFinished());
}
