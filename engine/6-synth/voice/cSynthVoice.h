#pragma once

#include "cXModulator.h"
#include "cXZoneIterator.h"
#include "cDspMixerBuffer.h"
#include "cDspVoice.h"

#include <cstdint>

class cSynthVoiceContainer;

// One playing sample voice: the merged zone it plays, turned through the zone's generators
// and modulators into the settings of its render job. The control half runs on the audio
// thread between blocks; the render job does the audio work in the "Polyphony" list.
// Voices are made once by the voice factory and reused; a voice is free again when its
// render job has finished, and a reused voice has a new serial number.
class cSynthVoice : public cXModulatorSourceGet
{
public:
    static constexpr int kLineCount = 3;
    // Modulator source that recomputes volume, filter and pitch together.
    static constexpr int kSourceAll = 249;

    cSynthVoice();
    ~cSynthVoice() override;

    cSynthVoice(const cSynthVoice&) = delete;
    cSynthVoice& operator=(const cSynthVoice&) = delete;

    // Called by the channel each time the factory hands the voice out.
    void init(cSynthVoiceContainer* container);
    // Starts the iterator's current zone pair; the render job sounds from the next block.
    void noteOn(int key, int velocity, const cXZoneIterator& iterator);
    void noteOff();
    // Fades the voice out over its next block; it then finishes.
    void kill();

    std::int16_t getSourceValue(int index) override;
    // Recomputes what the modulators of that source drive.
    void updateModulators(int source);
    void updateDamperRelease();
    void enableDamperRelease() { m_damperReleaseEnabled = true; }
    bool isDamperReleaseEnabled() const { return m_damperReleaseEnabled; }
    // Looping samples only: the release ends the voice as soon as decay and pre-release ran.
    void setImmediateRelease();
    // Looping samples only: the envelope runs on into its release without a note-off.
    void clearReleaseState();
    // A glide of (fromKey - toKey) semitones, at most 2, taking effect at the next noteOn.
    void setPortamento(int fromKey, int toKey);
    // From now on source 135 reads the channel volume as it stands now.
    void latchChannelVolume();
    void retune() { updatePitch(); }
    void setBusLine(const cDspBusLine& bus) { m_busLine = bus; }
    void updateVolume();

    // The pitch follows the master tuning but not the per-key tuning (organ tones).
    void setFixedTuning(bool fixed) { m_fixedTuning = fixed; }

    std::uint32_t getSerial() const { return m_serial; }
    cSynthVoiceContainer* getContainer() const { return m_container; }
    bool isActive() const { return m_active; }
    bool isFinished() const { return m_dspVoice.isFinished(); }
    int getNoteKey() const { return m_noteKey; }

    // What voice stealing rates (and instrument models read the same way): the alive gain
    // is 0 once the voice was killed, and also between init and its first block.
    float getAliveGain() const { return m_dspVoice.getGenerator().getAliveGain(); }
    float getLevel() const { return m_dspVoice.getGenerator().getLevel(); }
    std::uint32_t getAge() const { return m_dspVoice.getAge(); }
    // Level and age as stealing weighs them: a voice not (or no longer) alive counts as
    // loud and new, so it is not taken again.
    float getStealLevel() const { return getAliveGain() == 0.0f ? 1.0f : getLevel(); }
    std::uint32_t getStealAge() const { return getAliveGain() == 0.0f ? 0 : getAge(); }

    cDspVoice& getDspVoice() { return m_dspVoice; }
    const cDspVoice& getDspVoice() const { return m_dspVoice; }
    const cXVoiceZone& getZone() const { return m_zone; }

    // Set by sound components between init and noteOn.
    std::int32_t m_voiceType = 0;             // component tag, copied into the render job
    std::int32_t m_zoneVelocityOverride = -1; // 0 or more replaces the velocity of source 18
    std::int32_t m_componentSource19 = 0;
    std::int32_t m_componentSource20 = 127;
    float m_lineLevel[kLineCount] = { 1.0f, 1.0f, 1.0f }; // line 0 (left), 1 (right), third

private:
    // A generator of the zone passed through the zone's modulators.
    std::int32_t getValue(std::uint32_t id);
    float getSeconds(std::uint32_t id);
    // Timecents of a key-scaled time: base + (60 - note key) x per-key.
    float getKeyScaledSeconds(std::uint32_t id, std::uint32_t perKeyId);
    int getZoneVelocityValue();
    // Rendered at least one block since its note-on.
    bool hasStarted() const;
    void queueRelease();

    void setupAll();
    void setupSample();
    void updatePitch();
    void updateFilter();
    void setupAmpEnvelope();
    void setupModEnvelope();
    void setupPortamento();
    void updateModLfo();
    void updateVibLfo();

    cSynthVoiceContainer* m_container = nullptr;
    cXVoiceZone m_zone;
    cDspVoice m_dspVoice;
    cDspBusLine m_busLine;
    std::int32_t m_noteKey = 0;
    std::int32_t m_noteVelocity = 0;
    std::int32_t m_playKey = 0;
    std::int32_t m_playVelocity = 0;
    std::int32_t m_zoneKeyNoteVelocity = 0;
    std::int32_t m_rootKey = 0;
    std::int32_t m_pitchCorrection = 0; // cents
    std::uint32_t m_sampleRate = 0;     // Hz
    bool m_active = false;
    std::uint32_t m_serial = 0;
    bool m_rxTuning = true;
    bool m_fixedTuning = false;
    std::uint8_t m_softPedal = 0;
    std::uint8_t m_latchedVolume = 0;
    bool m_damperReleaseActive = false;
    bool m_damperReleaseEnabled = false;
    float m_decayTime = 0.0f;         // seconds
    float m_releaseTime = 0.0f;       // seconds
    float m_damperReleaseTime = 0.0f; // seconds
    bool m_volumeLatched = false;
    double m_masterKeyTune = 0.0; // cents
    std::int32_t m_portamentoCents = 0;
    std::int32_t m_randomValue = 0;
    bool m_releaseQueued = false; // since the last note-on
};
