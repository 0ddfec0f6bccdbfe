// The AI panel on a real processor whose assistant asks a local server: typing a wish, the
// spinner and the answer's bubble, the answer's preset as the current program, failed requests,
// an assistant that is not set up, the bubble's closing, its layout, and panels or editors
// destroyed while an answer is awaited.
#include "EditorTestSupport.h"
#include "PresetFixtures.h"
#include "support/LocalHttpServer.h"
#include "support/MessagePump.h"

#include "AIAssistantPanel.h"
#include "EditorColours.h"
#include "MainPanelComponent.h"
#include "PluginEditor.h"
#include "Q8MLookAndFeel.h"

#include "AIAssistantModel.h"
#include "WebRequestThread.h"
#include "plugin/PluginProcessor.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace q8m_test
{
namespace
{
// The limit for conditions that are expected to come true; the waits of 50 ms further down expect
// the opposite, that no request arrives.
constexpr std::chrono::milliseconds kWait { 10000 };
constexpr const char* kUrlVariable = "Q8M_ELECTRIC_PIANO_AI_URL";
constexpr const char* kKeyVariable = "Q8M_ELECTRIC_PIANO_AI_KEY";
constexpr const char* kKey = "sk-panel-secret-42";
constexpr int kPanelWidth = 268; // the AI panel's size in the main panel
constexpr int kPanelHeight = 207;
constexpr const char* kWish = "a warm sound for a ballad";
constexpr const char* kReason = "Warm Keys has a soft, round attack and a gentle tremolo: just right for a ballad.";
constexpr const char* kLongReason =
    "Warm Keys is the softest of the electric pianos: its tines ring with a round, mellow attack, the "
    "tremolo moves slowly from side to side, and a little room ambience keeps the chords close and warm. "
    "Play it gently for a quiet ballad, or dig in for a touch of bark when the song builds up.";

// Builds a chat answer whose message content is JSON of its own inside a Markdown fence. The reply
// is therefore serialised twice: a quote in the reason is escaped by reply.dump() and once more by
// answer.dump(), and the assistant has to strip the fence before it can read the preset's name.
std::string answerNaming(const std::string& presetName, const std::string& reason)
{
    const nlohmann::json reply { { "preset_name", presetName }, { "reason", reason } };
    // The braces decide the types here: nlohmann reads a list of pairs that start with a string as
    // an object, and the additional pair around "message" makes "choices" an array holding one
    // object.
    const nlohmann::json answer { { "choices",
                                    { { { "message", { { "content", "```json\n" + reply.dump() + "\n```" } } } } } } };
    return answer.dump();
}

// The wish a request carried: the content of its last message.
std::string wishOf(const LocalHttpServer::Request& request)
{
    // With exceptions switched off, text that is not JSON gives a discarded value. That is no
    // object, so a broken body ends as an empty wish and fails the comparison in the test instead
    // of throwing.
    const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("messages") || body["messages"].empty())
        return {};
    return body["messages"].back().value("content", "");
}

// The count is static, so it covers the requests of the whole process, including those whose panel
// or processor has already gone.
bool waitForRequestThreads()
{
    return runMessagesUntil([] { return WebRequestThread::getActiveRequestCount() == 0; }, kWait);
}

// Being shown and being in motion are separate states: a bubble is already shown while it rises
// and no longer shown while it sinks. Tests that compare its bounds wait for the end of the slide
// too.
bool isSliding(TextBubble& bubble)
{
    return juce::Desktop::getInstance().getAnimator().isAnimating(&bubble);
}

// Two factory presets, the reverb send telling which one was loaded; the processor's assistant
// asks the server the test names, and the panel is the size it has in the editor.
class AIAssistantPanelTest : public EditorTest
{
protected:
    AIAssistantPanelTest()
    {
        EXPECT_TRUE(writeFactoryPresets(install, { { "Grand Piano", "grand.qvb", { { "revSend", 10.0f } } },
                                                   { "Warm Keys", "warm.qvb", { { "revSend", 20.0f } } } }));
        // The presets are on disk before the processor is made, which then starts on Grand Piano,
        // program 0 with a reverb send of 10. Warm Keys is program 1 with a send of 20, so both
        // numbers tell whether an answer's preset was loaded.
        processor = std::make_unique<AudioPluginAudioProcessor>();
        panel = makePanel();
    }

    // The panel goes before the processor whose assistant it was made with. The request threads
    // are awaited last, so that none of them runs on into the next test and its count.
    ~AIAssistantPanelTest() override
    {
        panel.reset();
        processor.reset();
        EXPECT_TRUE(waitForRequestThreads());
    }

    // Panels made one after the other work with the same assistant, so a later one can pick up a
    // request that an earlier one started.
    std::unique_ptr<AIAssistantComponent> makePanel()
    {
        auto made = std::make_unique<AIAssistantComponent>(processor->getAssistant());
        made->setBounds(0, 0, kPanelWidth, kPanelHeight);
        return made;
    }

    void useServer(const LocalHttpServer& server)
    {
        // Replacing an optional's value destroys the old guard before the new one is made, so
        // there are never two guards for one variable. The tests call this when processor and
        // panel already exist, hence the assistant has to look at the variables when a wish is
        // sent, not when it is built.
        url.emplace(kUrlVariable, server.getUrl("/api/v1/chat/completions"));
        key.emplace(kKeyVariable, kKey);
    }

    // Types the text into the prompt and presses Return, as the user does.
    static void typeAndReturn(AIAssistantComponent& target, const juce::String& text)
    {
        juce::TextEditor& prompt = target.getPromptEditor();
        // The text is added at the caret and replaces nothing, so a test that sends a second wish
        // first clears the prompt or lets a closing bubble clear it.
        prompt.insertTextAtCaret(text);
        prompt.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        // The editor tells its listeners of Return through a message.
        runMessagesFor(std::chrono::milliseconds(30));
    }

    void typeAndReturn(const juce::String& text) { typeAndReturn(*panel, text); }

    // Returns true once the bubble is shown and has stopped moving; before that its position is
    // one of the slide's and not the final one.
    static bool waitForBubbleShown(AIAssistantComponent& target)
    {
        TextBubble& bubble = target.getBubble();
        return runMessagesUntil([&] { return bubble.isShown() && !isSliding(bubble); }, kWait);
    }

    // Waits for the assistant and for the panel, since the panel hears of the end through a
    // message and hides its spinner later. The condition also holds when nothing was sent, so
    // tests pair it with a check of the bubble, the program or the server's requests.
    bool waitForAnswer()
    {
        return runMessagesUntil(
            [this] { return !processor->getAssistant().isRequestRunning() && !panel->getSpinner().isVisible(); },
            kWait);
    }

    // The tree's raw value is in the parameter's own units, not scaled to 0 to 1, so it compares
    // directly with the 10 and 20 written into the presets.
    float reverbSend() const { return processor->getParameterTree().getRawParameterValue("revSend")->load(); }

    // The panel as it stands over the main panel's background.
    juce::Image drawnOnBackground(juce::Component& component) const
    {
        juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g(image);
        g.fillAll(lookAndFeel->findColour(EditorColours::mainPanelBackgroundId));
        // False means that the component's own alpha level is respected, so the picture shows it
        // as it would look on screen.
        component.paintEntireComponent(g, false);
        return image;
    }

    // Members are destroyed from the last to the first, so the error log and both environment
    // guards outlive the processor and the panel. Keep this order when adding members.
    ErrorMessageLog errors;
    std::optional<ScopedEnvironment> url;
    std::optional<ScopedEnvironment> key;
    std::unique_ptr<AudioPluginAudioProcessor> processor;
    std::unique_ptr<AIAssistantComponent> panel;
};

// The numbers fit together in the panel of 268 by 207: the prompt leaves 3 pixels left, right and
// below (3 + 262 + 3 = 268, 180 + 24 + 3 = 207). The spinner, 18 high in a prompt of 24, has 3
// pixels above and below it and ends at 262, 3 short of the prompt's right edge at 265. The title
// row ends at 177, 3 above the prompt.
TEST_F(AIAssistantPanelTest, IsLaidOutAsAPromptUnderItsTitleWithTheSpinnerInside)
{
    const juce::Rectangle<int> prompt = panel->getPromptEditor().getBounds();
    EXPECT_EQ(prompt, juce::Rectangle<int>(3, 180, 262, 24));
    EXPECT_EQ(panel->getSpinner().getBounds(), juce::Rectangle<int>(244, 183, 18, 18));
    const juce::Rectangle<int> logo = panel->getLogoArea();
    const juce::Rectangle<int> title = panel->getTitleLabel().getBounds();
    EXPECT_EQ(logo.getY(), 157);
    EXPECT_EQ(logo.getHeight(), 20);
    EXPECT_EQ(title.getY(), 157);
    EXPECT_EQ(title.getHeight(), 20);
    EXPECT_EQ(title.getX(), logo.getX() + 23) << "the text follows the logo";
    EXPECT_NEAR(logo.getCentreX(), kPanelWidth / 2, 1) << "the row is centred";
    EXPECT_EQ(panel->getTitleLabel().getText(), "AI Preset Search");
    EXPECT_EQ(panel->getPromptEditor().getTextToShowWhenEmpty(), "Your prompt here");
    EXPECT_FALSE(panel->getSpinner().isVisible());
    EXPECT_FALSE(panel->getBubble().isVisible());
    EXPECT_FALSE(panel->getBubble().isShown());
    // Only the controls take clicks, so the carousel under the panel keeps its own.
    bool mine = true, children = false;
    // Both flags start with the opposite of the expected value, so a call that left them untouched
    // would fail the test.
    panel->getInterceptsMouseClicks(mine, children);
    EXPECT_FALSE(mine);
    EXPECT_TRUE(children);
}

TEST_F(AIAssistantPanelTest, ThePromptIsARoundedFieldThatShowsThePanelBehindItsEnds)
{
    juce::TextEditor& prompt = panel->getPromptEditor();
    EXPECT_FALSE(prompt.isOpaque()) << "its rounded ends show what lies behind";
    EXPECT_EQ(prompt.getBorder(), juce::BorderSize<int>(0, 5, 0, 5)) << "the text keeps clear of the rounded ends";
    const juce::Image image = drawn(prompt);
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "outside the rounding";
    EXPECT_EQ(image.getPixelAt(prompt.getWidth() - 1, prompt.getHeight() - 1).getAlpha(), 0);
    const juce::Colour fill = image.getPixelAt(prompt.getWidth() / 2, prompt.getHeight() / 2);
    // The tolerance of 2 allows for rounding: a translucent pixel is stored with its colour
    // multiplied by its alpha and divided again when read.
    EXPECT_NEAR(fill.getAlpha(), 242, 2) << "the dark field, slightly translucent";
    EXPECT_NEAR(fill.getRed(), 0x22, 2);
    // The outline in the look-and-feel's outline grey along the top edge.
    EXPECT_GT(countPixelsOfColour(image, { 20, 1, prompt.getWidth() - 40, 1 }, juce::Colour(0xFF606060), 16),
              prompt.getWidth() / 2);
}

TEST_F(AIAssistantPanelTest, AWishTurnsTheSpinnerThenTheReasonRisesInABubbleAboveThePrompt)
{
    // The true at the end of a reply makes the server hold it back until release(). The request
    // has then arrived while its answer has not, so the waiting state can be checked and drawn
    // without racing the reply.
    LocalHttpServer server({ { 200, answerNaming("Warm Keys", kReason), true } });
    useServer(server);
    typeAndReturn(kWish);
    ASSERT_TRUE(server.waitForRequests(1, kWait));
    EXPECT_TRUE(panel->getSpinner().isVisible()) << "waiting";
    EXPECT_FALSE(panel->getBubble().isShown());
    EXPECT_EQ(panel->getPromptEditor().getText(), kWish) << "Return without a bubble keeps the prompt";
    EXPECT_EQ(wishOf(server.getRequests()[0]), kWish);
    EXPECT_EQ(server.getRequests()[0].header("Authorization"), std::string("Bearer ") + kKey);
    EXPECT_TRUE(writeSnapshot(drawnOnBackground(*panel), "ai-panel-waiting").existsAsFile());

    server.release();
    ASSERT_TRUE(waitForAnswer());
    // The request's end and the bubble's rise are two separate waits; the bounds and the alpha
    // below are valid only after the second.
    ASSERT_TRUE(waitForBubbleShown(*panel));
    TextBubble& bubble = panel->getBubble();
    EXPECT_EQ(bubble.getText(), kReason);
    EXPECT_TRUE(bubble.isVisible());
    EXPECT_FLOAT_EQ(bubble.getAlpha(), 1.0f);
    const juce::Rectangle<int> prompt = panel->getPromptEditor().getBounds();
    EXPECT_EQ(bubble.getBounds(), panel->getBubbleArea());
    EXPECT_EQ(bubble.getBottom(), prompt.getY()) << "directly above the prompt";
    EXPECT_EQ(bubble.getX(), prompt.getX());
    EXPECT_EQ(bubble.getWidth(), prompt.getWidth());
    // The bubble is as high as its text needs, and because its bottom edge is fixed to the prompt,
    // more text moves its top edge up.
    EXPECT_EQ(bubble.getHeight(), bubble.getNeededHeight());
    EXPECT_EQ(panel->getPromptEditor().getText(), kWish);
    EXPECT_FALSE(panel->getTitleLabel().isVisible()) << "the bubble covers the title row, which must not show through";
    EXPECT_TRUE(errors.take().empty());

    const juce::File file = writeSnapshot(drawnOnBackground(*panel), "ai-panel-answer");
    EXPECT_TRUE(file.existsAsFile());
}

TEST_F(AIAssistantPanelTest, TheAnswersPresetBecomesTheCurrentProgram)
{
    // The service writes the name in lower case while the preset is called "Warm Keys". The lookup
    // has to ignore case, yet presetName keeps the service's spelling, as checked below.
    LocalHttpServer server({ { 200, answerNaming("warm keys", kReason) } });
    useServer(server);
    // The starting state is asserted first; otherwise program 1 and a send of 20 at the end would
    // not prove that the answer changed anything.
    ASSERT_EQ(processor->getCurrentProgram(), 0);
    ASSERT_FLOAT_EQ(reverbSend(), 10.0f);
    typeAndReturn(kWish);
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(processor->getCurrentProgram(), 1);
    EXPECT_FLOAT_EQ(reverbSend(), 20.0f) << "the preset's state was loaded";
    EXPECT_EQ(processor->getAssistant().presetName, "warm keys");
    EXPECT_EQ(server.getRequests().size(), 1u);
}

TEST_F(AIAssistantPanelTest, AFailedRequestShowsTheAssistantsTextAndNoBubble)
{
    struct Row
    {
        int status;
        std::string body;
        bool connect;
        const char* text;
    };
    const Row rows[] = {
        { 429, "slow down", true, "Service temporarily unavailable, try again in a few minutes." },
        { 500, "broken", true, "Unexpected network error (status 500)" },
        { 200, "not json at all", true, "Invalid response" },
        { 200, answerNaming("Warm Keys", kReason), false, "Unable to connect, please check your internet connection." },
    };
    for (const Row& row : rows)
    {
        // The rows share one panel and one processor but each has a server of its own. What one
        // row leaves behind must be gone before the next: its error is taken from the log, the
        // prompt is cleared and the request threads have ended.
        LocalHttpServer server({ { row.status, row.body } });
        useServer(server);
        if (!row.connect)
            url.emplace(kUrlVariable, "http://127.0.0.1:" + std::to_string(LocalHttpServer::findUnusedPort()) + "/x");
        typeAndReturn(kWish);
        ASSERT_TRUE(waitForAnswer()) << row.text;
        // Comparing the whole list checks that the failure was reported once, not just that its
        // text turned up.
        EXPECT_EQ(errors.take(), std::vector<std::string> { row.text });
        EXPECT_FALSE(panel->getBubble().isShown()) << row.text;
        EXPECT_FALSE(panel->getBubble().isVisible()) << row.text;
        EXPECT_FALSE(panel->getSpinner().isVisible()) << row.text;
        EXPECT_EQ(processor->getCurrentProgram(), 0) << row.text;
        // The last row's address names a port on which nobody listens, so its server stays up
        // without being asked and has to count 0 requests. Its reply would name Warm Keys, but the
        // program stays at 0 because that reply is never delivered.
        EXPECT_EQ(server.getRequests().size(), row.connect ? 1u : 0u) << row.text;
        panel->getPromptEditor().clear();
        // This waits while the row's server still exists, so that no thread is left talking to it
        // when the loop moves on.
        ASSERT_TRUE(waitForRequestThreads());
    }
}

TEST_F(AIAssistantPanelTest, WithoutAUsableServiceTheBubbleSaysWhyAndNothingIsSent)
{
    LocalHttpServer server({ { 200, answerNaming("Warm Keys", kReason) } });
    const std::string loopback = server.getUrl("/api/v1/chat/completions");
    struct Row
    {
        std::optional<std::string> address;
        const char* text;
    };
    // A variable that is missing and one that is empty must give the same text. The third row has
    // plain http to a host other than this machine and is refused with a text of its own, although
    // the local server, also plain http, is accepted at the end of the test.
    const Row rows[] = {
        { std::nullopt, AIAssistantModel::kNotSetUp },
        { "", AIAssistantModel::kNotSetUp },
        { "http://192.0.2.1/api/v1/chat/completions", AIAssistantModel::kUntrustedAddress },
    };
    // The key is set for all rows, so the address alone decides the outcome.
    key.emplace(kKeyVariable, kKey);
    for (const Row& row : rows)
    {
        url.emplace(kUrlVariable, row.address);
        typeAndReturn(kWish);
        ASSERT_TRUE(waitForBubbleShown(*panel)) << row.text;
        EXPECT_EQ(panel->getBubble().getText(), row.text);
        EXPECT_FALSE(panel->getSpinner().isVisible());
        EXPECT_FALSE(processor->getAssistant().isRequestRunning());
        EXPECT_EQ(WebRequestThread::getActiveRequestCount(), 0);
        // From the second row on, a bubble is already open when Return is pressed. A wish that is
        // sent then clears the prompt, but a refused one has to stay in it.
        EXPECT_EQ(panel->getPromptEditor().getText(), kWish) << "the wish stays for when the service is set up";
        EXPECT_EQ(panel->getBubble().getText().indexOf(kKey), -1) << "the key is never shown";
        panel->getPromptEditor().clear();
    }
    const juce::File file = writeSnapshot(drawnOnBackground(*panel), "ai-panel-not-set-up");
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_TRUE(errors.take().empty());

    // Once set up, the same panel sends: the refusals above were the configuration's.
    useServer(server);
    // This wait is meant to run out: it shows that none of the refused wishes reached the server,
    // not even late.
    EXPECT_FALSE(server.waitForRequests(1, std::chrono::milliseconds(50)));
    typeAndReturn("now it works");
    ASSERT_TRUE(waitForAnswer());
    ASSERT_EQ(server.getRequests().size(), 1u);
    EXPECT_EQ(wishOf(server.getRequests()[0]), "now it works");
    ASSERT_TRUE(waitForBubbleShown(*panel));
    EXPECT_EQ(panel->getBubble().getText(), kReason);
    EXPECT_EQ(panel->getBubble().getBottom(), panel->getPromptEditor().getY());
}

TEST_F(AIAssistantPanelTest, AnEmptyOrBlankPromptSendsNothing)
{
    LocalHttpServer server({ { 200, answerNaming("Warm Keys", kReason) } });
    useServer(server);
    for (const char* prompt : { "", "   ", " \t " })
    {
        typeAndReturn(prompt);
        EXPECT_FALSE(panel->getSpinner().isVisible());
        EXPECT_FALSE(panel->getBubble().isShown());
        // The message for Return has been run inside typeAndReturn, so a request started by a
        // blank prompt would be visible in these states by now.
        EXPECT_FALSE(processor->getAssistant().isRequestRunning());
        panel->getPromptEditor().clear();
    }
    // The server is asked as well, since the panel's states alone would miss a request that had
    // started and already ended.
    EXPECT_FALSE(server.waitForRequests(1, std::chrono::milliseconds(50)));

    // A wish with blanks around it goes out trimmed, and it is the only request.
    typeAndReturn("  soft keys  ");
    ASSERT_TRUE(waitForAnswer());
    ASSERT_EQ(server.getRequests().size(), 1u);
    EXPECT_EQ(wishOf(server.getRequests()[0]), "soft keys");
}

TEST_F(AIAssistantPanelTest, ANewWishWhileABubbleIsShownClearsThePromptAndSlidesTheBubbleAway)
{
    // The second reply is held back, which gives time to look at the closing bubble before the
    // next reason opens it again.
    LocalHttpServer server(
        { { 200, answerNaming("Warm Keys", kReason) }, { 200, answerNaming("Grand Piano", "Bright and big."), true } });
    useServer(server);
    typeAndReturn(kWish);
    ASSERT_TRUE(waitForAnswer());
    ASSERT_TRUE(waitForBubbleShown(*panel));
    EXPECT_EQ(processor->getCurrentProgram(), 1);

    panel->getPromptEditor().clear();
    typeAndReturn("something brighter");
    ASSERT_TRUE(server.waitForRequests(2, kWait));
    TextBubble& bubble = panel->getBubble();
    // A closing bubble stops being shown at once but remains visible until its slide is over,
    // hence the check of isVisible only after the wait below.
    EXPECT_FALSE(bubble.isShown());
    EXPECT_TRUE(panel->getPromptEditor().isEmpty()) << "the closed bubble clears the prompt";
    EXPECT_TRUE(panel->getSpinner().isVisible());
    EXPECT_EQ(wishOf(server.getRequests()[1]), "something brighter");
    ASSERT_TRUE(runMessagesUntil([&] { return !isSliding(bubble); }, kWait));
    EXPECT_FALSE(bubble.isVisible()) << "slid out of sight and taken away";
    // The slide ends with the bubble's top at 207, the panel's own height, which is the first row
    // below the visible area.
    EXPECT_EQ(bubble.getY(), kPanelHeight);

    server.release();
    ASSERT_TRUE(waitForAnswer());
    ASSERT_TRUE(waitForBubbleShown(*panel));
    EXPECT_EQ(bubble.getText(), "Bright and big.");
    // The first answer moved the program to 1 and the second names Grand Piano, so a return to 0
    // proves that this answer was applied too.
    EXPECT_EQ(processor->getCurrentProgram(), 0);
    EXPECT_EQ(bubble.getBottom(), panel->getPromptEditor().getY());
}

TEST_F(AIAssistantPanelTest, AWishWhileTheAnswerIsAwaitedIsNotSent)
{
    LocalHttpServer server({ { 200, answerNaming("Warm Keys", kReason), true } });
    useServer(server);
    typeAndReturn(kWish);
    ASSERT_TRUE(server.waitForRequests(1, kWait));
    // Without the clearing, the second text would be inserted into the first wish, which is still
    // in the prompt.
    panel->getPromptEditor().clear();
    typeAndReturn("another wish");
    EXPECT_TRUE(panel->getSpinner().isVisible());
    EXPECT_EQ(panel->getPromptEditor().getText(), "another wish") << "kept for when the answer is in";
    server.release();
    ASSERT_TRUE(waitForAnswer());
    ASSERT_TRUE(waitForBubbleShown(*panel));
    EXPECT_EQ(panel->getBubble().getText(), kReason);
    // Counted after the answer and the bubble's rise, so that a wish which was queued rather than
    // dropped would have had time to go out.
    ASSERT_EQ(server.getRequests().size(), 1u);
    EXPECT_EQ(wishOf(server.getRequests()[0]), kWish);
}

TEST_F(AIAssistantPanelTest, AClickOnTheBubbleOrItsCrossClosesItAndClearsThePrompt)
{
    // Two replies are needed because both ways of closing start from a fresh wish: the first pass
    // clicks on the text, the second on the cross.
    LocalHttpServer server(
        { { 200, answerNaming("Warm Keys", kReason) }, { 200, answerNaming("Warm Keys", kReason) } });
    useServer(server);
    for (const bool onCross : { false, true })
    {
        typeAndReturn(kWish);
        ASSERT_TRUE(waitForAnswer());
        ASSERT_TRUE(waitForBubbleShown(*panel));
        TextBubble& bubble = panel->getBubble();
        if (onCross)
            bubble.getCloseButton().triggerClick();
        else
        {
            // A click on the text: the label lets it through to the bubble.
            juce::Label& text = bubble.getLabel();
            // getComponentAt gives the innermost component that accepts a click at that point.
            // Getting the bubble, although its label lies there, proves that the label lets clicks
            // through; the event below is therefore sent to the bubble itself.
            EXPECT_EQ(bubble.getComponentAt(text.getBounds().getCentre()), &bubble);
            const juce::Point<float> at = text.getBounds().getCentre().toFloat();
            bubble.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                              juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &bubble,
                                              &bubble, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(),
                                              1, false));
        }
        runMessagesFor(std::chrono::milliseconds(30)); // a click on the cross arrives as a message
        // The wait needs both parts: right after the click the bubble might not have reacted yet,
        // and once it has, it is still on its way down.
        ASSERT_TRUE(runMessagesUntil([&] { return !bubble.isShown() && !isSliding(bubble); }, kWait)) << onCross;
        EXPECT_TRUE(panel->getPromptEditor().isEmpty()) << onCross;
        EXPECT_FALSE(bubble.isVisible()) << onCross;
        // The title is hidden while the bubble covers its row, so closing has to bring it back.
        EXPECT_TRUE(panel->getTitleLabel().isVisible()) << onCross;
    }
    EXPECT_EQ(server.getRequests().size(), 2u);
}

