/*
 * Connects instrument voices to effect slots through two mixer lines that each host owns. The line
 * pair base allocates, clears and returns those lines; the hosts on top of it either add them to
 * the outputs unchanged or run them through one effect slot or three in series. Parameter ids for
 * both slot hosts end in the same function, so a slot reacts alike in either host.
 */
#include "cDspEffectEfx.h"

#include <algorithm>

namespace
{
// Effect types a host passes to its slots; any other number selects thru.
constexpr int kMaxSlotType = 17;
constexpr int kMaxLevel = 127;
constexpr int kFirstEffectParameter = 100;
constexpr int kLastEffectParameter = 199;

enum SlotParameter
{
    kSlotType = 0,
    kSlotSwitch = 1,
    kSlotLevel = 2,
    kSlotSendLevel = 3
};

// 0..127 as 0..1, divided in double precision.
float levelOf(int value)
{
    // Out-of-range values are clamped first: 200 gives 1.0, 64 about 0.504.
    return static_cast<float>(std::clamp(value, 0, kMaxLevel) / static_cast<double>(kMaxLevel));
}

void setEfxBlockParameter(cEfxBlock& block, int subId, int value)
{
    switch (subId)
    {
    case kSlotType:
        block.setType(value >= 0 && value <= kMaxSlotType ? value : 0);
        return;
    case kSlotSwitch:
        block.setSwitch(std::clamp(value, 0, 1) != 0);
        return;
    case kSlotLevel:
        block.setLevel(levelOf(value));
        return;
    case kSlotSendLevel:
        block.setSendLevel(levelOf(value));
        return;
    default:
        // Id 105 becomes effect parameter 5; ids 4 to 99 and those above 199 are ignored.
        if (subId >= kFirstEffectParameter && subId <= kLastEffectParameter)
            block.setEfxParameter(subId - kFirstEffectParameter, value);
        return;
    }
}
} // namespace

cDspEffectLinePair::~cDspEffectLinePair()
{
    releaseLines();
}

void cDspEffectLinePair::releaseLines()
{
    for (std::int32_t& line : m_lines)
    {
        if (line >= 0 && m_mixerLine != nullptr)
            m_mixerLine->releaseLine(line);
        // Marks the line as given back, so a later call, such as the one from the destructor,
        // cannot release it twice.
        line = -1;
    }
}

void cDspEffectLinePair::allocateLines(const cDspBusLine&)
{
    // A second call keeps the lines the voices may already write into.
    if (m_lines[0] < 0 && m_lines[1] < 0 && m_mixerLine != nullptr)
    {
        m_lines[0] = m_mixerLine->allocateLine();
        m_lines[1] = m_mixerLine->allocateLine();
        // Both or none: if only one line was available it goes back, and the buses below are set
        // from -1 twice.
        if (m_lines[0] < 0 || m_lines[1] < 0)
            releaseLines();
    }

    cDspBusLine lines;
    lines.setLine(0, m_lines[0]);
    lines.setLine(1, m_lines[1]);
    setSourceBuses(lines);
    setInputBus(lines);
}

void cDspEffectLinePair::clearLines()
{
    if (m_mixerBuffer == nullptr)
        return;
    for (std::int32_t line : m_lines)
    {
        if (line >= 0)
            m_mixerBuffer->clearLine(line);
    }
}

cDspEffectThru::cDspEffectThru()
{
    setName("Thru");
}

void cDspEffectThru::render(cBlockBuffer** inputs, cBlockBuffer** outputs)
{
    for (int side = 0; side < 2; ++side)
    {
        // A missing input counts as silence, and a missing output is skipped.
        const float* samples = inputs[side] != nullptr ? inputs[side]->takeRead() : kSilentFloatBlock;
        if (outputs[side] != nullptr)
            addFloatBlock(outputs[side]->beginWrite(), samples, kDspBlockSize);
    }
}

