#pragma once

#include "cAudioMessageFifo.h"
#include "cDspEffect.h"
#include "cDspMixerBuffer.h"
#include "cMcJob.h"

#include <cstdint>

class cDspEffectReverb;
class cDspVoice;

// The renderer interface: one 64-frame stereo block per call.
class cAudioProcessor
{
public:
    virtual ~cAudioProcessor() = default;

    // outputs: left and right, 64 floats each, overwritten; frames must be 64. 0, or -1 refused.
    virtual int process(float* const* outputs, int frames = kDspBlockSize) noexcept = 0;
};

// The engine's renderer. Voices and effect units reach it only as queued messages, which
// become visible at commit and are handled at the start of the next block. It starts no
// thread of its own: every job runs on the thread that calls process.
class cAudioProcessorThread
    : public cAudioProcessor
    , public cMcThreadMaster
    , public cAudioMessageDelegate
{
public:
    // Fixed mixer lines taken at construction, always 0 to 8.
    enum Line
    {
        kLineMainLeft = 0,
        kLineMainRight = 1,
        kLineReverbSend = 2,
        kLineSpare = 5,
        kLineAuxLeft = 6,
        kLineAuxRight = 7,
        kLineReverbInput = 8
    };
    static constexpr int kFixedLines = 9;
    static constexpr int kBusCount = 5;
    static constexpr float kMasterFadeSeconds = 0.012f;
    static constexpr float kMaxMasterVolume = 2.0f;

    cAudioProcessorThread();
    ~cAudioProcessorThread() override;

    // Flushes denormals to zero for the block, restoring the caller's mode.
    int process(float* const* outputs, int frames = kDspBlockSize) noexcept override;

    int getBlockSize() const { return kDspBlockSize; }
    double getSampleRate() const { return getEngineSampleRate(); }
    double getCpuLoad() const { return m_cpuLoad; }
    int getPolyphonyJobCount() const { return m_polyphony.getCount(); }
    // Includes the master reverb.
    int getEffectsJobCount() const { return m_effects.getCount(); }

    // Clamped to 0..2; the output gain glides there over 0.012 s.
    void setMasterVolume(float gain);
    float getMasterVolume() const { return m_masterVolume; }
    // The gain applied to the last frame written.
    float getMasterGain() const { return m_masterFade.getCurrent(); }

    void stop();

    // Producers; each queues one message (0), or drops it when the queue is full (-1).
    int addVoice(cDspVoice* voice);
    int removeVoice(cDspVoice* voice);
    int releaseVoice(cDspVoice* voice);
    // Wires the unit and takes its lines now; on -1 the unit stays the caller's to delete.
    int addEffect(cDspEffect* effect);
    int releaseEffect(cDspEffect* effect);
    int setParameter(cDspEffect* effect, int id, int value);
    int setReverbParameter(int id, int value);
    // Publishes the messages queued since the last commit to the next block.
    std::uint32_t commit();

    cDspEffectReverb* getMasterReverb() const { return m_masterReverb; }
    // The master reverb and every effect unit, in the order they were added.
    const cMcJobList& getEffectsList() const { return m_effects; }
    cDspMixerBuffer* getMixerBuffer() { return &m_mixerBuffer; }
    const cDspBusLine& getBusLine(int bus) const;

    // Frames this engine rendered since its "Polyphony" list was last empty: the common time
    // base of the synthesised voices. 64-bit, so it never wraps while voices sound for hours.
    std::uint64_t getVoiceFrameCounter() const { return m_voiceFrames; }
    // Tests start the count near a large value.
    void setVoiceFrameCounter(std::uint64_t frames) { m_voiceFrames = frames; }

protected:
    void onAddVoice(cDspVoice* voice) override;
    void onRemoveVoice(cDspVoice* voice) override;
    void onReleaseVoice(cDspVoice* voice) override;
    void onAddEffect(cDspEffect* effect) override;
    void onDeleteEffect(cDspEffect* effect) override;
    void onReleaseEffect(cDspEffect* effect) override;
    void onSetParameter(cDspEffect* effect, int id, int value) override;
    void onSetEffectParameter(cDspEffect* effect, int id, int value) override;

private:
    void runList(cMcJobList& list);
    void applyParameter(const cMcJobList& list, const char* format, cDspEffect* effect, int id, int value);
    void writeOutput(float* left, float* right);
    void updateVoiceFrameCounter();
    void updateCpuLoad(double startSeconds);

    cAudioMessageFifo m_messages;
    bool m_tearingDown = false;
    cDspMixerBuffer m_mixerBuffer;
    cDspMixerLine m_mixerLine;
    cDspEffectReverb* m_masterReverb = nullptr;
    cMcJobList m_polyphony;
    cDspBusLine m_busLines[kBusCount];
    cMcJobList m_effects;
    cMcJobList m_master;
    cDspFade m_masterFade;
    float m_masterVolume = 1.0f;
    double m_cpuLoad = 0.0;
    std::uint64_t m_voiceFrames = 0;
};
