/*
 * Runs the plugin's assistant against a local HTTP server and checks how the installation's
 * service settings are read. The environment variables lead the processor to the server, a request
 * thread fetches the answer, and the result takes effect only while the test pumps the message
 * loop. Each fixture prepares its presets or clears its variables before the test body creates a
 * processor, because the processor is meant to find them in place. Tests that send a request also
 * wait for the request threads to finish, so none runs on into the next test.
 */
#include "PluginTestSupport.h"
#include "PresetFixtures.h"
#include "ProcessorTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/MessagePump.h"

#include "plugin/InstallationServiceSettings.h"
#include "plugin/PresetDatabase.h"
#include "WebRequestThread.h"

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
// An upper limit for slow machines, not a delay: the waits end as soon as their condition holds.
constexpr std::chrono::milliseconds kWait { 10000 };
constexpr const char* kUrlVariable = "Q8M_ELECTRIC_PIANO_AI_URL";
constexpr const char* kKeyVariable = "Q8M_ELECTRIC_PIANO_AI_KEY";

// Builds a chat completion whose content is a fenced block of JSON text. The reply is dumped on
// its own first, so it travels as a string inside the outer JSON and the reader has to parse
// twice.
std::string answerNaming(const std::string& presetName)
{
    const nlohmann::json reply { { "preset_name", presetName }, { "reason", "It fits." } };
    // The library makes an object of a braced list whose elements are all pairs starting with a
    // string, and an array of other lists. The additional braces after "choices" therefore make an
    // array with one object in it.
    const nlohmann::json answer { { "choices",
                                    { { { "message", { { "content", "```json\n" + reply.dump() + "\n```" } } } } } } };
    return answer.dump();
}

bool waitForRequestThreads()
{
    return runMessagesUntil([] { return WebRequestThread::getActiveRequestCount() == 0; }, kWait);
}

// Two factory presets and a user preset; the reverb send tells which one was loaded. The
// assistant's service is a local server named by the environment.
class AssistantServiceTest : public ProcessorTest
{
protected:
    // The checks are EXPECT because gtest's ASSERT macros return from the function, which a
    // constructor does not allow.
    AssistantServiceTest()
    {
        EXPECT_TRUE(writeFactoryPresets(install, { { "Grand Piano", "grand.qvb", { { "revSend", 10.0f } } },
                                                   { "Warm Keys", "warm.qvb", { { "revSend", 20.0f } } } }));
        EXPECT_TRUE(writeUserPresets(install, { { "My Organ", "organ.qvb", { { "revSend", 40.0f } } } }));
    }

    // Called once the server exists, since its address is not known earlier. The fixture holds the
    // variables, so they stay set until the processor local to the test body is gone.
    void useServer(const LocalHttpServer& server)
    {
        url.emplace(kUrlVariable, server.getUrl("/v1/chat/completions"));
        key.emplace(kKeyVariable, "sk-local");
    }

    ErrorMessageLog errors;
    std::optional<ScopedEnvironment> url;
    std::optional<ScopedEnvironment> key;
};

TEST_F(AssistantServiceTest, TheAnswersPresetBecomesTheCurrentProgram)
{
    // The name differs from the preset's in case, so this passes only if the lookup ignores case.
    LocalHttpServer server({ { 200, answerNaming("warm keys") } });
    useServer(server);
    AudioPluginAudioProcessor processor;
    ASSERT_EQ(processor.getCurrentProgram(), 0);
    ASSERT_TRUE(processor.aiAssistant.sendRequest("something soft"));
    ASSERT_TRUE(runMessagesUntil([&] { return processor.getCurrentProgram() == 1; }, kWait));
    // The program number alone would not show that the preset was loaded; 20 is the reverb send of
    // "Warm Keys" only.
    EXPECT_EQ(getParameter(processor, "revSend"), 20.0f);
    EXPECT_EQ(processor.aiAssistant.reason, "It fits.");
    EXPECT_TRUE(errors.take().empty());

    // The catalogue sent was the processor's presets, factory first.
    const std::vector<LocalHttpServer::Request> requests = server.getRequests();
    // Has to stop the test on failure, as the next lines index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-local");
    const nlohmann::json body = nlohmann::json::parse(requests[0].body);
    // The second message's content is itself JSON held in a string, hence the second parse.
    const nlohmann::json catalogue = nlohmann::json::parse(body.at("messages").at(1).at("content").get<std::string>());
    std::vector<std::string> names;
    for (const nlohmann::json& preset : catalogue.at("presets"))
        names.push_back(preset.at("name").get<std::string>());
    EXPECT_EQ(names, (std::vector<std::string> { "Grand Piano", "Warm Keys", "My Organ" }));
    ASSERT_TRUE(waitForRequestThreads());
}

