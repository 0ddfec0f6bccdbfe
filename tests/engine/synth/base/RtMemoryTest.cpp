/*
 * Checks the real-time arena, which serves requests with blocks of power-of-two size and reuses a
 * freed block for the next request of its class. Most tests build a small arena of their own, so
 * that exact byte counts and exhaustion can be checked. The later ones go through new, delete and
 * cRtVector to the arena of the process, where other objects may already live, so they compare
 * with the bytes in use at their start. A block must be returned with a size of the class it was
 * requested in.
 */
#include "cRtMemory.h"

#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr std::size_t kSmallArena = std::size_t(1) << 20;

// Looks for the whole line among all the captured ones, so other messages do not disturb a test.
bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& logged : lines)
        if (logged == line)
            return true;
    return false;
}

class Probe : public cRtObject
{
public:
    virtual ~Probe() = default;
    // Reading 7 back shows that the constructor ran on the memory handed out.
    int m_value = 7;
};

class alignas(64) Aligned : public cRtObject
{
public:
    virtual ~Aligned() = default;
    float m_lanes[16] = {};
};

// 3 GiB is above the largest block of 2 GiB, so the request is refused whatever the arena has
// free.
class Huge : public cRtObject
{
public:
    unsigned char m_bytes[std::size_t(3) << 30];
};
} // namespace

