#pragma once

#include "cEfxBlock.h"
#include "cDspEffect.h"
#include "cDspMixerBuffer.h"

#include <cstdint>
#include <string>

// Base of the hosts that take two mixer lines of their own, into which the instrument's
// voices write. A host that could not get both lines keeps none: its buses stay empty, so
// it renders nothing and its voices end at once; it is let go once released.
class cDspEffectLinePair : public cDspEffect
{
public:
    cDspEffectLinePair() = default;
    // Returns its lines to the allocator.
    ~cDspEffectLinePair() override;

    // Two new lines a, b: both source buses and the input bus become {a, b}. The bus is not used.
    void allocateLines(const cDspBusLine& bus) override;

    // Line 0 (left) or 1 (right); -1 before allocateLines or when it failed.
    int getLine(int index) const { return index == 0 || index == 1 ? m_lines[index] : -1; }

protected:
    void clearLines();

private:
    void releaseLines();

    std::int32_t m_lines[2] = { -1, -1 };
};

// Host 0: adds its input to the main lines unchanged; sends nothing to the reverb.
class cDspEffectThru : public cDspEffectLinePair
{
public:
    cDspEffectThru();

    void render(cBlockBuffer** inputs, cBlockBuffer** outputs) override;
    void reset() override { clearLines(); }
    void setParameter(int, int) override {}
};

// Host 1: one effect slot, adding into the main lines and the reverb send. Parameters:
// 0 type (0..17, any other number thru), 1 switch, 2 level, 3 send level (0..127),
// 100 to 199 the effect's parameters 0 to 99.
class cDspEffectEfx : public cDspEffectLinePair
{
public:
    cDspEffectEfx();

    void render(cBlockBuffer** inputs, cBlockBuffer** outputs) override;
    void reset() override;
    void setParameter(int id, int value) override;
    void setFinished() override;
    // Once the slot has faded out after finishing.
    bool isFinished() override;
    cDspEffectName getName() override;

    cEfxBlock& getBlock() { return m_block; }

private:
    cEfxBlock m_block;
};

// Host 2: three effect slots in series; only the last one adds into the main lines and
// feeds the reverb. Parameters 0-199, 200-399, 400-599 address slots 0, 1, 2.
class cDspEffectEfxArray : public cDspEffectLinePair
{
public:
    static constexpr int kBlockCount = 3;
    static constexpr int kIdsPerBlock = 200;

    cDspEffectEfxArray();

    void render(cBlockBuffer** inputs, cBlockBuffer** outputs) override;
    void reset() override;
    void setParameter(int id, int value) override;
    // Slot 0..2; any other slot number is ignored.
    void setBlockParameter(int slot, int subId, int value);
    void setFinished() override;
    // Once all three slots have faded out after finishing.
    bool isFinished() override;
    cDspEffectName getName() override;
    float getTailTime() override;

    cEfxBlock& getBlock(int slot) { return m_blocks[slot]; }

private:
    cEfxBlock m_blocks[kBlockCount];
    // Between slots 0 and 1, and between slots 1 and 2.
    cBlockBuffer m_firstLeft;
    cBlockBuffer m_firstRight;
    cBlockBuffer m_secondLeft;
    cBlockBuffer m_secondRight;
};

// Host 3, the metronome's: passes its voices to the main lines like the thru host, so the
// metronome is heard, and finishes after its release like every other host.
class cDspEffectMetronomeV : public cDspEffectThru
{
public:
    cDspEffectMetronomeV();
};
