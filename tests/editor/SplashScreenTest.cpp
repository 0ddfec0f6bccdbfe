// The splash screen and what follows it: which editor openings show it (VST2 and the other
// wrappers), its timing counted in ticks against the loading progress, its end when the editor
// opens before the plug-in is prepared, its layout and look, and the update check it starts,
// with the offer of a newer version, against a server of the test's own on 127.0.0.1.
#include "EditorTestSupport.h"

#include "PluginEditor.h"
#include "Q8MSplashScreen.h"

#include "plugin/PluginProcessor.h"
#include "support/LocalHttpServer.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using q8m_test::EditorTest;
using Wrapper = juce::AudioProcessor::WrapperType;

// Upper limit of a wait for a request or for something the message loop brings. A wait that runs
// out fails the ASSERT around it, so a slow machine costs time and a hang ends the test.
constexpr auto kWait = std::chrono::milliseconds(10000);
constexpr const char* kVersionCheckVariable = "Q8M_ELECTRIC_PIANO_VERSION_CHECK_URL";
// Sent as the link attribute of the answer and compared with the address handed to the link
// opener. No test connects to it.
constexpr const char* kLink = "https://store.example/q8m/download";

// JUCE's AudioProcessor constructor takes its wrapper type from this static setting, so it has to
// be set before the processor is made. It goes back to undefined afterwards, or the next processor
// made without a type of its own would inherit this one.
std::unique_ptr<AudioPluginAudioProcessor> makeProcessor(Wrapper wrapper)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(wrapper);
    auto processor = std::make_unique<AudioPluginAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// Calls createEditor directly, so each call makes a new editor and two can be open on one
// processor at a time. The caller owns the result and must destroy it before the processor. If the
// editor is of another type the EXPECT fails and null comes back.
std::unique_ptr<AudioPluginAudioProcessorEditor> openEditorWithSplash(AudioPluginAudioProcessor& processor)
{
    auto* editor = dynamic_cast<AudioPluginAudioProcessorEditor*>(processor.createEditor());
    EXPECT_NE(editor, nullptr);
    return std::unique_ptr<AudioPluginAudioProcessorEditor>(editor);
}

// One version entry in which the number alone varies. The tests rely on 2.0.0 not counting as
// newer than the running plug-in and on 2.1.0 counting as newer.
std::string versionAnswer(const std::string& number)
{
    return "<versions><version app=\"Q8MElectricPiano\" number=\"" + number + "\" os=\"Windows\" link=\"" + kLink +
           "\"/></versions>";
}

// Counts the change messages of a splash screen.
class EndListener : public juce::ChangeListener
{
public:
    // Registers with the splash here and leaves it in the destructor, so the splash must outlive
    // the listener. Declare the listener after whatever owns the splash.
    explicit EndListener(Q8MSplashScreen& splashScreen) : splash(splashScreen) { splash.addChangeListener(this); }
    ~EndListener() override { splash.removeChangeListener(this); }
    // Change messages are asynchronous in JUCE: the count rises when the message loop runs or
    // dispatchPendingMessages is called, not at the moment the splash ends.
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++ends; }

    int ends = 0;

private:
    Q8MSplashScreen& splash;
};

// The splash on a progress of the test's own: `percent` at time `nowMs`, which tickTo advances.
class SplashTicks
{
public:
    // The splash's progress callback captures this and reads percentAt and nowMs, so both are
    // declared before splash and are ready even if its constructor asks for the progress. The
    // listener comes last because it registers with the finished splash.
    explicit SplashTicks(std::function<float(int nowMs)> progress)
        : percentAt(std::move(progress)), splash([this] { return percentAt(nowMs); }), listener(splash)
    {
        splash.setSize(800, 550);
        // A JUCE component starts out hidden. Without this call the later check that the splash
        // hides at its end would prove nothing.
        splash.setVisible(true);
    }

    // One tick of the timer, 250 ms later than the last.
    void tick()
    {
        // Time moves before the tick, so the tick reads the progress of the new time. The first
        // one sees 250 ms, and loading complete at 1600 ms is first noticed at 1750 ms.
        nowMs += Q8MSplashScreen::timerIntervalMs;
        splash.tick();
        // Delivers a pending change message at once, so the listener's count is up to date when
        // tick returns, with no message loop running.
        splash.dispatchPendingMessages();
    }

