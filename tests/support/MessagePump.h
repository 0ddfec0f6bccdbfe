#pragma once

#include <chrono>
#include <functional>

namespace q8m_test
{
// Delivers the message thread's queued messages on the calling thread, which must be the
// message thread, until done() holds or the timeout has passed; true when done() held. JUCE is
// built without modal loops here, so this drives the platform's dispatch step itself.
bool runMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Delivers whatever arrives for this long.
void runMessagesFor(std::chrono::milliseconds duration);
} // namespace q8m_test
