#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// An HTTP/1.1 server for one test, on 127.0.0.1 at a port the system picks, on its own thread.
// It answers one request per connection with the scripted replies in order (a 500 once they run
// out) and records every request it read. Bounded: it stops by itself at the end of its
// lifetime, and when it is destroyed. A held reply keeps its connection open without an answer
// until release() or the end, and notes whether the client gave up on it first.
//
// It also makes sure requests to 127.0.0.1 never go through a proxy the environment names.
class LocalHttpServer
{
public:
    struct Reply
    {
        Reply(int replyStatus, std::string replyBody, bool holdIt = false, std::string headerLines = {})
            : status(replyStatus), body(std::move(replyBody)), held(holdIt), headers(std::move(headerLines))
        {}

        int status;
        std::string body;
        bool held;
        std::string headers; // further header lines, each ending in "\r\n"; may give a Content-Length
    };

    struct Request
    {
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers; // in order, names as sent
        std::string body;

        // The first value of the header (name compared without case); empty when there is none.
        std::string header(const std::string& name) const;
        int countHeaders(const std::string& name) const;
    };

    explicit LocalHttpServer(std::vector<Reply> replies,
                             std::chrono::milliseconds lifetime = std::chrono::milliseconds(20000));
    ~LocalHttpServer();

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool isListening() const { return m_listener >= 0; }
    int getPort() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by path.
    std::string getUrl(const std::string& path) const;

    // Waits until this many requests have been read; false when fewer came within the timeout.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout);
    std::vector<Request> getRequests() const;

    // Lets held replies go.
    void release();
    // True when a client closed a held connection before it was answered.
    bool clientLeftHeldReply() const;
    // True while a held reply waits.
    bool isHolding() const;

    // A port on 127.0.0.1 where nothing listens (at the moment of asking).
    static int findUnusedPort();

private:
    void run();
    void serve(int connection);
    bool readRequest(int connection, Request& request);
    // False when the client left first or the server is stopping.
    bool holdUntilReleased(int connection);
    bool isStopping() const;

    std::vector<Reply> m_replies;
    std::chrono::steady_clock::time_point m_deadline;
    int m_listener = -1;
    int m_port = 0;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Request> m_requests;
    bool m_stopping = false;
    bool m_released = false;
    bool m_holding = false;
    bool m_clientLeft = false;
    std::thread m_thread;
};
