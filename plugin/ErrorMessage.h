#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Where user-facing errors go. By default an asynchronous alert: warning icon, title "Error",
// the text and the button "Ok". Message thread only.
void showErrorMessage(const juce::String& text);

// Replaces where showErrorMessage sends its texts (an empty sink restores the alert) and gives
// back the sink that was in place, so a test can watch the texts and put the old one back.
using ErrorMessageSink = std::function<void(const juce::String& text)>;
ErrorMessageSink setErrorMessageSink(ErrorMessageSink sink);
