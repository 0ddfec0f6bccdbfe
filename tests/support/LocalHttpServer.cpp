/*
 * Answers HTTP requests on loopback with scripted replies, one connection at a time, on a
 * background thread. The constructor binds and listens before it starts the thread, so a client
 * can connect as soon as it returns with a listener. run() accepts, serve() reads the request,
 * picks the reply by how many requests are already recorded, and sends or holds it. The record and
 * the stop, release and hold flags are shared with the test's thread under m_lock.
 */
#include "LocalHttpServer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Longest single wait on a socket. The loops come back this often to look at the stop and release
// flags; an open-ended wait could block the destructor's join.
constexpr int kPollSliceMs = 20;
// 4 MiB for head and body together. A request that reaches it is dropped without being recorded or
// answered.
constexpr std::size_t kMaxRequestBytes = 4 << 20;

// The size check comes first because this form of std::equal takes b's length on trust. The casts
// matter too: tolower is undefined for negative char values.
bool sameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Drops a trailing '\r' as well. "  12 " gives first 2 and last 3, so two characters from index 2;
// blank text gives an empty string.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

void sendAll(int connection, const std::string& data)
{
    std::size_t sent = 0;
    while (sent < data.size())
    {
        // send() may take just part of the data, hence the loop. Without MSG_NOSIGNAL, a client
        // that has already closed would raise SIGPIPE and end the whole test process.
        const ssize_t count = ::send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return;
        sent += static_cast<std::size_t>(count);
    }
}

std::string reasonOf(int status)
{
    return status == 200 ? "OK" : "Status";
}

// The reply's own header lines may announce a length of their own (a cut answer).
std::string lengthLineOf(const LocalHttpServer::Reply& reply)
{
    // Searched in lower case, since header names may come in any case. With a length of its own,
    // the reply gets no second, conflicting line, and can announce more bytes than its body holds.
    std::string lower = reply.headers;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find("content-length:") != std::string::npos)
        return {};
    return "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
}

// The reply's own lines go last and bring their line ends, so the single "\r\n" after them is the
// blank line that ends the head.
std::string responseOf(const LocalHttpServer::Reply& reply)
{
    return "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonOf(reply.status) +
           "\r\nContent-Type: application/json\r\n" + lengthLineOf(reply) + "Connection: close\r\n" + reply.headers +
           "\r\n" + reply.body;
}

sockaddr_in loopbackAddress(int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A socket bound to 127.0.0.1 at a port the system picks; -1 on failure.
int bindLoopback(int& port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0)
        return -1;
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof(address);
    // Port 0 lets the system choose; getsockname() then writes the chosen port back into address.
    // On failure port keeps the caller's value.
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(socket);
        return -1;
    }
    port = ntohs(address.sin_port);
    return socket;
}

// Sets both spellings, as clients differ in which they read. This changes the environment of the
// whole process and outlasts the server.
void keepLoopbackOffProxies()
{
    for (const char* name : { "no_proxy", "NO_PROXY" })
        ::setenv(name, "127.0.0.1,localhost", 1);
}
} // namespace

// A header sent with an empty value reads the same as a missing one; countHeaders() tells them
// apart.
std::string LocalHttpServer::Request::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (sameName(key, name))
            return value;
    return {};
}

int LocalHttpServer::Request::countHeaders(const std::string& name) const
{
    return static_cast<int>(std::count_if(headers.begin(), headers.end(),
                                          [&name](const auto& entry) { return sameName(entry.first, name); }));
}

LocalHttpServer::LocalHttpServer(std::vector<Reply> replies, std::chrono::milliseconds lifetime)
    : m_replies(std::move(replies)), m_deadline(std::chrono::steady_clock::now() + lifetime)
{
    keepLoopbackOffProxies();
    m_listener = bindLoopback(m_port);
    if (m_listener >= 0 && ::listen(m_listener, 8) != 0)
    {
        ::close(m_listener);
        m_listener = -1;
    }
    // Started last, because run() uses the listener and the deadline at once. Without a listener
    // there is no thread, and the destructor has nothing to join.
    if (m_listener >= 0)
        m_thread = std::thread([this] { run(); });
}

LocalHttpServer::~LocalHttpServer()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    // Joined before the listener is closed, so run() cannot poll or accept on a closed or reused
    // descriptor.
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

std::string LocalHttpServer::getUrl(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

bool LocalHttpServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, timeout, [&] { return m_requests.size() >= count; });
}

std::vector<LocalHttpServer::Request> LocalHttpServer::getRequests() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

// Needs no notification: holdUntilReleased() looks at the flag in every slice. The flag stays set,
// so later held replies go out without waiting.
void LocalHttpServer::release()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_released = true;
}

