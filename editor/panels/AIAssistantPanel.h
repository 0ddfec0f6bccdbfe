#pragma once

#include "AILookAndFeel.h"
#include "TextBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AIAssistantModel;

// The chat panel over the lower half of the image carousel: a one-line prompt under the title
// "AI Preset Search". Return sends the wish to the preset assistant and turns a spinner in the
// prompt's right end until the answer comes; the answer's reason then rises in a bubble above
// the prompt. The processor makes the answer's preset the current program, and the assistant
// shows the texts of failed requests itself. Without a usable service the bubble says why and
// nothing is sent. Only the panel's controls take clicks; the carousel keeps the rest.
// Message thread.
class AIAssistantComponent
    : public juce::Component
    , public juce::ChangeListener
    , public juce::TextEditor::Listener
    , public TextBubble::Listener
{
public:
    static constexpr int bubbleAutoHideMs = -1;
    static constexpr int fieldHeight = 24;
    static constexpr int margin = 3;
    static constexpr int spinnerSize = 18;
    static constexpr int slideMs = 500;
    static constexpr int fadeMs = 100;
    static constexpr float logoSize = 20.0f;

    explicit AIAssistantComponent(AIAssistantModel& assistant);
    ~AIAssistantComponent() override;

    juce::TextEditor& getPromptEditor() { return *promptEditor; }
    juce::Label& getTitleLabel() { return *title; }
    TextBubble& getBubble() { return *bubble; }
    juce::ProgressBar& getSpinner() { return *spinner; }
    // Where the bubble stands while it is shown.
    juce::Rectangle<int> getBubbleArea() const { return bubbleArea; }
    juce::Rectangle<int> getLogoArea() const { return logoArea; }

    // juce::TextEditor::Listener
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    // juce::ChangeListener: the assistant's answers, and the end of the bubble's slides.
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    // TextBubble::Listener
    void bubbleShown() override;
    void bubbleHidden() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void showInBubble(const juce::String& text);
    void slideBubbleIn();
    // The bubble's place above the prompt, as high as its text needs.
    juce::Rectangle<int> areaAbovePrompt() const;
    juce::Rectangle<int> areaBelowPanel() const;
    void layOutTitleRow(int promptTop);
    void showTitleRow(bool shouldShow);
    void answerArrived();

    AIAssistantModel& model;
    juce::ComponentAnimator& animator;
    AILookAndFeel lookAndFeel;
    std::unique_ptr<juce::TextEditor> promptEditor;
    std::unique_ptr<juce::Label> title;
    std::unique_ptr<TextBubble> bubble;
    std::unique_ptr<juce::Drawable> logo;
    juce::Rectangle<int> bubbleArea;
    juce::Rectangle<int> logoArea;
    // Negative: the spinner turns without end.
    double spinnerProgress = -1.0;
    std::unique_ptr<juce::ProgressBar> spinner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AIAssistantComponent)
};
