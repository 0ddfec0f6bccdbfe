/*
 * Keeps the counts and the armed fault in thread-local variables, so threads do not disturb each
 * other and the objects themselves hold no data.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>

namespace
{
thread_local int t_counters = 0; // live counters of this thread
thread_local int t_allocations = 0;
thread_local int t_faultCountdown = -1; // allocations before the failing one; -1: none armed
thread_local bool t_faultFired = false;
thread_local int t_releases = 0;
} // namespace

AllocationCounter::AllocationCounter()
{
    if (t_counters++ == 0)
    {
        t_allocations = 0;
        t_releases = 0;
    }
}

AllocationCounter::~AllocationCounter()
{
    --t_counters;
}

int AllocationCounter::count() const
{
    return t_allocations;
}

int AllocationCounter::releases() const
{
    return t_releases;
}

void* AllocationCounter::allocate(std::size_t size) noexcept
{
    if (t_counters > 0)
        ++t_allocations;
    // Tested apart from the counters, so a fault works without one. The decrement that fires it
    // leaves -1, which disarms it after a single failure.
    if (t_faultCountdown >= 0 && t_faultCountdown-- == 0)
    {
        t_faultFired = true;
        return nullptr;
    }
    // malloc(0) may return null, which the operators would take for a failure.
    return std::malloc(size != 0 ? size : 1);
}

void AllocationCounter::release(void* p) noexcept
{
    if (t_counters > 0 && p != nullptr)
        ++t_releases;
    std::free(p);
}

AllocationFault::AllocationFault(int skipped)
{
    t_faultFired = false;
    t_faultCountdown = skipped;
}

AllocationFault::~AllocationFault()
{
    t_faultCountdown = -1;
}

bool AllocationFault::fired() const
{
    return t_faultFired;
}
