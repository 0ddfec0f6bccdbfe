#include "ServiceTestSupport.h"

#include "support/CapturedLog.h"
#include "support/LocalHttpServer.h"
#include "support/MessagePump.h"

#include "AIAssistantModel.h"
#include "PromptData.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace q8m_test
{
namespace
{
constexpr const char* kKey = "sk-test-0123456789";
constexpr const char* kProductPage = "https://shop.example/q8m";
constexpr const char* kPath = "/api/v1/chat/completions";
constexpr const char* kAnswerObject = "{\"preset_name\": \"Warm Keys\", \"reason\": \"Soft and round.\"}";

std::string jsonText(const std::string& text)
{
    return nlohmann::json(text).dump();
}

class AIAssistantModelTest : public AssistantTest
{
protected:
    AIAssistantModelTest()
    {
        CatalogueEntry warm;
        warm.name = "Warm Keys";
        warm.tags = juce::StringArray { "soft", "warm" };
        catalogue.entries = { warm };
        settings.configuration.aiServiceKey = kKey;
        settings.configuration.productPage = kProductPage;
    }

    // A model whose service is the server.
    std::unique_ptr<AIAssistantModel> makeModel(const LocalHttpServer& server)
    {
        settings.configuration.chatCompletionsUrl = server.getUrl(kPath);
        return std::make_unique<AIAssistantModel>(catalogue, settings, reporter);
    }

    // Sends one wish to a server giving this reply; the request the server read.
    LocalHttpServer::Request askOnce(AIAssistantModel& model, LocalHttpServer& server, ChangeCounter& changes)
    {
        EXPECT_TRUE(model.sendRequest("a warm sound for a ballad"));
        EXPECT_TRUE(waitForChanges(changes, 1));
        EXPECT_TRUE(waitForRequestThreads());
        runMessagesFor(std::chrono::milliseconds(20));
        const std::vector<LocalHttpServer::Request> requests = server.getRequests();
        return requests.empty() ? LocalHttpServer::Request {} : requests.front();
    }
};

TEST_F(AIAssistantModelTest, TheRequestCarriesPromptCatalogueAndWishAsTheBodyAndTheFourHeaders)
{
    LocalHttpServer server({ { 200, chatAnswer(kAnswerObject) } });
    std::unique_ptr<AIAssistantModel> model = makeModel(server);
    ChangeCounter changes(*model);
    const LocalHttpServer::Request request = askOnce(*model, server, changes);

    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, kPath);
    EXPECT_EQ(request.countHeaders("Authorization"), 1);
    EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + kKey);
    EXPECT_EQ(request.countHeaders("Content-Type"), 1);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("X-OpenRouter-Title"), "Q8M Electric Piano");
    EXPECT_EQ(request.header("HTTP-Referer"), kProductPage);
    EXPECT_EQ(request.target.find(kKey), std::string::npos);
    EXPECT_EQ(request.body.find(kKey), std::string::npos) << "the key travels in its header only";

    // The session is the one value of the body the test cannot know.
    std::smatch session;
    ASSERT_TRUE(std::regex_search(request.body, session, std::regex("\"session_id\":\"([0-9a-f]{32})\"")));
    const std::string device = juce::SystemStats::getUniqueDeviceID().toStdString();
    ASSERT_FALSE(device.empty());
    const std::string prompt(PromptData::systemprompt_txt, static_cast<std::size_t>(PromptData::systemprompt_txtSize));
    const std::string catalogueText = R"({"presets":[{"name":"Warm Keys","tags":"soft, warm"}]})";
    const std::string expected = "{\"messages\":[{\"content\":" + jsonText(prompt) +
                                 ",\"role\":\"system\"},{\"content\":" + jsonText(catalogueText) +
                                 ",\"role\":\"system\"},{\"content\":\"a warm sound for a ballad\",\"role\":\"user\"}]"
                                 ",\"model\":\"@preset/q8m-electric-piano-prod\",\"session_id\":\"" +
                                 session[1].str() + "\",\"type\":\"json_object\",\"user\":\"" + device + "\"}";
    EXPECT_EQ(request.body, expected);
    EXPECT_EQ(request.header("Content-Length"), std::to_string(expected.size()));
}

