/*
 * Lets JUCE messages run inside a host that owns the main loop. The constructor registers a timer
 * and JUCE's descriptors with whichever of the two host extensions exist; the host then calls
 * onTimer and onFd, and the destructor takes the registrations back.
 */
#include "ClapEventLoop.h"

namespace juce
{
// JUCE's Linux message loop: dispatches one pending message or descriptor callback.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// A timer tick dispatches at most this many messages, so the host's loop keeps running.
constexpr int kMaxMessagesPerTick = 256;

template <typename Extension>
const Extension* hostExtension(const clap_host_t& host, const char* id)
{
    return static_cast<const Extension*>(host.get_extension(&host, id));
}
} // namespace

ClapEventLoop::ClapEventLoop(const clap_host_t& hostIn)
    : host(hostIn), timerSupport(hostExtension<clap_host_timer_support_t>(host, CLAP_EXT_TIMER_SUPPORT)),
      fdSupport(hostExtension<clap_host_posix_fd_support_t>(host, CLAP_EXT_POSIX_FD_SUPPORT))
{
    // The constructing thread becomes JUCE's message thread, so this must be the host's main
    // thread.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    // A refused timer leaves the invalid id, which isDriven and the destructor rely on.
    if (timerSupport != nullptr && !timerSupport->register_timer(&host, kTimerPeriodMs, &timerId))
        timerId = CLAP_INVALID_ID;
    if (fdSupport != nullptr)
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(*this);
        registerFds();
    }
}

ClapEventLoop::~ClapEventLoop()
{
    if (fdSupport != nullptr)
    {
        // The listener goes first, so that no change can register descriptors again after they are
        // dropped.
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener(*this);
        unregisterFds();
    }
    if (timerId != CLAP_INVALID_ID)
        timerSupport->unregister_timer(&host, timerId);
}

void ClapEventLoop::onTimer()
{
    // With 300 messages waiting, one tick takes 256 and the next the other 44.
    for (int i = 0; i < kMaxMessagesPerTick; ++i)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            return;
}

void ClapEventLoop::onFd(int fd)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
}

void ClapEventLoop::fdCallbacksChanged()
{
    // The callback does not say what changed, so the whole set is rebuilt.
    unregisterFds();
    registerFds();
}

void ClapEventLoop::registerFds()
{
    // Only descriptors the host accepted are remembered, so only those are unregistered later.
    for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (fdSupport->register_fd(&host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
            registeredFds.push_back(fd);
}

void ClapEventLoop::unregisterFds()
{
    for (const int fd : registeredFds)
        fdSupport->unregister_fd(&host, fd);
    registeredFds.clear();
}
