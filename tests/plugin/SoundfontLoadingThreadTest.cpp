/*
 * Tests SoundfontLoadingThread, which reads a sound list, loads the banks it names and reports to
 * an owner, either on its own thread with startLoading() or on the caller's with loadNow(). The
 * fixture writes real list and bank files into a temporary data folder and can hold the loader
 * inside a chosen progress call, which makes stopping, destroying and changing the owner
 * repeatable. Progress arrives on the loading thread, but after a background load the finished
 * call waits in the message queue until runQueuedMessagesOnce() runs it. Calls are recorded in an
 * OwnerJournal, which tests can read even after the owner or the loader is gone.
 */
#include "PluginTestSupport.h"

#include "plugin/SoundfontLoadingThread.h"
#include "plugin/cPluginPath.h"
#include "cXfont.h"
#include "support/CapturedLog.h"
#include "support/ContainerWriter.h"
#include "support/Sf2Writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
struct ProgressStep
{
    float percent;
    std::string message;
    bool onMessageThread;

    // Comparing floats exactly works here because the expected values 25, 50, 75 and 100 have
    // exact float representations.
    bool operator==(const ProgressStep& other) const
    {
        return percent == other.percent && message == other.message && onMessageThread == other.onMessageThread;
    }
};

// googletest uses this to print steps in failure messages.
std::ostream& operator<<(std::ostream& out, const ProgressStep& step)
{
    return out << "{" << step.percent << ", '" << step.message << "'" << (step.onMessageThread ? ", message" : "")
               << "}";
}

// Counts calls into a journal that outlives it, so calls after its end are seen too.
struct OwnerJournal
{
    // Needed because the loading thread appends steps while the test thread may be reading them.
    std::mutex lock;
    std::vector<ProgressStep> progress;
    int finishedCalls = 0;
    bool finishedOnMessageThread = false;
    std::size_t fontsAtFinish = 0;
    // Called on the loading thread after step n (1-based) is recorded.
    std::function<void(std::size_t)> onProgress;

    // Returns a copy, so the caller can compare it after the lock is released and while loading
    // goes on.
    std::vector<ProgressStep> steps()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return progress;
    }
};

// Keeps only a reference, so the journal must live longer than the owner. It does: the journal
// belongs to the fixture, the owners to the test bodies.
class RecordingOwner : public SoundfontLoadingOwner
{
public:
    explicit RecordingOwner(OwnerJournal& journal) : m_journal(journal) {}

    void soundfontLoadingFinished(const std::vector<cXfont*>& fonts) override
    {
        const std::lock_guard<std::mutex> guard(m_journal.lock);
        ++m_journal.finishedCalls;
        m_journal.finishedOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        m_journal.fontsAtFinish = fonts.size();
    }

    void soundfontLoadingProgress(const SoundfontLoadingProgress& progress) override
    {
        std::size_t count = 0;
        {
            const std::lock_guard<std::mutex> guard(m_journal.lock);
            m_journal.progress.push_back(
                { progress.percent, progress.message.toStdString(), juce::MessageManager::existsAndIsCurrentThread() });
            count = m_journal.progress.size();
        }
        // Called after the lock is released. The callback may block in a pause, and if it still
        // held the lock, steps() on the test thread would never return.
        if (m_journal.onProgress)
            m_journal.onProgress(count);
    }

private:
    OwnerJournal& m_journal;
};

using Banks = std::vector<std::pair<std::string, int>>;

// Four banks make each one worth 25 percent. The mixed endings cover both kinds of bank file.
const Banks kFourBanks = { { "a.qvs", 1 }, { "b.qvs", 2 }, { "c.sf2", 3 }, { "d.qvs", 4 } };

class SoundfontLoadingThreadTest : public q8m_test::MessageThreadTest
{
protected:
    SoundfontLoadingThreadTest()
        : m_dataVariable(cPluginPath::kDataFolderVariable, dataFolder().getFullPathName().toStdString())
    {
        // Only the folder is made. A test that wants a sound list or banks has to write them
        // before it starts a load.
        soundFolder().createDirectory();
    }

    juce::File dataFolder() const { return m_home.getHome().getChildFile("data"); }
    juce::File soundFolder() const { return dataFolder().getChildFile("Sound"); }
    std::string pathOf(const std::string& name) const
    {
        return soundFolder().getChildFile(name).getFullPathName().toStdString();
    }

