#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class EditorController;

// Covers the editor on its first openings: the product's name and, while the sound banks are
// still loading, a bar of the loading progress. It stays at least two seconds, and half a second
// at 100 % when loading ended late; then it broadcasts one change (its end, which the editor
// hears) and fades out. Time is counted in ticks of its timer. Message thread.
class Q8MSplashScreen
    : public juce::Component
    , public juce::ChangeBroadcaster
    , private juce::Timer
{
public:
    static constexpr int timerIntervalMs = 250;
    static constexpr int minimumSeconds = 2;
    static constexpr int fadeOutSeconds = 1;
    static constexpr const char* title = "Q8M Electric Piano";
    static constexpr float titleHeight = 32.0f;

    // The loading percentage, 0 to 100; read at construction and at every tick.
    using ProgressSource = std::function<float()>;

    explicit Q8MSplashScreen(EditorController& controller);
    explicit Q8MSplashScreen(ProgressSource progress);
    ~Q8MSplashScreen() override;

    // What the splash waits for: the controller's loading percentage, or 100 while no load has
    // begun (a plug-in loads at its first preparation, which may come long after its editor).
    static float loadingPercentOf(const EditorController& controller);

    void paint(juce::Graphics& g) override;
    void resized() override;

    // One tick of the timer; the timer calls it, tests may too.
    void tick();

    bool hasEnded() const { return ended; }
    int getElapsedMs() const { return elapsedMs; }
    int getMinimumMs() const { return minimumMs; }
    double getShownProgress() const { return shownProgress; }
    juce::ProgressBar& getProgressBar() { return progressBar; }

private:
    void timerCallback() override { tick(); }
    void end();

    int elapsedMs = 0;
    int minimumMs = minimumSeconds * 1000;
    const int holdMs = timerIntervalMs * 2;
    bool firstCompleteTick = true;
    bool ended = false;
    double shownProgress = 0.0;
    juce::ProgressBar progressBar { shownProgress };
    const ProgressSource readProgress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Q8MSplashScreen)
};