TEST_F(AssistantServiceTest, AFailedRequestShowsItsTextAndKeepsTheProgram)
{
    // The two replies serve the two requests in this order: first the refusal, then a preset that
    // does not exist.
    LocalHttpServer server({ { 429, "slow down" }, { 200, answerNaming("No Such Preset") } });
    useServer(server);
    AudioPluginAudioProcessor processor;
    // Program 1 instead of the initial 0, so that a fall back to the first program would be
    // noticed.
    processor.setCurrentProgram(1);
    ASSERT_TRUE(processor.aiAssistant.sendRequest("anything"));
    ASSERT_TRUE(runMessagesUntil([&] { return !processor.aiAssistant.isRequestRunning(); }, kWait));
    EXPECT_EQ(errors.take(),
              std::vector<std::string> { "Service temporarily unavailable, try again in a few minutes." });
    EXPECT_EQ(processor.getCurrentProgram(), 1);

    ASSERT_TRUE(processor.aiAssistant.sendRequest("a preset that is not there"));
    ASSERT_TRUE(runMessagesUntil([&] { return !processor.aiAssistant.isRequestRunning(); }, kWait));
    // The request can count as finished before its change message is handled. Without this extra
    // time the program check could pass too early.
    runMessagesFor(std::chrono::milliseconds(50)); // the change message
    EXPECT_EQ(processor.aiAssistant.presetName, "No Such Preset");
    EXPECT_EQ(processor.getCurrentProgram(), 1) << "a name without preset changes nothing";
    EXPECT_TRUE(errors.take().empty());
    // One request for each call: the 429 was not tried again.
    EXPECT_EQ(server.getRequests().size(), 2u);
    ASSERT_TRUE(waitForRequestThreads());
}

TEST_F(AssistantServiceTest, WithoutAddressTheAssistantSaysItIsNotSetUpAndSendsNothing)
{
    // Removes the variable for this test, so an address set on the machine running it has no
    // influence.
    const ScopedEnvironment noUrl(kUrlVariable, std::nullopt);
    AudioPluginAudioProcessor processor;
    EXPECT_EQ(processor.aiAssistant.getSetupProblem(), AIAssistantModel::kNotSetUp);
    EXPECT_FALSE(processor.aiAssistant.sendRequest("a wish"));
    // A refused request must not leave the assistant marked as running.
    EXPECT_FALSE(processor.aiAssistant.isRequestRunning());
}

TEST_F(AssistantServiceTest, AProcessorDestroyedMidRequestLeavesCleanly)
{
    // The last field makes the server hold its reply back, which keeps the request open while the
    // processor is destroyed.
    LocalHttpServer server({ { 200, answerNaming("Warm Keys"), true } });
    useServer(server);
    auto processor = std::make_unique<AudioPluginAudioProcessor>();
    ASSERT_TRUE(processor->aiAssistant.sendRequest("a wish"));
    // Only when the request has reached the server does the destruction really fall in the middle
    // of it.
    ASSERT_TRUE(server.waitForRequests(1, kWait));
    processor.reset();
    // Either state shows that the reply had not been delivered: the server still holds it, or the
    // client hung up first.
    EXPECT_TRUE(server.isHolding() || server.clientLeftHeldReply()) << "destruction did not wait for the answer";
    ASSERT_TRUE(waitForRequestThreads());
    // A message posted late by the request thread would be handled here, with the processor
    // already gone.
    runMessagesFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(errors.take().empty());
}

TEST_F(AssistantServiceTest, TheDatabaseIsTheCatalogueOfItsPresets)
{
    PresetDatabase database;
    ASSERT_EQ(database.getPresetCount(), 3);
    // A reference into the database's own array, so the edits below show up in the catalogue.
    // Index 2 is the user preset, after the two factory ones.
    PresetData& organ = database.presets.getReference(2);
    organ.author = "Me";
    organ.description = "Mine";
    organ.favorite = true;
    organ.instrument = "Organ";
    organ.tags = juce::StringArray { "soft", "warm" };
    organ.id = juce::Uuid("00112233445566778899aabbccddeeff");
    // A null id is left out of the catalogue, as empty fields are, so "Grand Piano" is listed with
    // its name alone.
    database.presets.getReference(0).id = juce::Uuid::null();

    const std::string text = database.getPresetCatalogue().toStdString();
    const std::string secondId = database.presets[1].id.toString().toStdString();
    // Comparing the full text also fixes the format: keys in alphabetical order, tags joined into
    // one string, and "favorite" present only where it is true.
    EXPECT_EQ(text, "{\"presets\":[{\"name\":\"Grand Piano\"},{\"id\":\"" + secondId +
                        "\",\"name\":\"Warm Keys\"},{\"author\":\"Me\",\"description\":\"Mine\",\"favorite\":true,"
                        "\"id\":\"00112233445566778899aabbccddeeff\",\"instrument\":\"Organ\",\"name\":\"My Organ\","
                        "\"tags\":\"soft, warm\"}]}");
}

// The installation's configuration: each value from its variable, else from "services.xml".
class InstallationServiceSettingsTest : public ProcessorTest
{
protected:
    // Clears each variable the settings know, so values from the machine cannot leak in. A
    // variable set by a test is local to it and is undone before these are restored.
    InstallationServiceSettingsTest()
    {
        for (const InstallationServiceSettings::Entry& entry : InstallationServiceSettings::kEntries)
            cleared.push_back(std::make_unique<ScopedEnvironment>(entry.variable, std::nullopt));
    }

