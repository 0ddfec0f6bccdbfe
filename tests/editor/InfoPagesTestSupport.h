#pragma once

#include "EditorTestSupport.h"
#include "MainPanelComponent.h"
#include "PluginEditor.h"

#include "plugin/PluginProcessor.h"

#include <memory>

namespace q8m_test
{
// The next processor made has this wrapper type, until the scope ends.
class ScopedWrapperType
{
public:
    explicit ScopedWrapperType(juce::AudioProcessor::WrapperType type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(type);
    }
    ~ScopedWrapperType() { juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined); }
};

// The holder's child of the page's type; null when there is none.
template <typename Page>
Page* findPage(OverlayComponentHolder& holder)
{
    for (juce::Component* child : holder.getChildren())
        if (auto* page = dynamic_cast<Page*>(child))
            return page;
    return nullptr;
}

// One press of the left button on the component, as its own mouse handler receives it.
inline void pressOn(juce::Component& component)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> where = component.getLocalBounds().getCentre().toFloat();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::MouseEvent event(source, where, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &component, &component, now, where, now, 1, false);
    component.mouseDown(event);
}

// Runs the message loop for the time given, timers included; like runQueuedMessagesOnce, once
// per test.
inline void runMessageLoopFor(int milliseconds)
{
    auto* manager = juce::MessageManager::getInstance();
    juce::Timer::callAfterDelay(milliseconds, [manager] { manager->stopDispatchLoop(); });
    manager->runDispatchLoop();
}
} // namespace q8m_test