    // Only "&" is escaped, so names passed in must not contain quotes or angle brackets. The banks
    // listed need not exist; several tests depend on that.
    void writeSoundList(const Banks& banks) const
    {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<soundinfo version=\"1.0\" plugin=\"Q8M Electric Piano\"><soundfontlist>";
        for (const auto& [name, block] : banks)
            xml += "<soundfont filename=\"" + juce::String(name).replace("&", "&amp;").toStdString() + "\" block=\"" +
                   std::to_string(block) + "\"/>";
        xml += "</soundfontlist><tonelist/></soundinfo>\n";
        ASSERT_TRUE(
            ContainerWriter::write(soundFolder().getChildFile("sound_list.qvl"), ContainerWriter::bytesOf(xml)));
    }

    // A one-preset bank at (program, bank MSB 0); a container when the name ends in .qvs.
    void writeBank(const std::string& name, int program) const
    {
        Sf2Writer bank;
        const int tone = bank.addSample(Sf2Writer::loopedSine("Tone", 4, 100));
        auto& instrument = bank.addInstrument("EP");
        instrument.addZone().keyRange(0, 127).sample(tone);
        bank.addPreset(name, program, 0).addZone().instrument(instrument.m_index);
        ASSERT_TRUE(bank.write(soundFolder().getChildFile(name)));
    }

    // Bank i gets program i, so the programs run from 0 to 3 while the blocks in the list run from
    // 1 to 4.
    void writeFourValidBanks() const
    {
        for (std::size_t i = 0; i < kFourBanks.size(); ++i)
            writeBank(kFourBanks[i].first, static_cast<int>(i));
        writeSoundList(kFourBanks);
    }

    // -1 waits without a time limit. It waits for the thread to exit and not for isFinished(),
    // which stays false after a stopped load. A loader that is still paused must be resumed first.
    static void waitUntilDone(SoundfontLoadingThread& loader) { loader.waitForThreadToExit(-1); }

    // The loading thread waits inside the owner's progress call of step n (from 1) until resume.
    void pauseAtStep(std::size_t n)
    {
        // Step n is in the journal before this runs, so a test that has seen the pause can count
        // on exactly n steps. Set it before loading starts, as the loading thread reads the
        // function without a lock.
        m_journal.onProgress = [this, n](std::size_t step) {
            if (step == n)
            {
                m_paused.signal();
                m_resume.wait();
            }
        };
    }
    void waitForPause() { m_paused.wait(); }
    // The event stays signalled until a wait takes it, so a resume that comes before the loader
    // reaches its wait is not lost.
    void resume() { m_resume.signal(); }

    // A background load of four valid banks, held inside the progress call of the given step.
    std::unique_ptr<SoundfontLoadingThread> startPausedAt(std::size_t step, SoundfontLoadingOwner* owner)
    {
        writeFourValidBanks();
        pauseAtStep(step);
        auto loader = std::make_unique<SoundfontLoadingThread>();
        loader->setOwner(owner);
        loader->startLoading();
        waitForPause();
        return loader;
    }

    // Keep this order: the constructor calls dataFolder(), which uses m_home, to initialise
    // m_dataVariable. Members are also destroyed in reverse, so the variable goes before the
    // folder it points to.
    q8m_test::TemporaryHome m_home;
    q8m_test::ScopedEnvironment m_dataVariable;
    OwnerJournal m_journal;
    juce::WaitableEvent m_paused;
    juce::WaitableEvent m_resume;
};
} // namespace