TEST_F(AIAssistantPanelTest, ALongReasonWrapsIntoATallerBubbleAboveThePrompt)
{
    LocalHttpServer server(
        { { 200, answerNaming("Warm Keys", "Soft.") }, { 200, answerNaming("Warm Keys", kLongReason) } });
    useServer(server);
    typeAndReturn(kWish);
    ASSERT_TRUE(waitForAnswer());
    ASSERT_TRUE(waitForBubbleShown(*panel));
    // The height with a one-line reason serves as the measure for the long one. Without the 28
    // pixels of margins it is the height of a line, which depends on the font and is therefore not
    // written down as a number.
    const int oneLine = panel->getBubble().getHeight();
    EXPECT_GT(oneLine, 28);
    EXPECT_LT(oneLine, 28 + 24) << "one line of text and the bubble's margins";

    panel->getPromptEditor().clear();
    typeAndReturn(kWish);
    ASSERT_TRUE(waitForAnswer());
    ASSERT_TRUE(waitForBubbleShown(*panel));
    TextBubble& bubble = panel->getBubble();
    const int lineHeight = oneLine - 28;
    // With a one-line height of 44, for example, a line takes 16 pixels and the long bubble must
    // reach 28 + 5 * 16 = 108. The prompt's top at 180 is the upper limit, as the bubble stands on
    // it and must not leave the panel.
    EXPECT_GE(bubble.getHeight(), 28 + 5 * lineHeight) << "the long reason wraps into several lines";
    EXPECT_EQ(bubble.getBottom(), panel->getPromptEditor().getY());
    EXPECT_GE(bubble.getY(), 0) << "within the panel";
    const juce::File file = writeSnapshot(drawnOnBackground(*panel), "ai-panel-long-answer");
    EXPECT_TRUE(file.existsAsFile());
}

