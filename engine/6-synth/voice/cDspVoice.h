#pragma once

#include "cDspMixerBuffer.h"
#include "cDspVoiceWg.h"
#include "cMcJob.h"

#include <cstdint>

// The audio-thread half of a voice: a job of the "Polyphony" list that renders one block
// per cycle into the lines of its bus and decides when the voice has finished.
// Organ voices derive from it, replace process and keep the same protocol.
class cDspVoice : public cMcJob
{
public:
    // About -103.9 dB: below this, a voice past its attack is taken as silent.
    static constexpr float kSilenceLevel = 6.3826e-06f;

    cDspVoice();
    ~cDspVoice() override;

    // 1 = finished, 0 = go on.
    int process(int thread) override;
    // 1 when finished before it started (dropped without a sound), else 0.
    int start(int thread) override;
    int getType() override;
    // Voices that add into two lines run their blocks side by side (not those of a class
    // that replaces process).
    cMcJobBatch* getBatch() override;
    // Joins the "Polyphony" list: not finished, age 0.
    virtual void reset();

    void setMixerBuffer(cDspMixerBuffer* buffer) { m_mixerBuffer = buffer; }
    cDspMixerBuffer* getMixerBuffer() const { return m_mixerBuffer; }
    // Lines 0 (left), 1 (right) and 2 (third, -1 for none) are used.
    void setBusLine(const cDspBusLine& bus) { m_busLine = bus; }
    const cDspBusLine& getBusLine() const { return m_busLine; }
    void setType(int type) { m_type = type; }

    bool isFinished() const { return m_finished; }
    void setFinished() { m_finished = true; }
    // Taken up at the next process.
    void requestRelease() { m_releasePending = true; }
    bool isReleasePending() const { return m_releasePending; }
    // Frames rendered since reset.
    std::uint32_t getAge() const { return m_age; }

    cDspVoiceWg& getGenerator() { return m_wg; }
    const cDspVoiceWg& getGenerator() const { return m_wg; }

protected:
    static constexpr int kPrefetchBytes = 1024;

    class cTwoLineBatch;
    static cTwoLineBatch s_twoLineBatch;

    // Takes up a pending release and the lines of this block: left, right and third (null
    // for none). False when the mixer refused one (already logged there): the voice finishes.
    bool takeLines(int thread, float* (&lines)[3]);
    // After the block: 1 when the voice finished, else 0.
    int endBlock();

    // The sample ended, the envelope reached its end, or the level fell to silence.
    bool hasFallenSilent();

    cDspMixerBuffer* m_mixerBuffer = nullptr;
    bool m_finished = true;
    bool m_releasePending = false;
    cDspBusLine m_busLine;
    std::uint32_t m_age = 0;
    std::int32_t m_type = 0;
    // Whether this is a cDspVoice itself, not a class that replaces process; asked once.
    bool m_typeKnown = false;
    bool m_plain = false;
    cDspVoiceWg m_wg;
};
