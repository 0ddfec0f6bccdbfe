#pragma once

#include "PresetCatalogue.h"
#include "ServiceSettings.h"
#include "WebRequestThread.h"

#include <juce_events/juce_events.h>

#include <functional>

// The preset assistant: sends a user's wish, with the system prompt and the catalogue of every
// preset, to the installation's AI chat-completions service, and turns the answer into the name
// of a preset and a short reason. Every finished request is followed by one change message;
// listeners then read presetName and reason.
//
// One request at a time: a wish sent while one is still running is refused, so an answer always
// belongs to the wish that was sent. The key goes only into the bearer header, and only to an
// HTTPS address or to this machine's loopback address; nothing here logs or shows it.
//
// Message thread only; the exchange itself runs on the "Web Request" thread.
class AIAssistantModel
    : public juce::ChangeBroadcaster
    , public WebRequestThreadOwner
{
public:
    using ErrorReporter = std::function<void(const juce::String& text)>;

    static constexpr int kConnectionTimeoutMs = 30000;
    static constexpr const char* kInvalidResponse = "Invalid response";
    static constexpr const char* kNotSetUp = "The AI assistant is not set up: no service address is configured.";
    static constexpr const char* kUntrustedAddress =
        "The AI assistant's service address must use HTTPS (plain HTTP only to this computer).";
    static constexpr const char* kUnusableSetting =
        "The AI assistant's key or product page holds characters a request cannot carry.";

    // Reads the catalogue and the settings at every request; showError gets the texts of failed
    // requests (an alert in the product).
    AIAssistantModel(const PresetCatalogue& catalogue, const ServiceSettings& settings, ErrorReporter showError);
    ~AIAssistantModel() override;

    // Sends the wish (the caller trims it). False, with nothing sent and nothing broadcast, for an
    // empty query, while a request is running, or when the service is not set up (see
    // getSetupProblem); true when the request is under way.
    bool sendRequest(juce::String query);
    bool isRequestRunning() const { return webRequest.isRunning(); }

    // Empty when a request can be sent; otherwise what the user should be told.
    juce::String getSetupProblem() const;

    // The POST body and the header lines of a request with this configuration.
    juce::String getRequestBody(const juce::String& query, const ServiceConfiguration& configuration) const;
    static juce::String getRequestHeaders(const ServiceConfiguration& configuration);

    // The user's text for a failed request with this HTTP status.
    static juce::String getErrorMessage(int statusCode);

    // WebRequestThreadOwner
    void webRequestFinished(const WebRequestResult& result) override;

    // The last answer; both empty before the first and after a failed one.
    juce::String presetName;
    juce::String reason;

private:
    static juce::String setupProblemOf(const ServiceConfiguration& configuration);
    void answerFailed(const juce::String& text);

    const PresetCatalogue& catalogue;
    const ServiceSettings& settings;
    ErrorReporter showError;
    // One per model, the same for every request of its life.
    const juce::Uuid sessionId;
    // Last, so it goes first: a running request is abandoned before anything it could reach.
    WebRequestThread webRequest;

    JUCE_DECLARE_NON_COPYABLE(AIAssistantModel)
};
