/*
 * Checks how a GlobalMessages bus delivers: at once and in order of registration for a post on the
 * message thread, later through the message queue for a post from another thread. The listeners
 * write into one shared journal, so comparing it with a list checks both who was called and in
 * which order. The queued cases post from a helper thread, then change the listeners or destroy
 * the bus, and at last run the queue with runQueuedMessagesOnce.
 */
#include "PluginTestSupport.h"

#include "plugin/GlobalMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Records every message it gets as "<name>:<type>" in a shared journal.
class RecordingListener : public GlobalMessages::Listener
{
public:
    RecordingListener(std::vector<std::string>& journal, std::string name) : m_journal(journal), m_name(std::move(name))
    {}

    void handleGlobalMessage(const GlobalMessages::Message& message) override
    {
        // The type is written as a number, so the journals show presetListChanged as 0,
        // programChanged as 1 and settingsChanged as 2.
        m_journal.push_back(m_name + ":" + std::to_string(message.type));
    }

private:
    // Held by reference: the journal must outlive the listener, which is why the tests declare it
    // first.
    std::vector<std::string>& m_journal;
    std::string m_name;
};

// A listener as the editor's panels are: it removes itself when destroyed.
class SelfRemovingListener : public RecordingListener
{
public:
    SelfRemovingListener(GlobalMessages& bus, std::vector<std::string>& journal)
        : RecordingListener(journal, "self"), m_bus(bus)
    {
        m_bus.addListener(this);
    }
    // Deregisters while the base part and its name still exist; the bus must therefore outlive
    // this listener.
    ~SelfRemovingListener() override { m_bus.removeListener(this); }

private:
    GlobalMessages& m_bus;
};

GlobalMessages::Message message(std::int32_t type)
{
    return { type, 0 };
}

template <typename Body>
void onOtherThread(Body&& body)
{
    std::thread thread(std::forward<Body>(body));
    // Joining ensures that the post is already queued when the test goes on, and that the
    // references captured by the body stay valid while it runs.
    thread.join();
}

using GlobalMessagesTest = q8m_test::MessageThreadTest;
} // namespace

TEST_F(GlobalMessagesTest, OnTheMessageThreadEveryListenerIsCalledAtOnceInOrder)
{
    GlobalMessages bus;
    std::vector<std::string> journal;
    RecordingListener first(journal, "first");
    RecordingListener second(journal, "second");
    bus.addListener(&first);
    bus.addListener(&second);

    bus.postMessage(message(GlobalMessages::programChanged));
    EXPECT_EQ(journal, (std::vector<std::string> { "first:1", "second:1" }));

    bus.removeListener(&first);
    bus.postMessage(message(GlobalMessages::settingsChanged));
    EXPECT_EQ(journal, (std::vector<std::string> { "first:1", "second:1", "second:2" }));
}

TEST_F(GlobalMessagesTest, FromAnotherThreadMessagesArriveLaterInPostingOrder)
{
    GlobalMessages bus;
    std::vector<std::string> journal;
    RecordingListener listener(journal, "l");
    bus.addListener(&listener);

    onOtherThread([&] {
        bus.postMessage(message(GlobalMessages::presetListChanged));
        // A foreign call between the two posts shows that each post keeps its own place in the
        // queue. If the bus gathered its messages into one delivery, "other call" would not land
        // between l:0 and l:1.
        juce::MessageManager::callAsync([&journal] { journal.push_back("other call"); });
        bus.postMessage(message(GlobalMessages::programChanged));
    });
    EXPECT_TRUE(journal.empty());

    runQueuedMessagesOnce();
    EXPECT_EQ(journal, (std::vector<std::string> { "l:0", "other call", "l:1" }));
}

TEST_F(GlobalMessagesTest, QueuedMessageReachesOnlyListenersStillRegistered)
{
    GlobalMessages bus;
    std::vector<std::string> journal;
    RecordingListener removed(journal, "removed");
    RecordingListener kept(journal, "kept");
    bus.addListener(&removed);
    bus.addListener(&kept);
    auto destroyed = std::make_unique<SelfRemovingListener>(bus, journal);
    RecordingListener late(journal, "late");

    // Receivers are chosen at delivery, not at posting: "late" registers after this post and still
    // gets it, while the two listeners that leave before the queue runs do not.
    onOtherThread([&] { bus.postMessage(message(GlobalMessages::programChanged)); });
    bus.removeListener(&removed);
    destroyed.reset();
    bus.addListener(&late);

    runQueuedMessagesOnce();
    EXPECT_EQ(journal, (std::vector<std::string> { "kept:1", "late:1" }));
}

TEST_F(GlobalMessagesTest, MessageQueuedForADestroyedBusIsDropped)
{
    std::vector<std::string> journal;
    RecordingListener listener(journal, "l");
    auto bus = std::make_unique<GlobalMessages>();
    bus->addListener(&listener);

    onOtherThread([&] { bus->postMessage(message(GlobalMessages::programChanged)); });
    // The queued message now refers to a bus that is gone, so its delivery has to notice this
    // before it touches the bus.
    bus.reset();

    // A bus made in the same place afterwards must not receive the old message either.
    GlobalMessages next;
    next.addListener(&listener);
    runQueuedMessagesOnce();
    EXPECT_TRUE(journal.empty());
}

TEST_F(GlobalMessagesTest, AMessagePostedWithoutListenersIsNotKeptForLaterListeners)
{
    GlobalMessages bus;
    std::vector<std::string> journal;
    RecordingListener late(journal, "late");
    bus.postMessage(message(GlobalMessages::presetListChanged));
    bus.addListener(&late);
    runQueuedMessagesOnce();
    EXPECT_TRUE(journal.empty());

    // The bus still delivers what comes after.
    bus.postMessage(message(GlobalMessages::programChanged));
    EXPECT_EQ(journal, std::vector<std::string> { "late:1" });
    bus.removeListener(&late);
}

TEST_F(GlobalMessagesTest, ListenerRemovedByAnEarlierListenersCallbackIsSkipped)
{
    GlobalMessages bus;
    std::vector<std::string> journal;
    RecordingListener later(journal, "later");

    // Registered before its victim, so the removal happens in the middle of a delivery pass. The
    // bus must cope with its list changing during the walk and must not call the removed listener
    // in that same pass.
    struct Remover : GlobalMessages::Listener
    {
        GlobalMessages& bus;
        GlobalMessages::Listener& victim;
        std::vector<std::string>& journal;
        Remover(GlobalMessages& b, GlobalMessages::Listener& v, std::vector<std::string>& j)
            : bus(b), victim(v), journal(j)
        {}
        void handleGlobalMessage(const GlobalMessages::Message&) override
        {
            journal.push_back("remover");
            bus.removeListener(&victim);
        }
    } remover(bus, later, journal);

    bus.addListener(&remover);
    bus.addListener(&later);
    bus.postMessage(message(GlobalMessages::presetListChanged));
    EXPECT_EQ(journal, (std::vector<std::string> { "remover" }));
}
