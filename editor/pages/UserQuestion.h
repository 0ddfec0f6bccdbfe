#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A question to the user: an asynchronous alert with the information icon over the editor
// window that holds the asking component, with one to three buttons. The answer is numbered as
// the framework numbers alert buttons: one button 0; two buttons 1 and 0; three buttons 1, 2 and
// 0; Escape presses the last button. The answer reaches onAnswer on the message thread, and only
// while the asking component still exists. Message thread.
void askUser(juce::Component& asker, const juce::String& title, const juce::String& message,
             const juce::StringArray& buttons, std::function<void(int answer)> onAnswer);