TEST(RtMemory, RequestsAreServedByPowerOfTwoBlocksFromSixteenBytes)
{
    // A request is rounded up to the next power of two: 17 needs 32. Above 2 GiB there is no
    // class, which is reported as 0.
    const struct
    {
        std::size_t request;
        std::size_t block;
    } cases[] = {
        { 0, 16 },
        { 1, 16 },
        { 16, 16 },
        { 17, 32 },
        { 1000, 1024 },
        { std::size_t(1) << 20, std::size_t(1) << 20 },
        { (std::size_t(1) << 20) + 1, std::size_t(2) << 20 },
        { std::size_t(2) << 30, std::size_t(2) << 30 },
        { (std::size_t(2) << 30) + 1, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(cRtMemory::blockBytes(c.request), c.block) << c.request;
}

TEST(RtMemory, AFreedBlockServesTheNextRequestOfItsClass)
{
    cRtMemory memory(kSmallArena);
    void* first = memory.allocate(100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(memory.getBytesInUse(), 128u);
    memory.deallocate(first, 100);
    EXPECT_EQ(memory.getBytesInUse(), 0u);

    void* again = memory.allocate(120); // the same 128-byte class
    EXPECT_EQ(again, first);
    void* other = memory.allocate(64); // another class: a new block
    EXPECT_NE(other, first);
    // Carved bytes count what was cut fresh from the arena. The request for 120 reused the first
    // block, so just 128 and 64 were cut.
    EXPECT_EQ(memory.getBytesCarved(), 128u + 64u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(other) % cRtMemory::kMinBlock, 0u);
    memory.deallocate(again, 120);
    memory.deallocate(other, 64);
    EXPECT_EQ(memory.getBytesInUse(), 0u);
}

TEST(RtMemory, AnExhaustedArenaRefusesWithAnErrorLineAndServesAgainOnceABlockIsFree)
{
    cRtMemory memory(4096);
    void* a = memory.allocate(2048);
    void* b = memory.allocate(2048);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    CapturedLog log({ 3 });
    // Two different refusals: this size has a class but no room is left, while the next one is too
    // large for any class. Each has its own error line and both count.
    EXPECT_EQ(memory.allocate(2048), nullptr);
    EXPECT_EQ(memory.allocate(std::size_t(3) << 30), nullptr);
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(contains(lines, "ERROR Real-time memory exhausted: refused 2048 bytes"));
    EXPECT_TRUE(contains(lines, "ERROR Real-time memory refused 3221225472 bytes"));
    EXPECT_EQ(memory.getRefusals(), 2u);

    memory.deallocate(b, 2048);
    // 2000 rounds up to 2048 and so gets the block freed above. It is later returned as 2000,
    // which leads to the same class.
    EXPECT_EQ(memory.allocate(2000), b);
    memory.deallocate(a, 2048);
    memory.deallocate(b, 2000);
}

TEST(RtMemory, OwnsExactlyTheArenaRange)
{
    cRtMemory memory(4096);
    void* block = memory.allocate(16);
    int local = 0;
    EXPECT_TRUE(memory.owns(block));
    // This works because the first block starts at the beginning of the arena: offset 4095 is its
    // last byte and 4096 is just past it.
    EXPECT_TRUE(memory.owns(static_cast<unsigned char*>(block) + 4095));
    EXPECT_FALSE(memory.owns(static_cast<unsigned char*>(block) + 4096));
    EXPECT_FALSE(memory.owns(&local));
    EXPECT_FALSE(memory.owns(nullptr));
    memory.deallocate(block, 16);
}

TEST(RtMemory, ARefusedRequestFallsBackToTheHeapWithAnErrorLine)
{
    cRtMemory memory(64);
    // One block of 64 bytes fills this arena, so the next request must go to the heap.
    void* fromArena = memory.allocateOrHeap(64);
    EXPECT_TRUE(memory.owns(fromArena));

    CapturedLog log({ 3 });
    void* fromHeap = memory.allocateOrHeap(64);
    const std::vector<std::string> lines = log.lines();
    ASSERT_NE(fromHeap, nullptr);
    EXPECT_FALSE(memory.owns(fromHeap));
    EXPECT_TRUE(contains(lines, "ERROR Real-time memory: 64 bytes from the heap"));
    std::memset(fromHeap, 0, 64);

    // deallocateAny() gets no hint where a block came from; the arena and the heap block go
    // through the same call.
    memory.deallocateAny(fromHeap, 64);
    memory.deallocateAny(fromArena, 64);
    EXPECT_EQ(memory.getBytesInUse(), 0u);
}

// As when the module unloads: the reservation goes back only with every block returned, and
// what is asked for after that comes from the heap.
TEST(RtMemory, TheReservationIsGivenBackOnlyWhenNoBlockIsInUse)
{
    cRtMemory memory(kSmallArena);
    void* held = memory.allocate(100);
    ASSERT_TRUE(memory.owns(held));
    EXPECT_FALSE(memory.releaseIfUnused());
    EXPECT_EQ(memory.getArenaBytes(), kSmallArena);
    // The refused release must have left the block usable, so it is written once more.
    std::memset(held, 1, 100);
    memory.deallocate(held, 100);

    EXPECT_TRUE(memory.releaseIfUnused());
    EXPECT_EQ(memory.getArenaBytes(), 0u);
    EXPECT_FALSE(memory.owns(held));
    CapturedLog log({ 3 });
    EXPECT_EQ(memory.allocate(100), nullptr);
    void* fromHeap = memory.allocateOrHeap(100);
    ASSERT_NE(fromHeap, nullptr);
    EXPECT_FALSE(memory.owns(fromHeap));
    std::memset(fromHeap, 0, 100);
    memory.deallocateAny(fromHeap, 100);
    EXPECT_TRUE(contains(log.lines(), "ERROR Real-time memory: 100 bytes from the heap"));
    // The heap block above was never part of the arena, and giving back an arena that is already
    // gone also succeeds.
    EXPECT_TRUE(memory.releaseIfUnused());
}

TEST(RtMemory, ThreadsAllocatingAndFreeingAtOnceNeverShareABlock)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    constexpr int kHeld = 8;
    // At most 4 threads * 8 slots * 512 bytes = 16 KiB are held at once, so any refusal in 8 MiB
    // is an error.
    cRtMemory memory(std::size_t(8) << 20);
    // The threads count failures here, and the assertions run after they are joined.
    std::atomic<int> corrupted { 0 };
    std::atomic<int> refused { 0 };

    auto work = [&](int thread) {
        struct Held
        {
            unsigned char* block = nullptr;
            std::size_t bytes = 0;
        } held[kHeld];
        // Fixed seeds, different for each thread, give each thread the same sequence on every run.
        std::uint32_t random = 12345u + static_cast<std::uint32_t>(thread);
        for (int round = 0; round < kRounds; ++round)
        {
            random = random * 1664525u + 1013904223u;
            Held& slot = held[(random >> 8) % kHeld];
            // A filled slot is checked and freed, an empty one is filled. Each block holds its
            // thread's number plus one, so a block handed to two threads at once shows up as a
            // foreign byte.
            if (slot.block != nullptr)
            {
                for (std::size_t i = 0; i < slot.bytes; ++i)
                    if (slot.block[i] != static_cast<unsigned char>(thread + 1))
                        corrupted.fetch_add(1);
                memory.deallocate(slot.block, slot.bytes);
                slot.block = nullptr;
                continue;
            }
            slot.bytes = 16u << ((random >> 16) % 6); // 16 .. 512 bytes, six classes
            slot.block = static_cast<unsigned char*>(memory.allocate(slot.bytes));
            if (slot.block == nullptr)
            {
                refused.fetch_add(1);
                continue;
            }
            std::memset(slot.block, thread + 1, slot.bytes);
        }
        // Gives back what is still held, so that the bytes in use can return to zero.
        for (Held& slot : held)
            memory.deallocate(slot.block, slot.bytes);
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t);
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(memory.getBytesInUse(), 0u);
    EXPECT_GT(memory.getBytesCarved(), 0u);
}

TEST(RtMemory, EngineObjectsAndTheirBuffersComeFromTheProcessArena)
{
    cRtMemory& arena = cRtMemory::getInstance();
    EXPECT_EQ(arena.getArenaBytes(), cRtMemory::kDefaultArenaBytes);
    const std::size_t before = arena.getBytesInUse();

    Probe* probe = new Probe();
    cRtVector<float> buffer(1000);
    EXPECT_TRUE(arena.owns(probe));
    EXPECT_TRUE(arena.owns(buffer.data()));
    EXPECT_EQ(probe->m_value, 7);
    // 1000 floats take 4000 bytes and so a block of 4096.
    EXPECT_EQ(arena.getBytesInUse(), before + cRtMemory::blockBytes(sizeof(Probe)) + 4096u);
    delete probe;
    // Assigning an empty vector gives the buffer back, while clear() would keep its capacity.
    buffer = cRtVector<float>();
    EXPECT_EQ(arena.getBytesInUse(), before);
}

TEST(RtMemory, TheHeapOnlySwitchRoutesEngineObjectsToTheSystemHeap)
{
    cRtMemory& arena = cRtMemory::getInstance();
    Probe* fromArena = new Probe();
    cRtMemory::setHeapOnly(true);
    Probe* fromHeap = new Probe();
    cRtVector<int> buffer(10);
    // The switch is off again before anything is deleted, so each delete has to find the right
    // owner from the address and not from the current setting.
    cRtMemory::setHeapOnly(false);

    EXPECT_TRUE(arena.owns(fromArena));
    EXPECT_FALSE(arena.owns(fromHeap));
    EXPECT_FALSE(arena.owns(buffer.data()));
    delete fromHeap;
    delete fromArena;
}

TEST(RtMemory, TheNothrowFormReturnsNullForARefusedObject)
{
    CapturedLog log({ 3 });
    // The nothrow form hands the refusal on as null; the constructor does not run.
    Huge* huge = new (std::nothrow) Huge();
    EXPECT_EQ(huge, nullptr);
    EXPECT_TRUE(contains(log.lines(), "ERROR Real-time memory refused 3221225472 bytes"));

    Probe* probe = new (std::nothrow) Probe();
    ASSERT_NE(probe, nullptr);
    EXPECT_TRUE(cRtMemory::getInstance().owns(probe));
    delete probe;
}

TEST(RtMemory, ObjectsAlignedBeyondSixteenBytesGetTheirAlignmentFromTheArena)
{
    cRtMemory& arena = cRtMemory::getInstance();
    const std::size_t before = arena.getBytesInUse();
    // Four objects live at once, because a single one could be aligned by chance.
    Aligned* objects[4];
    for (Aligned*& object : objects)
    {
        object = new Aligned();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(object) % 64, 0u);
        EXPECT_TRUE(arena.owns(object));
        object->m_lanes[15] = 1.0f;
    }
    for (Aligned* object : objects)
        delete object;
    EXPECT_EQ(arena.getBytesInUse(), before);
}
