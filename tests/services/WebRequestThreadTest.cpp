/*
 * Drives WebRequestThread against a local HTTP server and checks what reaches its owner and what
 * reached the server. A test starts a request, then pumps messages until the recording owner holds
 * the outcome, because the outcome is delivered as a message and nothing arrives while the test
 * does not pump. The server hands out its scripted replies in order, one per request, and can hold
 * one back to keep a request running. Tests that expect no further outcome first wait for the
 * request threads to end, then pump a little longer so that a stray one could still show up.
 */
#include "ServiceTestSupport.h"

#include "support/LocalHttpServer.h"
#include "support/MessagePump.h"

#include "WebRequestThread.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace q8m_test
{
namespace
{
// Writes down every outcome it is told of.
class RecordingOwner : public WebRequestThreadOwner
{
public:
    // Called while the test pumps messages, so the tests read results without a lock.
    void webRequestFinished(const WebRequestResult& result) override { results.push_back(result); }

    std::vector<WebRequestResult> results;
};

class WebRequestThreadTest : public ServiceTest
{
protected:
    WebRequestThreadTest() { thread.setOwner(&owner); }

    // The count is the total since the test began, not the number of new outcomes: a second
    // request in the same test waits for 2. False means the time ran out first.
    bool waitForResults(std::size_t count)
    {
        return runMessagesUntil([&] { return owner.results.size() >= count; }, kServiceWait);
    }

    // The one request the server read, which was a POST to target with this body.
    static LocalHttpServer::Request onlyPost(const LocalHttpServer& server, const std::string& target,
                                             const std::string& body)
    {
        const std::vector<LocalHttpServer::Request> requests = server.getRequests();
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void. The check for
        // an empty list below therefore has to guard the indexing itself.
        EXPECT_EQ(requests.size(), 1u);
        if (requests.empty())
            return LocalHttpServer::Request {};
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target, target);
        EXPECT_EQ(requests[0].body, body);
        return requests[0];
    }

    // A query in path stays in the request target, apart from the body: "/api/ask?x=1" arrives as
    // that target.
    static juce::URL postTo(const LocalHttpServer& server, const std::string& path, const std::string& body)
    {
        return juce::URL(server.getUrl(path)).withPOSTData(juce::String(body));
    }

    // Declared before thread so that it is destroyed after it: thread keeps a plain pointer to
    // this owner.
    RecordingOwner owner;
    WebRequestThread thread;
};

TEST_F(WebRequestThreadTest, PostsTheBodyAndHeadersAndDeliversStatusAndBodyOnceOnTheMessageThread)
{
    LocalHttpServer server({ { 200, "the answer" } });
    ASSERT_TRUE(server.isListening());
    // Extra headers are passed as one string, separated by a line break; the server must see them
    // as two headers.
    ASSERT_TRUE(thread.startRequest(postTo(server, "/api/ask?x=1", "{\"q\":1}"), 5000, "X-One: 1\nX-Two: two"));
    EXPECT_TRUE(thread.isRunning());
    // Holds even if the server has already answered, as no message has been pumped since the
    // start.
    EXPECT_TRUE(owner.results.empty()) << "the outcome arrives later, as a message";

    ASSERT_TRUE(waitForResults(1));
    ASSERT_EQ(owner.results.size(), 1u);
    EXPECT_EQ(owner.results[0].statusCode, 200);
    EXPECT_EQ(owner.results[0].response, "the answer");
    EXPECT_FALSE(thread.isRunning());

    const LocalHttpServer::Request request = onlyPost(server, "/api/ask?x=1", "{\"q\":1}");
    EXPECT_EQ(request.header("X-One"), "1");
    EXPECT_EQ(request.header("X-Two"), "two");

    // With the request threads gone nothing new can be posted, so the short pumping after this
    // would bring out a second outcome if there were one.
    ASSERT_TRUE(waitForRequestThreads());
    runMessagesFor(std::chrono::milliseconds(50));
    EXPECT_EQ(owner.results.size(), 1u) << "one outcome per request";
}

TEST_F(WebRequestThreadTest, WithoutPostDataTheParametersAreTheFormBody)
{
    LocalHttpServer server({ { 200, "" } });
    // The parameters must end up in the body, in the order they were added, and not in the target,
    // which is expected without a query.
    const juce::URL form =
        juce::URL(server.getUrl("/API/version.php")).withParameter("app", "Q8M").withParameter("os", "Linux");
    ASSERT_TRUE(thread.startRequest(form, 5000, {}));
    ASSERT_TRUE(waitForResults(1));

    EXPECT_EQ(owner.results[0].statusCode, 200);
    EXPECT_TRUE(owner.results[0].response.isEmpty()) << "an empty body is delivered as such";
    const LocalHttpServer::Request request = onlyPost(server, "/API/version.php", "app=Q8M&os=Linux");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(WebRequestThreadTest, NoConnectionGivesStatusZeroAndAnEmptyResponseOnce)
{
    // Nothing listens on this port, so the connection fails without any server. Status 0 stands
    // for having had no HTTP answer at all.
    const int port = LocalHttpServer::findUnusedPort();
    ASSERT_GT(port, 0);
    const juce::URL nowhere = juce::URL("http://127.0.0.1:" + juce::String(port) + "/").withPOSTData("x");
    ASSERT_TRUE(thread.startRequest(nowhere, 5000, {}));
    ASSERT_TRUE(waitForResults(1));
    ASSERT_TRUE(waitForRequestThreads());
    runMessagesFor(std::chrono::milliseconds(50));

    ASSERT_EQ(owner.results.size(), 1u);
    EXPECT_EQ(owner.results[0].statusCode, 0);
    EXPECT_TRUE(owner.results[0].response.isEmpty());
}

TEST_F(WebRequestThreadTest, ErrorStatusesAndRedirectsAreDeliveredAsTheyCame)
{
    const std::vector<LocalHttpServer::Reply> cases = {
        { 404, "not here", false, {} },
        { 500, "broken", false, {} },
        { 302, "moved", false, "Location: /elsewhere\r\n" },
    };
    for (const LocalHttpServer::Reply& reply : cases)
    {
        const int status = reply.status;
        // Owner, thread and server are fresh in each round, so results[0] and the request count
        // belong to this case alone.
        RecordingOwner caseOwner;
        WebRequestThread caseThread;
        caseThread.setOwner(&caseOwner);
        // The second reply is bait: a retry or a followed redirect would fetch it, and the server
        // would then have read two requests instead of one.
        LocalHttpServer server({ reply, { 200, "followed", false, {} } });
        ASSERT_TRUE(caseThread.startRequest(postTo(server, "/", "x"), 5000, {}));
        ASSERT_TRUE(runMessagesUntil([&] { return !caseOwner.results.empty(); }, kServiceWait)) << status;
        EXPECT_EQ(caseOwner.results[0].statusCode, status);
        EXPECT_EQ(caseOwner.results[0].response, juce::String(reply.body)) << status;
        EXPECT_EQ(server.getRequests().size(), 1u) << "nothing retried, no redirect followed";
    }
}

TEST_F(WebRequestThreadTest, ARequestWhileOneRunsIsRefusedAndLeavesTheRunningOneAlone)
{
    // The third field of the first reply makes the server hold it until release(), which keeps the
    // first request running for as long as the test needs.
    LocalHttpServer server({ { 200, "first", true }, { 200, "second" } });
    ASSERT_TRUE(thread.startRequest(postTo(server, "/one", "first body"), 5000, "X-Which: first"));
    // From here on the first request is surely under way, so the next start meets a busy thread
    // whatever the timing.
    ASSERT_TRUE(server.waitForRequests(1, kServiceWait));

    EXPECT_FALSE(thread.startRequest(postTo(server, "/two", "second body"), 5000, "X-Which: second"));
    server.release();
    ASSERT_TRUE(waitForResults(1));
    ASSERT_TRUE(waitForRequestThreads());
    runMessagesFor(std::chrono::milliseconds(50));

    ASSERT_EQ(owner.results.size(), 1u);
    EXPECT_EQ(owner.results[0].response, "first");
    // A single request on the server proves that the refused one was never sent. Its reply,
    // "second", is thus still unused for the request below.
    EXPECT_EQ(onlyPost(server, "/one", "first body").header("X-Which"), "first");

    // Once the outcome is delivered, the next request starts.
    ASSERT_TRUE(thread.startRequest(postTo(server, "/two", "second body"), 5000, {}));
    ASSERT_TRUE(waitForResults(2));
    EXPECT_EQ(owner.results[1].response, "second");
}

TEST_F(WebRequestThreadTest, DestroyingItMidRequestDoesNotWaitCutsTheConnectionAndDropsTheOutcome)
{
    LocalHttpServer server({ { 200, "too late", true } });
    RecordingOwner lateOwner;
    // On the heap so that the test can destroy it in mid-request; lateOwner outlives it and would
    // record a late outcome.
    auto running = std::make_unique<WebRequestThread>();
    running->setOwner(&lateOwner);
    ASSERT_TRUE(running->startRequest(postTo(server, "/", "x"), 5000, {}));
    ASSERT_TRUE(server.waitForRequests(1, kServiceWait));
    ASSERT_TRUE(server.isHolding());

    running.reset();
    // Either state shows that the reply was never sent: the server still holds it, or has already
    // noticed that the client is gone. Which one is seen depends on timing.
    EXPECT_TRUE(server.isHolding() || server.clientLeftHeldReply()) << "destruction did not wait for an answer";

    ASSERT_TRUE(waitForRequestThreads()) << "the abandoned request ends by itself";
    // The server notices the cut connection at its next look.
    EXPECT_TRUE(runMessagesUntil([&] { return server.clientLeftHeldReply(); }, kServiceWait))
        << "its connection was cut";
    runMessagesFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(lateOwner.results.empty());
}

TEST_F(WebRequestThreadTest, WithoutOwnerTheOutcomeIsDropped)
{
    LocalHttpServer server({ { 200, "nobody listens" } });
    thread.setOwner(nullptr);
    ASSERT_TRUE(thread.startRequest(postTo(server, "/", "x"), 5000, {}));
    // With no owner there is no result to wait for, so the end of the running state is the sign
    // that the outcome was handled.
    ASSERT_TRUE(runMessagesUntil([&] { return !thread.isRunning(); }, kServiceWait)) << "the outcome was handled";
    EXPECT_EQ(server.getRequests().size(), 1u);
    EXPECT_TRUE(owner.results.empty());
}

TEST_F(WebRequestThreadTest, ABodyBeyondTheLimitIsNotRead)
{
    // One body above the limit of 4096 and one exactly at it, so the limit itself is still
    // allowed. The longer body gives an empty response, not its first 4096 characters, while the
    // status is kept.
    LocalHttpServer server({ { 200, std::string(5000, 'x') }, { 200, std::string(4096, 'y') } });
    thread.setResponseLimit(4096);
    ASSERT_TRUE(thread.startRequest(postTo(server, "/", "x"), 5000, {}));
    ASSERT_TRUE(waitForResults(1));
    EXPECT_EQ(owner.results[0].statusCode, 200);
    EXPECT_TRUE(owner.results[0].response.isEmpty());

    ASSERT_TRUE(thread.startRequest(postTo(server, "/", "x"), 5000, {}));
    ASSERT_TRUE(waitForResults(2));
    EXPECT_EQ(owner.results[1].response.length(), 4096) << "a body at the limit is read whole";
}

TEST_F(WebRequestThreadTest, ABodyCutShortOfItsAnnouncedLengthIsNotAnAnswer)
{
    // The first reply announces 400 bytes but sends the 8 of {"half": and ends. The second
    // announces exactly the 11 it sends, which shows that the empty response comes from the
    // missing bytes and not from the header being there.
    LocalHttpServer server({ { 200, "{\"half\":", false, "Content-Length: 400\r\n" },
                             { 200, "{\"whole\":1}", false, "Content-Length: 11\r\n" } });
    ASSERT_TRUE(thread.startRequest(postTo(server, "/", "x"), 5000, {}));
    ASSERT_TRUE(waitForResults(1));
    EXPECT_EQ(owner.results[0].statusCode, 200);
    EXPECT_TRUE(owner.results[0].response.isEmpty()) << owner.results[0].response;

    ASSERT_TRUE(thread.startRequest(postTo(server, "/", "x"), 5000, {}));
    ASSERT_TRUE(waitForResults(2));
    EXPECT_EQ(owner.results[1].response, "{\"whole\":1}") << "a body of its announced length is read whole";
}
} // namespace
} // namespace q8m_test
