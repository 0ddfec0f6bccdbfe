#include "Q8MSplashScreen.h"

#include "EditorController.h"
#include "SoundfontLoadingThread.h"

#include <utility>

namespace
{
constexpr float kComplete = 100.0f;
constexpr juce::uint32 kBackground = 0xFF000000;
} // namespace

Q8MSplashScreen::Q8MSplashScreen(EditorController& controller)
    : Q8MSplashScreen([&controller] { return loadingPercentOf(controller); })
{}

Q8MSplashScreen::Q8MSplashScreen(ProgressSource progress) : readProgress(std::move(progress))
{
    setTitle(title);
    setOpaque(true);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    addAndMakeVisible(progressBar);
    progressBar.setPercentageDisplay(false);
    // Shown only when there is loading to watch; at 100 % it would just be full.
    progressBar.setVisible(readProgress() < kComplete);
    startTimer(timerIntervalMs);
}

Q8MSplashScreen::~Q8MSplashScreen()
{
    stopTimer();
}

float Q8MSplashScreen::loadingPercentOf(const EditorController& controller)
{
    return controller.hasLoadingBegun() ? controller.getLoadingProgress().percent : kComplete;
}

void Q8MSplashScreen::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kBackground));
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(titleHeight));
    g.drawText(title, getLocalBounds(), juce::Justification::centred, true);
}

void Q8MSplashScreen::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    const int barHeight = static_cast<int>(height / 22.0);
    const int barWidth = static_cast<int>(width * 0.5);
    // Centred, its top two bar heights below the middle.
    progressBar.setBounds(static_cast<int>(width * 0.5 - barWidth * 0.5),
                          static_cast<int>(2 * barHeight + height * 0.5), barWidth, barHeight);
}

void Q8MSplashScreen::tick()
{
    if (ended)
        return;
    elapsedMs += timerIntervalMs;
    const float percent = readProgress();
    shownProgress = percent / kComplete;
    if (percent < kComplete)
        return;
    if (firstCompleteTick)
    {
        // Loading that ended late keeps the full bar for a while.
        firstCompleteTick = false;
        if (elapsedMs >= minimumMs - holdMs)
            minimumMs = elapsedMs + holdMs;
        return;
    }
    if (elapsedMs >= minimumMs)
        end();
}

void Q8MSplashScreen::end()
{
    ended = true;
    stopTimer();
    sendChangeMessage();
    // Hides the splash at once; a snapshot of it fades over the editor.
    juce::Desktop::getInstance().getAnimator().fadeOut(this, fadeOutSeconds * 1000);
}
