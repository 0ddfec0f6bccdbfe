#include "WebRequestThread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

// One request: its data, fixed when it starts, and its outcome. The handle that started it and
// the thread that runs it share it, so either may go first.
class WebRequestThread::Exchange
{
public:
    Exchange(WebRequestThread& requester, const char* thread, juce::URL address, int timeout, juce::String headerLines,
             int limit)
        : threadName(thread), url(std::move(address)), timeoutMs(timeout), headers(std::move(headerLines)),
          responseLimit(limit), handle(&requester)
    {}

    // Request thread: the whole exchange, then the outcome to the handle if it is still there.
    void run();
    // Message thread: the handle goes. An open connection is cut and the outcome is dropped.
    void abandon();
    // Message thread, once the handle has been signalled.
    WebRequestResult takeResult();

private:
    // Lets abandon reach the connection while it is open.
    class ConnectionScope
    {
    public:
        ConnectionScope(Exchange& request, juce::WebInputStream& connection);
        ~ConnectionScope();
        bool isAbandoned() const { return abandoned; }

    private:
        Exchange& exchange;
        bool abandoned = false;
    };

    WebRequestResult perform();
    juce::String readBody(juce::WebInputStream& stream) const;
    void deliver(WebRequestResult outcome);

    const char* const threadName;
    const juce::URL url;
    const int timeoutMs;
    const juce::String headers;
    const int responseLimit;

    std::mutex lock;
    WebRequestThread* handle;               // null once abandoned
    juce::WebInputStream* stream = nullptr; // while the connection is open
    WebRequestResult result;
};

namespace
{
using Exchange = WebRequestThread::Exchange;

// Bounds the wait for abandoned requests when the process ends or the module is unloaded.
constexpr auto kShutdownWait = std::chrono::seconds(5);

// The request threads that have been started and not yet joined. Never destroyed: a thread that
// outlives the shutdown wait may still report its end here.
class RequestThreads
{
public:
    static RequestThreads& get()
    {
        static RequestThreads* const threads = new RequestThreads();
        return *threads;
    }

    // Starts the exchange's thread; false when no thread could be made.
    bool launch(std::shared_ptr<Exchange> exchange);
    int countActive();
    // Cuts every running request and waits (bounded) for the threads to end.
    void shutDown();

private:
    struct Entry
    {
        std::shared_ptr<Exchange> exchange;
        std::thread thread;
        bool ended = false;
    };

    void markEnded(const Exchange* exchange);
    // Caller holds the lock.
    void joinEnded();

    std::mutex lock;
    std::condition_variable changed;
    std::list<Entry> entries;
};

// Made with the first request, after the HTTP layer's own process-wide state, which the request
// threads use: statics end in reverse order of their making, so that state is still there
// while this waits for them.
class ShutdownWait
{
public:
    ShutdownWait() { const juce::WebInputStream makesTheHttpLayersState { juce::URL(), false }; }
    ~ShutdownWait() { RequestThreads::get().shutDown(); }

