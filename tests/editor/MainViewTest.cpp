// The main view on a real processor: the top bar and carousel in their areas, the carousel
// following program changes from the host (on its own thread too) and preset loads, and
// snapshots of the whole view with two different programs for a reviewer.
#include "MainViewFixture.h"

#include <thread>

namespace q8m_test
{
namespace
{
TEST_F(MainViewTest, TopBarAndCarouselFillTheirAreas)
{
    const MainPanelComponent::Layout& layout = panel().getLayout();
    EXPECT_EQ(panel().getTopBar().getBounds(), layout.topBar);
    EXPECT_EQ(panel().getImageCarousel().getBounds(), layout.imageCarousel);
    const juce::Image image = drawn(*editor);
    EXPECT_EQ(image.getPixelAt(200, 18).getARGB(), 0xFF333333u) << "the top bar between its buttons and the logo";
}

TEST_F(MainViewTest, SnapshotsOfTwoProgramsShowTheirPicturesAndNames)
{
    struct Row
    {
        int program;
        const char* name;
        const char* snapshot;
    };
    const Row rows[] = { { 0, "Grand Piano", "main-view-grand-piano" },
                         { 2, "Bright Tines", "main-view-bright-tines" } };
    std::vector<juce::Image> images;
    const juce::Rectangle<int> carouselArea = panel().getLayout().imageCarousel;
    for (const Row& row : rows)
    {
        processor->selectProgram(row.program);
        EXPECT_EQ(panel().getImageCarousel().getPresetNameLabel().getText(), row.name);
        images.push_back(drawn(*editor));
        EXPECT_TRUE(writeSnapshot(images.back(), row.snapshot).existsAsFile()) << row.snapshot;
    }
    // The two programs' pictures (2 and 4) and bars (red and brown) differ.
    EXPECT_GT(countDifferentPixels(images[0], carouselArea, images[1], carouselArea, 8),
              carouselArea.getWidth() * carouselArea.getHeight() / 10);
    // Outside the carousel the views are alike.
    const juce::Rectangle<int> topBarArea = panel().getLayout().topBar;
    EXPECT_EQ(countDifferentPixels(images[0], topBarArea, images[1], topBarArea, 0), 0);
}

TEST_F(MainViewTest, AHostProgramChangeReachesTheCarousel)
{
    ImageCarouselComponent& carousel = panel().getImageCarousel();
    processor->setCurrentProgram(1);
    EXPECT_EQ(carousel.getPresetNameLabel().getText(), "Warm Keys") << "on the message thread at once";
    EXPECT_EQ(carousel.getImageIndex(), -3);

    // The host's own thread: the carousel hears of it on the message thread.
    std::thread host([this] { processor->setCurrentProgram(2); });
    host.join();
    EXPECT_EQ(processor->getCurrentProgram(), 2);
    runQueuedMessagesOnce();
    EXPECT_EQ(carousel.getPresetNameLabel().getText(), "Bright Tines");
    EXPECT_EQ(carousel.getImageIndex(), 4);
    EXPECT_FALSE(carousel.getForwardButton().isEnabled());
}

TEST_F(MainViewTest, AStateFromTheHostReachesTheCarousel)
{
    processor->selectProgram(2);
    juce::MemoryBlock state;
    processor->getStateInformation(state);
    processor->selectProgram(0);
    EXPECT_EQ(panel().getImageCarousel().getPresetNameLabel().getText(), "Grand Piano");

    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(panel().getImageCarousel().getPresetNameLabel().getText(), "Bright Tines");
    EXPECT_EQ(panel().getImageCarousel().getImageIndex(), 4);
}
} // namespace
} // namespace q8m_test
