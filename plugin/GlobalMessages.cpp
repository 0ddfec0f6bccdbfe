#include "GlobalMessages.h"

GlobalMessages::GlobalMessages() : m_self(std::make_shared<std::atomic<GlobalMessages*>>(this))
{}

GlobalMessages::~GlobalMessages()
{
    m_self->store(nullptr);
    m_listeners.clear();
}

void GlobalMessages::postMessage(const Message& message)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        deliver(message);
        return;
    }

    juce::MessageManager::callAsync([self = m_self, message] {
        if (GlobalMessages* bus = self->load())
            bus->deliver(message);
    });
}

// In registration order (the list's own call runs backwards); a listener removed by an earlier
// one's callback is skipped.
void GlobalMessages::deliver(const Message& message)
{
    const auto snapshot = m_listeners.getListeners();
    for (Listener* listener : snapshot)
        if (m_listeners.contains(listener))
            listener->handleGlobalMessage(message);
}