    // Ticks until the splash ends or limitMs is reached; the time it ended, or -1.
    int runUntilEnd(int limitMs)
    {
        // The limit ends the loop for a splash that waits for loading for ever: 20000 ms are 80
        // ticks.
        while (!splash.hasEnded() && nowMs < limitMs)
            tick();
        return splash.hasEnded() ? nowMs : -1;
    }

    // The order of these four members is their order of construction, and the splash's callback
    // depends on the first two.
    std::function<float(int)> percentAt;
    int nowMs = 0;
    Q8MSplashScreen splash;
    EndListener listener;
};

// Base of the tests here. As the version service is unset by default, a test that drives a splash
// to its end asks no server unless it called useVersionService first.
class SplashScreenTest : public EditorTest
{
protected:
    // The version service of this test's server, as the installation's setting.
    void useVersionService(const LocalHttpServer& server)
    {
        // emplace destroys the former setting before it makes the new one, so two settings of the
        // variable never overlap. The tests call this before they make the processor.
        versionService.emplace(kVersionCheckVariable, server.getUrl("/API/version.php"));
    }

    // Drives the splash to its end and delivers it, as the timer and the message loop would.
    static void endSplashOf(AudioPluginAudioProcessorEditor& editor)
    {
        Q8MSplashScreen* splash = editor.getSplashScreen();
        // An ASSERT in a helper leaves the helper, not the test. After a failure here the calling
        // test carries on and may report further failures that follow from this one.
        ASSERT_NE(splash, nullptr);
        // The splash counts its time in ticks, so this loop takes next to no real time. The limit
        // of 10000 counted ms stops it if loading never completes.
        while (!splash->hasEnded() && splash->getElapsedMs() < 10000)
            splash->tick();
        ASSERT_TRUE(splash->hasEnded());
        // The editor is told of the end inside this call. When it returns, a current editor has
        // taken the splash away and has started the update check if one is due.
        splash->dispatchPendingMessages();
    }

    // No version service unless a test names one.
    std::optional<q8m_test::ScopedEnvironment> versionService { std::in_place, kVersionCheckVariable, std::nullopt };
};

// Checks the rule twice: as a plain function of opening count and wrapper, then on real editors
// whose processor does the counting.
TEST_F(SplashScreenTest, TheRuleShowsItOnTheFirstOpeningAndOnTheFirstTwoUnderVst2)
{
    struct Row
    {
        Wrapper wrapper;
        const char* name;
        // The last opening count at which the splash still shows.
        int openingsWithSplash;
    };
    const Row rows[] = {
        { juce::AudioProcessor::wrapperType_VST, "VST2", 2 },
        { juce::AudioProcessor::wrapperType_VST3, "VST3", 1 },
        { juce::AudioProcessor::wrapperType_Standalone, "standalone", 1 },
        { juce::AudioProcessor::wrapperType_AudioUnit, "AU", 1 },
        { juce::AudioProcessor::wrapperType_Undefined, "CLAP and others", 1 },
    };
    // The rule is a simple limit, so count 0 passes as well. For VST2 the counts 0, 1 and 2 give
    // true and 3 and 4 give false; for the other wrappers it turns false at 2.
    for (const Row& row : rows)
        for (int count = 0; count <= 4; ++count)
            EXPECT_EQ(AudioPluginAudioProcessorEditor::splashRuleHolds(count, row.wrapper),
                      count <= row.openingsWithSplash)
                << row.name << " opening " << count;

    // Real editors opened one after another, over the processor's own count.
    for (const Row& row : rows)
    {
        if (row.wrapper == juce::AudioProcessor::wrapperType_Standalone)
            continue; // its loader runs at once: the same count, see the loading tests
        // A fresh processor for each wrapper, because the opening count belongs to the processor
        // and would carry over from the row before.
        std::unique_ptr<AudioPluginAudioProcessor> processor = makeProcessor(row.wrapper);
        ASSERT_EQ(processor->getWrapperType(), row.wrapper);
        for (int opening = 1; opening <= 3; ++opening)
        {
            // The editor is destroyed at the end of each round while the count keeps rising, so
            // the count is of openings and not of editors open at the moment.
            std::unique_ptr<AudioPluginAudioProcessorEditor> editor = openEditorWithSplash(*processor);
            ASSERT_EQ(processor->getEditorOpenCount(), opening);
            Q8MSplashScreen* splash = editor->getSplashScreen();
            const bool shown = opening <= row.openingsWithSplash;
            EXPECT_EQ(splash != nullptr, shown) << row.name << " opening " << opening;
            if (splash == nullptr)
                continue;
            EXPECT_EQ(splash->getParentComponent(), editor.get());
            // In JUCE a child with a higher index is drawn in front, so the splash hides the panel
            // beneath it.
            EXPECT_GT(editor->getIndexOfChildComponent(splash),
                      editor->getIndexOfChildComponent(&editor->getMainPanel()))
                << "above the main panel";
            EXPECT_EQ(splash->getBounds(), editor->getLocalBounds());
            EXPECT_TRUE(splash->isVisible());
        }
    }
}

