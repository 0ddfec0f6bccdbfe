#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The editor's dark appearance with one amber accent: the colour scheme and colour table, the
// embedded Inter Tight typeface as the default sans-serif face, and the drawing of buttons,
// toggles, combo boxes, labels, popup-menu items, slider text boxes and the standalone window's
// title bar. Editors share one instance (getShared), installed as the framework's default
// look-and-feel while any editor holds it. Message thread.
class Q8MLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr juce::uint32 white = 0xFFFFFFFF;
    static constexpr juce::uint32 dark = 0xFF222222;
    static constexpr juce::uint32 widget = 0xFF2A2A2A;
    static constexpr juce::uint32 outlineGrey = 0xFF606060;
    static constexpr juce::uint32 accent = 0xFFC47F0D;
    static constexpr juce::uint32 transparent = 0x00000000;

    Q8MLookAndFeel();
    ~Q8MLookAndFeel() override;

    // The process-wide instance: made and installed as the framework's default by the first
    // holder, uninstalled and destroyed when the last holder lets go. Two editors open at once
    // share it, so closing either leaves the other, and the default, drawing with it.
    static std::shared_ptr<Q8MLookAndFeel> getShared();

    // The embedded Inter Tight SemiBold, made once and kept until the framework shuts down.
    static juce::Typeface::Ptr getTypeface();

    // A height in pixels as a font height: three quarters of it, within minFontSize..maxFontSize.
    float fittedFontHeight(int height) const;

    // juce::Button::LookAndFeelMethods
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;

    // juce::ComboBox::LookAndFeelMethods
    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;

    // juce::Label::LookAndFeelMethods
    void drawLabel(juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont(juce::Label& label) override;

    // juce::Slider::LookAndFeelMethods
    juce::Label* createSliderTextBox(juce::Slider& slider) override;

    // juce::PopupMenu::LookAndFeelMethods
    void drawPopupMenuItemWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                      const juce::PopupMenu::Item& item,
                                      const juce::PopupMenu::Options& options) override;

    // juce::DocumentWindow::LookAndFeelMethods
    void drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int titleSpaceX,
                                    int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;

private:
    void setUpColours();
    void fitLabelEditor(juce::Label& label, juce::TextEditor& editor);

    const int minFontSize = 6;
    const int maxFontSize = 12;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Q8MLookAndFeel)
};
