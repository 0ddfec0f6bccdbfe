/*
 * Serves small blocks from one arena without locks, sorted into size classes. allocate first pops
 * the class's free list and otherwise carves new space; deallocate pushes the block back onto its
 * class's list, never into the uncarved space. The rt functions add a heap fallback, and cRtObject
 * routes new and delete through them. The size given on release must fall into the same class as
 * on allocation.
 */
#include "cRtMemory.h"

#include "cLog.h"

#include <cstdlib>

// The first call reserves the arena, so make it before real-time work starts.
cRtMemory& cRtMemory::getInstance()
{
    static cRtMemory memory(kDefaultArenaBytes);
    return memory;
}

cRtMemory::cRtMemory(std::size_t arenaBytes)
{
    // Pages are touched on first use only; the reservation itself costs address space.
    m_arena = static_cast<unsigned char*>(std::aligned_alloc(kMinBlock, arenaBytes));
    m_arenaBytes = m_arena != nullptr ? arenaBytes : 0;
    if (m_arena == nullptr)
        cLog::getInstance()->print(cLog::kError, "Real-time memory: no arena of %zu bytes", arenaBytes);
}

cRtMemory::~cRtMemory()
{
    std::free(m_arena);
}

// The smallest class that fits, or kClassCount when the request is larger than every class, which
// callers must check before indexing.
int cRtMemory::classOf(std::size_t bytes) noexcept
{
    int sizeClass = 0;
    while (sizeClass < kClassCount && classBytes(sizeClass) < bytes)
        ++sizeClass;
    return sizeClass;
}

void* cRtMemory::carve(int sizeClass) noexcept
{
    const std::size_t size = classBytes(sizeClass);
    std::size_t offset = m_carved.load(std::memory_order_relaxed);
    do
    {
        // A failed exchange reloads offset, so the limit is checked anew on each try.
        if (offset + size > m_arenaBytes)
            return nullptr;
    } while (!m_carved.compare_exchange_weak(offset, offset + size, std::memory_order_relaxed));
    return m_arena + offset;
}

void* cRtMemory::allocate(std::size_t bytes) noexcept
{
    // A size of 0 counts as 1 here and in deallocate, so both find the same class.
    const int sizeClass = classOf(bytes == 0 ? 1 : bytes);
    if (sizeClass >= kClassCount || m_arena == nullptr)
    {
        m_refusals.fetch_add(1, std::memory_order_relaxed);
        cLog::getInstance()->print(cLog::kError, "Real-time memory refused %zu bytes", bytes);
        return nullptr;
    }
    std::atomic<std::uint64_t>& head = m_free[sizeClass];
    // The low half of the head is the block's number, its offset in kMinBlock units plus 1, so 0
    // means empty: offset 2 * kMinBlock is number 3. The high half is a change counter.
    std::uint64_t top = head.load(std::memory_order_acquire);
    while (static_cast<std::uint32_t>(top) != 0)
    {
        unsigned char* block = m_arena + std::size_t(static_cast<std::uint32_t>(top) - 1) * kMinBlock;
        // A free block stores the number of the next one in its first four bytes. If the list
        // changed meanwhile, the raised counter makes the exchange fail and this value is
        // discarded, even if the same block is on top again.
        const std::uint32_t next = *reinterpret_cast<std::uint32_t*>(block);
        if (head.compare_exchange_weak(top, pack(next, static_cast<std::uint32_t>(top >> 32) + 1),
                                       std::memory_order_acquire, std::memory_order_acquire))
        {
            // Counts the whole class size, not the bytes asked for; deallocate subtracts the same
            // amount.
            m_bytesInUse.fetch_add(classBytes(sizeClass), std::memory_order_relaxed);
            return block;
        }
    }
    void* block = carve(sizeClass);
    if (block == nullptr)
    {
        m_refusals.fetch_add(1, std::memory_order_relaxed);
        cLog::getInstance()->print(cLog::kError, "Real-time memory exhausted: refused %zu bytes", bytes);
        return nullptr;
    }
    m_bytesInUse.fetch_add(classBytes(sizeClass), std::memory_order_relaxed);
    return block;
}

// The block must come from this arena, since its number is computed from its distance to m_arena.
// The release order publishes the link written into the block to the acquiring allocate.
void cRtMemory::deallocate(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return;
    const int sizeClass = classOf(bytes == 0 ? 1 : bytes);
    const auto unit = static_cast<std::uint32_t>((static_cast<unsigned char*>(block) - m_arena) / kMinBlock + 1);
    std::atomic<std::uint64_t>& head = m_free[sizeClass];
    std::uint64_t top = head.load(std::memory_order_relaxed);
    do
    {
        *static_cast<std::uint32_t*>(block) = static_cast<std::uint32_t>(top);
    } while (!head.compare_exchange_weak(top, pack(unit, static_cast<std::uint32_t>(top >> 32) + 1),
                                         std::memory_order_release, std::memory_order_relaxed));
    m_bytesInUse.fetch_sub(classBytes(sizeClass), std::memory_order_relaxed);
}

bool cRtMemory::owns(const void* block) const noexcept
{
    const auto* p = static_cast<const unsigned char*>(block);
    return m_arena != nullptr && p >= m_arena && p < m_arena + m_arenaBytes;
}

// Does not return null: if the heap fails as well, ::operator new throws.
void* rtAllocateOrHeap(std::size_t bytes)
{
    if (void* block = cRtMemory::getInstance().allocate(bytes))
        return block;
    cLog::getInstance()->print(cLog::kError, "Real-time memory: %zu bytes from the heap", bytes);
    return ::operator new(bytes);
}

void rtDeallocateAny(void* block, std::size_t bytes) noexcept
{
    cRtMemory& memory = cRtMemory::getInstance();
    // The address decides, because a heap fallback leaves no mark on the block. Null ends in
    // ::operator delete, which ignores it.
    if (memory.owns(block))
        memory.deallocate(block, bytes);
    else
        ::operator delete(block);
}

void* cRtObject::operator new(std::size_t bytes)
{
    return rtAllocateOrHeap(bytes);
}

// Unlike the plain form, this one never falls back to the heap; callers get null when the arena
// refuses.
void* cRtObject::operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    return cRtMemory::getInstance().allocate(bytes);
}

void cRtObject::operator delete(void* block, std::size_t bytes) noexcept
{
    rtDeallocateAny(block, bytes);
}

void* cRtObject::operator new[](std::size_t bytes)
{
    return rtAllocateOrHeap(bytes);
}

void cRtObject::operator delete[](void* block, std::size_t bytes) noexcept
{
    rtDeallocateAny(block, bytes);
}
