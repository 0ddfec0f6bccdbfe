#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>

// Broadcast of changes that are not plug-in parameters. Any thread may post; listeners are
// always called on the message thread.
class GlobalMessages
{
public:
    enum Type : std::int32_t
    {
        presetListChanged = 0,
        programChanged = 1,
        settingsChanged = 2
    };

    struct Message
    {
        std::int32_t type = presetListChanged;
        int value = 0;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void handleGlobalMessage(const Message& message) = 0;
    };

    GlobalMessages();
    virtual ~GlobalMessages();

    // On the message thread every listener is called before this returns; from another thread
    // the message is queued for the message thread and reaches the listeners registered then.
    // A message still queued when the bus is destroyed is dropped.
    void postMessage(const Message& message);

    // Message thread only.
    void addListener(Listener* listener) { m_listeners.add(listener); }
    void removeListener(Listener* listener) { m_listeners.remove(listener); }

private:
    void deliver(const Message& message);

    juce::ListenerList<Listener, juce::Array<Listener*, juce::DummyCriticalSection>> m_listeners;
    // Queued messages reach the bus through this; the destructor clears it.
    std::shared_ptr<std::atomic<GlobalMessages*>> m_self;

    JUCE_DECLARE_NON_COPYABLE(GlobalMessages)
};
