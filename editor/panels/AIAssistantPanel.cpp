#include "AIAssistantPanel.h"

#include "AIAssistantModel.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
constexpr const char* kTitle = "AI Preset Search";
constexpr const char* kPlaceholder = "Your prompt here";
constexpr int kSpinnerInset = 6; // from the prompt's right end
constexpr int kSpinnerTop = 3;   // below the prompt's top
constexpr int kTitleGap = 3;     // between the logo and the title, and above the prompt

std::unique_ptr<juce::Drawable> logoImage()
{
    return juce::Drawable::createFromImageData(BinaryData::ailogo_svg, BinaryData::ailogo_svgSize);
}
} // namespace

AIAssistantComponent::AIAssistantComponent(AIAssistantModel& assistant)
    : model(assistant), animator(juce::Desktop::getInstance().getAnimator()),
      promptEditor(std::make_unique<juce::TextEditor>("prompt")), title(std::make_unique<juce::Label>("title", kTitle)),
      bubble(std::make_unique<TextBubble>(bubbleAutoHideMs)), logo(logoImage()),
      spinner(std::make_unique<juce::ProgressBar>(spinnerProgress))
{
    title->setBorderSize({ 0, 0, 0, 0 });
    title->setJustificationType(juce::Justification::centredBottom);
    bubble->addListener(this);

    promptEditor->setTextToShowWhenEmpty(kPlaceholder, juce::Colour(AILookAndFeel::placeholderText));
    promptEditor->setJustification(juce::Justification::centredLeft);
    promptEditor->setTitle(kTitle);
    promptEditor->addListener(this);
    promptEditor->setLookAndFeel(&lookAndFeel);
    // The look-and-feel paints the rounded field; the editor itself is see-through at its ends.
    promptEditor->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);

    spinner->setPercentageDisplay(false);
    spinner->setTitle("Waiting for the assistant");

    model.addChangeListener(this);
    animator.addChangeListener(this);
    addAndMakeVisible(*promptEditor);
    addAndMakeVisible(*title);
    addChildComponent(*bubble);
    addChildComponent(*spinner);
    // A window opened while an answer is awaited still shows the wait.
    spinner->setVisible(model.isRequestRunning());
    setInterceptsMouseClicks(false, true);
}

AIAssistantComponent::~AIAssistantComponent()
{
    model.removeChangeListener(this);
    animator.removeChangeListener(this);
    animator.cancelAnimation(bubble.get(), false);
    bubble->removeListener(this);
    promptEditor->removeListener(this);
    spinner.reset();
    logo.reset();
    bubble.reset();
    title.reset();
    promptEditor.reset();
}

void AIAssistantComponent::textEditorReturnKeyPressed(juce::TextEditor&)
{
    const juce::String query = promptEditor->getText().trim();
    if (query.isEmpty())
        return;
    const juce::String setupProblem = model.getSetupProblem();
    if (setupProblem.isNotEmpty())
    {
        showInBubble(setupProblem);
        return;
    }
    // Refused while an answer is still awaited: that answer comes as before.
    if (!model.sendRequest(query))
        return;
    bubble->hide();
    spinner->setVisible(true);
}

void AIAssistantComponent::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source == &model)
    {
        answerArrived();
        return;
    }
    // A bubble that has slid out of sight is taken away, so that nothing of it can be reached.
    if (source == &animator && !bubble->isShown() && !animator.isAnimating(bubble.get()))
    {
        bubble->setVisible(false);
        showTitleRow(true);
    }
}

void AIAssistantComponent::showTitleRow(bool shouldShow)
{
    title->setVisible(shouldShow);
    repaint(logoArea);
}

void AIAssistantComponent::answerArrived()
{
    spinner->setVisible(model.isRequestRunning());
    if (model.reason.isNotEmpty())
    {
        showInBubble(model.reason);
        return;
    }
    bubble->hide();
    bubble->clearText();
}

