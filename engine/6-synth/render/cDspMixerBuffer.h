#pragma once

#include "cDspBase.h"

#include <cstdint>

// Stands in for every block nobody wrote in the current cycle.
inline constexpr float kSilentFloatBlock[kDspBlockSize] = {};

// destination[i] += source[i] for i < n.
void addFloatBlock(float* destination, const float* source, int n);
// destination[i] = value for i < n.
void fillFloatBlock(float* destination, float value, int n);

// One partial block of a mixer line: 64 mono frames and a written-this-cycle flag.
class cBlockBuffer
{
public:
    cBlockBuffer() = default;
    cBlockBuffer(const cBlockBuffer&) = delete;
    cBlockBuffer& operator=(const cBlockBuffer&) = delete;
    virtual ~cBlockBuffer() = default;

    float* getData() { return m_data; }
    const float* getData() const { return m_data; }
    bool isValid() const { return m_valid; }
    void setValid(bool valid) { m_valid = valid; }

    // Writing convention: the first writer of a cycle clears the block; every writer then adds.
    float* beginWrite()
    {
        if (!m_valid)
        {
            fillFloatBlock(m_data, 0.0f, kDspBlockSize);
            m_valid = true;
        }
        return m_data;
    }

    // Reading convention: the samples, or silence when nobody wrote; the block is then empty for the next cycle.
    const float* takeRead()
    {
        const float* samples = m_valid ? m_data : kSilentFloatBlock;
        m_valid = false;
        return samples;
    }

    // Exchanges sample storage without copying.
    void swapData(cBlockBuffer& other)
    {
        float* data = m_data;
        m_data = other.m_data;
        other.m_data = data;
    }

private:
    float m_storage[kDspBlockSize] = {};
    float* m_data = m_storage;
    bool m_valid = false;
};

// Up to eight mixer line numbers, -1 for none. Places 0, 1, 2: left, right, third (reverb send).
class cDspBusLine
{
public:
    static constexpr int kSize = 8;

    cDspBusLine() { clear(); }
    virtual ~cDspBusLine() = default;
    cDspBusLine(const cDspBusLine&) = default;
    cDspBusLine& operator=(const cDspBusLine&) = default;

    void clear();
    // -1 for a place outside 0..7.
    int getLine(int place) const { return place >= 0 && place < kSize ? m_lines[place] : -1; }
    void setLine(int place, int line)
    {
        if (place >= 0 && place < kSize)
            m_lines[place] = line;
    }
    int operator[](int place) const { return getLine(place); }

private:
    std::int32_t m_lines[kSize];
};

// Which of the mixer's lines are in use.
class cDspMixerLine
{
public:
    static constexpr int kLineCount = 92;

    cDspMixerLine() = default;
    virtual ~cDspMixerLine() = default;

    // The lowest free line, or -1 when all are taken.
    int allocateLine();
    void releaseLine(int line);
    bool isLineAllocated(int line) const { return line >= 0 && line < kLineCount && m_inUse[line] != 0; }

private:
    std::uint32_t m_inUse[kLineCount] = {};
};

// The engine's 92 mono lines, each with one partial block per job thread.
class cDspMixerBuffer
{
public:
    static constexpr int kLineCount = cDspMixerLine::kLineCount;
    static constexpr int kThreadCount = 4;
    static constexpr int kBlockCount = 1;

    cDspMixerBuffer() = default;
    cDspMixerBuffer(const cDspMixerBuffer&) = delete;
    cDspMixerBuffer& operator=(const cDspMixerBuffer&) = delete;
    virtual ~cDspMixerBuffer() = default;

    // The partial a job on that thread writes; null (logged) for a bad line, thread or block.
    cBlockBuffer* getThreadBlock(int line, int thread, int block);
    // The thread-0 block, where mixLine leaves the sum.
    cBlockBuffer* getBlock(int line, int block);

    // Gathers the line's partials into thread 0, by pointer swap where thread 0 is empty.
    void mixLine(int line);
    // Moves every partial of source into destination; source is left empty.
    void copyLine(int source, int destination);
    void clearLine(int line);

private:
    cBlockBuffer& partial(int line, int thread) { return m_blocks[line * kThreadCount + thread]; }

    cBlockBuffer m_blocks[kLineCount * kThreadCount];
};
