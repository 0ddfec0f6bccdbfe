/*
 * Tests the ring that carries voice, effect and parameter messages to a delegate. A producer
 * pushes messages, which stay pending until commit publishes them as a batch; dispatch then passes
 * the published ones to the matching handlers in push order. Pending and published messages
 * together must fit the ring, and a push beyond that is refused and logged. The tests record each
 * delivery and check order, limits, index wrap and the underlying queue template. Everything runs
 * on one thread, so what is checked is the order of steps, not timing between threads.
 */
#include "cAudioMessageFifo.h"

#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

// One handler call. The object is an untyped pointer, so that voices and effects can share a list
// and be compared by address.
struct Delivered
{
    std::string kind;
    const void* object;
    int id;
    int value;

    bool operator==(const Delivered& other) const
    {
        return kind == other.kind && object == other.object && id == other.id && value == other.value;
    }
};

class RecordingDelegate : public cAudioMessageDelegate
{
public:
    void onAddVoice(cDspVoice* voice) override { record("add voice", voice); }
    void onRemoveVoice(cDspVoice* voice) override { record("remove voice", voice); }
    void onReleaseVoice(cDspVoice* voice) override { record("release voice", voice); }
    void onAddEffect(cDspEffect* effect) override { record("add effect", effect); }
    void onDeleteEffect(cDspEffect* effect) override { record("delete effect", effect); }
    void onReleaseEffect(cDspEffect* effect) override { record("release effect", effect); }
    void onSetParameter(cDspEffect* effect, int id, int value) override { record("set parameter", effect, id, value); }
    void onSetEffectParameter(cDspEffect* effect, int id, int value) override
    {
        record("set effect parameter", effect, id, value);
    }

    std::vector<Delivered> m_delivered;

private:
    // Handlers without an id or value record zeros, which the expected lists must repeat.
    void record(const char* kind, const void* object, int id = 0, int value = 0)
    {
        m_delivered.push_back({ kind, object, id, value });
    }
};

// Distinct addresses that stand for voices and effect units; never dereferenced.
cDspVoice* voice(std::uintptr_t n)
{
    // Steps of 16 keep the addresses apart. Voices 0 to 2047 end at 0x8FF0, just below the first
    // effect at 0x9000, so a full ring of voices overlaps no effect.
    return reinterpret_cast<cDspVoice*>(0x1000 + n * 16);
}
cDspEffect* effect(std::uintptr_t n)
{
    return reinterpret_cast<cDspEffect*>(0x9000 + n * 16);
}

// Ties a queue to its recorder; firstIndex lets a test start the indices close to their wrap.
struct Queue
{
    explicit Queue(std::uint32_t firstIndex = 0) : fifo(std::make_unique<cAudioMessageFifo>(&delegate, firstIndex)) {}
    // Must stay declared before the queue: members are built in this order and destroyed in
    // reverse, so the pointer given to the queue is valid for its whole life.
    RecordingDelegate delegate;
    std::unique_ptr<cAudioMessageFifo> fifo;
};
} // namespace

TEST(AudioMessageFifo, EveryPushReachesItsOwnHandlerInPushOrderAfterCommit)
{
    Queue q;
    EXPECT_EQ(q.fifo->pushAddVoice(voice(1)), 0);
    EXPECT_EQ(q.fifo->pushRemoveVoice(voice(2)), 0);
    EXPECT_EQ(q.fifo->pushReleaseVoice(voice(3)), 0);
    EXPECT_EQ(q.fifo->pushAddEffect(effect(1)), 0);
    EXPECT_EQ(q.fifo->pushReleaseEffect(effect(2)), 0);
    EXPECT_EQ(q.fifo->pushSetParameter(effect(3), 12, -5), 0);

    // Dispatching before the commit must deliver nothing and also leave the six pending messages
    // in place.
    q.fifo->dispatch();
    EXPECT_TRUE(q.delegate.m_delivered.empty()) << "pushed but not committed";
    EXPECT_EQ(q.fifo->getPending(), 6u);

    // Commit returns how many messages it has just published, not the total in the ring.
    EXPECT_EQ(q.fifo->commit(), 6u);
    q.fifo->dispatch();
    const std::vector<Delivered> expected = {
        { "add voice", voice(1), 0, 0 },       { "remove voice", voice(2), 0, 0 },
        { "release voice", voice(3), 0, 0 },   { "add effect", effect(1), 0, 0 },
        { "release effect", effect(2), 0, 0 }, { "set parameter", effect(3), 12, -5 },
    };
    EXPECT_EQ(q.delegate.m_delivered, expected);
    EXPECT_EQ(q.fifo->getCount(), 0u);

    // Delivered messages are gone from the ring, so a second dispatch adds nothing.
    q.fifo->dispatch();
    EXPECT_EQ(q.delegate.m_delivered.size(), expected.size());
}

