// The update checker against servers of its own on 127.0.0.1: the form it sends, the versions
// it reports as newer, the answers it cannot use, no connection, and the download address it
// opens only over HTTPS.
#include "ServiceTestSupport.h"

#include "support/LocalHttpServer.h"
#include "support/MessagePump.h"

#include "UpdateChecker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace q8m_test
{
namespace
{
constexpr const char* kLink = "https://store.example/q8m/download?from=2.0.0";

// Writes down what the checker tells it.
class RecordingDelegate : public UpdateCheckerDelegate
{
public:
    void newVersionAvailable() override { ++newVersions; }
    void updateCheckFailed(juce::String text) override { failures.push_back(text.toStdString()); }

    int newVersions = 0;
    std::vector<std::string> failures;
};

// An answer of the service: a root element holding one element version.
std::string versionAnswer(const std::string& number, const std::string& link = kLink)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<versions>\n\t<version app=\"Q8MElectricPiano\" number=\"" +
           number + "\" os=\"Windows\" link=\"" + link + "\"/>\n</versions>\n";
}

class UpdateCheckerTest : public ServiceTest
{
protected:
    UpdateCheckerTest() { checker.setDelegate(&delegate); }

    // Points the checker at the server's version service.
    void useServer(const LocalHttpServer& server)
    {
        settings.configuration.versionCheckUrl = server.getUrl("/API/version.php");
    }

    // Starts a check and delivers messages until it has been answered.
    bool checkOnce()
    {
        if (!checker.startCheck())
            return false;
        return runMessagesUntil([this] { return !checker.isChecking(); }, kServiceWait);
    }

    FixedSettings settings;
    RecordingDelegate delegate;
    UpdateChecker checker { settings };
};

TEST_F(UpdateCheckerTest, PostsTheProductAndThePlatformItRunsOnAsAForm)
{
    LocalHttpServer server({ { 200, versionAnswer("2.0.0") } });
    useServer(server);
    ASSERT_TRUE(checkOnce());

    const std::vector<LocalHttpServer::Request> requests = server.getRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/API/version.php");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].body, "app=Q8MElectricPiano&os=" + UpdateChecker::getPlatformName().toStdString());
#if JUCE_LINUX
    EXPECT_EQ(requests[0].body, "app=Q8MElectricPiano&os=Linux") << "the platform it runs on, not a fixed text";
#elif JUCE_WINDOWS
    EXPECT_EQ(requests[0].body, "app=Q8MElectricPiano&os=Windows");
#endif
}

TEST_F(UpdateCheckerTest, OnlyAHigherNumberIsANewerVersion)
{
    struct Row
    {
        const char* number;
        bool newer;
        UpdateChecker::Version read;
    };
    const Row rows[] = {
        { "2.0.1", true, { 2, 0, 1 } },      { "2.1.0", true, { 2, 1, 0 } },
        { "3.0.0", true, { 3, 0, 0 } },      { "2.1", true, { 2, 1, 0 } },
        { "2.0.0", false, { 2, 0, 0 } },     { "1.9.9", false, { 1, 9, 9 } },
        { "1.99.99", false, { 1, 99, 99 } }, { "2.0.0-beta", false, { 2, 0, 0 } },
        { "", false, { 0, 0, 0 } }, // a version without a usable number is no error either
    };
    for (const Row& row : rows)
    {
        RecordingDelegate told;
        UpdateChecker rowChecker(settings);
        rowChecker.setDelegate(&told);
        LocalHttpServer server({ { 200, versionAnswer(row.number) } });
        useServer(server);
        ASSERT_TRUE(rowChecker.startCheck()) << row.number;
        ASSERT_TRUE(runMessagesUntil([&] { return !rowChecker.isChecking(); }, kServiceWait)) << row.number;

        EXPECT_EQ(told.newVersions, row.newer ? 1 : 0) << row.number;
        EXPECT_TRUE(told.failures.empty()) << row.number;
        EXPECT_EQ(rowChecker.isNewVersionFound(), row.newer) << row.number;
        EXPECT_TRUE(rowChecker.getErrorText().isEmpty()) << row.number;
        EXPECT_EQ(rowChecker.getLatestVersion().toString(), row.read.toString()) << row.number;
        EXPECT_EQ(rowChecker.getDownloadLink(), kLink) << row.number;
    }
}

TEST_F(UpdateCheckerTest, LineBreaksAndTabsAnywhereInTheAnswerAreIgnored)
{
    const std::string answer = "<versions>\r\n<version number=\"2.\t1.\r\n0\"\n link=\"https://store.example/\t"
                               "get\"\r\n/></versions>";
    LocalHttpServer server({ { 200, answer } });
    useServer(server);
    ASSERT_TRUE(checkOnce());
    EXPECT_EQ(delegate.newVersions, 1);
    EXPECT_EQ(checker.getLatestVersion().toString(), "2.1.0");
    EXPECT_EQ(checker.getDownloadLink(), "https://store.example/get");
}

TEST_F(UpdateCheckerTest, AnswersItCannotUseAreAFailedCheck)
{
    struct Row
    {
        const char* what;
        LocalHttpServer::Reply reply;
    };
    const Row rows[] = {
        { "empty answer", { 200, "" } },
        { "not XML", { 200, "version 2.1.0" } },
        { "XML without version", { 200, "<versions><release number=\"2.1.0\"/></versions>" } },
        { "answer cut short", { 200, versionAnswer("2.1.0"), false, "Content-Length: 4000\r\n" } },
        { "answer beyond the limit", { 200, versionAnswer("2.1.0") + std::string(40000, ' ') } },
        { "error status", { 500, versionAnswer("2.1.0") } },
        { "newer version to fetch over plain HTTP", { 200, versionAnswer("2.1.0", "http://store.example/get") } },
        { "newer version with a command in its link", { 200, versionAnswer("2.1.0", "https://a.example/$(id)") } },
    };
    for (const Row& row : rows)
    {
        RecordingDelegate told;
        UpdateChecker rowChecker(settings);
        rowChecker.setDelegate(&told);
        LocalHttpServer server({ row.reply });
        useServer(server);
        ASSERT_TRUE(rowChecker.startCheck()) << row.what;
        ASSERT_TRUE(runMessagesUntil([&] { return !rowChecker.isChecking(); }, kServiceWait)) << row.what;

        EXPECT_EQ(server.getRequests().size(), 1u) << row.what;
        EXPECT_EQ(told.newVersions, 0) << row.what;
        EXPECT_FALSE(rowChecker.isNewVersionFound()) << row.what;
        ASSERT_EQ(told.failures.size(), 1u) << row.what;
        EXPECT_EQ(told.failures[0], "Error while checking for updates!") << row.what;
        EXPECT_EQ(rowChecker.getErrorText(), "Error while checking for updates!") << row.what;
    }
}

TEST_F(UpdateCheckerTest, NoConnectionIsAFailedCheck)
{
    const int port = LocalHttpServer::findUnusedPort();
    ASSERT_GT(port, 0);
    settings.configuration.versionCheckUrl = "http://127.0.0.1:" + juce::String(port) + "/API/version.php";
    ASSERT_TRUE(checkOnce());
    EXPECT_EQ(delegate.newVersions, 0);
    ASSERT_EQ(delegate.failures.size(), 1u);
    EXPECT_EQ(delegate.failures[0], "Error while checking for updates!");
}

TEST_F(UpdateCheckerTest, WithoutATrustedAddressNoCheckIsMade)
{
    LocalHttpServer server({ { 200, versionAnswer("2.1.0") } });
    for (const char* address : { "", "   ", "http://updates.example/API/version.php", "ftp://127.0.0.1/x" })
    {
        settings.configuration.versionCheckUrl = address;
        EXPECT_FALSE(checker.startCheck()) << address;
        EXPECT_FALSE(checker.isChecking()) << address;
    }
    EXPECT_EQ(WebRequestThread::getActiveRequestCount(), 0);
    runMessagesFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(server.getRequests().empty());
    EXPECT_EQ(delegate.newVersions, 0);
    EXPECT_TRUE(delegate.failures.empty());

    // The same checker asks once it is given an address.
    useServer(server);
    ASSERT_TRUE(checkOnce());
    EXPECT_EQ(server.getRequests().size(), 1u);
    EXPECT_EQ(delegate.newVersions, 1);
}

TEST_F(UpdateCheckerTest, WithoutDelegateAFinishedCheckTellsNobody)
{
    LocalHttpServer server({ { 200, versionAnswer("2.1.0") } });
    useServer(server);
    checker.setDelegate(nullptr);
    ASSERT_TRUE(checkOnce());
    EXPECT_TRUE(checker.isNewVersionFound()) << "the answer was read";
    EXPECT_EQ(delegate.newVersions, 0);
    EXPECT_TRUE(delegate.failures.empty());
}

TEST_F(UpdateCheckerTest, ACheckerDestroyedMidCheckDoesNotWaitAndTellsNobody)
{
    LocalHttpServer server({ { 200, versionAnswer("2.1.0"), true } });
    useServer(server);
    RecordingDelegate late;
    auto running = std::make_unique<UpdateChecker>(settings);
    running->setDelegate(&late);
    ASSERT_TRUE(running->startCheck());
    ASSERT_TRUE(server.waitForRequests(1, kServiceWait));
    EXPECT_FALSE(running->startCheck()) << "one check at a time";

    running.reset();
    EXPECT_TRUE(server.isHolding() || server.clientLeftHeldReply()) << "destruction did not wait for the answer";
    ASSERT_TRUE(waitForRequestThreads());
    runMessagesFor(std::chrono::milliseconds(100));
    EXPECT_EQ(late.newVersions, 0);
    EXPECT_TRUE(late.failures.empty());
}

TEST_F(UpdateCheckerTest, TheDownloadAddressIsOpenedOnlyOverHttps)
{
    struct Row
    {
        const char* link;
        bool opened;
    };
    const Row rows[] = {
        { kLink, true },
        { "HTTPS://store.example/get", true },
        { "https://store.example:8443/get#now", true },
        { "http://store.example/get", false },
        { "javascript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "ftp://store.example/get", false },
        { "store.example/get", false },
        { "https://", false },
        { "https://user:secret@store.example/get", false },
        { "https://store.example/get\" ; rm -rf ~ ; \"", false },
        { "https://store.example/$(id)", false },
        { "https://store.example/`id`", false },
        { "https://store.example/a\\b", false },
        { "https://store.example/a b", false },
        { "https://store.example/\nget", false },
        { "", false },
    };
    for (const Row& row : rows)
    {
        // Any text may reach the attribute, escaped as XML.
        juce::XmlElement answer("versions");
        juce::XmlElement* version = answer.createNewChildElement("version");
        version->setAttribute("number", "2.0.0");
        version->setAttribute("link", row.link);
        EXPECT_FALSE(checker.readAnswer(200, answer.toString()));
        ASSERT_EQ(checker.getDownloadLink(), row.link);

        std::vector<juce::String> opened;
        const bool result = checker.openDownloadLink([&opened](const juce::URL& url) {
            opened.push_back(url.toString(true));
            return true;
        });
        EXPECT_EQ(result, row.opened) << row.link;
        EXPECT_EQ(opened.size(), row.opened ? 1u : 0u) << row.link;
        EXPECT_EQ(isHttpsAddress(row.link), row.opened) << row.link;
    }
    EXPECT_FALSE(checker.openDownloadLink(nullptr)) << "no opener, nothing opened";
}

TEST_F(UpdateCheckerTest, VersionNumbersReadUpToThreeParts)
{
    struct Row
    {
        const char* text;
        UpdateChecker::Version version;
    };
    const Row rows[] = {
        { "2.0.0", { 2, 0, 0 } }, { "10.20.30", { 10, 20, 30 } }, { "2.1", { 2, 1, 0 } },     { "3", { 3, 0, 0 } },
        { "", { 0, 0, 0 } },      { "2.0.0-beta", { 2, 0, 0 } },  { "1.2.3.4", { 1, 2, 3 } }, { "v2.1.0", { 0, 1, 0 } },
    };
    for (const Row& row : rows)
        EXPECT_EQ(UpdateChecker::parseVersion(row.text).toString(), row.version.toString()) << row.text;
    EXPECT_EQ(checker.getCurrentVersion().toString(), "2.0.0");
    EXPECT_TRUE(UpdateChecker::Version({ 2, 0, 1 }).isNewerThan({ 2, 0, 0 }));
    EXPECT_TRUE(UpdateChecker::Version({ 2, 10, 0 }).isNewerThan({ 2, 9, 99 }));
    EXPECT_FALSE(UpdateChecker::Version({ 1, 99, 99 }).isNewerThan({ 2, 0, 0 }));
    EXPECT_FALSE(UpdateChecker::Version({ 2, 0, 0 }).isNewerThan({ 2, 0, 0 }));
}
} // namespace
} // namespace q8m_test
