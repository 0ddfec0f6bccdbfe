/*
 * Runs lists of jobs in cycles on worker threads and, if asked, on the calling thread. runJobList
 * publishes the list and raises the m_work flag of each running worker; the threads then pull jobs
 * through one shared cursor until it passes the end. Finished jobs are only noted during the run,
 * and endCycle removes them after the workers have cleared their flags. Nothing here rewinds the
 * cursor, so resetCursor has to be called between two runs or the second gets no jobs.
 */
#include "cMcJob.h"

#include "cLog.h"

#if !defined(__GNUC__) && (defined(_M_X64) || defined(_M_IX86))
#include <xmmintrin.h>
#endif

namespace
{
// Jobs run one after another touch state the cache no longer holds; fetching the job this
// many places ahead hides most of that wait.
constexpr int kPrefetchAhead = 2;
constexpr int kCacheLine = 64;

// Steps one cache line at a time: 130 bytes fetch offsets 0, 64 and 128, and 0 bytes fetch
// nothing. It is only a hint, so results do not depend on it.
void prefetch(const void* start, int bytes)
{
    const char* first = static_cast<const char*>(start);
    for (int offset = 0; offset < bytes; offset += kCacheLine)
    {
#if defined(__GNUC__)
        __builtin_prefetch(first + offset);
#elif defined(_M_X64) || defined(_M_IX86)
        _mm_prefetch(first + offset, _MM_HINT_T0);
#endif
    }
}
} // namespace

int cMcJob::start(int)
{
    return 0;
}

int cMcJob::getType()
{
    return 0;
}

cMcJobBatch* cMcJob::getBatch()
{
    return nullptr;
}

cMcJobList::cMcJobList() = default;

// Goes through removeAt so that an owning list deletes its jobs and other jobs leave with index
// -1.
cMcJobList::~cMcJobList()
{
    while (m_count > 0)
        removeAt(0);
}

void cMcJobList::beginThread(int)
{}

void cMcJobList::endThread(int)
{}

void cMcJobList::beginCycle()
{
    m_finishedCount.store(0);
}

void cMcJobList::endCycle()
{
    // Each removal may move another job, but remove goes by the job's current m_index, so the
    // noted order stays usable.
    const int finished = m_finishedCount.load();
    for (int i = 0; i < finished; ++i)
        remove(m_finished[i]);
    m_finishedCount.store(0);
}

// Constant-time lookup through the job's own index; comparing the pointer as well rejects a job
// whose index belongs to another list. It reads the job, which must still be alive.
bool cMcJobList::holds(const cMcJob* job) const
{
    return job->m_index >= 0 && job->m_index < m_count && m_jobs[job->m_index] == job;
}

int cMcJobList::add(cMcJob* job)
{
    cLog* log = cLog::getInstance();
    if (job == nullptr)
    {
        log->print(cLog::kError, "Added job with null pointer.");
        return -1;
    }
    if (holds(job))
    {
        log->print(cLog::kError, "Added job that is already in list.");
        return -2;
    }
    if (m_count >= kMaxJobs)
    {
        log->print(cLog::kError, "Added job Execed the max number of job.");
        return -3;
    }
    job->m_index = m_count;
    job->m_new = true;
    // Kept beside the pointer so that handOut learns the size without reading the job, which would
    // cause the very wait it tries to hide.
    m_prefetchBytes[m_count] = job->m_prefetchBytes;
    m_jobs[m_count++] = job;
    log->print(cLog::kInfo, "%s-add: %d", m_name.c_str(), m_count);
    return 0;
}

int cMcJobList::remove(cMcJob* job)
{
    cLog* log = cLog::getInstance();
    if (job == nullptr)
    {
        log->print(cLog::kError, "Removed job with null pointer.");
        return -1;
    }
    if (!holds(job))
    {
        log->print(cLog::kError, "Removed job that is not in list");
        return -2;
    }
    removeAt(job->m_index);
    return 0;
}

// Taking B out of A, B, C, D moves D to position 1 and leaves a count of 3, so the list does not
// keep insertion order. The position must be below m_count.
void cMcJobList::removeAt(int position)
{
    cMcJob* job = m_jobs[position];
    // Constant-time removal: the last job fills the hole.
    const int last = m_count - 1;
    if (position != last)
    {
        m_jobs[position] = m_jobs[last];
        m_prefetchBytes[position] = m_prefetchBytes[last];
        m_jobs[position]->m_index = position;
    }
    m_jobs[last] = nullptr;
    m_count = last;

    job->m_index = -1;
    job->m_new = false;
    cLog::getInstance()->print(cLog::kInfo, "%s-rem: %d (type=%d)", m_name.c_str(), m_count, job->getType());
    if (m_ownsJobs)
        delete job;
}

bool cMcJobList::contains(const cMcJob* job) const
{
    if (job == nullptr)
    {
        cLog::getInstance()->print(cLog::kError, "Check job with null pointer.");
        return false;
    }
    for (int i = 0; i < m_count; ++i)
    {
        if (m_jobs[i] == job)
            return true;
    }
    cLog::getInstance()->print(cLog::kError, "Check job that is not in list");
    return false;
}