TEST(AudioMessageFifo, CommitWithNothingPushedPublishesNothing)
{
    Queue q;
    EXPECT_EQ(q.fifo->commit(), 0u);
    q.fifo->dispatch();
    EXPECT_TRUE(q.delegate.m_delivered.empty());
    EXPECT_EQ(q.fifo->getCount(), 0u);
}

TEST(AudioMessageFifo, OnlyTheCommittedPartIsDispatched)
{
    Queue q;
    q.fifo->pushAddVoice(voice(1));
    q.fifo->commit();
    q.fifo->pushAddVoice(voice(2));
    // The second voice is pushed but not committed, so this dispatch must stop after the first. It
    // arrives after the next commit, without being pushed again.
    q.fifo->dispatch();
    ASSERT_EQ(q.delegate.m_delivered.size(), 1u);
    EXPECT_EQ(q.delegate.m_delivered[0].object, voice(1));
    q.fifo->commit();
    q.fifo->dispatch();
    ASSERT_EQ(q.delegate.m_delivered.size(), 2u);
    EXPECT_EQ(q.delegate.m_delivered[1].object, voice(2));
}

TEST(AudioMessageFifo, ParameterIdAndValueTravelAsThirtyTwoBitIntegers)
{
    Queue q;
    // Negative ids and both ends of the 32-bit range show that nothing is narrowed or made
    // unsigned on the way.
    q.fifo->pushSetParameter(effect(0), -1, INT32_MIN);
    q.fifo->pushSetParameter(effect(0), 599, INT32_MAX);
    q.fifo->commit();
    q.fifo->dispatch();
    ASSERT_EQ(q.delegate.m_delivered.size(), 2u);
    EXPECT_EQ(q.delegate.m_delivered[0].id, -1);
    EXPECT_EQ(q.delegate.m_delivered[0].value, INT32_MIN);
    EXPECT_EQ(q.delegate.m_delivered[1].id, 599);
    EXPECT_EQ(q.delegate.m_delivered[1].value, INT32_MAX);
}

TEST(AudioMessageFifo, TheMessageAfterAFullRingOfCommittedMessagesIsDropped)
{
    Queue q;
    for (std::uint32_t i = 0; i < cAudioMessageFifo::kSize; ++i)
        ASSERT_EQ(q.fifo->pushAddVoice(voice(i)), 0);
    EXPECT_EQ(q.fifo->commit(), cAudioMessageFifo::kSize);

    {
        CapturedLog log({ 3 });
        EXPECT_EQ(q.fifo->pushAddVoice(voice(99999)), -1);
        // The refused push left nothing pending, so there is nothing to publish.
        EXPECT_EQ(q.fifo->commit(), 0u);
        EXPECT_EQ(log.lines(), (Lines { "ERROR AudioMessageFifo is full!!!" }));
    }

    q.fifo->dispatch();
    ASSERT_EQ(q.delegate.m_delivered.size(), cAudioMessageFifo::kSize);
    for (std::uint32_t i = 0; i < cAudioMessageFifo::kSize; ++i)
        ASSERT_EQ(q.delegate.m_delivered[i].object, voice(i));

    // Dispatching frees the entries, so the ring takes messages again after having been full.
    EXPECT_EQ(q.fifo->pushAddEffect(effect(7)), 0);
    q.fifo->commit();
    q.fifo->dispatch();
    EXPECT_EQ(q.delegate.m_delivered.back().object, effect(7));
}

