/*
 * Carries one wish to the chat service and brings back a preset name with a reason. sendRequest
 * checks the query, the running state and the configuration, then gives body and headers to
 * webRequest; webRequestFinished later takes the result and ends in one change message, directly
 * or through answerFailed. A reply is JSON inside JSON: replyContentOf opens the outer layer and
 * answerOf the inner one. Both give back an empty optional for malformed text instead of throwing.
 */
#include "AIAssistantModel.h"

#include "ProductInfo.h"
#include "PromptData.h"
#include "ServiceJson.h"

#include <optional>
#include <string>

namespace
{
constexpr int kStatusOk = 200;
// No HTTP status is 0, so the value can stand for an exchange that got no answer at all.
constexpr int kStatusNoConnection = 0;
// Statuses after which trying again later may well work.
constexpr int kPassingFailures[] = { 401, 402, 408, 429, 502, 503 };

constexpr const char* kNoConnectionText = "Unable to connect, please check your internet connection.";
constexpr const char* kPassingFailureText = "Service temporarily unavailable, try again in a few minutes.";

constexpr const char* kFenceWithLanguage = "```json";
constexpr const char* kFence = "```";

struct Answer
{
    juce::String presetName;
    juce::String reason;
};

Json messageOf(const char* role, std::string content)
{
    // Each inner pair begins with a string, so the JSON library reads the braces as an object
    // rather than an array.
    return Json { { "content", std::move(content) }, { "role", role } };
}

std::string systemPrompt()
{
    // The size is passed along, so the end of the prompt does not depend on a terminating null.
    return std::string(PromptData::systemprompt_txt, static_cast<std::size_t>(PromptData::systemprompt_txtSize));
}

// The machine as the service tells users apart. The framework's device id is already a hash of
// the hardware's data, so no serial number leaves the machine; it is worked out once.
const juce::String& userId()
{
    static const juce::String id = juce::SystemStats::getUniqueDeviceID();
    return id;
}

// The model's reply without a code fence around it.
juce::String withoutFence(const juce::String& content)
{
    // Trimming comes first, because blanks or line breaks before the fence would keep startsWith
    // from seeing it.
    juce::String text = content.trim();
    // The longer fence is tested first, since a text that starts with it also starts with the
    // plain one. In the other order "json" would stay in front of the object and the parse in
    // answerOf would fail.
    if (text.startsWith(kFenceWithLanguage))
        text = text.substring(juce::String(kFenceWithLanguage).length());
    else if (text.startsWith(kFence))
        text = text.substring(juce::String(kFence).length());
    if (text.endsWith(kFence))
        text = text.dropLastCharacters(juce::String(kFence).length());
    return text.trim();
}

std::optional<juce::String> replyContentOf(const juce::String& response)
{
    static const Json::json_pointer contentPath("/choices/0/message/content");
    // The last argument turns parse exceptions off: broken text gives a discarded value, tested
    // below.
    const Json document = Json::parse(response.toStdString(), nullptr, false);
    // contains() has to come before at(), which throws for a path that does not exist.
    if (document.is_discarded() || !document.contains(contentPath) || !document.at(contentPath).is_string())
        return std::nullopt;
    return textOf(document.at(contentPath).get<std::string>());
}

std::optional<Answer> answerOf(const juce::String& response)
{
    const std::optional<juce::String> content = replyContentOf(response);
    if (!content)
        return std::nullopt;
    // The content is a string that itself holds JSON, such as {"preset_name":"A","reason":"B"},
    // perhaps fenced, so it needs a parse of its own.
    const Json reply = Json::parse(withoutFence(*content).toStdString(), nullptr, false);
    // A discarded parse is no object either, so this test covers broken text as well as arrays and
    // plain values.
    if (!reply.is_object())
        return std::nullopt;
    const auto name = reply.find("preset_name");
    const auto reason = reply.find("reason");
    // Both keys must be present and hold strings. Empty strings pass, and further keys are
    // ignored.
    if (name == reply.end() || !name->is_string() || reason == reply.end() || !reason->is_string())
        return std::nullopt;
    return Answer { textOf(name->get<std::string>()), textOf(reason->get<std::string>()) };
}
} // namespace

// The catalogue and the settings are kept as references, so both must outlive the model.
AIAssistantModel::AIAssistantModel(const PresetCatalogue& presetCatalogue, const ServiceSettings& serviceSettings,
                                   ErrorReporter errorReporter)
    : catalogue(presetCatalogue), settings(serviceSettings), showError(std::move(errorReporter))
{
    webRequest.setOwner(this);
}

