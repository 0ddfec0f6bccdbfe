/*
 * Serves small allocations without locks from one reserved arena. A request is rounded up to a
 * size class; allocate first pops a freed block of that class and otherwise carves fresh space
 * from the arena's end, and deallocate pushes the block back on its class's list. Carved space is
 * not merged or moved between classes. cRtObject routes new and delete here, with the general heap
 * as the fallback of the throwing forms, and a block's address decides where it is returned.
 */
#include "cRtMemory.h"

#include "cLog.h"

#include <cstdlib>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define Q8M_RT_MMAP 1
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define Q8M_RT_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define Q8M_RT_ASAN 1
#endif

#if defined(Q8M_RT_ASAN)
#include <sanitizer/asan_interface.h>
#define Q8M_RT_NO_ASAN __attribute__((no_sanitize_address))
#else
#define Q8M_RT_NO_ASAN
#endif

namespace
{
// A freed block is poisoned in sanitizer builds, so a use after delete is reported as it would
// be on the heap.
void poison(void* block, std::size_t bytes)
{
#if defined(Q8M_RT_ASAN)
    ASAN_POISON_MEMORY_REGION(block, bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

void unpoison(void* block, std::size_t bytes)
{
#if defined(Q8M_RT_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

// The free-list link in the first word of a free block. Another thread may have taken the
// block meanwhile; the value read is then stale and the head's change counter rejects it.
Q8M_RT_NO_ASAN std::uint32_t loadLink(const void* block)
{
    return __atomic_load_n(static_cast<const std::uint32_t*>(block), __ATOMIC_RELAXED);
}

// Exempt from the sanitizer because deallocate writes the link after poisoning the block.
Q8M_RT_NO_ASAN void storeLink(void* block, std::uint32_t link)
{
    __atomic_store_n(static_cast<std::uint32_t*>(block), link, __ATOMIC_RELAXED);
}

// The mapping reserves address space, and the system supplies pages as they are touched. mapped
// tells unmap which release call fits the memory.
unsigned char* reserve(std::size_t bytes, bool& mapped)
{
    mapped = false;
#if defined(Q8M_RT_MMAP)
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory != MAP_FAILED)
    {
        mapped = true;
        return static_cast<unsigned char*>(memory);
    }
    return nullptr;
#else
    return static_cast<unsigned char*>(std::malloc(bytes));
#endif
}
} // namespace

std::atomic<bool> cRtMemory::s_heapOnly { false };

namespace
{
// Returns the process arena's reservation when the module's statics are destroyed (a host
// unloading the plug-in), so that loading it again does not leave one arena behind per load.
class cArenaRelease
{
public:
    explicit cArenaRelease(cRtMemory& memory) : m_memory(memory) {}
    ~cArenaRelease() { m_memory.releaseIfUnused(); }

private:
    cRtMemory& m_memory;
};
} // namespace

cRtMemory& cRtMemory::getInstance()
{
    // Never destroyed: objects deleted during static destruction still return their blocks.
    // Statics made before the arena are destroyed after the release; while they hold a block
    // the reservation stays.
    static cRtMemory& memory = *new cRtMemory(kDefaultArenaBytes);
    static const cArenaRelease release(memory);
    return memory;
}

cRtMemory::cRtMemory(std::size_t arenaBytes)
{
    m_arena = arenaBytes != 0 ? reserve(arenaBytes, m_mapped) : nullptr;
    m_arenaBytes = m_arena != nullptr ? arenaBytes : 0;
    if (m_arena == nullptr)
        cLog::getInstance()->print(cLog::kError, "Real-time memory: no arena of %zu bytes", arenaBytes);
}

cRtMemory::~cRtMemory()
{
    unmap();
}

// A block still in use keeps the arena and gives false. The test and the unmapping are separate
// steps, so no other thread may allocate meanwhile. Afterwards allocate refuses, and
// allocateOrHeap turns to the heap.
bool cRtMemory::releaseIfUnused() noexcept
{
    if (m_bytesInUse.load() != 0)
        return false;
    unmap();
    return true;
}

void cRtMemory::unmap() noexcept
{
    if (m_arena == nullptr)
        return;
    // Only carved space can be poisoned. The marks are lifted because a later mapping may reuse
    // these addresses.
    unpoison(m_arena, m_carved.load());
#if defined(Q8M_RT_MMAP)
    if (m_mapped)
        munmap(m_arena, m_arenaBytes);
    else
        std::free(m_arena);
#else
    std::free(m_arena);
#endif
    m_arena = nullptr;
    m_arenaBytes = 0;
    m_carved.store(0);
    // The list heads refer to positions in the released arena, so they must not outlive it.
    for (std::atomic<std::uint64_t>& head : m_free)
        head.store(0);
}

// Finds the first class that is large enough; kClassCount means the request is too big for any
// class.
int cRtMemory::classOf(std::size_t bytes) noexcept
{
    int sizeClass = 0;
    while (sizeClass < kClassCount && classBytes(sizeClass) < bytes)
        ++sizeClass;
    return sizeClass;
}

std::size_t cRtMemory::blockBytes(std::size_t bytes) noexcept
{
    const int sizeClass = classOf(bytes == 0 ? 1 : bytes);
    return sizeClass < kClassCount ? classBytes(sizeClass) : 0;
}

void* cRtMemory::carve(int sizeClass) noexcept
{
    const std::size_t size = classBytes(sizeClass);
    std::size_t offset = m_carved.load(std::memory_order_relaxed);
    do
    {
        // A failed exchange reloads offset, so the room is checked again for each attempt.
        if (offset + size > m_arenaBytes)
            return nullptr;
    } while (!m_carved.compare_exchange_weak(offset, offset + size, std::memory_order_relaxed));
    return m_arena + offset;
}

// The low half of a head is the block's position in kMinBlock units plus one, with 0 for an empty
// list; the high half counts changes. Suppose a thread reads block 3 with count 7 and link 5, and
// meanwhile others pop 3, pop 5 and push 3 back. The head shows block 3 again but count 10, so the
// exchange fails instead of installing the stale link 5.
void* cRtMemory::pop(int sizeClass) noexcept
{
    std::atomic<std::uint64_t>& head = m_free[sizeClass];
    std::uint64_t top = head.load(std::memory_order_acquire);
    while (static_cast<std::uint32_t>(top) != 0)
    {
        unsigned char* block = m_arena + std::size_t(static_cast<std::uint32_t>(top) - 1) * kMinBlock;
        const std::uint32_t next = loadLink(block);
        if (head.compare_exchange_weak(top, pack(next, static_cast<std::uint32_t>(top >> 32) + 1),
                                       std::memory_order_acquire, std::memory_order_acquire))
            return block;
    }
    return nullptr;
}

// format must hold exactly one %zu. The refusal is counted even when the error level is switched
// off.
void cRtMemory::refuse(const char* format, std::size_t bytes) noexcept
{
    m_refusals.fetch_add(1, std::memory_order_relaxed);
    cLog::getInstance()->print(cLog::kError, format, bytes);
}

void* cRtMemory::allocate(std::size_t bytes) noexcept
{
    const int sizeClass = classOf(bytes == 0 ? 1 : bytes);
    if (sizeClass >= kClassCount || m_arena == nullptr)
    {
        refuse("Real-time memory refused %zu bytes", bytes);
        return nullptr;
    }
    // Freed blocks are used first, since carved space does not return to the common pool. A
    // request can therefore be refused while other classes still have free blocks.
    void* block = pop(sizeClass);
    if (block == nullptr)
        block = carve(sizeClass);
    if (block == nullptr)
    {
        refuse("Real-time memory exhausted: refused %zu bytes", bytes);
        return nullptr;
    }
    unpoison(block, classBytes(sizeClass));
    // Counts whole class sizes, as deallocate does, so the sum returns to 0 when all blocks are
    // back.
    m_bytesInUse.fetch_add(classBytes(sizeClass), std::memory_order_relaxed);
    return block;
}

// bytes must fall in the same class as at allocation; otherwise the block joins the wrong list and
// the usage count drifts. The block must come from this arena.
void cRtMemory::deallocate(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return;
    const int sizeClass = classOf(bytes == 0 ? 1 : bytes);
    const auto unit = static_cast<std::uint32_t>(
        static_cast<std::size_t>(static_cast<unsigned char*>(block) - m_arena) / kMinBlock + 1);
    std::atomic<std::uint64_t>& head = m_free[sizeClass];
    // Must come before the exchange: once the block is on the list another thread may pop and
    // unpoison it, and a later poisoning would hit its new owner.
    poison(block, classBytes(sizeClass));
    std::uint64_t top = head.load(std::memory_order_relaxed);
    do
    {
        // Rewritten on each attempt, because a failed exchange loads a new top. The release order
        // makes the link visible to the thread that pops the block.
        storeLink(block, static_cast<std::uint32_t>(top));
    } while (!head.compare_exchange_weak(top, pack(unit, static_cast<std::uint32_t>(top >> 32) + 1),
                                         std::memory_order_release, std::memory_order_relaxed));
    m_bytesInUse.fetch_sub(classBytes(sizeClass), std::memory_order_relaxed);
}

bool cRtMemory::owns(const void* block) const noexcept
{
    const auto* p = static_cast<const unsigned char*>(block);
    return m_arena != nullptr && p >= m_arena && p < m_arena + m_arenaBytes;
}

// Throws std::bad_alloc only when the heap fails too.
void* cRtMemory::allocateOrHeap(std::size_t bytes)
{
    if (!isHeapOnly())
    {
        if (void* block = allocate(bytes))
            return block;
        cLog::getInstance()->print(cLog::kError, "Real-time memory: %zu bytes from the heap", bytes);
    }
    return ::operator new(bytes);
}

// Deciding by address lets arena and heap blocks coexist, even if the heap-only mode changes
// between new and delete. Null is not owned and reaches the global delete, which ignores it.
void cRtMemory::deallocateAny(void* block, std::size_t bytes) noexcept
{
    if (owns(block))
        deallocate(block, bytes);
    else
        ::operator delete(block);
}

void* rtAllocateOrHeap(std::size_t bytes)
{
    return cRtMemory::getInstance().allocateOrHeap(bytes);
}

void rtDeallocateAny(void* block, std::size_t bytes) noexcept
{
    cRtMemory::getInstance().deallocateAny(block, bytes);
}

void* cRtObject::operator new(std::size_t bytes)
{
    return rtAllocateOrHeap(bytes);
}

// Has no heap fallback outside heap-only mode: a refusal returns null, and the caller must test
// the pointer.
void* cRtObject::operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    if (cRtMemory::isHeapOnly())
        return ::operator new(bytes, std::nothrow);
    return cRtMemory::getInstance().allocate(bytes);
}

// The size selects the free list, so deleting through a base pointer needs a virtual destructor to
// pass the real object's size.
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

void* cRtObject::operator new(std::size_t bytes, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t>(alignment);
    if (align <= cRtMemory::kMinBlock)
        return rtAllocateOrHeap(bytes);
    // The block's own address sits just below the aligned object, for delete.
    auto* block = static_cast<unsigned char*>(rtAllocateOrHeap(bytes + align));
    // Adding align before masking leaves a gap below the object even if the block is already
    // aligned. With align 64, a block at 0x1010 gives 0x1040: 48 bytes lie below for the stored
    // address, and the extra 64 bytes requested cover the shift.
    const std::uintptr_t aligned = (reinterpret_cast<std::uintptr_t>(block) + align) & ~(std::uintptr_t(align) - 1);
    reinterpret_cast<void**>(aligned)[-1] = block;
    return reinterpret_cast<void*>(aligned);
}

void cRtObject::operator delete(void* block, std::size_t bytes, std::align_val_t alignment) noexcept
{
    const auto align = static_cast<std::size_t>(alignment);
    if (align <= cRtMemory::kMinBlock)
    {
        rtDeallocateAny(block, bytes);
        return;
    }
    // Adds align again so that the size leads to the class that operator new used.
    if (block != nullptr)
        rtDeallocateAny(static_cast<void**>(block)[-1], bytes + align);
}
