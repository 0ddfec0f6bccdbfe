// The about page on a real processor in the temporary installation: opened by its id and closed
// by its button, the version, format and the folders the program really uses, ten clicks to the
// diagnostic view, the engine's figures there and their refresh, and snapshots of both views.
#include "InfoPagesTestSupport.h"

#include "AboutPageComponent.h"
#include "OverlayComponentHolder.h"
#include "PresetDatabase.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using q8m_test::EditorTest;
using q8m_test::findPage;
using q8m_test::pressOn;

#if JUCE_DEBUG
// This follows the build of the test, so the test and the page's code must be compiled in the same
// mode for the expected text to match.
constexpr const char* kBuildMode = "Debug Mode";
#else
constexpr const char* kBuildMode = "Release Mode";
#endif

// A processor whose live figures the test sets.
class FiguresProcessor : public AudioPluginAudioProcessor
{
public:
    double cpuLoad = 0.0;
    int voices = 0;
    int effects = 0;

    // The page is given this processor in place of a real one's figures and reads them through
    // these virtual getters, so a test can change them without playing a note.
    double getCpuLoad() const override { return cpuLoad; }
    int getNumVoicesInUse() const override { return voices; }
    int getNumEffectsInUse() const override { return effects; }
};

class AboutPageTest : public EditorTest
{
protected:
    AboutPageTest()
    {
        editor = q8m_test::openEditor(processor);
        // The page belongs to the editor's overlay holder; this pointer does not own it and is
        // valid as long as the editor is open. It is null if the holder has no such page, which
        // the tests check before use.
        page = findPage<AboutPageComponent>(holder());
    }

    OverlayComponentHolder& holder() { return editor->getMainPanel().getOverlayHolder(); }

    void openPage()
    {
        // Showing makes the existing page visible and creates no new one, so what the page
        // remembers lasts from one showing to the next unless it resets it itself.
        holder().showPage(OverlayPages::pageAbout);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->isVisible());
    }

    void clickTimes(int count)
    {
        for (int i = 0; i < count; ++i)
            pressOn(*page);
    }

    // The processor is declared before the editor and so destroyed after it, as the editor works
    // on it until the end.
    AudioPluginAudioProcessor processor;
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
    AboutPageComponent* page = nullptr;
};

TEST_F(AboutPageTest, OpensByItsIdInThePageAreaAndClosesWithItsButton)
{
    ASSERT_NE(page, nullptr) << "the holder makes the page with the editor";
    EXPECT_FALSE(page->isVisible());
    openPage();
    EXPECT_EQ(holder().getPageTitle(), "About");
    EXPECT_EQ(page->getBounds(), juce::Rectangle<int>(32, 46, 640, 376));
    // The text keeps 16 pixels at the sides; the button strip is an eighth of the height, its
    // button the left quarter, 3 pixels in.
    EXPECT_EQ(page->getTextArea(), juce::Rectangle<int>(16, 0, 608, 329));
    // Across, 608 less 3 on either side is 602, and a quarter of that in whole pixels is 150.
    // Downwards, 335 + 38 = 373 leaves 3 of the page's 376.
    EXPECT_EQ(page->getCloseButton().getBounds(), juce::Rectangle<int>(19, 335, 150, 38));
    EXPECT_EQ(page->getCloseButton().getButtonText(), "Close");

    page->getCloseButton().triggerClick();
    // triggerClick() only posts a message, so the queue has to run once before the closing can be
    // seen.
    q8m_test::MessageThreadTest::runQueuedMessagesOnce();
    EXPECT_FALSE(holder().isVisible());
    EXPECT_FALSE(page->isVisible());
    EXPECT_FALSE(holder().isPageShown());
}

TEST_F(AboutPageTest, ShowsTheVersionFormatAndTheFoldersInUse)
{
    openPage();
    // The entire text is compared, blank lines included, so a new entry on the page has to be
    // added here as well. The type is "Undefined" because the test makes the processor directly,
    // without a plug-in wrapper.
    const juce::String expected = "Name\nQ8M Electric Piano\n\nVersion\n2.0.0\n\nPlugin Type\nUndefined\n\n"
                                  "User Data Path\n" +
                                  install.getUserFolder().getFullPathName() + "\n\nFactory Data Path\n" +
                                  install.getDataFolder().getFullPathName() + "\n\n";
    EXPECT_EQ(page->getText(), expected);
    EXPECT_FALSE(page->getText().containsChar('\\')) << "folders of this system, not of another";
    EXPECT_TRUE(install.getUserFolder().getChildFile("Preset").isDirectory()) << "the user folder is made on demand";
}

TEST_F(AboutPageTest, TenthClickShowsTheDiagnosticViewAndHidingRestartsTheCount)
{
    openPage();
    // Nine clicks in the first showing and one in the second make ten in all but must not count
    // together; 1 + 8 + 1 in the second showing do.
    clickTimes(9);
    EXPECT_FALSE(page->isShowingDetails()) << "nine clicks";
    holder().hideAllPages();
    holder().showPage(OverlayPages::pageAbout);
    clickTimes(1);
    EXPECT_FALSE(page->isShowingDetails()) << "the count starts again with each showing";
    clickTimes(8);
    EXPECT_FALSE(page->isShowingDetails());
    clickTimes(1);
    EXPECT_TRUE(page->isShowingDetails()) << "ten clicks of one showing";
    // Further clicks must not switch back, and hiding restarts only a count that has not yet
    // reached ten.
    clickTimes(5);
    holder().hideAllPages();
    holder().showPage(OverlayPages::pageAbout);
    EXPECT_TRUE(page->isShowingDetails()) << "for the rest of the page's life";
}

