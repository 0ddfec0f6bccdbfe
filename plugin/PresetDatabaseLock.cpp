/*
 * Lets one holder at a time work on a database by locking a separate hidden file beside it. The
 * constructor opens that file and retries the lock until it succeeds or the wait ends. Success
 * moves the open handle into the object, and closing it on destruction frees the lock. Each
 * platform supplies its own Handle with the same open and tryLock.
 */
#include "PresetDatabaseLock.h"

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace
{
constexpr int kRetryMilliseconds = 10;
} // namespace

#if JUCE_WINDOWS
// An exclusive byte-range lock on the open lock file.
struct PresetDatabaseLock::Handle
{
    HANDLE file = INVALID_HANDLE_VALUE;

    bool open(const juce::File& path)
    {
        file = CreateFileW(path.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
        return file != INVALID_HANDLE_VALUE;
    }
    bool tryLock()
    {
        // The zeroed offset and a length of one lock byte 0, which works even while the file is
        // empty.
        OVERLAPPED at {};
        return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
    }
    ~Handle()
    {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file); // releases the lock
    }
};
#else
// flock on the open lock file: exclusive between open files, in this process or another.
struct PresetDatabaseLock::Handle
{
    int descriptor = -1;

    bool open(const juce::File& path)
    {
        descriptor = ::open(path.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        return descriptor >= 0;
    }
    bool tryLock() { return flock(descriptor, LOCK_EX | LOCK_NB) == 0; }
    ~Handle()
    {
        if (descriptor >= 0)
            ::close(descriptor); // releases the lock
    }
};
#endif

PresetDatabaseLock::PresetDatabaseLock(const juce::File& database, int waitMilliseconds)
{
    auto opened = std::make_unique<Handle>();
    const juce::File lockFile = getLockFile(database);
    if (!lockFile.getParentDirectory().isDirectory() || !opened->open(lockFile))
        return;
    const juce::uint32 deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(waitMilliseconds);
    // One try comes before the deadline is looked at, so a wait of 0 still takes a free lock.
    while (!opened->tryLock())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            refused = true;
            return;
        }
        juce::Thread::sleep(kRetryMilliseconds);
    }
    handle = std::move(opened);
}

PresetDatabaseLock::~PresetDatabaseLock() = default;

juce::File PresetDatabaseLock::getLockFile(const juce::File& database)
{
    // The database itself is replaced by renaming, which would leave a lock on the old file.
    // "presets.qvdb" gives ".presets.qvdb.lock".
    return database.getSiblingFile("." + database.getFileName() + ".lock");
}
