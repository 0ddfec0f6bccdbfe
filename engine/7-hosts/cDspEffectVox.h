#pragma once

#include "cDspBiquadFilter.h"
#include "cDspEffectOrgan.h"

// One manual's preamplifier of the Vox organ: a direct path ("M") and a darker path through two
// 380 Hz low-passes ("S"), each with its own volume. Audio thread.
class cDspPreamplifierVox
{
public:
    cDspPreamplifierVox();
    virtual ~cDspPreamplifierVox() = default;

    void setVolumeS(float gain) { m_s.setTarget(gain); }
    void setVolumeM(float gain) { m_m.setTarget(gain); }
    float getVolumeS() const { return m_s.getTarget(); }
    float getVolumeM() const { return m_m.getTarget(); }
    void reset();

    float process(float x)
    {
        const float s = m_s.step();
        const float m = m_m.step();
        return m * x * m_directScale + m_filteredScale * m_lowPass2.process(m_lowPass1.process(s * x));
    }

private:
    cDspFade m_s;
    cDspFade m_m;
    cDspFirstOrderFilter m_lowPass1;
    cDspFirstOrderFilter m_lowPass2;
    float m_filteredScale = 1.0f;
    float m_directScale = 0.376f;
};

// Host 6, the Vox Continental: three preamplifiers (upper, lower, pedal), vibrato, output
// level, amplifier and rotary speaker. Parameters 1001..1031.
class cDspEffectVox : public cDspEffectTransistorOrgan
{
public:
    enum Line
    {
        kUpper = 0,
        kLower = 1,
        kPedal = 2,
        kLineCount = 3
    };

    enum Parameter
    {
        kVolumeFirst = 1001, // 1001..1006: S and M of upper, lower, pedal
        kVolumeLast = 1006,
        kExpressionValue = 1007,
        kExpressionMinimum = 1008,
        kSendLevel = 1009,
        kVibratoOn = 1010,
        kVibratoMode = 1011,
        kRotaryFirst = 1012,
        kRotaryLast = 1022,
        kRotaryModel = 1023,
        kAmpFirst = 1024,
        kAmpLast = 1031
    };

    static constexpr int kVolumeSteps = 9;

    cDspEffectVox();

    void render(cBlockBuffer** inputs, cBlockBuffer** outputs) override;
    void reset() override;
    void setParameter(int id, int value) override;

    const cDspPreamplifierVox& getPreamplifier(int line) const { return m_preamplifiers[line]; }
    static float volumeStep(int step);

protected:
    void assignBuses() override;

private:
    void setVolume(int id, int value);

    cDspPreamplifierVox m_preamplifiers[kLineCount];
};
