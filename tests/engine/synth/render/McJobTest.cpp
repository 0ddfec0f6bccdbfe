/*
 * Checks the job list and the thread master that runs it. The list hands out jobs through a
 * cursor, the master starts a new job and then processes it, and jobs that report themselves
 * finished are removed after the run. A job stores its own position, which the list uses for
 * membership and updates when a removal moves another job. The cursor must be reset before a list
 * is run again. Recording jobs and batches note each call, so order, grouping and thread numbers
 * can be compared afterwards.
 */
#include "cMcJob.h"

#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

// Records what the master did with it; finishes when told to.
class RecordingJob : public cMcJob
{
public:
    explicit RecordingJob(int type = 0, bool* deleted = nullptr) : m_type(type), m_deleted(deleted) {}
    ~RecordingJob() override
    {
        if (m_deleted != nullptr)
            *m_deleted = true;
    }

    int start(int thread) override
    {
        // A result of 1 means the job is finished and 0 keeps it in the list; process uses the
        // same values.
        ++m_starts;
        m_lastThread = thread;
        return m_finishInStart ? 1 : 0;
    }
    int process(int thread) override
    {
        ++m_processes;
        m_lastThread = thread;
        if (m_order != nullptr)
            m_order->push_back(this);
        return m_finishInProcess ? 1 : 0;
    }
    int getType() override { return m_type; }
    cMcJobBatch* getBatch() override { return m_batch; }

    int m_type;
    cMcJobBatch* m_batch = nullptr;
    bool* m_deleted;
    bool m_finishInStart = false;
    bool m_finishInProcess = false;
    // Atomic because workers may make these calls while the test reads the results from its own
    // thread.
    std::atomic<int> m_starts { 0 };
    std::atomic<int> m_processes { 0 };
    std::atomic<int> m_lastThread { -1 };
    // A plain vector without a lock, so set it only where a single thread runs the jobs.
    std::vector<const cMcJob*>* m_order = nullptr;
};
// Runs its jobs one by one, noting which came together.
class RecordingBatch : public cMcJobBatch
{
public:
    void process(cMcJob* const* jobs, int count, int thread, bool* finished) override
    {
        std::vector<int> types;
        for (int i = 0; i < count; ++i)
        {
            // Going through process keeps each job's counters and order log correct in a batch
            // too, and its 1 or 0 becomes the flag the master reads for that place.
            finished[i] = jobs[i]->process(thread) == 1;
            types.push_back(jobs[i]->getType());
        }
        m_groups.push_back(types);
    }

    std::vector<std::vector<int>> m_groups;
};
} // namespace

TEST(McJobList, AddLogsTheCountAndRefusesNullDuplicateAndOverflow)
{
    RecordingJob job;
    cMcJobList list;
    list.setName("Polyphony");
    EXPECT_EQ(job.getJobIndex(), -1);

    CapturedLog log;
    EXPECT_EQ(list.add(&job), 0);
    EXPECT_EQ(list.add(&job), -2);
    EXPECT_EQ(list.add(nullptr), -1);
    EXPECT_EQ(log.lines(), (Lines { "INFO Polyphony-add: 1", "ERROR Added job that is already in list.",
                                    "ERROR Added job with null pointer." }));
    EXPECT_EQ(job.getJobIndex(), 0);
    EXPECT_TRUE(job.isJobNew());
    EXPECT_EQ(list.getCount(), 1);
}

TEST(McJobList, TheJobAfterTheLastFreePlaceIsRefusedAndLeftUntouched)
{
    // The vector gets its full size at once because the list keeps raw addresses. The jobs are
    // declared before the list so that they outlive it: its destructor still resets the index of
    // the jobs it holds.
    std::vector<RecordingJob> jobs(cMcJobList::kMaxJobs);
    RecordingJob extra;
    cMcJobList list;
    for (auto& job : jobs)
        ASSERT_EQ(list.add(&job), 0);

    CapturedLog log({ 3 });
    EXPECT_EQ(list.add(&extra), -3);
    EXPECT_EQ(log.lines(), (Lines { "ERROR Added job Execed the max number of job." }));
    EXPECT_EQ(extra.getJobIndex(), -1);
    EXPECT_EQ(list.getCount(), cMcJobList::kMaxJobs);
}

