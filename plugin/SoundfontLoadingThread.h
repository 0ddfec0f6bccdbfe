#pragma once

#include "cSoundInfo.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <string>
#include <vector>

class cXfont;

// How far loading has got: the share of the sound list's banks begun, and the bank's file name
// (empty at the end).
class SoundfontLoadingProgress
{
public:
    SoundfontLoadingProgress() = default;
    SoundfontLoadingProgress(const SoundfontLoadingProgress&) = default;
    SoundfontLoadingProgress& operator=(const SoundfontLoadingProgress&) = default;
    virtual ~SoundfontLoadingProgress() = default;

    float percent = 0.0f; // 0..100
    juce::String message;
};

class SoundfontLoadingOwner
{
public:
    virtual ~SoundfontLoadingOwner() = default;

    // Once, when every bank of the sound list has been tried: on the message thread after a
    // background load, on the loading caller's thread after loadNow.
    virtual void soundfontLoadingFinished(const std::vector<cXfont*>& fonts) = 0;
    // Before each bank and at the end, on the thread that loads.
    virtual void soundfontLoadingProgress(const SoundfontLoadingProgress& progress) = 0;
};

// Loads every sound bank of the data folder's sound list, once, either on its own thread
// "Loading" or on the caller's thread, and keeps the loaded fonts until it is destroyed.
//
// A load is never cut off: stopping asks the thread to end after the bank it is reading, and
// the destructor waits for that before it frees anything.
class SoundfontLoadingThread
    : private juce::Thread
    , public juce::AsyncUpdater
{
public:
    SoundfontLoadingThread();
    ~SoundfontLoadingThread() override;

    // The owner may be changed at any time; once this returns, the old owner is not called again.
    void setOwner(SoundfontLoadingOwner* owner);

    // Starts the background thread; ignored once started or finished.
    void startLoading();
    // Loads on the calling thread and tells the owner before returning; ignored once started or
    // finished.
    void loadNow();

    // Asks a running load to stop after its current bank and waits up to timeoutMs (-1 waits
    // for good, 0 only asks). True when the thread is not running any more.
    bool stopLoading(int timeoutMs);

    bool isStarted() const { return m_started.load(); }
    bool isFinished() const { return m_finished.load(); }
    using juce::Thread::isThreadRunning;
    using juce::Thread::waitForThreadToExit;

    // The loaded fonts, in sound-list order; read only after the finished notice.
    const std::vector<cXfont*>& getFonts() const { return m_fonts; }

    // A copy of the latest progress, safe to take on any thread.
    SoundfontLoadingProgress getProgress() const;

    // Loads the whole sound list; 0 always.
    int loadAll();
    // 0 loaded and kept, 1 the bank could not be loaded.
    int loadSoundfont(const juce::File& path, int block);

    void handleAsyncUpdate() override;

    // A sound-list entry names a bank inside the Sound folder only as a relative path without
    // "..": anything else is refused.
    static bool isNameInsideFolder(const std::string& fileName);

private:
    void run() override;
    void reportProgress(float percent, const juce::String& message);
    // Marks started unless started or finished already; false when it was.
    bool beginOnce();

    std::atomic<bool> m_finished { false };
    std::atomic<bool> m_started { false };
    // Held while the owner is called or changed.
    juce::CriticalSection m_ownerLock;
    SoundfontLoadingOwner* m_owner = nullptr;
    std::vector<cXfont*> m_fonts;
    cSoundInfo m_soundList;
    mutable juce::SpinLock m_progressLock;
    SoundfontLoadingProgress m_progress;

    JUCE_DECLARE_NON_COPYABLE(SoundfontLoadingThread)
};