TEST_F(AIAssistantPanelTest, APanelOpenedWhileAnAnswerIsAwaitedShowsTheWaitAndThenTheAnswer)
{
    LocalHttpServer server({ { 200, answerNaming("Warm Keys", kReason), true } });
    useServer(server);
    typeAndReturn(kWish);
    ASSERT_TRUE(server.waitForRequests(1, kWait));

    // The first panel goes while the answer is awaited; another one comes.
    panel.reset();
    std::unique_ptr<AIAssistantComponent> second = makePanel();
    // No messages have run since the second panel was made, so it must have taken the running
    // request from the assistant while it was constructed.
    EXPECT_TRUE(second->getSpinner().isVisible());
    server.release();
    // waitForAnswer() cannot be used here, because it looks at the fixture's own panel, which is
    // null by now.
    ASSERT_TRUE(runMessagesUntil([&] { return !second->getSpinner().isVisible(); }, kWait));
    ASSERT_TRUE(waitForBubbleShown(*second));
    EXPECT_EQ(second->getBubble().getText(), kReason);
    EXPECT_EQ(processor->getCurrentProgram(), 1);
    EXPECT_TRUE(errors.take().empty());
}

// The panel inside the editor: where it stands, and the whole window closed mid-request.
class AIAssistantEditorTest : public AIAssistantPanelTest
{
protected:
    AIAssistantEditorTest()
    {
        // The editor brings its own AI panel, so the one from the base class is dropped. From here
        // on the base helpers that use that panel must not be called; these tests pass
        // editorPanel() to the static ones instead.
        panel.reset();
        // The editor holds the shared look-and-feel itself.
        lookAndFeel.reset();
        editor = q8m_test::openEditor(*processor);
    }