TEST_F(SoundfontLoadingThreadTest, BackgroundLoadReportsEachBankThenFinishesOnTheMessageThread)
{
    writeFourValidBanks();
    // Declared before the loader, so the loader is destroyed first and never holds a pointer to a
    // dead owner.
    RecordingOwner owner(m_journal);
    SoundfontLoadingThread loader;
    loader.setOwner(&owner);

    loader.startLoading();
    EXPECT_TRUE(loader.isStarted());
    waitUntilDone(loader);
    EXPECT_TRUE(loader.isFinished());
    // The thread is done, but its notice is still queued, because the test thread has not run any
    // messages yet.
    EXPECT_EQ(m_journal.finishedCalls, 0);

    // Percent counts finished entries: bank 1 of 4 gives 25, bank 4 gives 100. A closing step with
    // an empty message follows, so 100 is reported twice. The false flags show that these calls
    // come from the loading thread.
    const std::vector<ProgressStep> expected = { { 25.0f, "a.qvs", false },
                                                 { 50.0f, "b.qvs", false },
                                                 { 75.0f, "c.sf2", false },
                                                 { 100.0f, "d.qvs", false },
                                                 { 100.0f, "", false } };
    EXPECT_EQ(m_journal.steps(), expected);
    EXPECT_EQ(loader.getProgress().percent, 100.0f);
    EXPECT_EQ(loader.getProgress().message, "");

    runQueuedMessagesOnce();
    EXPECT_EQ(m_journal.finishedCalls, 1);
    EXPECT_TRUE(m_journal.finishedOnMessageThread);
    EXPECT_EQ(m_journal.fontsAtFinish, 4u);
    EXPECT_EQ(loader.getFonts().size(), 4u);
}

TEST_F(SoundfontLoadingThreadTest, MissingBankIsLoggedAndSkipped)
{
    writeSoundList({ { "missing.qvs", 0 } });
    RecordingOwner owner(m_journal);
    SoundfontLoadingThread loader;
    loader.setOwner(&owner);

    CapturedLog log({ cLog::kError });
    loader.loadNow();
    const std::vector<std::string> lines = log.lines();
    // One missing file gives two different error lines, and both are expected.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ERROR Cannot load sound font " + pathOf("missing.qvs") + " !!!"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ERROR Error Loading Font " + pathOf("missing.qvs") + " !"),
              lines.end());
    EXPECT_TRUE(loader.getFonts().empty());
    // Told before loadNow returned, on this thread.
    EXPECT_EQ(m_journal.finishedCalls, 1);
    EXPECT_TRUE(loader.isFinished());
}

TEST_F(SoundfontLoadingThreadTest, LoadedBanksAreKeptInListOrderWithTheirBlocks)
{
    writeBank("ep.qvs", 4);
    writeBank("piano.sf2", 7);
    // Exists but is no valid bank, so it takes the path of a failed read where missing.qvs takes
    // that of a missing file.
    ASSERT_TRUE(soundFolder().getChildFile("broken.sf2").replaceWithText("RIFF, but not really"));
    writeSoundList({ { "ep.qvs", 3 }, { "missing.qvs", 1 }, { "piano.sf2", 5 }, { "broken.sf2", 6 } });
    RecordingOwner owner(m_journal);
    SoundfontLoadingThread loader;
    loader.setOwner(&owner);

    CapturedLog log({ cLog::kInfo, cLog::kError });
    loader.loadNow();
    const std::vector<std::string> lines = log.lines();
    auto logged = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };

    // Two of the four entries fail, and the survivors close up: the entry at list position 2
    // becomes font 1 but keeps its own block 5.
    ASSERT_EQ(loader.getFonts().size(), 2u);
    const cXfont& ep = *loader.getFonts()[0];
    const cXfont& piano = *loader.getFonts()[1];
    EXPECT_EQ(ep.m_fileName, pathOf("ep.qvs"));
    EXPECT_EQ(ep.m_block, 3);
    // The last number of the address is the block from the sound list. writeBank() stored only
    // program 4 and bank 0, so this finds the preset only if the loader applied block 3 to it.
    EXPECT_NE(ep.findPreset(cXProgram(4, 0, 3)), nullptr);
    EXPECT_EQ(piano.m_fileName, pathOf("piano.sf2"));
    EXPECT_EQ(piano.m_block, 5);
    EXPECT_NE(piano.findPreset(cXProgram(7, 0, 5)), nullptr);
    EXPECT_EQ(m_journal.fontsAtFinish, 2u);

    for (const char* name : { "ep.qvs", "piano.sf2" })
    {
        EXPECT_TRUE(logged("INFO Success Loading Font " + pathOf(name) + " !!!")) << name;
        EXPECT_TRUE(logged("INFO Added " + pathOf(name) + " Font to Synth")) << name;
        EXPECT_TRUE(logged("INFO Success Loading Font " + pathOf(name) + " !")) << name;
    }
    for (const char* name : { "missing.qvs", "broken.sf2" })
    {
        EXPECT_TRUE(logged("ERROR Cannot load sound font " + pathOf(name) + " !!!")) << name;
        EXPECT_TRUE(logged("ERROR Error Loading Font " + pathOf(name) + " !")) << name;
    }
    // Four entries, failed ones included, plus the closing step.
    EXPECT_EQ(m_journal.steps().size(), 5u);
}

