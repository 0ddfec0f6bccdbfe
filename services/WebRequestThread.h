#pragma once

#include <juce_events/juce_events.h>

#include <memory>

// The outcome of one request.
struct WebRequestResult
{
    // The HTTP status; 0 when no connection could be made, -1 when the HTTP layer gave none.
    int statusCode = -1;
    // The whole response body; empty when nothing was read or the body exceeded the limit.
    juce::String response;
};

// Told on the message thread when a request has ended, whether it succeeded or not.
class WebRequestThreadOwner
{
public:
    virtual void webRequestFinished(const WebRequestResult& result) = 0;

protected:
    ~WebRequestThreadOwner() = default;
};

// One HTTP POST at a time on a background thread ("Web Request" unless the owner names another),
// whose outcome reaches the owner on the message thread. The body is the URL's POST data or, without it, the URL's
// parameters as a form. Redirects are not followed, so a request and its headers go to the
// address given and nowhere else.
//
// A request is running from startRequest until its outcome has been handed to the owner; while
// it runs a further startRequest is refused. Destroying the object abandons a running request
// without waiting for it: its connection is cut, its outcome is dropped, and the thread ends on
// its own without touching this object. At the end of the process (or when the plug-in module
// is unloaded) abandoned requests are cut and waited for, so none outlives the code it runs.
//
// All members are called on the message thread.
class WebRequestThread : private juce::AsyncUpdater
{
public:
    static constexpr const char* kThreadName = "Web Request";
    // Bodies beyond this many bytes are not read: the result's response is then empty, as it is
    // for a body that ends before its announced length or stalls past the time-out.
    static constexpr int kDefaultResponseLimit = 1 << 20;

    // threadName must outlive the object (a literal).
    explicit WebRequestThread(const char* threadName = kThreadName);
    ~WebRequestThread() override;

    // Not owned; null reports finished requests to nobody.
    void setOwner(WebRequestThreadOwner* newOwner) { owner = newOwner; }
    void setResponseLimit(int bytes) { responseLimit = bytes; }

    // Starts the request, unless one is running: false then, and the running one goes on
    // unchanged. timeoutMs bounds the connection; extraHeaders are lines separated by "\n".
    bool startRequest(juce::URL request, int timeoutMs, juce::String extraHeaders);
    bool isRunning() const { return running != nullptr; }

    // Request threads that have not ended yet, abandoned ones included; any thread.
    static int getActiveRequestCount();

    // One request's data and outcome, shared with its thread; defined with the implementation.
    class Exchange;

private:
    void handleAsyncUpdate() override;

    const char* const threadName;
    WebRequestThreadOwner* owner = nullptr;
    int responseLimit = kDefaultResponseLimit;
    std::shared_ptr<Exchange> running;

    JUCE_DECLARE_NON_COPYABLE(WebRequestThread)
};