// Uncommitted messages count against the ring too: a producer that has not committed
// can never wrap onto entries that the renderer has not yet dispatched.
TEST(AudioMessageFifo, UncommittedMessagesCountAgainstTheLimit)
{
    struct Case
    {
        std::uint32_t committed;
        std::uint32_t pending;
    };
    // Each pair adds up to 2048, the ring size: nothing published, a mixture, and a single free
    // entry left.
    for (const Case c : { Case { 0, 2048 }, Case { 1000, 1048 }, Case { 2047, 1 } })
    {
        Queue q;
        for (std::uint32_t i = 0; i < c.committed; ++i)
            q.fifo->pushAddVoice(voice(i));
        q.fifo->commit();
        for (std::uint32_t i = 0; i < c.pending; ++i)
            ASSERT_EQ(q.fifo->pushAddVoice(voice(c.committed + i)), 0);

        CapturedLog log({ 3 });
        // Uses another kind of message than the rest, so that if it had overwritten an entry, the
        // kind check below would find it.
        EXPECT_EQ(q.fifo->pushReleaseVoice(voice(0)), -1) << c.committed << " committed";
        EXPECT_EQ(log.lines(), (Lines { "ERROR AudioMessageFifo is full!!!" }));

        q.fifo->commit();
        q.fifo->dispatch();
        ASSERT_EQ(q.delegate.m_delivered.size(), cAudioMessageFifo::kSize);
        for (std::uint32_t i = 0; i < cAudioMessageFifo::kSize; ++i)
        {
            ASSERT_EQ(q.delegate.m_delivered[i].kind, "add voice");
            ASSERT_EQ(q.delegate.m_delivered[i].object, voice(i));
        }
    }
}

TEST(AudioMessageFifo, IndicesWrapPastTheRingAndPastTwoToTheThirtyTwo)
{
    // Start a few entries before the 32-bit indices wrap.
    Queue q(UINT32_MAX - 5);
    std::uintptr_t sent = 0;
    // The first index is five below the 32-bit maximum, so the wrap to 0 comes after six messages.
    // Three rounds of 1500 make 4500 messages, more than twice round the 2048 entries, while each
    // round fits the ring by itself.
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 1500; ++i)
            ASSERT_EQ(q.fifo->pushSetParameter(effect(sent + static_cast<std::size_t>(i)), i, -i), 0);
        q.fifo->commit();
        q.fifo->dispatch();
        sent += 1500;
    }
    ASSERT_EQ(q.delegate.m_delivered.size(), sent);
    for (std::uintptr_t i = 0; i < sent; ++i)
    {
        ASSERT_EQ(q.delegate.m_delivered[i].object, effect(i));
        // Values restart in each round: message 1501 is number 1 of the second round and carries
        // -1.
        ASSERT_EQ(q.delegate.m_delivered[i].value, -static_cast<int>(i % 1500));
    }
}

TEST(LocklessFifo, HandsOutEntriesOnlyWhileCommittedAndPendingLeaveRoom)
{
    // Uses the template directly with four entries. Here push returns a pointer to the entry to
    // fill in, or null when there is no room.
    cLocklessFifo<int, 4> fifo;
    for (int i = 0; i < 3; ++i)
        *fifo.push() = i;
    fifo.commit();
    *fifo.push() = 3;
    // Three published entries and one pending fill all four places, so no entry is handed out.
    EXPECT_EQ(fifo.push(), nullptr);

    std::vector<int> popped;
    // Pops the published entries and leaves the pending 3 where it is, which frees three places.
    fifo.pop([&](int value) { popped.push_back(value); });
    EXPECT_EQ(popped, (std::vector<int> { 0, 1, 2 }));
    int* next = fifo.push();
    ASSERT_NE(next, nullptr);
    *next = 4;
    // Publishes the 3 that was still pending together with the new 4, hence two.
    EXPECT_EQ(fifo.commit(), 2u);
    fifo.pop([&](int value) { popped.push_back(value); });
    EXPECT_EQ(popped, (std::vector<int> { 0, 1, 2, 3, 4 }));
}
