#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class cMcJob;
class cMcJobList;

// Jobs that run faster side by side (voices whose filters share vector registers) name a
// batch: a thread gathers the jobs of one batch handed out one after another, up to kMaxJobs,
// and runs them together.
class cMcJobBatch
{
public:
    static constexpr int kMaxJobs = 8;

    virtual ~cMcJobBatch() = default;

    // One block of each job, as process would run them one by one in this order;
    // finished[i] tells whether job i finished.
    virtual void process(cMcJob* const* jobs, int count, int thread, bool* finished) = 0;
};

// One unit of work run once per 64-frame block: a voice render job or an effect unit.
class cMcJob
{
public:
    cMcJob() = default;
    virtual ~cMcJob() = default;

    // One block of work on the thread with that index (0..3); 1 = finished.
    virtual int process(int thread) = 0;
    // The first block of a job just added; 1 = finished (the job is then not processed).
    virtual int start(int thread);
    // Printed in the list's removal log.
    virtual int getType();
    // The batch this block of the job runs in, null to run alone.
    virtual cMcJobBatch* getBatch();

    // Position in its list, -1 when in none.
    int getJobIndex() const { return m_index; }
    // Set from construction and when added to a list until the job first runs.
    bool isJobNew() const { return m_new; }

protected:
    // How much of the job, from its start, the list fetches into the cache shortly before
    // the job runs (0: nothing). Set in the constructor, before the job joins a list.
    void setPrefetchBytes(int bytes) { m_prefetchBytes = bytes; }

private:
    friend class cMcJobList;
    friend class cMcThreadMaster;

    int m_index = -1;
    bool m_new = true;
    int m_prefetchBytes = 0;
};

// A named, fixed-size list of jobs that one or more threads run through with an atomic cursor.
class cMcJobList
{
public:
    static constexpr int kMaxJobs = 1024;

    cMcJobList();
    virtual ~cMcJobList();

    virtual void beginThread(int thread);
    virtual void endThread(int thread);
    virtual void beginCycle();
    // Removes the jobs that finished in this cycle, in the order they finished.
    virtual void endCycle();

    // 0, or -1 null job, -2 already in this list, -3 list full.
    int add(cMcJob* job);
    // 0, or -1 null job, -2 not in this list. An owning list deletes the job.
    int remove(cMcJob* job);
    // Looks the job up by its address only, so a job that may have been deleted is never read.
    bool contains(const cMcJob* job) const;

    // The next job of the current run, null once every job has been handed out.
    cMcJob* next();
    // next for a run that no other thread takes part in: the same hand-out, without the
    // atomic read-modify-writes (and the fences they carry).
    cMcJob* nextAlone();
    // Rewinds the cursor; returns how many jobs the last run handed out.
    int resetCursor();
    // 0, or -1 null job, -3 finished array full.
    int addFinished(cMcJob* job);

    void setName(const std::string& name);
    const std::string& getName() const { return m_name; }
    void setOwnsJobs(bool owns = true) { m_ownsJobs = owns; }
    bool ownsJobs() const { return m_ownsJobs; }

    int getCount() const { return m_count; }
    // The job at a position 0..count-1, null outside.
    cMcJob* getJob(int position) const;

private:
    bool holds(const cMcJob* job) const;
    void removeAt(int position);
    // The job at a position taken from the cursor, with the one a few places on fetched.
    cMcJob* handOut(int position);

    std::string m_name = "Job";
    int m_count = 0;
    bool m_ownsJobs = false;
    std::atomic<int> m_cursor { 0 };
    std::atomic<int> m_started { 0 };
    cMcJob* m_jobs[kMaxJobs] = {};
    int m_prefetchBytes[kMaxJobs] = {};
    std::atomic<int> m_finishedCount { 0 };
    cMcJob* m_finished[kMaxJobs] = {};
};

// A mutex and a condition variable; wait is called with the mutex held.
class cCondVariable
{
public:
    cCondVariable() = default;
    virtual ~cCondVariable() = default;

    void lock();
    void unlock();
    void signal();
    void wait();

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
};

// A named system thread whose body is run().
class cMcThread
{
public:
    explicit cMcThread(const std::string& name);
    virtual ~cMcThread();

    // Starts the system thread (std::system_error when it cannot be created).
    void start();
    // Waits for the thread and returns its exit code (std::system_error when not running or self).
    int join();
    bool isRunning() const { return m_running.load(); }
    const std::string& getName() const { return m_name; }

protected:
    virtual int run() = 0;

private:
    void entry();

    std::atomic<bool> m_running { false };
    int m_exitCode = 0;
    std::thread m_thread;
    std::string m_name;
};

// The interface a worker thread calls back into.
class cMcThreadMasterRun
{
public:
    // The worker loop of worker index.
    virtual int run(int worker) = 0;
    virtual ~cMcThreadMasterRun() = default;
};

// Runs job lists on up to four threads: its workers and, when it participates, the calling thread.
class cMcThreadMaster : public cMcThreadMasterRun
{
public:
    // Thread partials of the mixer: workers plus a participating master never exceed this.
    static constexpr int kMaxThreads = 4;

    cMcThreadMaster();
    ~cMcThreadMaster() override;

    int run(int worker) override;
    // Runs the list on the workers and, when the master participates, on the calling thread; 0.
    virtual int runJobList(cMcJobList* list);
    // Runs the list on the calling thread only; 0.
    int runJobListLocal(cMcJobList* list);

    // Refused (-1) when four workers leave no thread partial for the master.
    int setMasterParticipates(bool participates);
    bool getMasterParticipates() const { return m_masterParticipates; }

    // Registers one more worker thread (not started); its index, or -1 when no thread partial is free.
    int addWorker();
    int getWorkerCount() const { return static_cast<int>(m_workers.size()); }
    void startWorkers();
    // Wakes and joins every worker; a second call does nothing.
    void stopWorkers();

private:
    class cWorker;

    // alone: no worker runs the list at the same time.
    void runJobs(int thread, cMcJobList* list, bool alone);
    int getThreadCapacity() const;

    std::atomic<std::uint32_t> m_quit { 0 };
    bool m_masterParticipates = false;
    cCondVariable m_startConditions[kMaxThreads];
    cCondVariable m_doneConditions[kMaxThreads];
    std::vector<std::unique_ptr<cWorker>> m_workers;
    std::atomic<cMcJobList*> m_currentList { nullptr };
};