TEST_F(AboutPageTest, DiagnosticViewBeforeTheFirstPrepareShowsNoEngine)
{
    openPage();
    clickTimes(AboutPageComponent::clicksForDetails);
    ASSERT_TRUE(page->isShowingDetails());
    // Before prepareToPlay there is no engine to ask: the channels then read -1, not 0, and all
    // rates and blocks are zero.
    const juce::String expected =
        "Name: Q8M Electric Piano\nVersion: 2.0.0\nWrapper Type: Undefined\nSDK Version: " +
        juce::SystemStats::getJUCEVersion() + "\nCompiler: " + kBuildMode +
        "\n\nNumber of Audio Channels -1:\npgn: samplerate=0.0 block=0,\ndsp: samplerate=0.0 block=0,\n"
        "Voice in use = 0,\nEffect in use = 0,\ncpu load = 0.0 %,\n\nUser Preset Path:\n" +
        install.getUserFolder().getChildFile("Preset").getFullPathName() + "\nFactory Preset Path:\n" +
        install.getDataFolder().getChildFile("Preset").getFullPathName() +
        "\nNumber of Presets: " + juce::String(processor.getPresetDatabase().getPresetCount()) + "\n";
    EXPECT_EQ(page->getText(), expected);
}

TEST_F(AboutPageTest, DiagnosticViewShowsTheRatesAndVoicesOfTheRunningEngine)
{
    processor.prepareToPlay(44100.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int note : { 60, 64, 67 })
        midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
    processor.processBlock(buffer, midi);
    // The second block gets no events. The notes have had no note-off, so they are still held and
    // keep their voices.
    midi.clear();
    processor.processBlock(buffer, midi);
    ASSERT_GT(processor.getNumVoicesInUse(), 0) << "held notes sound";

    openPage();
    clickTimes(AboutPageComponent::clicksForDetails);
    // The page read its figures when it was made, before the notes: its timer brings them.
    q8m_test::runMessageLoopFor(3 * AboutPageComponent::refreshPeriodMs);
    const juce::String text = page->getText();
    EXPECT_TRUE(text.contains("Number of Audio Channels 2:\n")) << text;
    EXPECT_TRUE(text.contains("pgn: samplerate=44100.0 block=512,\n")) << text;
    // The host's block of 512 appears in the line above, while this one shows 64: the engine
    // divides each host block into 512 / 64 = 8 parts.
    EXPECT_TRUE(text.contains("dsp: samplerate=44100.0 block=64,\n")) << text;
    // No audio is processed after the second block, so the number of voices stands still and the
    // page can be compared with the processor directly.
    EXPECT_TRUE(text.contains("Voice in use = " + juce::String(processor.getNumVoicesInUse()) + ",\n")) << text;
    EXPECT_FALSE(text.contains("Voice in use = 0,")) << text;
}

// A page of its own, on a processor whose figures the test sets.
class AboutPageFiguresTest : public EditorTest
{
protected:
    FiguresProcessor processor;
};

TEST_F(AboutPageFiguresTest, TimerRefreshesTheLiveFiguresAndTheLoadIsInPercent)
{
    // Set before the page is made, because the page reads the figures on construction and shows
    // them until its timer first fires.
    processor.voices = 2;
    AboutPageComponent page(processor);
    page.setSize(640, 376);
    q8m_test::pressOn(page);
    // The loop starts at 1 because one click has already been made above; together they are
    // exactly clicksForDetails.
    for (int i = 1; i < AboutPageComponent::clicksForDetails; ++i)
        q8m_test::pressOn(page);
    ASSERT_TRUE(page.isShowingDetails());
    EXPECT_TRUE(page.getText().contains("Voice in use = 2,\nEffect in use = 0,\ncpu load = 0.0 %,\n"));

    processor.voices = 7;
    processor.effects = 3;
    // The load is a fraction of 1: 0.123 * 100 gives the 12.3 % expected below, with one decimal.
    processor.cpuLoad = 0.123;
    EXPECT_TRUE(page.getText().contains("Voice in use = 2,")) << "until the timer reads them";
    // Two periods and 100 ms more leave room for a timer that fires late.
    q8m_test::runMessageLoopFor(2 * AboutPageComponent::refreshPeriodMs + 100);
    EXPECT_TRUE(page.getText().contains("Voice in use = 7,\nEffect in use = 3,\ncpu load = 12.3 %,\n"))
        << page.getText();
}

TEST_F(AboutPageTest, SnapshotsOfBothViews)
{
    openPage();
    const juce::Image normal = q8m_test::drawn(*editor);
    EXPECT_TRUE(q8m_test::writeSnapshot(normal, "about-page").existsAsFile());
    // White text on the dialog's grey; the button strip below it.
    const juce::Rectangle<int> text = editor->getLocalArea(page, page->getTextArea());
    EXPECT_GT(q8m_test::countPixelsOfColour(normal, text, juce::Colours::white, 40), 200);

    clickTimes(AboutPageComponent::clicksForDetails);
    const juce::Image details = q8m_test::drawn(*editor);
    EXPECT_TRUE(q8m_test::writeSnapshot(details, "about-page-details").existsAsFile());
    // More than half of the area must be black, not all of it, since the white text checked below
    // stands on it.
    EXPECT_GT(q8m_test::countPixelsOfColour(details, text, juce::Colours::black),
              text.getWidth() * text.getHeight() / 2)
        << "the diagnostic view's black";
    EXPECT_GT(q8m_test::countPixelsOfColour(details, text, juce::Colours::white, 40), 200);
}
} // namespace