    // The editor has to go before the processor, which the base class destroys after this.
    ~AIAssistantEditorTest() override { editor.reset(); }

    // The reference belongs to the open editor and is invalid once the editor has been reset.
    AIAssistantComponent& editorPanel() { return editor->getMainPanel().getAIPanel(); }

    std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
};

TEST_F(AIAssistantEditorTest, StandsOverTheLowerHalfOfTheCarouselUnderTheShade)
{
    ASSERT_NE(editor, nullptr);
    MainPanelComponent& main = editor->getMainPanel();
    EXPECT_EQ(editorPanel().getBounds(), main.getLayout().aiPanel);
    // The check above ties the panel to the layout, this one ties the layout to numbers. The size
    // equals kPanelWidth by kPanelHeight, so the tests of the panel alone run at its real size.
    EXPECT_EQ(editorPanel().getBounds(), juce::Rectangle<int>(266, 275, 268, 207));
    EXPECT_TRUE(editorPanel().isVisible());
    // Children are painted in the order of their index, so a lower index lies further back.
    const int panelIndex = main.getIndexOfChildComponent(&editorPanel());
    EXPECT_LT(panelIndex, main.getIndexOfChildComponent(&main.getShade())) << "the shade darkens it";
    EXPECT_LT(panelIndex, main.getIndexOfChildComponent(&main.getOverlayHolder()));
}