    // An ASSERT that fails here leaves only this helper; the test itself goes on.
    static void writeServicesFile(const juce::String& text)
    {
        const juce::File file = InstallationServiceSettings::getServicesFile();
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText(text));
    }

    // The spaces around the first address are there to be trimmed: the test below expects it
    // without them.
    static constexpr const char* kFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<services>\n"
                                         "  <aiurl value=\" https://ai.example/api/v1/chat/completions \"/>\n"
                                         "  <aikey value=\"sk-file\"/>\n"
                                         "  <aimodel value=\"file-model\"/>\n"
                                         "  <versioncheckurl value=\"https://shop.example/API/version.php\"/>\n"
                                         "  <productpage value=\"https://shop.example/q8m\"/>\n"
                                         "</services>\n";

    std::vector<std::unique_ptr<ScopedEnvironment>> cleared;
};

TEST_F(InstallationServiceSettingsTest, NothingConfiguredLeavesEveryValueEmpty)
{
    const ServiceConfiguration configuration = InstallationServiceSettings().getServiceConfiguration();
    // Each entry ties a tag and a variable to a member of the configuration, so an entry added to
    // the table is covered here without a change.
    for (const InstallationServiceSettings::Entry& entry : InstallationServiceSettings::kEntries)
        EXPECT_TRUE((configuration.*(entry.field)).isEmpty()) << entry.tag;
}

TEST_F(InstallationServiceSettingsTest, TheFileGivesEachValueAndAVariableTakesPrecedence)
{
    writeServicesFile(kFile);
    ServiceConfiguration configuration = InstallationServiceSettings().getServiceConfiguration();
    EXPECT_EQ(configuration.chatCompletionsUrl, "https://ai.example/api/v1/chat/completions");
    EXPECT_EQ(configuration.aiServiceKey, "sk-file");
    EXPECT_EQ(configuration.aiModelId, "file-model");
    EXPECT_EQ(configuration.versionCheckUrl, "https://shop.example/API/version.php");
    EXPECT_EQ(configuration.productPage, "https://shop.example/q8m");

    const ScopedEnvironment key("Q8M_ELECTRIC_PIANO_AI_KEY", "sk-environment");
    // Set but empty, which is not the same as removed: it must not hide the address in the file.
    const ScopedEnvironment emptyUrl("Q8M_ELECTRIC_PIANO_AI_URL", "");
    configuration = InstallationServiceSettings().getServiceConfiguration();
    EXPECT_EQ(configuration.aiServiceKey, "sk-environment");
    EXPECT_EQ(configuration.chatCompletionsUrl, "https://ai.example/api/v1/chat/completions")
        << "an empty variable leaves the file's value";
}

TEST_F(InstallationServiceSettingsTest, AFileOfAnotherKindIsNotUsed)
{
    // Well-formed and with a known tag, but under another root element, so the value must not be
    // taken.
    writeServicesFile("<settings><aiurl value=\"https://ai.example/\"/></settings>");
    EXPECT_TRUE(InstallationServiceSettings().getServiceConfiguration().chatCompletionsUrl.isEmpty());
    writeServicesFile("not xml");
    EXPECT_TRUE(InstallationServiceSettings().getServiceConfiguration().chatCompletionsUrl.isEmpty());
}

TEST_F(InstallationServiceSettingsTest, TheProcessorNeverWritesTheKeyAnywhere)
{
    writeServicesFile(kFile);
    const juce::String servicesText = InstallationServiceSettings::getServicesFile().loadFileAsString();
    {
        // The inner scope destroys the processor before the files are examined, so whatever it
        // writes on its way out is examined too.
        AudioPluginAudioProcessor processor;
        processor.getSettings().setUpdateCheck(false); // makes the processor write its settings file
        // No setup problem means the file was read, so the processor did have the key it must not
        // write.
        EXPECT_EQ(processor.aiAssistant.getSetupProblem(), "");
    }
    const juce::File settingsFile = cSettings::getSettingsFile();
    // Needed for the next check to mean anything: a missing file reads as empty text and would
    // contain no key either.
    ASSERT_TRUE(settingsFile.existsAsFile()) << "the settings were written";
    EXPECT_FALSE(settingsFile.loadFileAsString().contains("sk-file"));
    EXPECT_EQ(InstallationServiceSettings::getServicesFile().loadFileAsString(), servicesText);
    juce::Array<juce::File> written;
    // Searches the home folder with its subfolders, so a file written under an unexpected name is
    // found as well. Only the services file may hold the key.
    install.getHome().findChildFiles(written, juce::File::findFiles, true);
    for (const juce::File& file : written)
    {
        if (file == InstallationServiceSettings::getServicesFile())
            continue;
        EXPECT_FALSE(file.loadFileAsString().contains("sk-file")) << file.getFullPathName();
    }
}
} // namespace
} // namespace q8m_test
