#pragma once

#include "ClapPosixFdSupport.h"

#include <clap/ext/timer-support.h>
#include <clap/host.h>

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <vector>

// Runs JUCE's message loop from the host's main loop, main thread only. The host's main thread
// is JUCE's message thread; JUCE's file descriptors (its message queue, the X11 connection
// once a window exists) are watched by the host through posix-fd-support, and a host timer
// dispatches whatever else is pending. The descriptor set follows JUCE's changes to it.
class ClapEventLoop : private juce::LinuxEventLoopInternal::Listener
{
public:
    static constexpr uint32_t kTimerPeriodMs = 10;

    explicit ClapEventLoop(const clap_host_t& host);
    ~ClapEventLoop() override;

    // Whether the host drives the loop at all (a timer or watched descriptors).
    bool isDriven() const { return timerId != CLAP_INVALID_ID || fdSupport != nullptr; }
    bool ownsTimer(clap_id id) const { return id == timerId; }

    void onTimer();
    void onFd(int fd);

private:
    void fdCallbacksChanged() override;
    void registerFds();
    void unregisterFds();

    const clap_host_t& host;
    const clap_host_timer_support_t* timerSupport = nullptr;
    const clap_host_posix_fd_support_t* fdSupport = nullptr;
    clap_id timerId = CLAP_INVALID_ID;
    std::vector<int> registeredFds;

    JUCE_DECLARE_NON_COPYABLE(ClapEventLoop)
};