TEST_F(AIAssistantModelTest, AServiceWithoutKeyGetsNoAuthorisationAndAnotherModelWhenConfigured)
{
    settings.configuration.aiServiceKey.clear();
    settings.configuration.productPage.clear();
    settings.configuration.aiModelId = "local-model";
    LocalHttpServer server({ { 200, chatAnswer(kAnswerObject) } });
    std::unique_ptr<AIAssistantModel> model = makeModel(server);
    ChangeCounter changes(*model);
    const LocalHttpServer::Request request = askOnce(*model, server, changes);

    EXPECT_EQ(request.countHeaders("Authorization"), 0);
    EXPECT_EQ(request.countHeaders("HTTP-Referer"), 0);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_NE(request.body.find("\"model\":\"local-model\""), std::string::npos);
    EXPECT_EQ(model->presetName, "Warm Keys");
}

TEST_F(AIAssistantModelTest, OneModelKeepsItsSessionAndTwoModelsHaveTwo)
{
    LocalHttpServer server(
        { { 200, chatAnswer(kAnswerObject) }, { 200, chatAnswer(kAnswerObject) }, { 200, chatAnswer(kAnswerObject) } });
    std::unique_ptr<AIAssistantModel> first = makeModel(server);
    std::unique_ptr<AIAssistantModel> second = makeModel(server);
    ChangeCounter firstChanges(*first);
    ChangeCounter secondChanges(*second);
    askOnce(*first, server, firstChanges);
    ASSERT_TRUE(first->sendRequest("again"));
    ASSERT_TRUE(waitForChanges(firstChanges, 2));
    ASSERT_TRUE(second->sendRequest("other instance"));
    ASSERT_TRUE(waitForChanges(secondChanges, 1));

    const std::vector<LocalHttpServer::Request> requests = server.getRequests();
    ASSERT_EQ(requests.size(), 3u);
    std::vector<std::string> sessions;
    for (const LocalHttpServer::Request& request : requests)
        sessions.push_back(nlohmann::json::parse(request.body).at("session_id").get<std::string>());
    EXPECT_EQ(sessions[0], sessions[1]);
    EXPECT_NE(sessions[0], sessions[2]);
}

