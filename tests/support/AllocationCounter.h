/*
 * Lets a test count the heap use of a piece of code and make a chosen allocation fail. The macro's
 * operators send each plain new and delete to allocate() and release(), which do the counting and
 * the failing on top of malloc and free. A counter or a fault acts through state of the thread
 * that made it, so it must be created, read and destroyed on that one thread. Both work by scope:
 * construct the object just before the code under test and let it go after.
 */
#pragma once

#include <cstddef>
#include <new>

// Counts the heap allocations and releases that the calling thread makes while an
// AllocationCounter lives.
// Counting needs the global operator new replaced by the counting one: exactly one source file
// of a test executable writes Q8M_COUNTING_OPERATOR_NEW at namespace scope.
class AllocationCounter
{
public:
    // Sets both counts to zero only if no other counter lives on this thread. A nested one goes on
    // with the outer totals: made after 3 allocations, it starts at 3, so measure a step inside by
    // the difference of two readings.
    AllocationCounter();
    // Counting stops when the last counter of the thread is gone.
    ~AllocationCounter();

    // A copy would not be registered as a live counter, yet its destructor would sign one off, and
    // counting would stop while the original still lives.
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Includes requests for zero bytes and the one an AllocationFault made fail, since a request
    // is counted before its outcome is known. Strings and test messages allocate too, so store the
    // number in an int before building any.
    int count() const;
    // Releases of a heap block (null pointers do not count).
    int releases() const;

    // What the replacement operators call; null only for the nothrow forms' failure.
    static void* allocate(std::size_t size) noexcept;
    // Counts by the releasing thread, whoever allocated the block and whenever. Blocks older than
    // the counter count as well, so releases() can exceed count().
    static void release(void* p) noexcept;
};

// Makes one heap allocation of the calling thread fail, as when memory runs out: the one made
// after `skipped` others, counted from construction. Needs the counting operator new too.
class AllocationFault
{
public:
    // With skipped = 2 the first two allocations succeed, the third fails and later ones succeed
    // again; 0 fails the very next one. The throwing forms of new turn the failure into
    // std::bad_alloc, the nothrow forms return null. A thread has room for one armed fault:
    // constructing a second replaces the first.
    explicit AllocationFault(int skipped);
    // Disarms a fault that was never reached, so that it cannot hit an allocation made after this
    // scope.
    ~AllocationFault();

    // The destructor of a copy would disarm the fault while the original is still in use.
    AllocationFault(const AllocationFault&) = delete;
    AllocationFault& operator=(const AllocationFault&) = delete;

    // False means that the code made no more than `skipped` allocations, so the failure was not
    // exercised. A test can raise `skipped` step by step until this stays false, and so fail each
    // allocation in turn. The next AllocationFault on the thread resets it.
    bool fired() const;
};

// Every unaligned form, so that each allocation and its release meet in malloc and free.
#define Q8M_COUNTING_OPERATOR_NEW                                                                                      \
    void* operator new(std::size_t size)                                                                               \
    {                                                                                                                  \
        if (void* p = AllocationCounter::allocate(size))                                                               \
            return p;                                                                                                  \
        throw std::bad_alloc();                                                                                        \
    }                                                                                                                  \
    void* operator new[](std::size_t size)                                                                             \
    {                                                                                                                  \
        if (void* p = AllocationCounter::allocate(size))                                                               \
            return p;                                                                                                  \
        throw std::bad_alloc();                                                                                        \
    }                                                                                                                  \
    void* operator new(std::size_t size, const std::nothrow_t&) noexcept                                               \
    {                                                                                                                  \
        return AllocationCounter::allocate(size);                                                                      \
    }                                                                                                                  \
    void* operator new[](std::size_t size, const std::nothrow_t&) noexcept                                             \
    {                                                                                                                  \
        return AllocationCounter::allocate(size);                                                                      \
    }                                                                                                                  \
    void operator delete(void* p) noexcept                                                                             \
    {                                                                                                                  \
        AllocationCounter::release(p);                                                                                 \
    }                                                                                                                  \
    void operator delete[](void* p) noexcept                                                                           \
    {                                                                                                                  \
        AllocationCounter::release(p);                                                                                 \
    }                                                                                                                  \
    void operator delete(void* p, std::size_t) noexcept                                                                \
    {                                                                                                                  \
        AllocationCounter::release(p);                                                                                 \
    }                                                                                                                  \
    void operator delete[](void* p, std::size_t) noexcept                                                              \
    {                                                                                                                  \
        AllocationCounter::release(p);                                                                                 \
    }                                                                                                                  \
    void operator delete(void* p, const std::nothrow_t&) noexcept                                                      \
    {                                                                                                                  \
        AllocationCounter::release(p);                                                                                 \
    }                                                                                                                  \
    void operator delete[](void* p, const std::nothrow_t&) noexcept                                                    \
    {                                                                                                                  \
        AllocationCounter::release(p);                                                                                 \
    }