void AIAssistantComponent::showInBubble(const juce::String& text)
{
    bubble->setText(text);
    if (bubble->isShown())
        slideBubbleIn();
    else
        bubble->show();
}

void AIAssistantComponent::bubbleShown()
{
    slideBubbleIn();
}

void AIAssistantComponent::bubbleHidden()
{
    promptEditor->clear();
    animator.animateComponent(bubble.get(), areaBelowPanel(), 0.0f, slideMs, false, 0.0, 1.0);
}

// The bubble grows upwards out of the prompt and fades in, slowing down; one still in sight
// fades away meanwhile. The title row it covers goes until the bubble has gone again, so that
// it does not show through.
void AIAssistantComponent::slideBubbleIn()
{
    showTitleRow(false);
    if (bubble->isVisible())
        animator.fadeOut(bubble.get(), fadeMs);
    const juce::Rectangle<int> prompt = promptEditor->getBounds();
    bubble->setBounds(prompt.withHeight(0));
    bubbleArea = areaAbovePrompt();
    bubble->setAlpha(0.0f);
    bubble->setVisible(true);
    animator.animateComponent(bubble.get(), bubbleArea, 1.0f, slideMs, false, 1.0, 0.0);
}

juce::Rectangle<int> AIAssistantComponent::areaAbovePrompt() const
{
    const juce::Rectangle<int> prompt = promptEditor->getBounds();
    const int height = std::max(0, bubble->getNeededHeight());
    return { prompt.getX(), prompt.getY() - height, prompt.getWidth(), height };
}

juce::Rectangle<int> AIAssistantComponent::areaBelowPanel() const
{
    return bubbleArea.withY(getHeight());
}

void AIAssistantComponent::paint(juce::Graphics& g)
{
    if (logo == nullptr || !title->isVisible())
        return;
    const juce::Rectangle<float> square(static_cast<float>(logoArea.getX()), static_cast<float>(logoArea.getY()),
                                        std::max(0.0f, logoSize), std::max(0.0f, logoSize));
    logo->drawWithin(g, square, juce::RectanglePlacement::centred, 1.0f);
}

void AIAssistantComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    promptEditor->setBounds(margin, h - fieldHeight - margin, w - 2 * margin, fieldHeight);
    promptEditor->setBorder(AILookAndFeel::getTextEditorBorder(fieldHeight));
    const juce::Rectangle<int> prompt = promptEditor->getBounds();
    spinner->setBounds(w - spinnerSize - kSpinnerInset, prompt.getY() + kSpinnerTop, spinnerSize, spinnerSize);
    layOutTitleRow(prompt.getY());

    // The bubble keeps its place over the new prompt: above it when shown, out of sight if not.
    animator.cancelAnimation(bubble.get(), false);
    bubble->setBounds(bubble->getBounds().withX(prompt.getX()).withWidth(prompt.getWidth()));
    bubbleArea = areaAbovePrompt();
    bubble->setBounds(bubble->isShown() ? bubbleArea : areaBelowPanel());
    bubble->setAlpha(bubble->isShown() ? 1.0f : 0.0f);
    bubble->setVisible(bubble->isShown());
    showTitleRow(!bubble->isVisible());
}

// The logo, a gap and the title side by side, centred over the prompt.
void AIAssistantComponent::layOutTitleRow(int promptTop)
{
    const float textWidth = title->getFont().getStringWidthFloat(title->getText());
    const float rowWidth = logoSize + textWidth + static_cast<float>(kTitleGap);
    const auto rowX = static_cast<int>(std::lround((static_cast<float>(getWidth()) - rowWidth) / 2.0f));
    const auto rowY = static_cast<int>(std::lround(static_cast<float>(promptTop - kTitleGap) - logoSize));
    logoArea = { rowX, rowY, static_cast<int>(std::ceil(rowWidth)), static_cast<int>(logoSize) };
    const int titleX = rowX + static_cast<int>(logoSize) + kTitleGap;
    title->setBounds(titleX, rowY, static_cast<int>(std::ceil(textWidth)), static_cast<int>(logoSize));
}
