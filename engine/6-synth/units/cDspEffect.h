#pragma once

#include "cFixedString.h"
#include "cRtMemory.h"

#include "cDspBase.h"
#include "cDspMixerBuffer.h"
#include "cMcJob.h"

#include <cstdint>

// An effect unit's name as its log lines print it; composed hosts join their slots' names.
using cDspEffectName = cFixedString<96>;

// Base of every effect unit the renderer runs as a job: reads the unit's input lines,
// tracks silence and runs the release-and-tail state machine before calling render.
class cDspEffect
    : public cMcJob
    , public cRtObject
{
public:
    static constexpr int kInputBlocks = cDspBusLine::kSize;
    static constexpr int kOutputBlocks = 4;
    static constexpr float kMaxTailSeconds = 120.0f;

    enum State : std::uint32_t
    {
        kRunning = 0,
        kReleased = 1,
        kTail = 2,
        kDone = 3
    };

    cDspEffect();
    ~cDspEffect() override;

    int process(int thread) override;
    int start(int thread) override;
    int getType() override;

    // One block: inputs has kInputBlocks entries (null where the input bus has no line),
    // outputs kOutputBlocks (left, right, send of the output bus, and null).
    virtual void render(cBlockBuffer** inputs, cBlockBuffer** outputs) = 0;
    virtual void reset() = 0;
    // Takes the unit's own mixer lines and sets its source and input buses.
    virtual void allocateLines(const cDspBusLine& bus) = 0;
    virtual void setParameter(int id, int value) = 0;
    // running -> released; any other state is kept.
    virtual void release();
    virtual void setFinished();
    virtual bool isFinished();
    virtual cDspEffectName getName();
    // Seconds the unit keeps rendering after its input fell silent once released.
    virtual float getTailTime();

    void setName(const char* name) { m_name.assign(name); }
    void setMixerBuffer(cDspMixerBuffer* buffer) { m_mixerBuffer = buffer; }
    void setMixerLine(cDspMixerLine* allocator) { m_mixerLine = allocator; }
    void setOutputBus(const cDspBusLine& bus) { m_outputBus = bus; }
    void setInputBus(const cDspBusLine& bus) { m_inputBus = bus; }
    void setSendBus(const cDspBusLine& bus) { m_sendBus = bus; }

    // Index 0 or 1; any other index gives a shared bus with no lines.
    const cDspBusLine& getSourceBus(int index) const;
    void setSourceBus(const cDspBusLine& bus, int index);
    void setSourceBuses(const cDspBusLine& bus);

    const cDspBusLine& getOutputBus() const { return m_outputBus; }
    const cDspBusLine& getInputBus() const { return m_inputBus; }
    const cDspBusLine& getSendBus() const { return m_sendBus; }
    cDspMixerBuffer* getMixerBuffer() const { return m_mixerBuffer; }
    cDspMixerLine* getMixerLine() const { return m_mixerLine; }
    std::uint32_t getState() const { return m_state; }
    std::uint32_t getSilentBlocks() const { return m_silentBlocks; }
    std::uint32_t getTailCountdown() const { return m_tailCountdown; }

    // A shared host serves several instrument models; none of them stops or deletes it.
    bool isShared() const { return m_shared; }
    void setShared(bool shared) { m_shared = shared; }

protected:
    std::uint32_t m_state = kRunning;
    cDspEffectName m_name = "Effect";
    cDspMixerBuffer* m_mixerBuffer = nullptr;
    cDspMixerLine* m_mixerLine = nullptr;
    cDspBusLine m_outputBus;
    cDspBusLine m_inputBus;
    cDspBusLine m_sendBus;
    cBlockBuffer* m_inputBlocks[kInputBlocks] = {};
    cBlockBuffer* m_outputBlocks[kOutputBlocks] = {};
    std::uint32_t m_tailCountdown = 0;
    std::uint32_t m_silentBlocks = 0;
    bool m_finished = false;
    bool m_shared = false;
    cDspBusLine m_sourceBus[2];

private:
    bool isWired() const;
    bool gatherInputs();
    void advanceState(bool signal);
};
