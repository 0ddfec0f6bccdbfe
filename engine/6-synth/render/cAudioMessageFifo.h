#pragma once

#include <atomic>
#include <cstdint>

class cDspEffect;
class cDspVoice;

// Fixed ring of N entries (a power of two) with free-running atomic indices.
// Producers push and then commit; the single consumer sees only committed entries.
template <typename T, std::uint32_t N>
class cLocklessFifo
{
    static_assert(N > 0 && (N & (N - 1)) == 0, "ring size must be a power of two");

public:
    static constexpr std::uint32_t kCapacity = N;
    static constexpr std::uint32_t kIndexMask = N - 1;

    // firstIndex lets tests start the free-running indices near their wrap.
    explicit cLocklessFifo(std::uint32_t firstIndex = 0) : m_writeIndex(firstIndex), m_readIndex(firstIndex) {}
    virtual ~cLocklessFifo() = default;

    // Reserves the next entry for the calling producer; null when committed plus
    // uncommitted entries already fill the ring, so no undrained entry is overwritten.
    T* push()
    {
        if (m_count.load(std::memory_order_acquire) + m_pushed >= N)
            return nullptr;
        const std::uint32_t index = m_writeIndex.fetch_add(1, std::memory_order_relaxed);
        ++m_pushed;
        return &m_entries[index & kIndexMask];
    }

    // Publishes every entry pushed since the last commit; returns how many.
    std::uint32_t commit()
    {
        const std::uint32_t published = m_pushed;
        if (published != 0)
            m_count.fetch_add(published, std::memory_order_release);
        m_pushed = 0;
        return published;
    }

    // Consumer: hands every committed entry to deliver, in push order.
    template <typename Deliver>
    void pop(Deliver&& deliver)
    {
        while (m_count.load(std::memory_order_acquire) != 0)
        {
            const std::uint32_t index = m_readIndex.fetch_add(1, std::memory_order_relaxed);
            ++m_popped;
            deliver(m_entries[index & kIndexMask]);
            // The entry counts as used until it has been delivered.
            m_count.fetch_sub(m_popped, std::memory_order_release);
            m_popped = 0;
        }
    }

    // Committed entries not yet drained.
    std::uint32_t getCount() const { return m_count.load(std::memory_order_acquire); }
    // Entries pushed since the last commit.
    std::uint32_t getPending() const { return m_pushed; }

private:
    std::atomic<std::uint32_t> m_count { 0 };
    std::uint32_t m_popped = 0;
    std::uint32_t m_pushed = 0;
    std::atomic<std::uint32_t> m_writeIndex;
    std::atomic<std::uint32_t> m_readIndex;
    T m_entries[N] = {};
};

// Receives the renderer's messages; message type n goes to the n-th operation.
class cAudioMessageDelegate
{
public:
    virtual ~cAudioMessageDelegate() = default;

    virtual void onAddVoice(cDspVoice* voice) = 0;
    virtual void onRemoveVoice(cDspVoice* voice) = 0;
    virtual void onReleaseVoice(cDspVoice* voice) = 0;
    virtual void onAddEffect(cDspEffect* effect) = 0;
    virtual void onDeleteEffect(cDspEffect* effect) = 0;
    virtual void onReleaseEffect(cDspEffect* effect) = 0;
    virtual void onSetParameter(cDspEffect* effect, int id, int value) = 0;
    virtual void onSetEffectParameter(cDspEffect* effect, int id, int value) = 0;
};

// The renderer's lock-free control queue: structural changes and effect parameters.
class cAudioMessageFifo
{
public:
    static constexpr std::uint32_t kSize = 2048;

    enum Type : std::uint32_t
    {
        kAddVoice = 0,
        kRemoveVoice = 1,
        kReleaseVoice = 2,
        kAddEffect = 3,
        kDeleteEffect = 4,
        kReleaseEffect = 5,
        kSetParameter = 6,
        kSetEffectParameter = 7
    };

    struct _sMessage
    {
        std::uint32_t m_type;
        void* m_object;
        std::uint32_t m_id;
        std::uint32_t m_value;
    };

    explicit cAudioMessageFifo(cAudioMessageDelegate* delegate, std::uint32_t firstIndex = 0);
    virtual ~cAudioMessageFifo() = default;

    // Each returns 0, or -1 when the queue is full and the message was dropped.
    int pushAddVoice(cDspVoice* voice);
    int pushRemoveVoice(cDspVoice* voice);
    int pushReleaseVoice(cDspVoice* voice);
    int pushAddEffect(cDspEffect* effect);
    int pushReleaseEffect(cDspEffect* effect);
    int pushSetParameter(cDspEffect* effect, int id, int value);

    // Makes every message pushed since the last commit visible to the next dispatch.
    std::uint32_t commit();
    // Consumer: delivers every committed message to the delegate, in push order.
    void dispatch();

    std::uint32_t getCount() const { return m_fifo.getCount(); }
    std::uint32_t getPending() const { return m_fifo.getPending(); }

private:
    int push(std::uint32_t type, void* object, std::uint32_t id, std::uint32_t value);
    void deliver(const _sMessage& message);

    cLocklessFifo<_sMessage, kSize> m_fifo;
    cAudioMessageDelegate* m_delegate;
};
