#pragma once

#include "cDspEffectOrgan.h"
#include "cEfxTremulant.h"

// Host 5, the classic organ: a dry stereo pair straight to the outputs and a second pair
// through the host's tremulant; both feed the reverb send. One such host is shared by every
// classic model of an engine (getSharedDspEffect). Parameters as one effect block: 0 type
// (22 opens the tremulant's parameters), 3 send, 100..199 the tremulant's parameters.
class cDspEffectClassic : public cDspEffectLineSet
{
public:
    enum Line
    {
        kDryLeft = 0,
        kDryRight = 1,
        kTremulantLeft = 2,
        kTremulantRight = 3,
        kLineCount = 4
    };

    enum Parameter
    {
        kType = 0,
        kSend = 3,
        kFirstEffectParameter = 100,
        kLastEffectParameter = 199
    };

    static constexpr int kTremulantType = 22;

    cDspEffectClassic();
    ~cDspEffectClassic() override;

    void render(cBlockBuffer** inputs, cBlockBuffer** outputs) override;
    void reset() override;
    void setParameter(int id, int value) override;

    int getEffectType() const { return m_effectType; }
    float getSendGain() const { return m_sendGain; }

protected:
    void assignBuses() override;

private:
    float m_tremulantLeft[kDspBlockSize] = {};
    float m_tremulantRight[kDspBlockSize] = {};
    cEfxTremulant m_tremulant;
    float m_sendGain = 0.5f;
    std::int32_t m_effectType = 0;
};
