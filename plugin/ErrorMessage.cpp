/*
 * Routes error texts to one replaceable sink held in a function-local static; while that sink is
 * empty, an asynchronous alert shows them instead.
 */
#include "ErrorMessage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace
{
ErrorMessageSink& currentSink()
{
    // Built on first use, and empty until replaced.
    static ErrorMessageSink sink;
    return sink;
}
} // namespace

void showErrorMessage(const juce::String& text)
{
    if (const ErrorMessageSink& sink = currentSink())
    {
        sink(text);
        return;
    }
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Error", text, "Ok");
}

ErrorMessageSink setErrorMessageSink(ErrorMessageSink sink)
{
    return std::exchange(currentSink(), std::move(sink));
}
