#pragma once

#include "cDspVoiceRate.h"

#include <cstdint>

class cDspVoiceEnvContainer;

// One stage of a voice envelope. Each call of process moves the envelope's value one
// control step; a stage that has run its length hands over to the next stage in that
// step and leaves the value as it was.
class cDspVoiceEnvBase : public cDspVoiceRate
{
public:
    // A length that the counter never reaches.
    static constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

    virtual void process(float& value) = 0;
    virtual void reset() = 0;
    virtual void enter(float& value) = 0;

    void attach(cDspVoiceEnvContainer* owner, int index)
    {
        m_owner = owner;
        m_index = index;
    }
    int getIndex() const { return m_index; }

protected:
    void nextStage();

    cDspVoiceEnvContainer* m_owner = nullptr;
    int m_index = -1;
};

// Sets the value to 0 at every step; fills the unused places of an envelope.
class cDspVoiceEnvZero : public cDspVoiceEnvBase
{
public:
    void process(float& value) override { value = 0.0f; }
    void reset() override {}
    void enter(float& /*value*/) override {}
};

// Holds the value for its length (in control steps).
class cDspVoiceEnvStatic : public cDspVoiceEnvBase
{
public:
    void process(float& /*value*/) override { tick(); }
    void reset() override { m_counter = 0; }
    void enter(float& value) override;

    void setLength(std::uint32_t steps) { m_length = steps; }
    std::uint32_t getLength() const { return m_length; }
    std::uint32_t getCounter() const { return m_counter; }

protected:
    // Counts one step: true while the stage runs, false in the step it hands over.
    bool tick()
    {
        const std::uint32_t c = m_counter++;
        if (c >= m_length)
        {
            nextStage();
            return false;
        }
        return true;
    }

    std::uint32_t m_counter = 0;
    std::uint32_t m_length = 0;
};

// Sets the value to a fixed level at every step of its length.
class cDspVoiceEnvFixed : public cDspVoiceEnvStatic
{
public:
    void process(float& value) override;

    void setFixedValue(float value) { m_fixedValue = value; }
    float getFixedValue() const { return m_fixedValue; }

private:
    float m_fixedValue = 0.0f;
};

// Moves the value in equal steps from where it was entered to the target, reached
// after exactly its length.
class cDspVoiceEnvLinear : public cDspVoiceEnvStatic
{
public:
    void process(float& value) override;
    void enter(float& value) override;

    void setTarget(float target) { m_target = target; }
    float getTarget() const { return m_target; }
    float getStep() const { return m_step; }

private:
    float m_step = 0.0f;
    float m_target = 0.0f;
};

// Closes a fixed fraction of the distance to the target at every step.
class cDspVoiceEnvExponetial : public cDspVoiceEnvStatic
{
public:
    void process(float& value) override;
    void enter(float& value) override;

    void setTarget(float target) { m_target = target; }
    float getTarget() const { return m_target; }
    void setCoefficient(float coefficient) { m_coefficient = coefficient; }
    float getCoefficient() const { return m_coefficient; }
    void setRange(float rangeDb) { m_rangeDb = rangeDb; }
    float getRange() const { return m_rangeDb; }

    // Length and the coefficient that falls by the range over it.
    void setSteps(std::uint32_t steps)
    {
        m_length = steps;
        m_coefficient = dspOnePoleCoefficient(static_cast<float>(steps), m_rangeDb);
    }

private:
    float m_coefficient = 1.0f;
    float m_target = 0.0f;
    float m_rangeDb = kDspSmoothingRangeDb;
};

// Up to kMaxStages stages, run in order; the unused places hold one zero stage that all
// envelopes share.
class cDspVoiceEnvContainer
{
public:
    static constexpr int kMaxStages = 12;

    virtual void nextStage() = 0;

    cDspVoiceEnvContainer(const cDspVoiceEnvContainer&) = delete;
    cDspVoiceEnvContainer& operator=(const cDspVoiceEnvContainer&) = delete;

    float getValue() const { return m_value; }
    int getCurrentStageIndex() const { return m_currentIndex; }
    int getStageCount() const { return m_stageCount; }

protected:
    cDspVoiceEnvContainer();
    // Never deleted through this interface.
    ~cDspVoiceEnvContainer() = default;