TEST_F(AIAssistantModelTest, AnswersInAFenceWithOrWithoutLanguageOrBareGiveNameAndReason)
{
    const std::string fenced[] = {
        std::string("```json\n") + kAnswerObject + "\n```",
        std::string("```\n") + kAnswerObject + "\n```",
        kAnswerObject,
        std::string("\n```json\n") + kAnswerObject + "\n```\n",
    };
    for (const std::string& content : fenced)
    {
        LocalHttpServer server({ { 200, chatAnswer(content) } });
        std::unique_ptr<AIAssistantModel> model = makeModel(server);
        ChangeCounter changes(*model);
        askOnce(*model, server, changes);
        EXPECT_EQ(model->presetName, "Warm Keys") << content;
        EXPECT_EQ(model->reason, "Soft and round.") << content;
        EXPECT_EQ(changes.count, 1) << content;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(AIAssistantModelTest, AnswersThatCannotBeReadAreAnInvalidResponse)
{
    const std::string bodies[] = {
        chatAnswer(R"({"preset_name": "Warm Keys"})"),
        chatAnswer(R"({"reason": "no name"})"),
        chatAnswer(R"({"preset_name": 7, "reason": "a number"})"),
        chatAnswer(R"({"preset_name": "Warm Keys", "reason": null})"),
        chatAnswer(R"(["Warm Keys", "a list"])"),
        chatAnswer("Warm Keys, because it is soft."),
        R"({"choices": []})",
        R"({"choices": {"message": {"content": "{}"}}})",
        R"({"choices": [{"message": {"content": 12}}]})",
        R"({"choices": [{"text": "Warm Keys"}]})",
        R"([1, 2, 3])",
        "<html>Gateway</html>",
        "",
    };
    for (const std::string& body : bodies)
    {
        LocalHttpServer server({ { 200, body } });
        std::unique_ptr<AIAssistantModel> model = makeModel(server);
        model->presetName = "earlier";
        model->reason = "earlier";
        ChangeCounter changes(*model);
        askOnce(*model, server, changes);
        EXPECT_TRUE(model->presetName.isEmpty()) << body;
        EXPECT_TRUE(model->reason.isEmpty()) << body;
        EXPECT_EQ(changes.count, 1) << body;
        EXPECT_EQ(errors, std::vector<std::string> { "Invalid response" }) << body;
        errors.clear();
    }
}

TEST_F(AIAssistantModelTest, FailedStatusesAndNoConnectionShowTheirTextsAndEmptyTheAnswer)
{
    const std::pair<int, const char*> cases[] = {
        { 429, "Service temporarily unavailable, try again in a few minutes." },
        { 503, "Service temporarily unavailable, try again in a few minutes." },
        { 401, "Service temporarily unavailable, try again in a few minutes." },
        { 404, "Unexpected network error (status 404)" },
        { 500, "Unexpected network error (status 500)" },
    };
    for (const auto& [status, text] : cases)
    {
        LocalHttpServer server({ { status, chatAnswer(kAnswerObject) } });
        std::unique_ptr<AIAssistantModel> model = makeModel(server);
        model->presetName = "earlier";
        ChangeCounter changes(*model);
        askOnce(*model, server, changes);
        EXPECT_TRUE(model->presetName.isEmpty()) << status;
        EXPECT_EQ(changes.count, 1) << status;
        EXPECT_EQ(errors, std::vector<std::string> { text }) << status;
        errors.clear();
    }

    settings.configuration.chatCompletionsUrl =
        "http://127.0.0.1:" + juce::String(LocalHttpServer::findUnusedPort()) + kPath;
    AIAssistantModel model(catalogue, settings, reporter);
    ChangeCounter changes(model);
    ASSERT_TRUE(model.sendRequest("anything"));
    ASSERT_TRUE(waitForChanges(changes, 1));
    EXPECT_EQ(errors, std::vector<std::string> { "Unable to connect, please check your internet connection." });
}

TEST_F(AIAssistantModelTest, ErrorTextsCoverEveryStatus)
{
    const std::pair<int, const char*> cases[] = {
        { 0, "Unable to connect, please check your internet connection." },
        { 401, "Service temporarily unavailable, try again in a few minutes." },
        { 402, "Service temporarily unavailable, try again in a few minutes." },
        { 408, "Service temporarily unavailable, try again in a few minutes." },
        { 429, "Service temporarily unavailable, try again in a few minutes." },
        { 502, "Service temporarily unavailable, try again in a few minutes." },
        { 503, "Service temporarily unavailable, try again in a few minutes." },
        { 400, "Unexpected network error (status 400)" },
        { 403, "Unexpected network error (status 403)" },
        { -1, "Unexpected network error (status -1)" },
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(AIAssistantModel::getErrorMessage(status), text) << status;
}

TEST_F(AIAssistantModelTest, AnEmptyWishSendsNothingAndBroadcastsNothing)
{
    LocalHttpServer server({ { 200, chatAnswer(kAnswerObject) } });
    std::unique_ptr<AIAssistantModel> model = makeModel(server);
    ChangeCounter changes(*model);
    EXPECT_FALSE(model->sendRequest(""));
    EXPECT_FALSE(model->isRequestRunning());
    runMessagesFor(std::chrono::milliseconds(100));
    EXPECT_EQ(changes.count, 0);
    EXPECT_TRUE(server.getRequests().empty());

    // The same model does send a wish, so the server would have seen one.
    askOnce(*model, server, changes);
    EXPECT_EQ(server.getRequests().size(), 1u);
}

TEST_F(AIAssistantModelTest, AWishWhileOneRunsIsRefusedAndTheAnswerIsTheFirstWishs)
{
    LocalHttpServer server({ { 200, chatAnswer(kAnswerObject), true } });
    std::unique_ptr<AIAssistantModel> model = makeModel(server);
    ChangeCounter changes(*model);
    ASSERT_TRUE(model->sendRequest("first wish"));
    ASSERT_TRUE(server.waitForRequests(1, kServiceWait));
    EXPECT_TRUE(model->isRequestRunning());
    EXPECT_FALSE(model->sendRequest("second wish"));
    server.release();
    ASSERT_TRUE(waitForChanges(changes, 1));
    ASSERT_TRUE(waitForRequestThreads());
    runMessagesFor(std::chrono::milliseconds(50));

    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(model->presetName, "Warm Keys");
    ASSERT_EQ(server.getRequests().size(), 1u);
    EXPECT_NE(server.getRequests()[0].body.find("first wish"), std::string::npos);
    EXPECT_FALSE(model->isRequestRunning());
}

TEST_F(AIAssistantModelTest, WithoutAUsableAddressNothingIsSentAndTheProblemIsNamed)
{
    LocalHttpServer server({ { 200, chatAnswer(kAnswerObject) } });
    const juce::String loopback = server.getUrl(kPath);
    const std::pair<juce::String, const char*> cases[] = {
        { "", AIAssistantModel::kNotSetUp },
        { "http://" + juce::String("192.0.2.1") + kPath, AIAssistantModel::kUntrustedAddress },
        { "ftp://127.0.0.1/x", AIAssistantModel::kUntrustedAddress },
        { "http://user:pw@127.0.0.1/x", AIAssistantModel::kUntrustedAddress },
    };
    for (const auto& [url, problem] : cases)
    {
        settings.configuration.chatCompletionsUrl = url;
        AIAssistantModel model(catalogue, settings, reporter);
        ChangeCounter changes(model);
        EXPECT_EQ(model.getSetupProblem(), problem) << url;
        EXPECT_FALSE(model.sendRequest("a wish")) << url;
        EXPECT_FALSE(model.isRequestRunning()) << url;
        EXPECT_EQ(changes.count, 0) << url;
    }

    // A key that would add header lines of its own is refused as well.
    settings.configuration.chatCompletionsUrl = loopback;
    settings.configuration.aiServiceKey = "key\r\nX-Injected: yes";
    AIAssistantModel model(catalogue, settings, reporter);
    EXPECT_EQ(model.getSetupProblem(), AIAssistantModel::kUnusableSetting);
    EXPECT_FALSE(model.sendRequest("a wish"));

    // With a usable key the same address is asked, so the refusals above were the address's.
    settings.configuration.aiServiceKey = kKey;
    EXPECT_TRUE(model.getSetupProblem().isEmpty());
    ChangeCounter changes(model);
    askOnce(model, server, changes);
    EXPECT_EQ(server.getRequests().size(), 1u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(AIAssistantModelTest, TheKeyIsNeverLoggedNorShown)
{
    LocalHttpServer server({ { 401, std::string("bad key ") + kKey }, { 200, chatAnswer(kAnswerObject) } });
    std::unique_ptr<AIAssistantModel> model = makeModel(server);
    ChangeCounter changes(*model);
    CapturedLog log({ 0, 1, 2, 3 });
    askOnce(*model, server, changes);
    ASSERT_TRUE(model->sendRequest("again"));
    ASSERT_TRUE(waitForChanges(changes, 2));
    const std::string logged = log.text();

    ASSERT_EQ(server.getRequests().size(), 2u) << "both requests ran";
    EXPECT_EQ(logged.find(kKey), std::string::npos) << logged;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].find(kKey), std::string::npos);
    EXPECT_EQ(model->reason.toStdString().find(kKey), std::string::npos);
}

TEST_F(AIAssistantModelTest, AModelDestroyedMidRequestLeavesCleanlyAndHearsNothing)
{
    LocalHttpServer server({ { 200, chatAnswer(kAnswerObject), true } });
    std::unique_ptr<AIAssistantModel> model = makeModel(server);
    ASSERT_TRUE(model->sendRequest("a wish"));
    ASSERT_TRUE(server.waitForRequests(1, kServiceWait));
    ASSERT_TRUE(server.isHolding());

    model.reset();
    EXPECT_TRUE(server.isHolding() || server.clientLeftHeldReply()) << "destruction did not wait for the answer";
    ASSERT_TRUE(waitForRequestThreads());
    // The server notices the cut connection at its next look.
    EXPECT_TRUE(runMessagesUntil([&] { return server.clientLeftHeldReply(); }, kServiceWait));
    runMessagesFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(errors.empty());
}
} // namespace
} // namespace q8m_test
