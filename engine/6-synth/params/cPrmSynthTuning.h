#pragma once

#include <cstdint>

// The synth's tuning: master tuning, per-key tuning offsets, master key shift and key tune.
class cPrmSynthTuning
{
public:
    static constexpr int kKeyCount = 128;
    static constexpr int kMaxKeyShift = 12;

    cPrmSynthTuning() { reset(); }
    virtual ~cPrmSynthTuning() = default;

    // Cents.
    double getMasterTuning() const { return m_masterTuning; }
    void setMasterTuning(double cents) { m_masterTuning = cents; }

    // The key's offset plus the master tuning; the master tuning alone for a key outside 0-127.
    double getKeyTuning(int key) const;
    // Keys outside 0-127 are ignored.
    void setKeyTuning(int key, double cents);

    // Semitones, -12..12.
    int getMasterKeyShift() const { return m_masterKeyShift; }
    // Clamps; logs only when the stored value changes.
    void setMasterKeyShift(int semitones);

    // Cents.
    double getMasterKeyTune() const { return m_masterKeyTune; }
    void setMasterKeyTune(double cents) { m_masterKeyTune = cents; }

    void reset();

private:
    static bool isKey(int key) { return key >= 0 && key < kKeyCount; }

    double m_masterTuning;
    double m_keyTunings[kKeyCount];
    std::int32_t m_masterKeyShift;
    double m_masterKeyTune;
};