bool LocalHttpServer::clientLeftHeldReply() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_clientLeft;
}

bool LocalHttpServer::isHolding() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_holding;
}

int LocalHttpServer::findUnusedPort()
{
    int port = 0;
    const int socket = bindLoopback(port);
    if (socket < 0)
        return 0;
    ::close(socket);
    return port;
}

// Takes m_lock itself, so call it without holding the lock; the mutex is not recursive.
bool LocalHttpServer::isStopping() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_stopping || std::chrono::steady_clock::now() >= m_deadline;
}

void LocalHttpServer::run()
{
    while (!isStopping())
    {
        pollfd listening { m_listener, POLLIN, 0 };
        if (::poll(&listening, 1, kPollSliceMs) <= 0)
            continue;
        const int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        serve(connection);
        ::close(connection);
    }
}

void LocalHttpServer::serve(int connection)
{
    Request request;
    // An incomplete request is not recorded and uses up no scripted reply.
    if (!readRequest(connection, request))
        return;
    Reply reply { 500, "no scripted reply", false, {} };
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        // The index is the number of requests recorded before this one, so it must be read before
        // push_back. With two replies, the third request finds 2 < 2 false and keeps the 500.
        if (m_requests.size() < m_replies.size())
            reply = m_replies[m_requests.size()];
        m_requests.push_back(std::move(request));
        m_holding = reply.held; // before anyone hears of the request
    }
    m_changed.notify_all();
    if (reply.held && !holdUntilReleased(connection))
        return;
    sendAll(connection, responseOf(reply));
}

bool LocalHttpServer::readRequest(int connection, Request& request)
{
    std::string data;
    std::size_t headerEnd = std::string::npos;
    std::size_t bodyLength = 0;
    bool continued = false;
    char buffer[8192];
    while (!isStopping() && data.size() < kMaxRequestBytes)
    {
        // The 4 is the length of "\r\n\r\n". With headerEnd 50 and a body of 10, the request is
        // complete at 64 bytes.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + bodyLength)
        {
            request.body = data.substr(headerEnd + 4, bodyLength);
            return true;
        }
        pollfd readable { connection, POLLIN, 0 };
        if (::poll(&readable, 1, kPollSliceMs) <= 0)
            continue;
        const ssize_t count = ::recv(connection, buffer, sizeof(buffer), 0);
        if (count <= 0)
            return false;
        data.append(buffer, static_cast<std::size_t>(count));
        // Once the head has been parsed, later bytes just add to the body; this test keeps the
        // headers from being parsed twice.
        if (headerEnd != std::string::npos || (headerEnd = data.find("\r\n\r\n")) == std::string::npos)
            continue;

        std::size_t lineStart = data.find("\r\n") + 2;
        const std::string requestLine = data.substr(0, lineStart - 2);
        request.method = requestLine.substr(0, requestLine.find(' '));
        // For "POST /v1/x HTTP/1.1" the method has 4 characters and the last space is at 10, so
        // the target is 10 - 4 - 1 = 5 characters from index 5.
        request.target =
            requestLine.substr(request.method.size() + 1, requestLine.rfind(' ') - request.method.size() - 1);
        while (lineStart < headerEnd)
        {
            const std::size_t lineEnd = data.find("\r\n", lineStart);
            const std::string line = data.substr(lineStart, lineEnd - lineStart);
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos)
                request.headers.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
            lineStart = lineEnd + 2;
        }
        // A request without a Content-Length gives 0 here and is complete at its blank line.
        bodyLength = static_cast<std::size_t>(std::strtoul(request.header("Content-Length").c_str(), nullptr, 10));
        // A client that sends this header holds its body back until the interim answer arrives.
        if (!continued && sameName(request.header("Expect"), "100-continue"))
        {
            sendAll(connection, "HTTP/1.1 100 Continue\r\n\r\n");
            continued = true;
        }
    }
    return false;
}

bool LocalHttpServer::holdUntilReleased(int connection)
{
    // Locks m_lock itself, so it is called after the guards in the loop below have gone out of
    // scope.
    const auto setHolding = [this](bool holding) {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_holding = holding;
    };
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            if (m_released)
                break;
        }
        if (isStopping())
        {
            setHolding(false);
            return false;
        }
        pollfd readable { connection, POLLIN, 0 };
        char byte = 0;
        // A readable socket whose recv() gives 0 or less means the client closed or the connection
        // failed. MSG_PEEK leaves real data in place.
        if (::poll(&readable, 1, kPollSliceMs) > 0 && ::recv(connection, &byte, 1, MSG_PEEK) <= 0)
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_clientLeft = true;
            m_holding = false;
            return false;
        }
    }
    setHolding(false);
    return true;
}