// Two conditions must both hold for the end: 2000 ms have been counted, and 500 ms have passed
// since the tick that first saw 100 percent. Ends therefore fall on multiples of 250 ms.
TEST_F(SplashScreenTest, ItEndsAtTwoSecondsOrHalfASecondAfterLateLoadingCounted)
{
    struct Row
    {
        const char* what;
        int completeAtMs; // -1: never
        int endsAtMs;     // -1: never
        // Depends on the progress at the opening: the bar is left out when loading is already
        // complete by then.
        bool barShown;
    };
    // Complete at 1400 ms is seen at 1500, and 500 more gives 2000, just the minimum. Complete at
    // 1600 is seen at 1750 and ends at 2250. Complete at 3100 is seen at 3250 and ends at 3750.
    const Row rows[] = {
        { "complete at open", 0, 2000, false },    { "complete at 0.5 s", 500, 2000, true },
        { "complete at 1.4 s", 1400, 2000, true }, { "complete at 1.6 s", 1600, 2250, true },
        { "complete at 3.1 s", 3100, 3750, true }, { "never complete", -1, -1, true },
    };
    for (const Row& row : rows)
    {
        SplashTicks run(
            [&row](int nowMs) { return row.completeAtMs >= 0 && nowMs >= row.completeAtMs ? 100.0f : 40.0f; });
        // Read before the first tick: the bar's visibility is already settled when the splash
        // opens.
        EXPECT_EQ(run.splash.getProgressBar().isVisible(), row.barShown) << row.what;
        EXPECT_EQ(run.runUntilEnd(20000), row.endsAtMs) << row.what;
        // Exactly one message for a splash that ended and none for one that did not. The editor
        // acts on this message, so a second one would repeat its work.
        EXPECT_EQ(run.listener.ends, row.endsAtMs >= 0 ? 1 : 0) << row.what;
        EXPECT_EQ(run.splash.isVisible(), row.endsAtMs < 0) << row.what << ": hidden at its end";
        // The callback gives percent from 0 to 100 and the splash shows a fraction from 0 to 1, so
        // 40 becomes 0.4. The tolerance covers the step from float to double.
        EXPECT_NEAR(run.splash.getShownProgress(), row.endsAtMs >= 0 ? 1.0 : 0.4, 1e-6) << row.what;
        // Once ended, further ticks change nothing.
        run.tick();
        EXPECT_EQ(run.listener.ends, row.endsAtMs >= 0 ? 1 : 0) << row.what;
    }
}

