#pragma once

#include "cRtMemory.h"

#include "cDspBase.h"

#include <cstdint>

// The rotary-speaker models behind one interface: the organ hosts own one, call the setters
// from their parameter handling, updateBlock once per 64-frame block and process once per
// sample. Created and deleted on the audio thread. Times are tenths of a second.
class cDspRotarySpeakerBase : public cRtObject
{
public:
    virtual ~cDspRotarySpeakerBase() = default;

    virtual void setRotaryOn(int on) = 0;
    virtual void setFast(int fast) = 0;
    virtual void setStop(int stop) = 0;
    virtual void setHornSlowRpm(int rpm) = 0;
    virtual void setHornFastRpm(int rpm) = 0;
    virtual void setHornAccelTime(int tenths) = 0;
    virtual void setHornDecelTime(int tenths) = 0;
    virtual void setBassSlowRpm(int rpm) = 0;
    virtual void setBassFastRpm(int rpm) = 0;
    virtual void setBassAccelTime(int tenths) = 0;
    virtual void setBassDecelTime(int tenths) = 0;
    virtual void reset() = 0;
    virtual void updateBlock() = 0;
    virtual void process(const float* in, float* outLeft, float* outRight) = 0;

    // Rotor speeds in revolutions per second, as the rotors turn now.
    virtual float getHornSpeed() const = 0;
    virtual float getBassSpeed() const = 0;
};

// Number of rotary setters (on, fast, stop, then the eight speeds and times); the hosts keep
// one stored value per setter and replay them into a new model in this order.
constexpr int kRotarySetterCount = 11;

// Calls setter index 0..10 (setRotaryOn .. setBassDecelTime); other indices do nothing.
void applyRotarySetter(cDspRotarySpeakerBase& speaker, int index, int value);

// A value that moves linearly, one step per block, to its target, lands on it exactly and then
// holds: it never runs past the target, however often a new glide starts.
class cDspBlockGlide
{
public:
    // Glides from the current value over blocks steps; 0 blocks or fewer jumps at once.
    void start(float target, int blocks);
    // Sits on the target; the next step reports a change so owners push it.
    void settle();
    // One block; false once the glide has arrived (nothing moved).
    bool step();

    void setCurrent(float value) { m_current = value; }
    float getCurrent() const { return m_current; }
    float getTarget() const { return m_target; }
    int getBlocksLeft() const { return m_blocks; }

private:
    float m_current = 0.0f;
    float m_target = 0.0f;
    float m_increment = 0.0f;
    int m_blocks = 0;
};

// What both models share: the flags, the rotor speeds and glide times, the choice of targets
// and the on/off fade of the output. A model glides when onSpeedChange tells it to.
class cDspRotarySpeakerCommon : public cDspRotarySpeakerBase
{
public:
    enum SpeedMode
    {
        kSlow,
        kFast,
        kStop
    };

    struct SpeedChange
    {
        SpeedMode mode;
        float hornTarget; // Hz
        float bassTarget; // Hz
        int hornBlocks;
        int bassBlocks;
    };

    cDspRotarySpeakerCommon();

    void setRotaryOn(int on) override;
    void setFast(int fast) override;
    void setStop(int stop) override;
    void setHornSlowRpm(int rpm) override;
    void setHornFastRpm(int rpm) override;
    void setHornAccelTime(int tenths) override;
    void setHornDecelTime(int tenths) override;
    void setBassSlowRpm(int rpm) override;
    void setBassFastRpm(int rpm) override;
    void setBassAccelTime(int tenths) override;
    void setBassDecelTime(int tenths) override;

    float getHornSpeed() const override { return m_hornSpeed.getCurrent(); }
    float getBassSpeed() const override { return m_bassSpeed.getCurrent(); }
    float getHornTarget() const { return m_hornSpeed.getTarget(); }
    float getBassTarget() const { return m_bassSpeed.getTarget(); }
    SpeedMode getSpeedMode() const;
    float getOutputFade() const { return m_outputFade.getCurrent(); }

protected:
    // The targets the flags select and the glide lengths in blocks at the engine rate.
    SpeedChange selectSpeed() const;
    // Chooses the targets, starts the glides and logs the new speeds.
    void updateSpeed();
    // Both speeds on their targets, pushed at the next block.
    void settleSpeeds();
    virtual void onSpeedChange(const SpeedChange& change) = 0;

    // Crossfade of rotary output against the untouched input.
    float stepOutput() { return m_outputFade.step(); }

    std::int32_t m_on = 0;
    std::int32_t m_fast = 0;
    std::int32_t m_stop = 0;
    float m_hornSlow = 0.612f;
    float m_hornFast = 6.849f;
    float m_bassSlow = 0.568f;
    float m_bassFast = 6.452f;
    float m_hornAccel = 1.5f;
    float m_hornDecel = 1.5f;
    float m_hornStopTime = 1.5f;
    float m_bassAccel = 6.0f;
    float m_bassDecel = 4.0f;
    float m_bassStopTime = 4.0f;
    cDspBlockGlide m_hornSpeed;
    cDspBlockGlide m_bassSpeed;
    cDspFade m_outputFade;
};