TEST(McJobList, RemovingPositionZeroMovesTheLastJobIntoTheHole)
{
    RecordingJob first(7), second, third;
    cMcJobList list;
    list.setName("Effects");
    list.add(&first);
    list.add(&second);
    list.add(&third);

    CapturedLog log;
    // The order goes from first, second, third to third, second. Moving the last job avoids
    // shifting the rest, but its stored index must change from 2 to 0 with it. The logged count is
    // the one after the removal.
    EXPECT_EQ(list.remove(&first), 0);
    EXPECT_EQ(log.lines(), (Lines { "INFO Effects-rem: 2 (type=7)" }));
    EXPECT_EQ(list.getJob(0), &third);
    EXPECT_EQ(third.getJobIndex(), 0);
    EXPECT_EQ(list.getJob(1), &second);
    EXPECT_EQ(second.getJobIndex(), 1);
    EXPECT_EQ(first.getJobIndex(), -1);
    EXPECT_FALSE(first.isJobNew());
}

// A job of another list whose index happens to fall inside this list is not a member:
// removing it must not take out the job that really sits at that position.
TEST(McJobList, MembershipNeedsTheJobItselfAtItsPosition)
{
    RecordingJob stranger, member;
    cMcJobList other;
    cMcJobList list;
    other.add(&stranger);
    list.add(&member);
    // Both jobs now have index 0, so comparing the index with the list's count alone would take
    // the stranger for a member.
    ASSERT_EQ(stranger.getJobIndex(), 0);

    CapturedLog log({ 3 });
    EXPECT_FALSE(list.contains(&stranger));
    EXPECT_EQ(list.remove(&stranger), -2);
    EXPECT_FALSE(list.contains(nullptr));
    EXPECT_EQ(list.remove(nullptr), -1);
    EXPECT_EQ(log.lines(), (Lines { "ERROR Check job that is not in list", "ERROR Removed job that is not in list",
                                    "ERROR Check job with null pointer.", "ERROR Removed job with null pointer." }));
    EXPECT_EQ(list.getCount(), 1);
    EXPECT_EQ(list.getJob(0), &member);
    EXPECT_EQ(member.getJobIndex(), 0);

    // The stranger is still in the other list, yet it is accepted: the duplicate check concerns
    // this list alone.
    EXPECT_EQ(list.add(&stranger), 0);
    EXPECT_EQ(list.getCount(), 2);
}

