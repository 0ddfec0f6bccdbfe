#pragma once

#include "cDspMixerBuffer.h"
#include "cEfxBlock.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Runs one effect type in an effect slot the way an effect host does: whole 64-frame
// blocks from two input lines into left, right and reverb-send lines.
class EfxSlotRun
{
public:
    struct Output
    {
        std::vector<float> left;
        std::vector<float> right;
    };

    // An initialised slot of the type, reset before its first block as the renderer does.
    explicit EfxSlotRun(int type)
    {
        m_slot.init();
        m_slot.setType(type);
        m_slot.reset();
    }

    cEfxBlock& slot() { return m_slot; }

    // The inputs padded with silence to whole blocks.
    Output run(const std::vector<float>& left, const std::vector<float>& right)
    {
        const size_t frames = std::max(left.size(), right.size());
        Output out;
        for (size_t start = 0; start < frames; start += kDspBlockSize)
        {
            float* l = m_inL.beginWrite();
            float* r = m_inR.beginWrite();
            for (size_t i = 0; i < static_cast<size_t>(kDspBlockSize); ++i)
            {
                l[i] = start + i < left.size() ? left[start + i] : 0.0f;
                r[i] = start + i < right.size() ? right[start + i] : 0.0f;
            }
            renderBlock(out);
        }
        return out;
    }

    // Blocks without input (the input lines left unwritten).
    Output silence(int blocks)
    {
        Output out;
        for (int b = 0; b < blocks; ++b)
            renderBlock(out);
        return out;
    }

    // frames of one value on both channels.
    Output constant(float value, size_t frames)
    {
        const std::vector<float> in(frames, value);
        return run(in, in);
    }

private:
    void renderBlock(Output& out)
    {
        m_slot.render(m_inputs, m_outputs);
        append(m_outL, out.left);
        append(m_outR, out.right);
        m_send.takeRead();
    }

    static void append(cBlockBuffer& block, std::vector<float>& to)
    {
        const float* samples = block.takeRead();
        to.insert(to.end(), samples, samples + kDspBlockSize);
    }

    cEfxBlock m_slot;
    cBlockBuffer m_inL;
    cBlockBuffer m_inR;
    cBlockBuffer m_outL;
    cBlockBuffer m_outR;
    cBlockBuffer m_send;
    cBlockBuffer* m_inputs[2] = { &m_inL, &m_inR };
    cBlockBuffer* m_outputs[3] = { &m_outL, &m_outR, &m_send };
};

// A unit impulse followed by frames - 1 zeros.
inline std::vector<float> impulse(size_t frames, float height = 1.0f)
{
    std::vector<float> x(frames, 0.0f);
    if (frames > 0)
        x[0] = height;
    return x;
}

// Index of the first sample at or after from whose magnitude exceeds floor; -1 if none.
inline long firstAbove(const std::vector<float>& samples, size_t from, float floor = 0.0f)
{
    for (size_t i = from; i < samples.size(); ++i)
    {
        if (std::fabs(samples[i]) > floor)
            return static_cast<long>(i);
    }
    return -1;
}