cDspEffectEfx::cDspEffectEfx()
{
    setName("EFX");
    m_block.init();
    m_block.setChained(false);
    m_block.setBlockIndex(0);
}

void cDspEffectEfx::render(cBlockBuffer** inputs, cBlockBuffer** outputs)
{
    m_block.render(inputs, outputs);
}

void cDspEffectEfx::reset()
{
    clearLines();
    m_block.reset();
}

void cDspEffectEfx::setParameter(int id, int value)
{
    setEfxBlockParameter(m_block, id, value);
}

void cDspEffectEfx::setFinished()
{
    m_block.finish();
}

bool cDspEffectEfx::isFinished()
{
    return m_block.isTerminated();
}

cDspEffectName cDspEffectEfx::getName()
{
    // Appends to a copy, so m_name does not grow with each call.
    cDspEffectName name = m_name;
    return name.append(":").append(m_block.getName().c_str());
}

cDspEffectEfxArray::cDspEffectEfxArray()
{
    setName("EFX-ARRAY");
    for (int slot = 0; slot < kBlockCount; ++slot)
    {
        m_blocks[slot].init();
        // Slots 0 and 1 feed a following slot; slot 2 ends the chain.
        m_blocks[slot].setChained(slot < kBlockCount - 1);
        m_blocks[slot].setBlockIndex(slot);
    }
}

void cDspEffectEfxArray::render(cBlockBuffer** inputs, cBlockBuffer** outputs)
{
    // The null third entry gives the first two slots no send output, so only the last slot reaches
    // the reverb. The slots must render in this order, as each reads what the previous one wrote
    // in this block.
    cBlockBuffer* const first[3] = { &m_firstLeft, &m_firstRight, nullptr };
    cBlockBuffer* const second[3] = { &m_secondLeft, &m_secondRight, nullptr };
    m_blocks[0].render(inputs, first);
    m_blocks[1].render(first, second);
    m_blocks[2].render(second, outputs);
}

void cDspEffectEfxArray::reset()
{
    clearLines();
    for (cEfxBlock& block : m_blocks)
        block.reset();
}

void cDspEffectEfxArray::setParameter(int id, int value)
{
    if (id < 0 || id >= kBlockCount * kIdsPerBlock)
        return;
    // Id 302 goes to slot 1 as sub id 102, which is its effect parameter 2.
    setBlockParameter(id / kIdsPerBlock, id % kIdsPerBlock, value);
}

void cDspEffectEfxArray::setBlockParameter(int slot, int subId, int value)
{
    // As unsigned, a negative slot becomes a huge number, so one comparison rejects both ends.
    if (static_cast<unsigned>(slot) >= static_cast<unsigned>(kBlockCount))
        return;
    setEfxBlockParameter(m_blocks[slot], subId, value);
}

void cDspEffectEfxArray::setFinished()
{
    for (cEfxBlock& block : m_blocks)
        block.finish();
}

bool cDspEffectEfxArray::isFinished()
{
    return std::all_of(std::begin(m_blocks), std::end(m_blocks),
                       [](const cEfxBlock& block) { return block.isTerminated(); });
}

cDspEffectName cDspEffectEfxArray::getName()
{
    cDspEffectName name = m_name;
    name.append(":");
    for (int slot = 0; slot < kBlockCount; ++slot)
        name.append(slot == 0 ? "" : "->").append(m_blocks[slot].getName().c_str());
    return name;
}

float cDspEffectEfxArray::getTailTime()
{
    float seconds = 0.0f;
    // The tails add up because each slot's tail still has to pass through the next: 1.0, 2.0 and
    // 0.5 seconds give 3.5.
    for (cEfxBlock& block : m_blocks)
        seconds += block.getTailTime();
    return seconds;
}

cDspEffectMetronomeV::cDspEffectMetronomeV()
{
    // Runs after the base constructor and so replaces the name "Thru"; rendering is inherited
    // unchanged.
    setName("Effect");
}