    JUCE_DECLARE_NON_COPYABLE(ShutdownWait)
};

bool RequestThreads::launch(std::shared_ptr<Exchange> exchange)
{
    static const ShutdownWait shutdownWait;
    const std::lock_guard<std::mutex> guard(lock);
    joinEnded();
    Exchange* const running = exchange.get();
    try
    {
        // The thread reports its end under the lock, so its entry is in the list by then.
        std::thread thread([this, running] {
            running->run();
            markEnded(running);
        });
        entries.push_back({ std::move(exchange), std::move(thread), false });
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

int RequestThreads::countActive()
{
    const std::lock_guard<std::mutex> guard(lock);
    int count = 0;
    for (const Entry& entry : entries)
        count += entry.ended ? 0 : 1;
    return count;
}

void RequestThreads::markEnded(const Exchange* exchange)
{
    const std::lock_guard<std::mutex> guard(lock);
    for (Entry& entry : entries)
        if (entry.exchange.get() == exchange)
            entry.ended = true;
    changed.notify_all();
}

void RequestThreads::joinEnded()
{
    for (auto it = entries.begin(); it != entries.end();)
    {
        if (!it->ended)
        {
            ++it;
            continue;
        }
        it->thread.join(); // it has only to return
        it = entries.erase(it);
    }
}

void RequestThreads::shutDown()
{
    std::unique_lock<std::mutex> guard(lock);
    for (Entry& entry : entries)
        if (!entry.ended)
            entry.exchange->abandon();
    changed.wait_for(guard, kShutdownWait, [this] {
        for (const Entry& entry : entries)
            if (!entry.ended)
                return false;
        return true;
    });
    joinEnded();
    // What is left has not ended within the wait: it may not be joined, only let go.
    for (Entry& entry : entries)
        entry.thread.detach();
}
} // namespace

Exchange::ConnectionScope::ConnectionScope(Exchange& request, juce::WebInputStream& connection) : exchange(request)
{
    const std::lock_guard<std::mutex> guard(exchange.lock);
    abandoned = exchange.handle == nullptr;
    if (!abandoned)
        exchange.stream = &connection;
}

Exchange::ConnectionScope::~ConnectionScope()
{
    const std::lock_guard<std::mutex> guard(exchange.lock);
    exchange.stream = nullptr;
}

void Exchange::run()
{
    juce::Thread::setCurrentThreadName(threadName);
    WebRequestResult outcome;
    try
    {
        outcome = perform();
    }
    catch (...)
    {
        // Nothing leaves the thread; the owner hears of a request without status.
        outcome = {};
    }
    deliver(std::move(outcome));
}

WebRequestResult Exchange::perform()
{
    // With POST data the address keeps its query; without, its parameters are the form body.
    juce::WebInputStream connection(url, url.getPostDataAsMemoryBlock().isEmpty());
    connection.withExtraHeaders(headers).withConnectionTimeout(timeoutMs).withNumRedirectsToFollow(0);
    const ConnectionScope scope(*this, connection);
    if (scope.isAbandoned())
        return {};

    WebRequestResult outcome;
    const bool connected = connection.connect(nullptr);
    outcome.statusCode = connection.getStatusCode();
    if (connected && !connection.isError())
        outcome.response = readBody(connection);
    return outcome;
}

juce::String Exchange::readBody(juce::WebInputStream& connection) const
{
    // -1 when the server announced no length: then the body ends with the connection.
    const juce::int64 announced = connection.getTotalLength();
    if (announced > responseLimit)
        return {};
    juce::MemoryOutputStream body;
    char buffer[8192];
    const auto missing = [&] { return announced - static_cast<juce::int64>(body.getDataSize()); };
    while (!connection.isExhausted() && (announced < 0 || missing() > 0))
    {
        const juce::int64 wanted =
            announced < 0 ? juce::int64(sizeof(buffer)) : std::min(juce::int64(sizeof(buffer)), missing());
        const int count = connection.read(buffer, static_cast<int>(wanted));
        if (count <= 0)
            break;
        body.write(buffer, static_cast<size_t>(count));
        if (body.getDataSize() > static_cast<size_t>(responseLimit))
            return {};
    }
    // A body cut short, or one that stalled, is no answer.
    const bool whole = announced >= 0 ? missing() == 0 : connection.isExhausted();
    if (!whole)
        return {};
    // The framework's strings read past the end of a broken UTF-8 sequence: such a body is none.
    const auto* text = static_cast<const char*>(body.getData());
    if (!juce::CharPointer_UTF8::isValidString(text, static_cast<int>(body.getDataSize())))
    {
        juce::Logger::writeToLog("Web request: the answer is not UTF-8 text, dropped");
        return {};
    }
    return body.toUTF8();
}

void Exchange::deliver(WebRequestResult outcome)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (handle == nullptr)
        return;
    result = std::move(outcome);
    handle->triggerAsyncUpdate();
}

void Exchange::abandon()
{
    const std::lock_guard<std::mutex> guard(lock);
    handle = nullptr;
    if (stream != nullptr)
        stream->cancel();
}

WebRequestResult Exchange::takeResult()
{
    const std::lock_guard<std::mutex> guard(lock);
    return std::exchange(result, {});
}

WebRequestThread::WebRequestThread(const char* name) : threadName(name)
{}

WebRequestThread::~WebRequestThread()
{
    if (running != nullptr)
        running->abandon();
}

bool WebRequestThread::startRequest(juce::URL request, int timeoutMs, juce::String extraHeaders)
{
    if (running != nullptr)
        return false;
    auto exchange = std::make_shared<Exchange>(*this, threadName, std::move(request), timeoutMs,
                                               std::move(extraHeaders), responseLimit);
    if (!RequestThreads::get().launch(exchange))
        return false;
    running = std::move(exchange);
    return true;
}

int WebRequestThread::getActiveRequestCount()
{
    return RequestThreads::get().countActive();
}

void WebRequestThread::handleAsyncUpdate()
{
    if (running == nullptr)
        return;
    const WebRequestResult result = std::exchange(running, nullptr)->takeResult();
    if (owner != nullptr)
        owner->webRequestFinished(result);
}