    float m_value = 0.0f;
    int m_stageCount = 0;
    int m_currentIndex = 0;
    cDspVoiceEnvBase* m_currentStage;
    cDspVoiceEnvBase* m_stages[kMaxStages];
};

// An envelope stepped at the control rate: once per 64-frame block.
class cDspVoiceEnvelope
    : public cDspVoiceEnvContainer
    , public cDspVoiceRate
{
public:
    void nextStage() override;
    void setSampleRate(float rate) override;

    // From 0 at stage 0.
    void start();
    // Enters the stage at index from the current value (release).
    void jumpToStage(int index);
    // One control step; returns the new value.
    float step()
    {
        m_currentStage->process(m_value);
        return m_value;
    }

protected:
    void addStage(cDspVoiceEnvBase& stage);
};

// Amplitude envelope: linear gain.
class cDspVoiceEnvADSR : public cDspVoiceEnvelope
{
public:
    enum Stage
    {
        kDelay = 0,
        kAttack,
        kHold,
        kDecay,
        kSustain,
        kPreRelease,
        kRelease,
        kEnd
    };

    cDspVoiceEnvADSR();

    cDspVoiceEnvStatic& getDelayStage() { return m_delay; }
    cDspVoiceEnvLinear& getAttackStage() { return m_attack; }
    cDspVoiceEnvStatic& getHoldStage() { return m_hold; }
    cDspVoiceEnvExponetial& getDecayStage() { return m_decay; }
    cDspVoiceEnvStatic& getSustainStage() { return m_sustain; }
    cDspVoiceEnvStatic& getPreReleaseStage() { return m_preRelease; }
    cDspVoiceEnvExponetial& getReleaseStage() { return m_release; }
    cDspVoiceEnvFixed& getEndStage() { return m_end; }

private:
    cDspVoiceEnvStatic m_delay;
    cDspVoiceEnvLinear m_attack;
    cDspVoiceEnvStatic m_hold;
    cDspVoiceEnvExponetial m_decay;
    cDspVoiceEnvStatic m_sustain;
    cDspVoiceEnvStatic m_preRelease;
    cDspVoiceEnvExponetial m_release;
    cDspVoiceEnvFixed m_end;
};

// Modulation envelope: a 0..1 depth of pitch and cutoff modulation.
class cDspVoiceModEnvADSR : public cDspVoiceEnvelope
{
public:
    enum Stage
    {
        kDelay = 0,
        kAttack,
        kHold,
        kDecay,
        kSustain,
        kRelease,
        kEnd
    };

    cDspVoiceModEnvADSR();

    cDspVoiceEnvStatic& getDelayStage() { return m_delay; }
    cDspVoiceEnvLinear& getAttackStage() { return m_attack; }
    cDspVoiceEnvStatic& getHoldStage() { return m_hold; }
    cDspVoiceEnvLinear& getDecayStage() { return m_decay; }
    cDspVoiceEnvStatic& getSustainStage() { return m_sustain; }
    cDspVoiceEnvLinear& getReleaseStage() { return m_release; }
    cDspVoiceEnvFixed& getEndStage() { return m_end; }

private:
    cDspVoiceEnvStatic m_delay;
    cDspVoiceEnvLinear m_attack;
    cDspVoiceEnvStatic m_hold;
    cDspVoiceEnvLinear m_decay;
    cDspVoiceEnvStatic m_sustain;
    cDspVoiceEnvLinear m_release;
    cDspVoiceEnvFixed m_end;
};

// Portamento envelope: the 0..1 share of the portamento pitch offset.
class cDspVoicePortEnvADSR : public cDspVoiceEnvelope
{
public:
    enum Stage
    {
        kHold = 0,
        kGlide,
        kRest
    };

    cDspVoicePortEnvADSR();

    cDspVoiceEnvFixed& getHoldStage() { return m_hold; }
    cDspVoiceEnvLinear& getGlideStage() { return m_glide; }
    cDspVoiceEnvFixed& getRestStage() { return m_rest; }

private:
    cDspVoiceEnvFixed m_hold;
    cDspVoiceEnvLinear m_glide;
    cDspVoiceEnvFixed m_rest;
};
