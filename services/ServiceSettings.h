#pragma once

#include <juce_core/juce_core.h>

// What the installation configures for the online services; nothing of it is built in. An
// empty address means that service is not set up.
struct ServiceConfiguration
{
    juce::String chatCompletionsUrl; // the AI service's chat-completions endpoint
    juce::String aiServiceKey;       // sent as the bearer token; empty for a service that needs none
    juce::String aiModelId;          // empty: the product's own model preset
    juce::String versionCheckUrl;    // the maker's version-check service
    juce::String productPage;        // the product's page, sent as the referrer of AI requests
};

// Where the services read their configuration. The plug-in side implements it over the
// installation's settings; it is asked again for every request, so a changed configuration
// applies to the next one. Message thread.
class ServiceSettings
{
public:
    virtual ~ServiceSettings() = default;

    virtual ServiceConfiguration getServiceConfiguration() const = 0;
};

// Where a service may be reached with the installation's key: over HTTPS, or over plain HTTP to
// this machine's loopback address (127.0.0.0/8, ::1 or "localhost"). An address with user
// credentials in it, or with characters outside printable ASCII, is never accepted.
bool isTrustedServiceUrl(const juce::String& url);

// An address the system may be asked to open for the user: HTTPS with a host and no user
// credentials, made only of the characters an address holds; never "$", quotes, backslashes,
// spaces or controls, so no command line it may pass through can read anything into it.
bool isHttpsAddress(const juce::String& url);

// A text that can stand in one request header line: printable ASCII only, so no line break can
// add a header of its own.
bool isHeaderSafe(const juce::String& text);