cMcJob* cMcJobList::next()
{
    // Each caller gets its own position, and the cursor runs past the end: 5 jobs drained by 3
    // threads leave it at 8. That is why m_started counts the real hand-outs separately.
    const int position = m_cursor.fetch_add(1);
    if (position >= m_count)
        return nullptr;
    m_started.fetch_add(1);
    return handOut(position);
}

cMcJob* cMcJobList::nextAlone()
{
    const int position = m_cursor.load(std::memory_order_relaxed);
    m_cursor.store(position + 1, std::memory_order_relaxed);
    if (position >= m_count)
        return nullptr;
    m_started.store(m_started.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return handOut(position);
}

cMcJob* cMcJobList::handOut(int position)
{
    if (const int ahead = position + kPrefetchAhead; ahead < m_count)
        prefetch(m_jobs[ahead], m_prefetchBytes[ahead]);
    return m_jobs[position];
}

int cMcJobList::resetCursor()
{
    const int started = m_started.exchange(0);
    m_cursor.exchange(0);
    return started;
}

int cMcJobList::addFinished(cMcJob* job)
{
    if (job == nullptr)
    {
        cLog::getInstance()->print(cLog::kError, "Added finished job with null pointer.");
        return -1;
    }
    // The increment reserves a slot, so two threads that finish jobs together write different
    // entries.
    const int slot = m_finishedCount.fetch_add(1);
    if (slot >= kMaxJobs)
    {
        m_finishedCount.fetch_sub(1);
        cLog::getInstance()->print(cLog::kError, "Added finished job Execed the max number of job.");
        return -3;
    }
    m_finished[slot] = job;
    return 0;
}

void cMcJobList::setName(const std::string& name)
{
    m_name = name;
}

cMcJob* cMcJobList::getJob(int position) const
{
    return position >= 0 && position < m_count ? m_jobs[position] : nullptr;
}

void cCondVariable::lock()
{
    m_mutex.lock();
}

void cCondVariable::unlock()
{
    m_mutex.unlock();
}

void cCondVariable::signal()
{
    m_condition.notify_one();
}

void cCondVariable::wait()
{
    // The caller holds the mutex and keeps holding it afterwards.
    std::unique_lock<std::mutex> held(m_mutex, std::adopt_lock);
    // Waits can end without a signal, so callers test their flag in a loop. The release below
    // gives up ownership without unlocking; otherwise the destructor would unlock the mutex before
    // the caller does.
    m_condition.wait(held);
    held.release();
}

cMcThread::cMcThread(const std::string& name) : m_name(name)
{}

cMcThread::~cMcThread()
{
    if (m_thread.joinable())
        m_thread.join();
}

void cMcThread::start()
{
    m_running.store(true);
    m_thread = std::thread([this] { entry(); });
}

void cMcThread::entry()
{
    m_exitCode = run();
    cLog::getInstance()->print(cLog::kInfo, "%s is exiting...", m_name.c_str());
}

// m_running turns false here and not when run returns, so a thread that has ended still counts as
// running until it is joined. Reading m_exitCode after the join needs no further synchronization.
int cMcThread::join()
{
    m_thread.join();
    m_thread = std::thread();
    m_running.store(false);
    return m_exitCode;
}

// A worker: the index of its condition pair and the flag that hands it a run.
class cMcThreadMaster::cWorker : public cMcThread
{
public:
    cWorker(cMcThreadMasterRun* master, int index)
        : cMcThread("Worker " + std::to_string(index)), m_master(master), m_index(index)
    {}

    std::atomic<std::uint32_t> m_work { 0 };

protected:
    int run() override { return m_master->run(m_index); }

private:
    cMcThreadMasterRun* m_master;
    int m_index;
};

cMcThreadMaster::cMcThreadMaster()
{
    // Room for the maximum up front keeps addWorker from moving the array that running workers
    // index.
    m_workers.reserve(kMaxThreads);
}

cMcThreadMaster::~cMcThreadMaster()
{
    if (m_quit.load() == 0)
        stopWorkers();
}

int cMcThreadMaster::getThreadCapacity() const
{
    return m_masterParticipates ? kMaxThreads - 1 : kMaxThreads;
}

int cMcThreadMaster::setMasterParticipates(bool participates)
{
    // The master takes the worker count as its thread index, so beside 4 workers it would get 4,
    // outside 0..3.
    if (participates && getWorkerCount() >= kMaxThreads)
    {
        cLog::getInstance()->print(cLog::kError, "Master cannot take part beside %d workers.", getWorkerCount());
        return -1;
    }
    m_masterParticipates = participates;
    return 0;
}

int cMcThreadMaster::addWorker()
{
    const int index = getWorkerCount();
    if (index >= getThreadCapacity())
    {
        cLog::getInstance()->print(cLog::kError, "Added worker Execed the max number of threads.");
        return -1;
    }
    m_workers.push_back(std::make_unique<cWorker>(this, index));
    return index;
}

void cMcThreadMaster::startWorkers()
{
    for (auto& worker : m_workers)
    {
        if (!worker->isRunning())
            worker->start();
    }
}

void cMcThreadMaster::stopWorkers()
{
    std::uint32_t expected = 0;
    if (!m_quit.compare_exchange_strong(expected, 1))
        return;
    for (std::size_t i = 0; i < m_workers.size(); ++i)
    {
        // Under the lock, so a worker between its quit check and its wait cannot miss this.
        m_startConditions[i].lock();
        m_startConditions[i].signal();
        m_startConditions[i].unlock();
    }
    for (auto& worker : m_workers)
    {
        if (worker->isRunning())
            worker->join();
    }
}

void cMcThreadMaster::runJobs(int thread, cMcJobList* list, bool alone)
{
    // Jobs of a batch wait in pending until the batch is full or another kind of job comes,
    // so that every job still runs, and finishes, in the order it was handed out.
    cMcJob* pending[cMcJobBatch::kMaxJobs];
    int pendingCount = 0;
    cMcJobBatch* batch = nullptr;
    auto runPending = [&]() {
        if (pendingCount == 0)
            return;
        // Zeroed, so a job whose entry the batch leaves untouched counts as not finished.
        bool finished[cMcJobBatch::kMaxJobs] = {};
        batch->process(pending, pendingCount, thread, finished);
        for (int i = 0; i < pendingCount; ++i)
        {
            if (finished[i])
                list->addFinished(pending[i]);
        }
        pendingCount = 0;
    };

    list->beginThread(thread);
    while (cMcJob* job = alone ? list->nextAlone() : list->next())
    {
        bool finished = false;
        if (job->m_new)
        {
            // Cleared first, so start runs once per add. Unless it returns 1, the job also gets
            // its normal processing in this same block.
            job->m_new = false;
            finished = job->start(thread) == 1;
        }
        cMcJobBatch* const jobBatch = finished ? nullptr : job->getBatch();
        // Has to come before batch is reassigned, because runPending calls through it. With jobs
        // of batches A, A, B, the third job flushes two through A and then opens a new group for
        // B. A job that finished in start has no batch, so earlier jobs are flushed before it is
        // recorded.
        if (jobBatch != batch || jobBatch == nullptr)
            runPending();
        batch = jobBatch;
        if (jobBatch != nullptr)
        {
            pending[pendingCount++] = job;
            if (pendingCount == cMcJobBatch::kMaxJobs)
                runPending();
            continue;
        }
        if (!finished)
            finished = job->process(thread) == 1;
        if (finished)
            list->addFinished(job);
    }
    runPending();
    list->endThread(thread);
}

int cMcThreadMaster::run(int worker)
{
    cWorker& self = *m_workers[static_cast<std::size_t>(worker)];
    cCondVariable& startCondition = m_startConditions[worker];
    cCondVariable& doneCondition = m_doneConditions[worker];
    while (m_quit.load() == 0)
    {
        startCondition.lock();
        // Both flags are tested under the lock that runJobList holds while raising m_work, so a
        // run posted between the test and the wait is not lost.
        while (self.m_work.load() == 0 && m_quit.load() == 0)
            startCondition.wait();
        startCondition.unlock();

        if (m_quit.load() == 0)
            runJobs(worker, m_currentList.load(), false);

        // The flag is cleared on quitting too, so a runJobList waiting for this worker is let go.
        doneCondition.lock();
        self.m_work.store(0);
        doneCondition.signal();
        doneCondition.unlock();
    }
    return 0;
}

int cMcThreadMaster::runJobList(cMcJobList* list)
{
    m_currentList.store(list);
    list->beginCycle();

    const int workers = getWorkerCount();
    int woken = 0;
    for (int i = 0; i < workers; ++i)
    {
        if (!m_workers[static_cast<std::size_t>(i)]->isRunning())
            continue;
        m_startConditions[i].lock();
        m_workers[static_cast<std::size_t>(i)]->m_work.exchange(1);
        m_startConditions[i].signal();
        m_startConditions[i].unlock();
        ++woken;
    }

    // With no worker woken, the master is alone on the cursor and can use the cheaper hand-out.
    if (m_masterParticipates)
        runJobs(workers, list, woken == 0);

    // Workers that were not woken have m_work at 0 and are passed at once. The wait must precede
    // endCycle, which may delete jobs that a worker is still using.
    for (int i = 0; i < workers; ++i)
    {
        m_doneConditions[i].lock();
        while (m_workers[static_cast<std::size_t>(i)]->m_work.load() == 1)
            m_doneConditions[i].wait();
        m_doneConditions[i].unlock();
    }

    list->endCycle();
    return 0;
}

int cMcThreadMaster::runJobListLocal(cMcJobList* list)
{
    m_currentList.store(list);
    list->beginCycle();
    // Uses the thread index the master would have in runJobList, or 0 when it does not
    // participate.
    runJobs(m_masterParticipates ? getWorkerCount() : 0, list, true);
    list->endCycle();
    return 0;
}
