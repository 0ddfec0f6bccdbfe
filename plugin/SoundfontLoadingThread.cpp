/*
 * Loads the listed sound banks one after another and hands the loaded fonts to an owner.
 * startLoading and loadNow both pass through beginOnce, so only one of them gets to load; both
 * then use loadAll, which reports progress and skips entries it refuses. The background path sends
 * its finished notice through the message queue, while loadNow calls it directly. One lock guards
 * the owner pointer and its callbacks, another the progress copy.
 */
#include "SoundfontLoadingThread.h"

#include "cPluginPath.h"
#include "cXfont.h"
#include "cLog.h"

#include <memory>

namespace
{
constexpr const char* kSoundListName = "sound_list.qvl";
} // namespace

SoundfontLoadingThread::SoundfontLoadingThread() : juce::Thread("Loading")
{}

SoundfontLoadingThread::~SoundfontLoadingThread()
{
    // The thread may still be inside a bank; everything below is in use until it ends.
    stopLoading(-1);
    // A finished notice may still be queued; it must not run once the fonts below are freed.
    cancelPendingUpdate();
    for (cXfont* font : m_fonts)
        delete font;
    m_fonts.clear();
}

void SoundfontLoadingThread::setOwner(SoundfontLoadingOwner* owner)
{
    const juce::ScopedLock lock(m_ownerLock);
    m_owner = owner;
}

bool SoundfontLoadingThread::beginOnce()
{
    if (m_finished.load())
        return false;
    bool expected = false;
    // The exchange lets just one of several simultaneous callers through. m_started is not reset,
    // so a load that was stopped cannot be begun again.
    return m_started.compare_exchange_strong(expected, true);
}

void SoundfontLoadingThread::startLoading()
{
    if (beginOnce())
        startThread(juce::Thread::Priority::normal);
}

void SoundfontLoadingThread::loadNow()
{
    if (!beginOnce())
        return;
    loadAll();
    m_finished = true;
    handleAsyncUpdate();
}

bool SoundfontLoadingThread::stopLoading(int timeoutMs)
{
    // Never juce::Thread::stopThread: it kills a thread that overruns the time-out.
    signalThreadShouldExit();
    if (timeoutMs != 0)
        waitForThreadToExit(timeoutMs);
    return !isThreadRunning();
}

void SoundfontLoadingThread::run()
{
    loadAll();
    // A stopped load stays unfinished and sends no notice, as its fonts may be incomplete.
    if (threadShouldExit())
        return;
    // Set before the notice, so the owner already sees isFinished() as true.
    m_finished = true;
    triggerAsyncUpdate();
}

void SoundfontLoadingThread::handleAsyncUpdate()
{
    const juce::ScopedLock lock(m_ownerLock);
    if (m_owner != nullptr)
        m_owner->soundfontLoadingFinished(m_fonts);
}

SoundfontLoadingProgress SoundfontLoadingThread::getProgress() const
{
    const juce::SpinLock::ScopedLockType lock(m_progressLock);
    return m_progress;
}

void SoundfontLoadingThread::reportProgress(float percent, const juce::String& message)
{
    SoundfontLoadingProgress progress;
    progress.percent = percent;
    progress.message = message;
    {
        // Released before the owner is called: a spin lock is not re-entrant, and the owner may
        // call getProgress.
        const juce::SpinLock::ScopedLockType lock(m_progressLock);
        m_progress = progress;
    }
    // Held through the callback, which makes setOwner on another thread wait until it ends.
    const juce::ScopedLock lock(m_ownerLock);
    if (m_owner != nullptr)
        m_owner->soundfontLoadingProgress(progress);
}

bool SoundfontLoadingThread::isNameInsideFolder(const std::string& fileName)
{
    const juce::String name = juce::String::fromUTF8(fileName.c_str());
    if (name.isEmpty() || juce::File::isAbsolutePath(name) || name.containsChar(':'))
        return false;
    juce::StringArray parts;
    parts.addTokens(name, "/\\", {});
    // Whole parts are compared: "a/../b" is refused, "a..b" passes.
    return !parts.contains("..");
}

int SoundfontLoadingThread::loadAll()
{
    const juce::File soundFolder = cPluginPath().getPath(cPluginPath::kSound);
    m_soundList.load(soundFolder.getChildFile(kSoundListName));

    const auto& entries = m_soundList.m_soundfonts;
    const std::size_t count = entries.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        if (threadShouldExit())
            return 0;

        // For four banks the reports are 25, 50, 75 and 100.
        const cSoundInfo::cSoundfontInfo& entry = entries[i];
        // Published before the bank loads, so the last bank shows 100 while it loads.
        reportProgress(static_cast<float>(static_cast<double>(i + 1) * 100.0 / static_cast<double>(count)),
                       juce::String::fromUTF8(entry.m_filename.c_str()));

        const juce::File path = soundFolder.getChildFile(juce::String::fromUTF8(entry.m_filename.c_str()));
        if (!isNameInsideFolder(entry.m_filename) || !path.isAChildOf(soundFolder))
        {
            cLog::getInstance()->print(cLog::kError, "Skipped sound font %s: not a file in the Sound folder",
                                       entry.m_filename.c_str());
            continue;
        }

        const std::string pathText = path.getFullPathName().toStdString();
        // A failed bank does not end the loop, so m_fonts can be shorter than the list and its
        // positions need not match.
        if (loadSoundfont(path, entry.m_block) != 0)
            cLog::getInstance()->print(cLog::kError, "Error Loading Font %s !", pathText.c_str());
        else
            cLog::getInstance()->print(cLog::kInfo, "Success Loading Font %s !", pathText.c_str());
    }

    reportProgress(100.0f, {});
    return 0;
}

int SoundfontLoadingThread::loadSoundfont(const juce::File& path, int block)
{
    const std::string pathText = path.getFullPathName().toStdString();
    auto font = std::make_unique<cXfont>();
    font->m_block = block;
    if (font->load(pathText) != 0)
    {
        cLog::getInstance()->print(cLog::kError, "Cannot load sound font %s !!!", pathText.c_str());
        return 1;
    }
    cLog::getInstance()->print(cLog::kInfo, "Success Loading Font %s !!!", pathText.c_str());
    cLog::getInstance()->print(cLog::kInfo, "Added %s Font to Synth", font->m_fileName.c_str());
    // Stored before release, so the font is still freed if push_back throws; afterwards this
    // object's destructor deletes it.
    m_fonts.push_back(font.get());
    font.release();
    return 0;
}
