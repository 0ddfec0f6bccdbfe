#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A rounded, slightly translucent bubble with a text and a small close cross. A click on it or
// on the cross hides it; it may also hide itself after a while. It only says when it is shown
// or hidden: where it stands and how it moves is its owner's business. Message thread.
class TextBubble
    : public juce::Component
    , private juce::Button::Listener
    , private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void bubbleShown() = 0;
        virtual void bubbleHidden() = 0;
    };

    static constexpr int closeButtonSize = 8;

    // Below 1 ms the bubble stays until it is closed.
    explicit TextBubble(int autoHideMs);
    ~TextBubble() override;

    // A null listener or one already listening is ignored.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    void setText(const juce::String& text);
    void clearText();
    juce::String getText() const { return label->getText(); }

    void show();
    void hide();
    bool isShown() const { return shown; }

    // The height that shows the whole text, wrapped by words, at the bubble's width.
    int getNeededHeight() const;

    juce::Button& getCloseButton() { return *closeButton; }
    juce::Label& getLabel() { return *label; }

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void buttonClicked(juce::Button* button) override;
    void timerCallback() override;
    void notify(void (Listener::*callback)());

    bool shown = false;
    const int autoHideMs;
    juce::ListenerList<Listener> listeners;
    std::unique_ptr<juce::DrawableButton> closeButton;
    std::unique_ptr<juce::Label> label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextBubble)
};
