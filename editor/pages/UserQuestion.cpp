/*
 * Builds an alert from the arguments, shows it without blocking the caller, and passes the pressed
 * button's number to onAnswer.
 */
#include "UserQuestion.h"

#include <juce_audio_processors/juce_audio_processors.h>

void askUser(juce::Component& asker, const juce::String& title, const juce::String& message,
             const juce::StringArray& buttons, std::function<void(int answer)> onAnswer)
{
    juce::MessageBoxOptions options =
        juce::MessageBoxOptions()
            .withIconType(juce::MessageBoxIconType::InfoIcon)
            .withTitle(title)
            .withMessage(message)
            .withAssociatedComponent(asker.findParentComponentOfClass<juce::AudioProcessorEditor>());
    // withButton() returns a changed copy, so the result is assigned back; the order of the
    // strings decides the answer numbers.
    for (const juce::String& button : buttons)
        options = options.withButton(button);

    // The asker may be gone (editor closed) by the time the user answers.
    juce::AlertWindow::showAsync(options, [safeAsker = juce::Component::SafePointer<juce::Component>(&asker),
                                           answered = std::move(onAnswer)](int answer) {
        // An empty onAnswer is allowed: the answer is then dropped.
        if (safeAsker != nullptr && answered)
            answered(answer);
    });
}
