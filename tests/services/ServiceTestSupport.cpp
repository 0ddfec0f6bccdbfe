#include "ServiceTestSupport.h"

#include "support/MessagePump.h"

#include "WebRequestThread.h"

#include <nlohmann/json.hpp>

namespace q8m_test
{
ChangeCounter::ChangeCounter(juce::ChangeBroadcaster& broadcaster) : m_broadcaster(broadcaster)
{
    m_broadcaster.addChangeListener(this);
}

ChangeCounter::~ChangeCounter()
{
    m_broadcaster.removeChangeListener(this);
}

std::string chatAnswer(const std::string& content)
{
    const nlohmann::json answer { { "choices",
                                    { { { "message", { { "role", "assistant" }, { "content", content } } } } } } };
    return answer.dump();
}

bool ServiceTest::waitForRequestThreads()
{
    return runMessagesUntil([] { return WebRequestThread::getActiveRequestCount() == 0; }, kServiceWait);
}

AssistantTest::AssistantTest() : reporter([this](const juce::String& text) { errors.push_back(text.toStdString()); })
{}

bool AssistantTest::waitForChanges(const ChangeCounter& counter, int count)
{
    return runMessagesUntil([&] { return counter.count >= count; }, kServiceWait);
}
} // namespace q8m_test
