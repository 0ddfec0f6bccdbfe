#include "MessagePump.h"

#include <thread>

namespace juce
{
// The platform's dispatch step (Linux): delivers one pending message, or returns false at once
// when there is none and returnIfNoPendingMessages is set.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace q8m_test
{
namespace
{
constexpr auto kIdleSleep = std::chrono::milliseconds(2);

void deliverPending()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {}
}
} // namespace

bool runMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        deliverPending();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kIdleSleep);
    }
}

void runMessagesFor(std::chrono::milliseconds duration)
{
    runMessagesUntil([] { return false; }, duration);
}
} // namespace q8m_test
