#pragma once

#include "EditorTestSupport.h"

#include "OverlayComponentHolder.h"
#include "ParameterHandles.h"
#include "PluginEditor.h"

#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace q8m_test
{
// Selects the slot in the dialog's choice; the dialog, or null when there is none.
juce::AlertWindow* pickSlot(juce::AlertWindow* dialog, int slot);

// The tuning pages on a real processor and its editor, in the test's temporary installation.
class TuningPageTest : public EditorTest
{
protected:
    TuningPageTest();
    ~TuningPageTest() override;

    OverlayComponentHolder& holder();
    const ParameterHandles& handles() const { return processor.getParameterHandles(); }
    // The user folder of a kind's files (cPluginPath kinds), which may not exist yet.
    juce::File userFolder(const char* name) const { return install.getUserFolder().getChildFile(name); }
    // Delivers queued messages until done() holds (at most two seconds).
    static bool settle(const std::function<bool()>& done);

    // Clicks the page's Save button and picks a slot in the dialog it opens; null without one.
    template <typename Page>
    static juce::AlertWindow* openSaveDialog(Page& page, int slot)
    {
        page.getSaveButton().triggerClick();
        settle([&page] { return page.getSaveDialog() != nullptr; });
        return pickSlot(page.getSaveDialog(), slot);
    }
    // Waits until the page's dialog is gone.
    template <typename Page>
    static bool saveDialogClosed(Page& page)
    {
        return settle([&page] { return page.getSaveDialog() == nullptr; });
    }

    AudioPluginAudioProcessor processor;
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
};

// The component drawn at twice its size, as a window of twice the logical size shows it.
juce::Image drawnAtDoubleSize(juce::Component& component);

// A mouse event at a position of the component, as the framework would deliver it.
juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers = {});

// The button of a dialog with the text; null when there is none.
juce::Button* findDialogButton(juce::AlertWindow& dialog, const juce::String& text);
} // namespace q8m_test