AIAssistantModel::~AIAssistantModel() = default;

bool AIAssistantModel::sendRequest(juce::String query)
{
    if (query.isEmpty() || webRequest.isRunning())
        return false;
    // One copy serves the check, the body and the headers, so the address that was checked is the
    // one used even if the settings change later.
    const ServiceConfiguration configuration = settings.getServiceConfiguration();
    if (setupProblemOf(configuration).isNotEmpty())
        return false;
    const juce::URL address =
        juce::URL(configuration.chatCompletionsUrl).withPOSTData(getRequestBody(query, configuration));
    return webRequest.startRequest(address, kConnectionTimeoutMs, getRequestHeaders(configuration));
}

juce::String AIAssistantModel::getSetupProblem() const
{
    return setupProblemOf(settings.getServiceConfiguration());
}

// The first problem found is the one reported. The empty address is tested before the trust check,
// which would refuse it too but with the wrong text for the user.
juce::String AIAssistantModel::setupProblemOf(const ServiceConfiguration& configuration)
{
    if (configuration.chatCompletionsUrl.isEmpty())
        return kNotSetUp;
    if (!isTrustedServiceUrl(configuration.chatCompletionsUrl))
        return kUntrustedAddress;
    // These two texts become header lines. The model id is not tested, as it travels in the JSON
    // body, where it is escaped.
    if (!isHeaderSafe(configuration.aiServiceKey) || !isHeaderSafe(configuration.productPage))
        return kUnusableSetting;
    return {};
}

juce::String AIAssistantModel::getRequestBody(const juce::String& query,
                                              const ServiceConfiguration& configuration) const
{
    const juce::String model =
        configuration.aiModelId.isNotEmpty() ? configuration.aiModelId : juce::String(getProductInfo().aiModelId);
    // The catalogue is a second system message beside the fixed prompt; the wish is the only user
    // message.
    const Json request {
        { "messages", Json::array({ messageOf("system", systemPrompt()),
                                    messageOf("system", catalogue.getPresetCatalogue().toStdString()),
                                    messageOf("user", query.toStdString()) }) },
        { "model", model.toStdString() },
        { "session_id", sessionId.toString().toStdString() },
        { "type", "json_object" },
        { "user", userId().toStdString() },
    };
    return textOf(compactJson(request));
}

// The values are not checked here: the caller must have put the configuration through
// setupProblemOf, as sendRequest does, because a line break in a value would start a new header
// line.
juce::String AIAssistantModel::getRequestHeaders(const ServiceConfiguration& configuration)
{
    juce::StringArray lines;
    // A service that needs no key gets no authorisation at all.
    if (configuration.aiServiceKey.isNotEmpty())
        lines.add("Authorization: Bearer " + configuration.aiServiceKey);
    lines.add("Content-Type: application/json");
    lines.add(juce::String("X-OpenRouter-Title: ") + getProductInfo().productName);
    if (configuration.productPage.isNotEmpty())
        lines.add("HTTP-Referer: " + configuration.productPage);
    return lines.joinIntoString("\n");
}

// Status 0 gives the connection text, 429 the try-again text, and 500, which is not in the list,
// "Unexpected network error (status 500)".
juce::String AIAssistantModel::getErrorMessage(int statusCode)
{
    if (statusCode == kStatusNoConnection)
        return kNoConnectionText;
    for (const int passing : kPassingFailures)
        if (statusCode == passing)
            return kPassingFailureText;
    return "Unexpected network error (status " + juce::String(statusCode) + ")";
}

void AIAssistantModel::webRequestFinished(const WebRequestResult& result)
{
    // Only 200 itself is read as an answer; another success status such as 204 ends in
    // answerFailed.
    if (result.statusCode != kStatusOk)
    {
        answerFailed(getErrorMessage(result.statusCode));
        return;
    }
    const std::optional<Answer> answer = answerOf(result.response);
    if (!answer)
    {
        answerFailed(kInvalidResponse);
        return;
    }
    presetName = answer->presetName;
    reason = answer->reason;
    sendChangeMessage();
}

// Both fields are cleared before showError runs, so neither the reporter nor a listener can find
// the previous answer there.
void AIAssistantModel::answerFailed(const juce::String& text)
{
    presetName.clear();
    reason.clear();
    // An empty std::function throws when called, so a model without a reporter skips this step.
    if (showError)
        showError(text);
    sendChangeMessage();
}
