#pragma once

#include "cDspBiquadFilter.h"
#include "cDspDriveTables.h"

// The organs' amplifier in front of the rotary speaker: input low-pass, arctangent drive that
// keeps full scale at full scale, level with drive-dependent compensation, two-pole tone
// low-pass, low and high shelves, and a switch that fades between input and amplified signal.
// Audio thread.
class cDspRotaryAmp
{
public:
    static constexpr int kMaxDrive = kDspDriveSteps;

    cDspRotaryAmp();
    virtual ~cDspRotaryAmp() = default;

    void setAmpPrmDrive(int index);
    void setAmpPrmLevel(int percent);
    void setAmpPrmTone(int hundredsOfHz);
    void setAmpPrmLowFreq(int index);
    void setAmpPrmLowGain(int db);
    void setAmpPrmHighFreq(int index);
    void setAmpPrmHighGain(int db);
    void setAmpPrmSwitch(int on);

    void reset();
    void process(const float* in, float* out);

    // Drive and compensation of drive index 1..100 (clamped).
    static float driveOf(int index);
    static float compensationOf(int index);

    float getDrive() const { return m_drive; }
    float getLevelTarget() const { return m_levelRamp.getTarget(); }
    float getSwitchTarget() const { return m_switchRamp.getTarget(); }
    float getToneHz() const { return m_toneHz; }
    float getLowShelfHz() const { return m_lowShelfHz; }
    float getHighShelfHz() const { return m_highShelfHz; }
    float getLowShelfDb() const { return m_lowShelfDb; }
    float getHighShelfDb() const { return m_highShelfDb; }

private:
    void updateLevel() { m_levelRamp.setTarget(m_level * m_compensation); }

    float m_drive = 25.0f;
    float m_normaliser;
    float m_level = 1.0f;
    float m_compensation = 0.25f;
    cDspBiquadFilterStatic m_inputFilter;
    cDspBiquadFilter m_tone1;
    cDspBiquadFilter m_tone2;
    cDspBiquadFilter m_lowShelf;
    cDspBiquadFilter m_highShelf;
    cDspFade m_levelRamp;
    cDspFade m_switchRamp;
    float m_toneHz = 5000.0f;
    float m_lowShelfHz = 200.0f;
    float m_lowShelfDb = 0.0f;
    float m_highShelfHz = 1000.0f;
    float m_highShelfDb = 0.0f;
};
