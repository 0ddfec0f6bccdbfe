#pragma once

#include "ServiceSettings.h"
#include "WebRequestThread.h"

#include <juce_events/juce_events.h>

#include <functional>

// Told on the message thread how a version check ended.
class UpdateCheckerDelegate
{
public:
    // The service reported a newer version than the running one, with an address to get it.
    virtual void newVersionAvailable() = 0;
    // The check got no usable answer.
    virtual void updateCheckFailed(juce::String errorText) = 0;

protected:
    ~UpdateCheckerDelegate() = default;
};

// Asks the installation's version-check service, once per start, whether a version newer than
// the running one exists: a form POST of the product ("app") and the platform it runs on ("os"),
// answered by an XML document whose root holds an element "version" with the attributes
// "number" and "link". Without a configured (and trusted) address no request is made.
//
// The request runs on a thread named "Updating". Destroying the checker abandons a running
// check without waiting for it; its outcome is then dropped. Message thread.
class UpdateChecker : private WebRequestThreadOwner
{
public:
    static constexpr const char* kThreadName = "Updating";
    static constexpr const char* kErrorText = "Error while checking for updates!";
    static constexpr int kConnectionTimeoutMs = 3000;
    // Longer answers are no answer.
    static constexpr int kResponseLimit = 32768;

    struct Version
    {
        int major = 0;
        int minor = 0;
        int patch = 0;

        bool isNewerThan(const Version& other) const;
        // "major.minor.patch".
        juce::String toString() const;
    };

    // Opens an address for the user; true when something could be started.
    using LinkOpener = std::function<bool(const juce::URL& link)>;

    // Reads the service's address from settings at every start.
    explicit UpdateChecker(const ServiceSettings& settings);
    ~UpdateChecker();

    // Not owned; null reports to nobody.
    void setDelegate(UpdateCheckerDelegate* newDelegate) { delegate = newDelegate; }

    // Sends the request; false, with nothing sent, when no trusted address is configured or a
    // check is still running.
    bool startCheck();
    bool isChecking() const { return request.isRunning(); }

    // The form the service receives: its address with the fields "app" and "os".
    static juce::URL getRequestUrl(const juce::String& serviceUrl);
    // The name of the platform the program runs on: "Windows", "macOS", "Linux" and so on.
    static juce::String getPlatformName();

    // Up to three integers split at "."; a missing or non-numeric part reads as 0.
    static Version parseVersion(const juce::String& text);

    // Reads an answer with its HTTP status: true when it reports a newer version. An answer that
    // is no version document, or a newer version without an HTTPS address, sets the error text.
    bool readAnswer(int statusCode, const juce::String& answer);

    // Opens the download address through opener, only when it is an HTTPS address; true when
    // the opener was called and reported success.
    bool openDownloadLink(const LinkOpener& opener) const { return openLink(downloadLink, opener); }
    static bool openLink(const juce::String& link, const LinkOpener& opener);
    // The system's default browser.
    static bool openInBrowser(const juce::URL& link);

    bool isNewVersionFound() const { return newVersionFound; }
    const juce::String& getErrorText() const { return errorText; }
    const Version& getCurrentVersion() const { return currentVersion; }
    const Version& getLatestVersion() const { return latestVersion; }
    const juce::String& getDownloadLink() const { return downloadLink; }

private:
    void webRequestFinished(const WebRequestResult& result) override;
    bool fail();

    const ServiceSettings& settings;
    UpdateCheckerDelegate* delegate = nullptr;
    bool newVersionFound = false;
    juce::String errorText;
    const Version currentVersion;
    Version latestVersion;
    juce::String downloadLink;
    // Last, so it goes first: a running check is abandoned before anything it could reach.
    WebRequestThread request { kThreadName };

    JUCE_DECLARE_NON_COPYABLE(UpdateChecker)
};
