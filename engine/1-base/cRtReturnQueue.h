#pragma once

#include <atomic>
#include <cstddef>

// Objects that the audio thread retires and another thread deletes: a fixed table of slots
// that any thread fills and any thread empties without a lock, so the audio thread never runs
// a destructor that frees memory.
template <typename T, int N>
class cRtReturnQueue
{
public:
    cRtReturnQueue() = default;
    // Deletes what is still queued.
    ~cRtReturnQueue() { deleteAll(); }

    cRtReturnQueue(const cRtReturnQueue&) = delete;
    cRtReturnQueue& operator=(const cRtReturnQueue&) = delete;

    // Takes ownership; false (ownership stays with the caller) when every slot is taken.
    bool push(T* object) noexcept
    {
        for (std::atomic<T*>& slot : m_slots)
        {
            T* empty = nullptr;
            if (slot.compare_exchange_strong(empty, object, std::memory_order_release, std::memory_order_relaxed))
                return true;
        }
        return false;
    }

    // Deletes every queued object on the calling thread; how many. Never on the audio thread.
    int deleteAll()
    {
        int deleted = 0;
        for (std::atomic<T*>& slot : m_slots)
        {
            if (T* object = slot.exchange(nullptr, std::memory_order_acquire))
            {
                delete object;
                ++deleted;
            }
        }
        return deleted;
    }

    int getCount() const
    {
        int count = 0;
        for (const std::atomic<T*>& slot : m_slots)
            count += slot.load(std::memory_order_relaxed) != nullptr ? 1 : 0;
        return count;
    }

private:
    std::atomic<T*> m_slots[static_cast<std::size_t>(N)] = {};
};
