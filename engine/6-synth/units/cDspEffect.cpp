/*
 * Drives an effect unit through one block: process mixes its input lines, counts silent blocks,
 * advances the release state and then calls the subclass's render. A released unit waits for
 * silent input, counts down its tail and reports finished, which lets the job list remove it. The
 * state moves before rendering, so the finishing block is still rendered.
 */
#include "cDspEffect.h"

#include <algorithm>
#include <cstdint>

cDspEffect::cDspEffect() = default;

cDspEffect::~cDspEffect() = default;

int cDspEffect::start(int)
{
    return 0;
}

int cDspEffect::getType()
{
    return 0;
}

void cDspEffect::release()
{
    // Only a running unit changes, so a repeated release cannot restart a tail.
    if (m_state == kRunning)
        m_state = kReleased;
}

void cDspEffect::setFinished()
{
    m_finished = true;
}

bool cDspEffect::isFinished()
{
    return m_finished;
}

cDspEffectName cDspEffect::getName()
{
    return m_name;
}

float cDspEffect::getTailTime()
{
    return 0.0f;
}

const cDspBusLine& cDspEffect::getSourceBus(int index) const
{
    static const cDspBusLine noLines;
    return index == 0 || index == 1 ? m_sourceBus[index] : noLines;
}

void cDspEffect::setSourceBus(const cDspBusLine& bus, int index)
{
    if (index == 0 || index == 1)
        m_sourceBus[index] = bus;
}

void cDspEffect::setSourceBuses(const cDspBusLine& bus)
{
    m_sourceBus[0] = bus;
    m_sourceBus[1] = bus;
}

bool cDspEffect::isWired() const
{
    // Covers the lines process uses without a further check: three outputs and the first two
    // inputs. Later input places may be empty.
    return m_mixerBuffer != nullptr && m_outputBus[0] >= 0 && m_outputBus[1] >= 0 && m_outputBus[2] >= 0 &&
           m_inputBus[0] >= 0 && m_inputBus[1] >= 0;
}

bool cDspEffect::gatherInputs()
{
    m_mixerBuffer->mixLine(m_inputBus[0]);
    for (int place = 1; place < kInputBlocks; ++place)
    {
        if (m_inputBus[place] >= 0)
            m_mixerBuffer->mixLine(m_inputBus[place]);
    }

    bool signal = false;
    for (int place = 0; place < kInputBlocks; ++place)
    {
        const int line = m_inputBus[place];
        m_inputBlocks[place] = line >= 0 ? m_mixerBuffer->getBlock(line, 0) : nullptr;
        if (m_inputBlocks[place] != nullptr && m_inputBlocks[place]->isValid())
            signal = true;
    }
    return signal;
}

void cDspEffect::advanceState(bool signal)
{
    switch (m_state)
    {
    case kReleased:
        if (!signal)
        {
            const float tailSeconds = std::clamp(getTailTime(), 0.0f, kMaxTailSeconds);
            // At 48000 Hz with 64-frame blocks, a 2 second tail is 1500 blocks; after 100 silent
            // blocks, 1400 remain. The comparison below keeps the unsigned subtraction from
            // wrapping.
            const auto tailBlocks = static_cast<std::uint32_t>(getEngineSampleRate() / kDspBlockSize * tailSeconds);
            // Silence that began before the release counts towards the tail.
            m_tailCountdown = m_silentBlocks > tailBlocks ? 0 : tailBlocks - m_silentBlocks;
            m_state = kTail;
        }
        break;
    case kTail:
        // Input that returns during the tail does not stop the countdown. The unit finishes on the
        // block that finds it at 0, one after the last decrement.
        if (m_tailCountdown == 0)
        {
            setFinished();
            m_state = kDone;
        }
        else
        {
            --m_tailCountdown;
        }
        break;
    default:
        break;
    }
}

int cDspEffect::process(int thread)
{
    // A unit without its lines renders nothing; it is only let go once its owner released it,
    // so no later message of the owner can reach a deleted unit.
    if (!isWired())
        return m_state == kRunning ? 0 : 1;

    const bool signal = gatherInputs();
    m_silentBlocks = signal ? 0 : m_silentBlocks + 1;
    advanceState(signal);

    for (int place = 0; place < 3; ++place)
        m_outputBlocks[place] = m_mixerBuffer->getThreadBlock(m_outputBus[place], thread, 0);
    m_outputBlocks[3] = nullptr;

    render(m_inputBlocks, m_outputBlocks);

    // Finished before a release (a subclass's own decision) still waits for the release.
    return isFinished() && m_state != kRunning ? 1 : 0;
}
