#pragma once

#include "cDspBiquadFilter.h"
#include "cDspEffectOrgan.h"

// One filter stage of a Farfisa register: a ramped biquad or a first-order filter.
struct cDspRegisterStage
{
    bool biquad;
    int type;
    float hz;
    float q;
    float gainDb;
};

// A Farfisa register: fixed filters, biquads first, then first-order ones, and its on/off
// switch fade. Audio thread.
class cDspRegisterFilter
{
public:
    static constexpr int kMaxStages = 4;

    template <std::size_t tCount>
    explicit cDspRegisterFilter(const cDspRegisterStage (&stages)[tCount])
    {
        for (const cDspRegisterStage& stage : stages)
            addStage(stage);
    }
    virtual ~cDspRegisterFilter() = default;

    void reset();
    float process(float x)
    {
        for (int i = 0; i < m_biquadCount; ++i)
            x = m_biquads[i].process(x);
        for (int i = 0; i < m_firstOrderCount; ++i)
            x = m_firstOrders[i].process(x);
        return x;
    }

    cDspFade& getSwitch() { return m_switch; }
    const cDspFade& getSwitch() const { return m_switch; }

protected:
    cDspBiquadFilter& biquad(int index) { return m_biquads[index]; }
    cDspFirstOrderFilter& firstOrder(int index) { return m_firstOrders[index]; }

private:
    void addStage(const cDspRegisterStage& stage);

    cDspBiquadFilter m_biquads[kMaxStages];
    cDspFirstOrderFilter m_firstOrders[kMaxStages];
    int m_biquadCount = 0;
    int m_firstOrderCount = 0;
    cDspFade m_switch;
};

class cDspBass16Filter : public cDspRegisterFilter
{
public:
    cDspBass16Filter();
};

class cDspStrings16Filter : public cDspRegisterFilter
{
public:
    cDspStrings16Filter();
};

class cDspFlute8Filter : public cDspRegisterFilter
{
public:
    cDspFlute8Filter();
};

class cDspOboe8Filter : public cDspRegisterFilter
{
public:
    cDspOboe8Filter();
};

class cDspTrumpet8Filter : public cDspRegisterFilter
{
public:
    cDspTrumpet8Filter();
};

class cDspStrings8Filter : public cDspRegisterFilter
{
public:
    cDspStrings8Filter();
};

class cDspFlute4Filter : public cDspRegisterFilter
{
public:
    cDspFlute4Filter();
};

// The 2 2/3' register; its last stage is the brilliance shelf.
class cDsp223Filter : public cDspRegisterFilter
{
public:
    cDsp223Filter();
    // 1: 0 dB, any other value -12 dB.
    void setBrilliance(int value);
};

// The pedal bass: four first-order filters and a level, sharp (0) or soft (1).
class cDspPedalBassFilter : public cDspRegisterFilter
{
public:
    cDspPedalBassFilter();
    void setSharpSoftMode(int mode);
    float stepLevel() { return m_level.step(); }
    float getLevelTarget() const { return m_level.getTarget(); }
    void settleLevel() { m_level.setStartToTarget(); }

private:
    cDspFade m_level;
};

// Host 7, the Farfisa: five footage lines through the register filters and switches, the
// pedal bass, vibrato, output level, amplifier and rotary speaker. It fades out by itself
// when the engine finishes it. Parameters 1001..1043.
class cDspEffectFarfisa : public cDspEffectTransistorOrgan
{
public:
    static constexpr int kLineCount = 5;

    enum Parameter
    {
        kBass16 = 1007,
        kStrings16 = 1008,
        kFlute8 = 1009,
        kOboe8 = 1010,
        kTrumpet8 = 1011,
        kStrings8 = 1012,
        kFlute4 = 1013,
        kStrings4 = 1014,
        k223 = 1015,
        kBrilliance = 1016,
        kPedalBass = 1017,
        kPedalSoft = 1018,
        kVibratoOn = 1019,
        kVibratoMode = 1020,
        kRotaryFirst = 1021,
        kRotaryLast = 1031,
        kRotaryModel = 1032,
        kExpressionValue = 1033,
        kExpressionMinimum = 1034,
        kSendLevel = 1035,
        kAmpFirst = 1036,
        kAmpLast = 1043
    };

    cDspEffectFarfisa();

    void render(cBlockBuffer** inputs, cBlockBuffer** outputs) override;
    void reset() override;
    void setParameter(int id, int value) override;
    void setFinished() override;
    bool isFinished() override;

    int getStoredValue(int id) const { return m_stored.get(id); }
    // The switch fade target of the register a parameter id switches (1007..1015, 1017).
    float getSwitchTarget(int id) const;
    float getPedalLevelTarget() const { return m_pedalBassFilter.getLevelTarget(); }

protected:
    void assignBuses() override;
    bool holdsOutputAtZero() const override { return m_finishing != 0; }

private:
    void init();
    bool setSwitch(int id, int value);
    void setRegisterParameter(int id, int value);
    cDspFade* switchOf(int id);
    float voiceSample(const float* in);

    cDspBass16Filter m_bass16;
    cDspStrings16Filter m_strings16;
    cDspFlute8Filter m_flute8;
    cDspOboe8Filter m_oboe8;
    cDspTrumpet8Filter m_trumpet8;
    cDspStrings8Filter m_strings8;
    cDspFlute4Filter m_flute4;
    cDsp223Filter m_223Filter;
    cDspPedalBassFilter m_pedalBassFilter;
    cDspFade m_pedalBassSwitch;
    std::int32_t m_finishing = 0;
    cStoredValues<17> m_stored;
};
