#pragma once

#include <juce_events/juce_events.h>

// Whether the caller runs on the message thread: MessageManager::existsAndIsCurrentThread
// without its mutex, which the audio thread must not take. Any thread.
inline bool isMessageThread()
{
    const juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
}