TEST_F(SplashScreenTest, TheBarFollowsTheLoadingPercentageToTheFull)
{
    const float steps[] = { 0.0f, 25.0f, 50.0f, 75.0f, 100.0f };
    // A new step every 500 ms, held at the last one from 2000 ms on: 750 / 500 is 1 and gives 25
    // percent, 2500 / 500 is 5 and is cut to 4, which gives 100.
    SplashTicks run([&steps](int nowMs) { return steps[std::min(4, nowMs / 500)]; });
    ASSERT_TRUE(run.splash.getProgressBar().isVisible());
    std::vector<double> shown;
    while (!run.splash.hasEnded() && run.nowMs < 10000)
    {
        run.tick();
        shown.push_back(run.splash.getShownProgress());
    }
    // One value for each tick from 250 to 2500 ms. The 100 percent appear at the eighth tick and
    // stay for two more, the half second before the end. Quarters are exact in binary, so the
    // vectors can be compared without a tolerance.
    const std::vector<double> expected = { 0.0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1.0, 1.0, 1.0 };
    EXPECT_EQ(shown, expected) << "complete at 2.0 s, ended at 2.5 s";
    EXPECT_EQ(run.nowMs, 2500);
    EXPECT_TRUE(run.splash.getProgressBar().isVisible()) << "the bar keeps its visibility";
}

// A host may open the editor before it calls prepareToPlay. Progress then stays at 0 percent, and
// a splash that waited for 100 would stay for ever, so it has to end at the minimum time.
TEST_F(SplashScreenTest, APluginEditorOpenedBeforeItsFirstPreparationStillEnds)
{
    std::unique_ptr<AudioPluginAudioProcessor> processor = makeProcessor(juce::AudioProcessor::wrapperType_VST3);
    ASSERT_FALSE(processor->hasLoadingBegun());
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor = openEditorWithSplash(*processor);
    Q8MSplashScreen* splash = editor->getSplashScreen();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(processor->getLoadingProgress().percent, 0.0f) << "nothing loads before the first preparation";
    EXPECT_FALSE(splash->getProgressBar().isVisible()) << "no loading to show";

    // Declared after the editor, so it is destroyed first and can still leave the splash.
    EndListener listener(*splash);
    // Seven ticks make 1750 ms, one short of the minimum. No message loop runs in between, so the
    // splash's own timer adds none.
    for (int tick = 1; tick < 8; ++tick)
        splash->tick();
    EXPECT_FALSE(splash->hasEnded());
    splash->tick();
    EXPECT_TRUE(splash->hasEnded()) << "the eighth tick, 2.0 s";
    splash->dispatchPendingMessages();
    EXPECT_EQ(listener.ends, 1);
    // The pointer is still good here: the editor drops the splash from its children but keeps the
    // object.
    EXPECT_EQ(splash->getParentComponent(), nullptr) << "the editor took it away";
    EXPECT_FALSE(processor->hasLoadingBegun());

    // Preparing later loads as usual.
    processor->prepareToPlay(48000.0, 512);
    EXPECT_TRUE(processor->hasLoadingBegun());
    // Loading under a plug-in wrapper happens inside prepareToPlay, so the progress is complete as
    // soon as the call returns.
    EXPECT_EQ(processor->getLoadingProgress().percent, 100.0f);
}

TEST_F(SplashScreenTest, APluginEditorOpenedAfterPreparationSeesLoadingCompleteAndEndsAtTwoSeconds)
{
    std::unique_ptr<AudioPluginAudioProcessor> processor = makeProcessor(juce::AudioProcessor::wrapperType_VST3);
    processor->prepareToPlay(48000.0, 512);
    ASSERT_EQ(processor->getLoadingProgress().percent, 100.0f);
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor = openEditorWithSplash(*processor);
    Q8MSplashScreen* splash = editor->getSplashScreen();
    ASSERT_NE(splash, nullptr);
    EXPECT_FALSE(splash->getProgressBar().isVisible());
    endSplashOf(*editor);
    // Loading was complete from the first tick at 250 ms, so the half second was over long before
    // and the minimum of eight ticks decides.
    EXPECT_EQ(splash->getElapsedMs(), 2000);
    EXPECT_DOUBLE_EQ(splash->getShownProgress(), 1.0);
    EXPECT_EQ(splash->getParentComponent(), nullptr);
}

