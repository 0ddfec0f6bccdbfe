#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <new>
#include <string>
#include <vector>

// The engine's real-time memory: one arena reserved once, off the audio thread, from which
// everything that is made or retired while playing (instrument models and their components,
// effect hosts and blocks, effect types of a type change, their buffers) takes its memory.
// Blocks come in power-of-two size classes; a freed block goes onto its class's lock-free
// free list and is reused by the next request of that class. Allocation and release never
// lock, wait or call the system allocator, so any thread may use them, the audio thread too.
// When the arena is exhausted a request is refused (null) with an ERROR line.
//
// The reservation is address space only: a page is backed by memory when a block first
// touches it, so an idle process stays small.
class cRtMemory
{
public:
    static constexpr std::size_t kMinBlock = 16;
    static constexpr int kClassCount = 28; // 16 B .. 2 GiB

    // Sized for a full stage: each of the 16 channels holding its current model and three
    // replaced ones still sounding or running their effect tails (64 units), each unit with
    // three effect slots of the largest type at the highest rate (two 480000-sample delay
    // lines, 4 MiB) and its model's components. 64 x 16 MiB.
    static constexpr std::size_t kDesignUnits = 16 * 4;
    static constexpr std::size_t kUnitBytes = std::size_t(16) << 20;
    static constexpr std::size_t kDefaultArenaBytes = kDesignUnits * kUnitBytes;

    // The process-wide arena; the first call reserves it. The engine calls it when it is
    // built, so the audio thread never makes the reservation.
    static cRtMemory& getInstance();

    // null when the arena is exhausted or bytes is too large; aligned to 16 bytes.
    void* allocate(std::size_t bytes) noexcept;
    // bytes as given to allocate; null is ignored.
    void deallocate(void* block, std::size_t bytes) noexcept;
    bool owns(const void* block) const noexcept;
    // allocate, or the system heap with an ERROR line when the arena refuses.
    void* allocateOrHeap(std::size_t bytes);
    // Releases a block of this arena or of the heap.
    void deallocateAny(void* block, std::size_t bytes) noexcept;

    // The size of the block that serves a request of bytes; 0 when no class is that large.
    static std::size_t blockBytes(std::size_t bytes) noexcept;

    std::size_t getArenaBytes() const { return m_arenaBytes; }
    // Bytes handed out and not yet released (block sizes, not requested sizes).
    std::size_t getBytesInUse() const { return m_bytesInUse.load(std::memory_order_relaxed); }
    // Bytes of the arena carved into blocks so far.
    std::size_t getBytesCarved() const { return m_carved.load(std::memory_order_relaxed); }
    std::uint64_t getRefusals() const { return m_refusals.load(std::memory_order_relaxed); }

    // Gives the reservation back when no block is in use (true then); later requests are
    // refused and take the heap fallback. For the end of the module, not while playing.
    bool releaseIfUnused() noexcept;

    // Tests only: while set, cRtObject and cRtAllocator take their memory from the system heap,
    // as if the arena did not exist (blocks already handed out are still released to it).
    static void setHeapOnly(bool heapOnly) { s_heapOnly.store(heapOnly, std::memory_order_relaxed); }
    static bool isHeapOnly() { return s_heapOnly.load(std::memory_order_relaxed); }

    explicit cRtMemory(std::size_t arenaBytes);
    ~cRtMemory();
    cRtMemory(const cRtMemory&) = delete;
    cRtMemory& operator=(const cRtMemory&) = delete;

private:
    static int classOf(std::size_t bytes) noexcept;
    static std::size_t classBytes(int sizeClass) noexcept { return kMinBlock << sizeClass; }

    // Free-list heads pack a block offset (in kMinBlock units, +1 so 0 means empty) with a
    // change counter against ABA.
    static std::uint64_t pack(std::uint32_t unit, std::uint32_t tag) { return (std::uint64_t(tag) << 32) | unit; }

    void* carve(int sizeClass) noexcept;
    void* pop(int sizeClass) noexcept;
    void refuse(const char* format, std::size_t bytes) noexcept;
    void unmap() noexcept;

    unsigned char* m_arena = nullptr;
    std::size_t m_arenaBytes = 0;
    bool m_mapped = false;
    std::atomic<std::size_t> m_carved { 0 };
    std::atomic<std::size_t> m_bytesInUse { 0 };
    std::atomic<std::uint64_t> m_refusals { 0 };
    std::atomic<std::uint64_t> m_free[kClassCount] = {};

    static std::atomic<bool> s_heapOnly;
};

// Base of every engine object made or deleted while playing: new and delete take its memory
// from the real-time arena. A plain new that the arena refuses falls back to the system heap
// with an ERROR line, so an exhausted arena degrades instead of crashing; the nothrow form
// returns null instead, for callers that can refuse the object.
class cRtObject
{
public:
    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, std::size_t bytes) noexcept;
    static void* operator new[](std::size_t bytes);
    static void operator delete[](void* block, std::size_t bytes) noexcept;
    // Classes aligned beyond the arena's 16 bytes (SIMD buffers) get a block with room to align.
    static void* operator new(std::size_t bytes, std::align_val_t alignment);
    static void operator delete(void* block, std::size_t bytes, std::align_val_t alignment) noexcept;

protected:
    ~cRtObject() = default;
};

// The arena as a standard allocator, for the buffers of such objects. Falls back to the
// system heap like cRtObject when the arena refuses.
void* rtAllocateOrHeap(std::size_t bytes);
void rtDeallocateAny(void* block, std::size_t bytes) noexcept;

template <typename T>
class cRtAllocator
{
public:
    using value_type = T;

    cRtAllocator() noexcept = default;
    template <typename U>
    cRtAllocator(const cRtAllocator<U>&) noexcept
    {}

    T* allocate(std::size_t count)
    {
        static_assert(alignof(T) <= cRtMemory::kMinBlock, "arena blocks are aligned to 16 bytes");
        return static_cast<T*>(rtAllocateOrHeap(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept { rtDeallocateAny(block, count * sizeof(T)); }

    template <typename U>
    bool operator==(const cRtAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const cRtAllocator<U>&) const noexcept
    {
        return false;
    }
};

template <typename T>
using cRtVector = std::vector<T, cRtAllocator<T>>;
template <typename T>
using cRtList = std::list<T, cRtAllocator<T>>;

// Text of objects made while playing (effect names longer than the small-string buffer).
using cRtString = std::basic_string<char, std::char_traits<char>, cRtAllocator<char>>;
