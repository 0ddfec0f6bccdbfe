#pragma once

#include "cDspEffectOrgan.h"
#include "cDspEnvelope.h"
#include "cDspOrganTone.h"
#include "cDspRotaryAmp.h"
#include "cDspScanner.h"

// Host 4, the tone-wheel organ: percussion tone with its envelope and filter, the percussion's
// level drop on one manual, the scanner on the manuals that have it on, expression, volume
// filter, amplifier and rotary speaker. Lines: A upper manual, B percussion tone, C lower
// manual, D and E a stereo pair straight to the outputs. Parameters 1001..1034.
class cDspEffectToneWheel : public cDspEffectLineSet
{
public:
    enum Line
    {
        kUpper = 0,
        kPercussion = 1,
        kLower = 2,
        kDirectLeft = 3,
        kDirectRight = 4,
        kLineCount = 5
    };

    enum Parameter
    {
        kPercussionTrigger = 1001,
        kPercussionOn = 1002,
        kPercussionSoft = 1003,
        kPercussionFast = 1004,
        kPercussionSpare = 1005,
        kPercussionManual = 1006,
        kUpperVibrato = 1007,
        kLowerVibrato = 1008,
        kVibratoMode = 1009,
        kExpressionValue = 1010,
        kExpressionMinimum = 1011,
        kExpressionMode = 1012,
        kVolumeFilter = 1013,
        kSendLevel = 1014,
        kRotaryFirst = 1015, // 1015..1025 the rotary setters in order
        kRotaryLast = 1025,
        kRotaryModel = 1026,
        kAmpFirst = 1027, // 1027..1034 switch, drive, tone, level, low freq/gain, high freq/gain
        kAmpLast = 1034
    };

    cDspEffectToneWheel();

    void render(cBlockBuffer** inputs, cBlockBuffer** outputs) override;
    void reset() override;
    void setParameter(int id, int value) override;

    const cDspPercussionEnvelope& getPercussionEnvelope() const { return m_envelope; }
    const cDspRotaryHolder& getRotary() const { return m_rotary; }
    const cDspOrganExpression& getExpression() const { return m_expression; }
    const cDspVolumeFilter& getVolumeFilter() const { return m_volumeFilter; }
    const cDspRotaryAmp& getAmp() const { return m_amp; }
    int getStoredValue(int id) const { return m_stored.get(id); }
    float getPercussionGain() const { return m_percussionGain; }
    float getPercussionOnGain() const { return m_percussionOn; }
    float getSendGain() const { return m_sendGain; }
    int getScannerMode() const { return m_scannerMode; }
    // Targets of the manual fades: upper drop mix, lower drop mix, upper and lower drop level,
    // upper and lower vibrato.
    float getFadeTarget(char name) const;

protected:
    void assignBuses() override;

private:
    void init();
    void updatePercussion();
    void setPercussionTrigger(int value);
    void setPercussionFast(int value);
    float renderSample(float upper, float percussion, float lower);

    cDspRotaryHolder m_rotary;
    cDspPercussionEnvelope m_envelope;
    cDspPercussionFilter m_percussionFilter;
    cDspBiquadFilterStatic m_upperHighPass;
    float m_percussionOn = 0.0f;
    float m_percussionGain = 2.1014f;
    cDspFade m_upperDropMix;   // H
    cDspFade m_lowerDropMix;   // M
    cDspFade m_upperDropLevel; // I
    cDspFade m_lowerDropLevel; // N
    float m_sendGain = 0.0f;
    cDspOrganExpression m_expression;
    cDspVolumeFilter m_volumeFilter;
    cDspScanner m_scanner;
    cDspFade m_upperVibrato; // R
    cDspFade m_lowerVibrato; // S
    cDspRotaryAmp m_amp;
    cStoredValues<11> m_stored;
    int m_scannerMode = 0;
};
