#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The question the tuning pages ask before saving: which of the three user slots to write, in
// a modal dialog over the page with the choices "USER 1" to "USER 3" (the first selected) and
// the buttons "Ok" and "Cancel". Only "Ok" saves; "Cancel", Escape and any other way of
// dismissing the dialog write nothing. The dialog runs asynchronously (no modal loop); it
// deletes itself when dismissed. Message thread.
namespace UserSlotDialog
{
constexpr int kSlotCount = 3;
// The dialog's results: dismissing it another way (Escape, deletion) also gives 0.
constexpr int kCancelResult = 0;
constexpr int kOkResult = 1;

// Opens the dialog; save receives the chosen slot 1..3 on "Ok", unless the owner is gone by
// then. The owner may delete the dialog through the pointer (it then saves nothing).
juce::Component::SafePointer<juce::AlertWindow> open(juce::Component& owner, const juce::String& title,
                                                     const juce::String& message, std::function<void(int slot)> save);

// The slot choice of an open dialog; null for anything else.
juce::ComboBox* getSlotChoice(juce::AlertWindow& dialog);
} // namespace UserSlotDialog