TEST(McJobList, ContainsFindsAJobByItsAddressAlone)
{
    RecordingJob a, b;
    cMcJobList list;
    list.add(&a);
    EXPECT_TRUE(list.contains(&a));

    // An address that was never added is reported without being read.
    alignas(RecordingJob) unsigned char junk[sizeof(RecordingJob)];
    // No job is ever constructed in this storage, so a look-up that used a stored index or called
    // a virtual method would act on filler bytes.
    for (auto& byte : junk)
        byte = 0xA5;
    CapturedLog log({ 3 });
    EXPECT_FALSE(list.contains(reinterpret_cast<const cMcJob*>(junk)));
    EXPECT_FALSE(list.contains(&b));
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST(McJobList, OwningListDeletesRemovedJobsAndTheDestructorEmptiesTheList)
{
    bool removedDeleted = false, keptDeleted = false, borrowedDeleted = false;
    RecordingJob borrowed(0, &borrowedDeleted);
    {
        cMcJobList owning;
        owning.setOwnsJobs();
        auto* removed = new RecordingJob(0, &removedDeleted);
        owning.add(removed);
        owning.add(new RecordingJob(0, &keptDeleted));
        // An owning list deletes the job inside remove, so the pointer is dead from here on and
        // only the flag may be checked.
        owning.remove(removed);
        EXPECT_TRUE(removedDeleted);
        EXPECT_FALSE(keptDeleted);

        cMcJobList borrowing;
        borrowing.add(&borrowed);
    }
    // Leaving the scope destroyed both lists. The owning one deleted the job it still held, while
    // the borrowing one only set its job's index back to -1.
    EXPECT_TRUE(keptDeleted);
    EXPECT_FALSE(borrowedDeleted);
    EXPECT_EQ(borrowed.getJobIndex(), -1);
}

TEST(McJobList, CursorHandsOutEveryJobOnceAndResetReportsHowMany)
{
    // The shared hand-out and the one for a thread alone, in turn and mixed.
    for (const bool alone : { false, true })
    {
        RecordingJob a, b;
        cMcJobList list;
        list.add(&a);
        list.add(&b);
        auto next = [&] { return alone ? list.nextAlone() : list.next(); };
        EXPECT_EQ(next(), &a);
        EXPECT_EQ(list.next(), &b);
        EXPECT_EQ(next(), nullptr);
        EXPECT_EQ(list.nextAlone(), nullptr);
        // Both ways of handing out share one cursor. The two calls that returned null are not
        // counted, so four calls report 2 jobs.
        EXPECT_EQ(list.resetCursor(), 2);
        EXPECT_EQ(next(), &a);
        EXPECT_EQ(list.resetCursor(), 1);
    }
}

TEST(McJobList, FinishedArrayRefusesNullAndOverflow)
{
    RecordingJob job;
    cMcJobList list;
    CapturedLog log({ 3 });
    EXPECT_EQ(list.addFinished(nullptr), -1);
    // The same job is accepted again and again: unlike add, addFinished does not look for
    // duplicates.
    for (int i = 0; i < cMcJobList::kMaxJobs; ++i)
        ASSERT_EQ(list.addFinished(&job), 0);
    EXPECT_EQ(list.addFinished(&job), -3);
    EXPECT_EQ(log.lines(), (Lines { "ERROR Added finished job with null pointer.",
                                    "ERROR Added finished job Execed the max number of job." }));
    list.beginCycle();
}

TEST(McThreadMaster, ParticipatingMasterRunsEveryJobInListOrderOnThreadZero)
{
    // No worker is added, so the master does all the work as thread 0; that makes the order
    // predictable and the shared order vector usable.
    cMcThreadMaster master;
    master.setMasterParticipates(true);
    master.startWorkers();
    RecordingJob a, b, c;
    cMcJobList list;
    std::vector<const cMcJob*> order;
    for (RecordingJob* job : { &a, &b, &c })
    {
        job->m_order = &order;
        list.add(job);
    }

    EXPECT_EQ(master.runJobList(&list), 0);
    EXPECT_EQ(order, (std::vector<const cMcJob*> { &a, &b, &c }));
    for (RecordingJob* job : { &a, &b, &c })
    {
        // A job just added starts and processes in the same block.
        EXPECT_EQ(job->m_starts, 1);
        EXPECT_EQ(job->m_processes, 1);
        EXPECT_EQ(job->m_lastThread, 0);
        EXPECT_FALSE(job->isJobNew());
    }

    // The first run used up the cursor; without this the second would be handed no job.
    list.resetCursor();
    master.runJobList(&list);
    EXPECT_EQ(a.m_starts, 1);
    EXPECT_EQ(a.m_processes, 2);
}

TEST(McThreadMaster, JobThatFinishesInStartIsNeverProcessedAndIsDeletedAfterTheCycle)
{
    cMcThreadMaster master;
    master.setMasterParticipates(true);
    cMcJobList list;
    list.setName("Effects");
    list.setOwnsJobs();
    bool deleted = false;
    auto* quitter = new RecordingJob(3, &deleted);
    quitter->m_finishInStart = true;
    // On the heap because the owning list deletes it in its destructor.
    RecordingJob* stayer = new RecordingJob;
    list.add(quitter);
    list.add(stayer);

    CapturedLog log({ 1 });
    master.runJobList(&list);
    EXPECT_EQ(log.lines(), (Lines { "INFO Effects-rem: 1 (type=3)" }));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(list.getCount(), 1);
    // Removing the quitter moved this job from position 1 to 0.
    EXPECT_EQ(list.getJob(0), stayer);
    EXPECT_EQ(stayer->m_processes, 1);
}

TEST(McThreadMaster, FinishedJobsLeaveTheListInTheOrderTheyFinished)
{
    cMcThreadMaster master;
    master.setMasterParticipates(true);
    RecordingJob a(1), b(2), c(3);
    cMcJobList list;
    list.setName("L");
    list.add(&a);
    list.add(&b);
    list.add(&c);
    // Removal has to wait until the run is over. Taking out a at once would move c to position 0,
    // behind the cursor, and c would never run. Afterwards the list goes from a, b, c to c, b and
    // then to b.
    a.m_finishInProcess = true;
    c.m_finishInProcess = true;

    CapturedLog log({ 1 });
    master.runJobListLocal(&list);
    EXPECT_EQ(log.lines(), (Lines { "INFO L-rem: 2 (type=1)", "INFO L-rem: 1 (type=3)" }));
    EXPECT_EQ(list.getJob(0), &b);
}

// Jobs of a batch run together, at most eight, and as one by one: in the order handed out,
// finished in that order, a job of no batch or one finished in its start closing the group.
TEST(McThreadMaster, BatchedJobsRunTogetherInTheOrderHandedOut)
{
    cMcThreadMaster master;
    master.setMasterParticipates(true);
    RecordingBatch batch;
    std::vector<std::unique_ptr<RecordingJob>> jobs;
    std::vector<const cMcJob*> order;
    cMcJobList list;
    list.setName("L");
    for (int type = 1; type <= 20; ++type)
    {
        jobs.push_back(std::make_unique<RecordingJob>(type));
        RecordingJob& job = *jobs.back();
        job.m_order = &order;
        job.m_batch = type == 3 ? nullptr : &batch;
        job.m_finishInStart = type == 6;
        job.m_finishInProcess = type == 1 || type == 8;
        list.add(&job);
    }

    CapturedLog log({ 1 });
    master.runJobListLocal(&list);
    // Job 3 has no batch and closes the group of 1 and 2. Job 6 finishes in its start and closes 4
    // and 5. Jobs 7 to 14 fill a group of eight, and the end of the list closes the last six.
    EXPECT_EQ(batch.m_groups, (std::vector<std::vector<int>> {
                                  { 1, 2 }, { 4, 5 }, { 7, 8, 9, 10, 11, 12, 13, 14 }, { 15, 16, 17, 18, 19, 20 } }));
    std::vector<const cMcJob*> expected;
    for (const auto& job : jobs)
    {
        if (job->getType() != 6)
            expected.push_back(job.get());
    }
    EXPECT_EQ(order, expected);
    // Removal follows the order of finishing, whether in start or in process, so 6 comes between 1
    // and 8 and the count falls from 20 to 17.
    EXPECT_EQ(log.lines(), (Lines { "INFO L-rem: 19 (type=1)", "INFO L-rem: 18 (type=6)", "INFO L-rem: 17 (type=8)" }));
}

TEST(McThreadMaster, NonParticipatingMasterWithoutWorkersRunsNothingButLocalRunsDo)
{
    cMcThreadMaster master;
    RecordingJob job;
    cMcJobList list;
    list.add(&job);
    // By default the master leaves the jobs to its workers, and there are none here.
    // runJobListLocal runs them on the calling thread, as thread 0.
    master.runJobList(&list);
    EXPECT_EQ(job.m_processes, 0);
    list.resetCursor();
    master.runJobListLocal(&list);
    EXPECT_EQ(job.m_processes, 1);
    EXPECT_EQ(job.m_lastThread, 0);
}

TEST(McThreadMaster, ParticipatingMasterLeavesRoomForThreeWorkersOnly)
{
    cMcThreadMaster master;
    // A participating master takes one of four thread places, so it must be set before the workers
    // fill them; the fourth addWorker is then refused.
    ASSERT_EQ(master.setMasterParticipates(true), 0);
    CapturedLog log({ 3 });
    EXPECT_EQ(master.addWorker(), 0);
    EXPECT_EQ(master.addWorker(), 1);
    EXPECT_EQ(master.addWorker(), 2);
    EXPECT_EQ(master.addWorker(), -1);
    EXPECT_EQ(master.getWorkerCount(), 3);
    EXPECT_EQ(log.lines().size(), 1u);

    cMcThreadMaster alone;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(alone.addWorker(), i);
    CapturedLog refusal({ 3 });
    // Four workers already hold all the places, so the master can no longer join and the setting
    // stays off.
    EXPECT_EQ(alone.setMasterParticipates(true), -1);
    EXPECT_FALSE(alone.getMasterParticipates());
    EXPECT_EQ(refusal.lines().size(), 1u);
}

TEST(McThreadMaster, WorkersAndMasterShareARunAndEveryJobRunsOncePerCycle)
{
    cMcThreadMaster master;
    master.setMasterParticipates(true);
    for (int i = 0; i < 3; ++i)
        master.addWorker();
    master.startWorkers();

    std::vector<std::unique_ptr<RecordingJob>> jobs;
    cMcJobList list;
    for (int i = 0; i < 200; ++i)
    {
        jobs.push_back(std::make_unique<RecordingJob>());
        list.add(jobs.back().get());
    }
    constexpr int kCycles = 50;
    for (int cycle = 0; cycle < kCycles; ++cycle)
    {
        list.resetCursor();
        // The call must not return while a worker is still busy with a job, or the next reset
        // would hand out that job again while it runs.
        EXPECT_EQ(master.runJobList(&list), 0);
    }
    for (const auto& job : jobs)
    {
        EXPECT_EQ(job->m_starts, 1);
        EXPECT_EQ(job->m_processes, kCycles);
        EXPECT_GE(job->m_lastThread, 0);
        EXPECT_LE(job->m_lastThread, 3);
    }
    // Idle workers wake on quit, so this returns.
    master.stopWorkers();
    // A second stop finds no running worker and must return as well.
    master.stopWorkers();
}

TEST(McThreadMaster, StoppingIdleWorkersJoinsThemAndLogsTheirExit)
{
    auto master = std::make_unique<cMcThreadMaster>();
    master->addWorker();
    master->addWorker();
    master->startWorkers();

    // Opened after the workers have started, so that only their exit lines are compared.
    CapturedLog log({ 1 });
    master->stopWorkers();
    Lines lines = log.lines();
    // The threads may exit in either order, so the lines are sorted first.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (Lines { "INFO Worker 0 is exiting...", "INFO Worker 1 is exiting..." }));
    // Destroying a master whose workers have already been stopped must not hang or fail.
    master.reset();
}
