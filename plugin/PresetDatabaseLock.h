#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// An advisory lock on one user preset database, held for one read, change and write of the
// file, so that instances sharing the folder (two in one host, the standalone and a plug-in)
// take turns. Waits a bounded time for another holder. Message thread.
class PresetDatabaseLock
{
public:
    static constexpr int kWaitMilliseconds = 3000;

    explicit PresetDatabaseLock(const juce::File& database, int waitMilliseconds = kWaitMilliseconds);
    ~PresetDatabaseLock();

    PresetDatabaseLock(const PresetDatabaseLock&) = delete;
    PresetDatabaseLock& operator=(const PresetDatabaseLock&) = delete;

    // False when another holder kept the lock for the whole wait. A lock file that cannot be
    // made (a folder that cannot be written) gives no lock but no refusal either: nothing can be
    // written there, and the write reports that.
    bool isRefused() const { return refused; }

    // The lock file beside the database.
    static juce::File getLockFile(const juce::File& database);

private:
    struct Handle;
    std::unique_ptr<Handle> handle;
    bool refused = false;
};
