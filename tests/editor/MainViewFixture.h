#pragma once

#include "EditorTestSupport.h"
#include "PresetFixtures.h"

#include "MainPanelComponent.h"
#include "PluginEditor.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace q8m_test
{
// A real processor with three factory presets of different pictures, colours and reverb
// sends, and its editor on the desktop (so that clicks and keys reach it as a user's would).
class MainViewTest : public EditorTest
{
protected:
    static constexpr float sendOf[] = { 10.0f, 20.0f, 30.0f };

    MainViewTest()
    {
        EXPECT_TRUE(
            writeFactoryPresets(install, { { "Grand Piano", "grand.qvb", { { "revSend", sendOf[0] } }, 9, 7 },
                                           { "Warm Keys", "warm.qvb", { { "revSend", sendOf[1] } }, -3, 0 },
                                           { "Bright Tines", "bright.qvb", { { "revSend", sendOf[2] } }, 4, 2 } }));
        processor = std::make_unique<AudioPluginAudioProcessor>();
        editor = openEditor(*processor);
        editor->addToDesktop(0);
        editor->setVisible(true);
    }

    ~MainViewTest() override
    {
        editor->removeFromDesktop();
        editor.reset();
        processor.reset();
    }

    MainPanelComponent& panel() { return editor->getMainPanel(); }

    // A parameter's plain value.
    float valueOf(const juce::String& id)
    {
        juce::RangedAudioParameter* parameter = processor->getParameterTree().getParameter(id);
        EXPECT_NE(parameter, nullptr) << id;
        return parameter != nullptr ? parameter->convertFrom0to1(parameter->getValue()) : 0.0f;
    }

    // A left-button press and release in the middle of the component, through its window.
    static void clickOn(juce::Component& target)
    {
        juce::ComponentPeer* peer = target.getPeer();
        ASSERT_NE(peer, nullptr);
        const juce::Point<float> at =
            peer->getComponent().getLocalPoint(&target, target.getLocalBounds().getCentre()).toFloat();
        const juce::int64 now = juce::Time::currentTimeMillis();
        using Source = juce::MouseInputSource;
        peer->handleMouseEvent(Source::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier,
                               Source::defaultPressure, Source::defaultOrientation, now);
        peer->handleMouseEvent(Source::InputSourceType::mouse, at, juce::ModifierKeys::noModifiers,
                               Source::defaultPressure, Source::defaultOrientation, now + 20);
        // Away again, so that the next click is a new one.
        peer->handleMouseEvent(Source::InputSourceType::mouse, { -10.0f, -10.0f }, juce::ModifierKeys::noModifiers,
                               Source::defaultPressure, Source::defaultOrientation, now + 1000);
    }

    // A key pressed in the editor's window: it reaches the component with the keyboard focus.
    bool pressKey(int keyCode)
    {
        juce::ComponentPeer* peer = editor->getPeer();
        return peer != nullptr && peer->handleKeyPress(juce::KeyPress(keyCode));
    }

    std::unique_ptr<AudioPluginAudioProcessor> processor;
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
};
} // namespace q8m_test