TEST_F(SoundfontLoadingThreadTest, NamesLeadingOutOfTheSoundFolderAreNeverOpened)
{
    // Would load if the name reached it.
    ASSERT_TRUE(dataFolder().getChildFile("outside.qvs").replaceWithText("x"));
    // The first seven are refused by name: absolute, climbing out with "..", starting at "~" or a
    // drive letter, using backslashes, or empty. The last stays inside the folder, so it is tried,
    // and fails only because the file does not exist.
    const Banks banks = { { "/etc/hostname", 0 },
                          { "../outside.qvs", 0 },
                          { "sub/../../outside.qvs", 0 },
                          { "~/outside.qvs", 0 },
                          { "C:outside.qvs", 0 },
                          { "..\\outside.qvs", 0 },
                          { "", 0 },
                          { "sub/inside.qvs", 0 } };
    writeSoundList(banks);
    RecordingOwner owner(m_journal);
    SoundfontLoadingThread loader;
    loader.setOwner(&owner);

    CapturedLog log({ cLog::kError });
    loader.loadNow();
    const std::vector<std::string> lines = log.lines();

    int skipped = 0;
    int attempts = 0;
    for (const std::string& line : lines)
    {
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test.
        if (line.rfind("ERROR Skipped sound font ", 0) == 0)
            ++skipped;
        if (line.rfind("ERROR Cannot load sound font ", 0) == 0)
        {
            ++attempts;
            EXPECT_EQ(line, "ERROR Cannot load sound font " + pathOf("sub/inside.qvs") + " !!!");
        }
    }
    EXPECT_EQ(skipped, 7);
    EXPECT_EQ(attempts, 1);
    // Every entry still counts for the progress.
    EXPECT_EQ(m_journal.steps().size(), banks.size() + 1);

    EXPECT_TRUE(SoundfontLoadingThread::isNameInsideFolder("bank.qvs"));
    // Two dots within a longer name are allowed; only a path part that is exactly ".." is refused,
    // as the next line shows.
    EXPECT_TRUE(SoundfontLoadingThread::isNameInsideFolder("sub/bank..qvs"));
    EXPECT_FALSE(SoundfontLoadingThread::isNameInsideFolder("sub/.."));
}

TEST_F(SoundfontLoadingThreadTest, LoadsOnlyOnce)
{
    // No bank files are written. Entries that fail still produce their steps, which is enough to
    // count them.
    writeSoundList(kFourBanks);
    RecordingOwner owner(m_journal);
    SoundfontLoadingThread loader;
    loader.setOwner(&owner);

    loader.loadNow();
    const std::size_t steps = m_journal.steps().size();
    // Neither way of loading works a second time. The thread is not started, and the loadNow()
    // below returns without adding a step or a finished call.
    loader.startLoading();
    EXPECT_FALSE(loader.isThreadRunning());
    loader.loadNow();
    EXPECT_EQ(m_journal.steps().size(), steps);
    EXPECT_EQ(m_journal.finishedCalls, 1);
}

TEST_F(SoundfontLoadingThreadTest, LoadNowWhileTheThreadRunsDoesNothing)
{
    writeSoundList(kFourBanks);
    pauseAtStep(1);
    RecordingOwner owner(m_journal);
    SoundfontLoadingThread loader;
    loader.setOwner(&owner);

    loader.startLoading();
    waitForPause();
    loader.loadNow();
    // Still the one step of the paused thread: loadNow() neither loaded on this thread nor waited
    // for the other.
    EXPECT_EQ(m_journal.steps().size(), 1u);
    resume();
    waitUntilDone(loader);
    // The ignored call did not disturb the running load, which reports its four entries and the
    // closing step.
    EXPECT_EQ(m_journal.steps().size(), kFourBanks.size() + 1);
}