TEST_F(AIAssistantEditorTest, AConversationInTheWindow)
{
    LocalHttpServer server({ { 200, answerNaming("Warm Keys", kReason) } });
    useServer(server);
    typeAndReturn(editorPanel(), kWish);
    ASSERT_TRUE(runMessagesUntil([&] { return !editorPanel().getSpinner().isVisible(); }, kWait));
    ASSERT_TRUE(waitForBubbleShown(editorPanel()));
    EXPECT_EQ(editorPanel().getBubble().getText(), kReason);
    EXPECT_EQ(processor->getCurrentProgram(), 1);
    const juce::Image image = drawn(*editor);
    EXPECT_TRUE(writeSnapshot(image, "ai-panel-in-editor").existsAsFile());
    // The bubble's fill stands above the prompt in the window.
    const juce::Rectangle<int> bubble =
        editor->getMainPanel().getLocalArea(&editorPanel(), editorPanel().getBubble().getBounds());
    // The picture is of the whole editor while the area is in the main panel's coordinates, so
    // this counts on the main panel lying at the editor's top left corner. A third of the inner
    // area is enough, since the text is drawn over the fill.
    EXPECT_GT(countPixelsOfColour(image, bubble.reduced(16), juce::Colour(0xFF222222), 8),
              bubble.reduced(16).getWidth() * bubble.reduced(16).getHeight() / 3);
}

TEST_F(AIAssistantEditorTest, AnEditorClosedWhileAnAnswerIsAwaitedLeavesCleanly)
{
    LocalHttpServer server({ { 200, answerNaming("Warm Keys", kReason), true } });
    useServer(server);
    typeAndReturn(editorPanel(), kWish);
    ASSERT_TRUE(server.waitForRequests(1, kWait));
    ASSERT_TRUE(editorPanel().getSpinner().isVisible());
    // The request belongs to the processor's assistant and goes on without the editor. The wait
    // below therefore asks the assistant, as there is no spinner left to look at.
    editor.reset();
    server.release();
    ASSERT_TRUE(runMessagesUntil([&] { return !processor->getAssistant().isRequestRunning(); }, kWait));
    runMessagesFor(std::chrono::milliseconds(50)); // the change message
    EXPECT_EQ(processor->getCurrentProgram(), 1) << "the processor still takes the answer";
    EXPECT_TRUE(errors.take().empty());
}
} // namespace
} // namespace q8m_test
