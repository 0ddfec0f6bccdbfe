#include "support/AllocationCounter.h"

#include <cstdlib>

namespace
{
thread_local int t_counters = 0; // live counters of this thread
thread_local int t_allocations = 0;
} // namespace

AllocationCounter::AllocationCounter()
{
    if (t_counters++ == 0)
        t_allocations = 0;
}

AllocationCounter::~AllocationCounter()
{
    --t_counters;
}

int AllocationCounter::count() const
{
    return t_allocations;
}

void* AllocationCounter::allocate(std::size_t size) noexcept
{
    if (t_counters > 0)
        ++t_allocations;
    return std::malloc(size != 0 ? size : 1);
}

void AllocationCounter::release(void* p) noexcept
{
    std::free(p);
}