// The one test with a real loading thread beside the splash. Ticks are called by hand, so counted
// time and real time are unrelated here.
TEST_F(SplashScreenTest, TheStandaloneSplashWatchesTheLoadingThreadToTheFullAndGoesAway)
{
    std::unique_ptr<AudioPluginAudioProcessor> processor = makeProcessor(juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_TRUE(processor->hasLoadingBegun()) << "the standalone application loads at once";
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor = openEditorWithSplash(*processor);
    Q8MSplashScreen* splash = editor->getSplashScreen();
    ASSERT_NE(splash, nullptr);

    // Ticks driven; real time passes only while the loader still works.
    while (!splash->hasEnded() && splash->getElapsedMs() < 40000)
    {
        // Read before the tick, which asks for the progress again. Loading only moves forward, so
        // what the splash shows can be more than this value but not less.
        const float before = processor->getLoadingProgress().percent;
        splash->tick();
        EXPECT_GE(splash->getShownProgress(), before / 100.0 - 1e-6);
        // The first seven ticks run without a pause. From 2000 counted ms on, the end depends on
        // the loader alone, and the sleep gives its thread real time to work.
        if (!splash->hasEnded() && splash->getElapsedMs() >= 2000)
            juce::Thread::sleep(5);
    }
    ASSERT_TRUE(splash->hasEnded());
    EXPECT_EQ(processor->getLoadingProgress().percent, 100.0f);
    EXPECT_DOUBLE_EQ(splash->getShownProgress(), 1.0) << "it reached 100 %";
    EXPECT_GE(splash->getElapsedMs(), 2000);
    EXPECT_FALSE(splash->isVisible());
    splash->dispatchPendingMessages();
    EXPECT_EQ(splash->getParentComponent(), nullptr);
    EXPECT_EQ(editor->getSplashScreen(), splash) << "kept until the editor goes";
}

TEST_F(SplashScreenTest, ItCoversTheEditorWithTheBarBelowTheMiddleAtAnySize)
{
    std::unique_ptr<AudioPluginAudioProcessor> processor = makeProcessor(juce::AudioProcessor::wrapperType_VST3);
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor = openEditorWithSplash(*processor);
    Q8MSplashScreen* splash = editor->getSplashScreen();
    ASSERT_NE(splash, nullptr);
    struct Row
    {
        int width, height;
        juce::Rectangle<int> bar;
    };
    // The bar is half as wide as the editor and starts at a quarter of its width. Its top is half
    // the height plus two bar heights in whole numbers: 825 / 2 is 412, plus 2 * 37 gives 486; 413
    // / 2 is 206, plus 2 * 18 gives 242.
    for (const Row& row : { Row { 800, 550, { 200, 325, 400, 25 } }, Row { 1200, 825, { 300, 486, 600, 37 } },
                            Row { 600, 413, { 150, 242, 300, 18 } } })
    {
        editor->setSize(row.width, row.height);
        EXPECT_EQ(splash->getBounds(), juce::Rectangle<int>(0, 0, row.width, row.height));
        EXPECT_EQ(splash->getProgressBar().getBounds(), row.bar) << row.width;
    }
    // Taking the focus would draw key presses away from the editor and its host while the splash
    // is up.
    EXPECT_FALSE(splash->getWantsKeyboardFocus());
    EXPECT_EQ(splash->getTitle(), "Q8M Electric Piano");
}

TEST_F(SplashScreenTest, SnapshotsShowTheTitleOnBlackWithAndWithoutTheBar)
{
    struct Row
    {
        const char* name;
        float percent;
    };
    for (const Row row : { Row { "splash-800x550-loading", 60.0f }, Row { "splash-800x550", 100.0f } })
    {
        float percent = row.percent;
        // A splash on its own, without editor or processor. Its callback refers to the local
        // percent, which is declared first and so outlives it.
        Q8MSplashScreen splash([&percent] { return percent; });
        splash.setSize(800, 550);
        // A single tick is far from the end at 2000 ms. Even four more from the splash's own timer
        // during the 1200 ms below would make only 1250, so the splash is still up when it is
        // drawn.
        splash.tick();
        // The bar moves towards what it shows on its own timer.
        q8m_test::runMessagesFor(std::chrono::milliseconds(1200));
        const juce::Image image = q8m_test::drawn(splash);
        EXPECT_TRUE(q8m_test::writeSnapshot(image, row.name).existsAsFile()) << row.name;

        EXPECT_EQ(image.getPixelAt(5, 5).getARGB(), 0xFF000000u) << row.name;
        EXPECT_EQ(image.getPixelAt(790, 540).getARGB(), 0xFF000000u) << row.name;
        const juce::Rectangle<int> titleArea(250, 255, 300, 40);
        // Text is rendered differently on each platform, so the test asks for a number of nearly
        // white pixels and not for an exact picture.
        EXPECT_GT(q8m_test::countPixelsOfColour(image, titleArea, juce::Colours::white, 8), 200) << row.name;
        const juce::Rectangle<int> barArea(200, 325, 400, 25);
        const int black = q8m_test::countPixelsOfColour(image, barArea, juce::Colours::black, 8);
        const int area = barArea.getWidth() * barArea.getHeight();
        if (row.percent < 100.0f)
        {
            EXPECT_LT(black, area / 2) << "the bar is drawn";
            // Filled to 60 % of its width (x 440), the rest its background.
            const juce::ProgressBar& bar = splash.getProgressBar();
            // The area starts at x 200 and is 400 wide, so 60 percent ends at 200 + 240 = 440. The
            // pixel at 300 lies in the filled part and the one at 550 in the rest; y 337 is the
            // middle of the bar, clear of its edges.
            EXPECT_EQ(q8m_test::countPixelsOfColour(image, { 300, 337, 1, 1 },
                                                    bar.findColour(juce::ProgressBar::foregroundColourId), 8),
                      1);
            EXPECT_EQ(q8m_test::countPixelsOfColour(image, { 550, 337, 1, 1 },
                                                    bar.findColour(juce::ProgressBar::backgroundColourId), 8),
                      1);
        }
        else
        {
            EXPECT_EQ(black, area) << "no bar once loading is complete";
        }
    }
}

TEST_F(SplashScreenTest, TheVersionCheckStartsAtTheSplashsEndWithTheFormFields)
{
    LocalHttpServer server({ { 200, versionAnswer("2.0.0") } });
    useVersionService(server);
    std::unique_ptr<AudioPluginAudioProcessor> processor = makeProcessor(juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE(processor->getSettings().getUpdateCheck());
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor = openEditorWithSplash(*processor);
    Q8MSplashScreen* splash = editor->getSplashScreen();
    ASSERT_NE(splash, nullptr);
    // Seven ticks leave the splash one short of its end, so the dispatch after them has no end to
    // deliver. endSplashOf then needs just one more tick.
    for (int tick = 1; tick < 8; ++tick)
        splash->tick();
    splash->dispatchPendingMessages();
    EXPECT_FALSE(editor->getUpdateChecker().isChecking()) << "nothing before the splash's end";

    endSplashOf(*editor);
    EXPECT_TRUE(editor->getUpdateChecker().isChecking());
    ASSERT_TRUE(server.waitForRequests(1, kWait));
    // The end of the check reaches the editor through the message loop, so the loop has to run
    // here; waiting for the server's request alone would leave the checker busy.
    ASSERT_TRUE(q8m_test::runMessagesUntil([&] { return !editor->getUpdateChecker().isChecking(); }, kWait));
    const std::vector<LocalHttpServer::Request> requests = server.getRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/API/version.php");
    EXPECT_EQ(requests[0].body, "app=Q8MElectricPiano&os=" + UpdateChecker::getPlatformName().toStdString());
    // The answer named 2.0.0, which is not newer, so the check ends without an offer.
    EXPECT_FALSE(editor->getUpdateChecker().isNewVersionFound());

    // The second editor of the processor shows no splash and asks nothing.
    editor.reset();
    std::unique_ptr<AudioPluginAudioProcessorEditor> second = openEditorWithSplash(*processor);
    EXPECT_EQ(second->getSplashScreen(), nullptr);
    // Gives a check started by mistake 100 ms to show itself before the counts are read.
    q8m_test::runMessagesFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(second->getUpdateChecker().isChecking());
    EXPECT_EQ(server.getRequests().size(), 1u);
}

TEST_F(SplashScreenTest, UnderVst2TheSecondEditorStillChecksAndTheThirdDoesNot)
{
    // One answer for each of the two openings expected to ask.
    LocalHttpServer server({ { 200, versionAnswer("2.0.0") }, { 200, versionAnswer("2.0.0") } });
    useVersionService(server);
    std::unique_ptr<AudioPluginAudioProcessor> processor = makeProcessor(juce::AudioProcessor::wrapperType_VST);
    for (int opening = 1; opening <= 2; ++opening)
    {
        std::unique_ptr<AudioPluginAudioProcessorEditor> editor = openEditorWithSplash(*processor);
        endSplashOf(*editor);
        // The server counts its requests over both rounds, so the second round waits for two.
        // Waiting for the checker as well keeps the editor alive until its answer is in.
        ASSERT_TRUE(server.waitForRequests(static_cast<std::size_t>(opening), kWait)) << opening;
        ASSERT_TRUE(q8m_test::runMessagesUntil([&] { return !editor->getUpdateChecker().isChecking(); }, kWait));
    }
    std::unique_ptr<AudioPluginAudioProcessorEditor> third = openEditorWithSplash(*processor);
    EXPECT_EQ(third->getSplashScreen(), nullptr);
    q8m_test::runMessagesFor(std::chrono::milliseconds(100));
    EXPECT_EQ(server.getRequests().size(), 2u);
}

TEST_F(SplashScreenTest, WithTheSettingOffOrNoServiceTheSplashEndsAndNothingIsAsked)
{
    // The server would offer 2.1.0, so a request sent in spite of the row's setting would be seen
    // at the end of the test.
    LocalHttpServer server({ { 200, versionAnswer("2.1.0") } });
    struct Row
    {
        const char* what;
        bool setting;
        bool service;
    };
    for (const Row row : { Row { "setting off", false, true }, Row { "no service", true, false } })
    {
        // Both branches set the variable anew, because the first row leaves the service in place
        // and the second must run without it.
        if (row.service)
            useVersionService(server);
        else
            versionService.emplace(kVersionCheckVariable, std::nullopt);
        std::unique_ptr<AudioPluginAudioProcessor> processor = makeProcessor(juce::AudioProcessor::wrapperType_VST3);
        processor->getSettings().setUpdateCheck(row.setting);
        std::unique_ptr<AudioPluginAudioProcessorEditor> editor = openEditorWithSplash(*processor);
        endSplashOf(*editor);
        // Shows that the editor did handle the end. The missing check is then due to the setting
        // or the service and not to a lost message.
        EXPECT_EQ(editor->getSplashScreen()->getParentComponent(), nullptr) << row.what << ": the end was handled";
        q8m_test::runMessagesFor(std::chrono::milliseconds(100));
        EXPECT_FALSE(editor->getUpdateChecker().isChecking()) << row.what;
    }
    EXPECT_TRUE(server.getRequests().empty());
}

// With two editors on one processor the newer one is in charge. The older one stops looking after
// its splash, though the splash itself still runs to its end.
TEST_F(SplashScreenTest, AnEditorOverTakenByAnotherNeitherSizesItsSplashNorChecks)
{
    LocalHttpServer server({ { 200, versionAnswer("2.1.0") } });
    useVersionService(server);
    std::unique_ptr<AudioPluginAudioProcessor> processor = makeProcessor(juce::AudioProcessor::wrapperType_VST3);
    std::unique_ptr<AudioPluginAudioProcessorEditor> first = openEditorWithSplash(*processor);
    Q8MSplashScreen* splash = first->getSplashScreen();
    ASSERT_NE(splash, nullptr);
    std::unique_ptr<AudioPluginAudioProcessorEditor> second = openEditorWithSplash(*processor);
    EXPECT_EQ(second->getSplashScreen(), nullptr);

    first->setSize(1200, 825);
    // The splash keeps the 800 x 550 it got when the first editor opened, while that editor has
    // grown.
    EXPECT_EQ(splash->getBounds(), juce::Rectangle<int>(0, 0, 800, 550)) << "not sized any more";
    endSplashOf(*first);
    EXPECT_FALSE(splash->isVisible()) << "it still fades out by itself";
    // The message was delivered by endSplashOf, but this editor ignored it: the splash is hidden
    // and yet still its child, and no check follows.
    EXPECT_EQ(splash->getParentComponent(), first.get()) << "the end is not taken up";
    q8m_test::runMessagesFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(first->getUpdateChecker().isChecking());
    EXPECT_TRUE(server.getRequests().empty());
}

// The offer of a newer version, answered with each button of the alert.
class UpdateOfferTest : public SplashScreenTest
{
protected:
    // Texts in the order of the alert's children, with children that are not text buttons skipped.
    // The comparison in the test depends on that order.
    static juce::StringArray buttonTextsOf(const juce::AlertWindow& alert)
    {
        juce::StringArray texts;
        for (juce::Component* child : alert.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*>(child))
                texts.add(button->getButtonText());
        return texts;
    }

    // The alert on screen titled "Update"; null when there is none.
    static juce::AlertWindow* findUpdateAlert()
    {
        // The alert is a window of its own and not a child of the editor, so it is looked for
        // among JUCE's top-level windows. The tests poll this to see the alert come and go.
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*>(juce::TopLevelWindow::getTopLevelWindow(i)))
                if (alert->getName() == "Update")
                    return alert;
        return nullptr;
    }
};

TEST_F(UpdateOfferTest, ANewerVersionIsOfferedAndDownloadOpensItsHttpsAddressOnly)
{
    struct Row
    {
        const char* button;
        int opened;
    };
    for (const Row row : { Row { "Download", 1 }, Row { "Not now", 0 } })
    {
        // Each row has its own server with one answer, and the service setting is renewed to name
        // it.
        LocalHttpServer server({ { 200, versionAnswer("2.1.0") } });
        useVersionService(server);
        std::unique_ptr<AudioPluginAudioProcessor> processor = makeProcessor(juce::AudioProcessor::wrapperType_VST3);
        std::unique_ptr<AudioPluginAudioProcessorEditor> editor = openEditorWithSplash(*processor);
        std::vector<juce::String> opened;
        // Takes the place of opening a browser: the address is recorded and true reports success.
        editor->setLinkOpener([&opened](const juce::URL& url) {
            opened.push_back(url.toString(true));
            return true;
        });
        endSplashOf(*editor);

        juce::AlertWindow* alert = nullptr;
        // The condition stores the window it finds, so alert is set when the wait succeeds.
        ASSERT_TRUE(q8m_test::runMessagesUntil([&] { return (alert = findUpdateAlert()) != nullptr; }, kWait))
            << row.button;
        EXPECT_TRUE(editor->getUpdateChecker().isNewVersionFound());
        EXPECT_EQ(alert->getDescription(),
                  "Update. A newer version 2.1.0 is available.\nWould you like to download it?");
        EXPECT_EQ(alert->getAlertType(), juce::MessageBoxIconType::InfoIcon);
        EXPECT_EQ(buttonTextsOf(*alert), juce::StringArray({ "Download", "Not now" }));

        alert->triggerButtonClick(row.button);
        ASSERT_TRUE(q8m_test::runMessagesUntil([] { return findUpdateAlert() == nullptr; }, kWait)) << row.button;
        // The alert may be gone before its answer has been handled. These 50 ms let an address
        // opened late still count, which matters most for the row that expects none.
        q8m_test::runMessagesFor(std::chrono::milliseconds(50));
        ASSERT_EQ(static_cast<int>(opened.size()), row.opened) << row.button;
        if (row.opened == 1)
        {
            EXPECT_EQ(opened[0], kLink);
        }
    }
}

TEST_F(UpdateOfferTest, TheOfferMessageNamesTheVersion)
{
    // The parts are written as whole numbers, so the middle one stays 10 and is not shortened like
    // a decimal.
    EXPECT_EQ(AudioPluginAudioProcessorEditor::getUpdateMessage({ 3, 10, 2 }),
              "A newer version 3.10.2 is available.\nWould you like to download it?");
}
} // namespace