TEST_F(SoundfontLoadingThreadTest, WithoutOwnerLoadingCompletes)
{
    writeSoundList(kFourBanks);
    SoundfontLoadingThread loader;
    loader.startLoading();
    waitUntilDone(loader);
    EXPECT_TRUE(loader.isFinished());
    EXPECT_EQ(loader.getProgress().percent, 100.0f);
    // Runs whatever the load left in the queue, to show that a notice without an owner does no
    // harm.
    runQueuedMessagesOnce();
}

TEST_F(SoundfontLoadingThreadTest, MissingSoundListGivesTheEndAtOnce)
{
    RecordingOwner owner(m_journal);
    SoundfontLoadingThread loader;
    loader.setOwner(&owner);
    loader.loadNow();
    // With no list there are no entries, so only the closing step comes. Its flag is true because
    // loadNow() reports on the calling thread, which is the message thread here.
    EXPECT_EQ(m_journal.steps(), (std::vector<ProgressStep> { { 100.0f, "", true } }));
    EXPECT_EQ(m_journal.finishedCalls, 1);
}

TEST_F(SoundfontLoadingThreadTest, StopInTheMiddleEndsAfterTheCurrentBankAndFreesCleanly)
{
    RecordingOwner owner(m_journal);
    auto loader = startPausedAt(2, &owner);
    // Asking does not wait and does not cut the bank off.
    EXPECT_FALSE(loader->stopLoading(0));
    resume();
    waitUntilDone(*loader);

    // The stop takes effect between banks. Bank 2 was loaded before its progress call, so it is
    // kept, while banks 3 and 4 and the closing step never come.
    EXPECT_EQ(m_journal.steps().size(), 2u);
    EXPECT_EQ(loader->getFonts().size(), 2u);
    EXPECT_FALSE(loader->isFinished());
    loader.reset();
    runQueuedMessagesOnce();
    // A stopped load sends no finished notice, not even once the queue is run.
    EXPECT_EQ(m_journal.finishedCalls, 0);
}

TEST_F(SoundfontLoadingThreadTest, DestroyingTheLoaderDuringALoadWaitsForIt)
{
    RecordingOwner owner(m_journal);
    auto loader = startPausedAt(3, &owner);
    // reset() blocks this thread, so another one has to release the pause. The short sleep lets
    // reset() ask for the stop first; a loader released before that could go on to the fourth bank
    // and record more than three steps.
    std::thread release([this] {
        juce::Thread::sleep(20);
        resume();
    });
    // Blocks until the thread has left the third bank.
    loader.reset();
    release.join();
    EXPECT_EQ(m_journal.steps().size(), 3u);
    runQueuedMessagesOnce();
    EXPECT_EQ(m_journal.finishedCalls, 0);
}

TEST_F(SoundfontLoadingThreadTest, ClearedOwnerIsNeverCalledAgain)
{
    auto owner = std::make_unique<RecordingOwner>(m_journal);
    auto loader = startPausedAt(2, owner.get());
    // Must come before setOwner(), which waits for the progress call in flight; with the loader
    // still paused in that call, both threads would wait for each other.
    resume();
    // Waits for a progress call in flight, then no call reaches the owner.
    loader->setOwner(nullptr);
    owner.reset();
    // Counted only now, because the loader may report further banks between resume() and the
    // moment the owner is cleared. From here on the number must not grow.
    const std::size_t steps = m_journal.steps().size();
    waitUntilDone(*loader);
    runQueuedMessagesOnce();
    EXPECT_EQ(m_journal.steps().size(), steps);
    EXPECT_EQ(m_journal.finishedCalls, 0);
    // Losing its owner does not stop the load; it runs to the end unobserved.
    EXPECT_TRUE(loader->isFinished());
}

TEST_F(SoundfontLoadingThreadTest, LoaderDestroyedBeforeItsNoticeRunsSendsNone)
{
    writeSoundList(kFourBanks);
    RecordingOwner owner(m_journal);
    auto loader = std::make_unique<SoundfontLoadingThread>();
    loader->setOwner(&owner);
    loader->startLoading();
    waitUntilDone(*loader);
    // The load has completed and its notice is queued but not yet run. Destroying the loader here
    // must cancel that notice, or running the queue would still call the owner, which is alive and
    // would count it.
    loader.reset();
    runQueuedMessagesOnce();
    EXPECT_EQ(m_journal.finishedCalls, 0);
}
