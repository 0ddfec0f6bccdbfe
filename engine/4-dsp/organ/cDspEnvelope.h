#pragma once

#include "cDspBase.h"

#include <cstdint>

class cDspEnvelopeContainer;

// One section of a sectioned envelope. The envelope owns the one output value and hands it by
// reference to whichever section is current. Audio thread.
class cDspEnvelopeSection : public cDspBase
{
public:
    virtual void process(float& value) = 0;
    virtual void start(float& value) = 0;

    void setContainer(cDspEnvelopeContainer* container) { m_container = container; }

protected:
    cDspEnvelopeContainer* m_container = nullptr;
};

// What a section calls when it has run its course.
class cDspEnvelopeContainer
{
public:
    virtual ~cDspEnvelopeContainer() = default;
    virtual void nextSection(float& value) = 0;
};

// Holds a fixed level.
class cDspEnvelopeConstant : public cDspEnvelopeSection
{
public:
    explicit cDspEnvelopeConstant(float level = 0.0f) : m_level(level) {}

    void process(float& value) override { value = m_level; }
    void start(float& value) override { value = m_level; }

    void setLevel(float level) { m_level = level; }

private:
    float m_level;
};

// Moves the value towards a target by a fixed fraction per sample; after its length in
// samples it hands over to the next section. Over the length the distance shrinks by the range.
class cDspEnvelopeExponetial : public cDspEnvelopeSection
{
public:
    void process(float& value) override;
    void start(float& value) override;

    void setTarget(float level) { m_target = level; }
    void setRange(float db) { m_rangeDb = db; }
    // Length in samples of the rate in force; recomputes the coefficient, restarts the count.
    void setLength(float seconds);
    void setLengthSamples(std::uint32_t samples);

    std::uint32_t getLength() const { return m_length; }
    std::uint32_t getCounter() const { return m_counter; }
    float getCoefficient() const { return m_coefficient; }

private:
    std::uint32_t m_counter = 0;
    std::uint32_t m_length = 0;
    float m_coefficient = 1.0f;
    float m_target = 0.0f;
    float m_rangeDb = 43.8f;
};

// A chain of up to kMaxSections sections entered in the order they were added. Audio thread.
class cDspEnvelope
    : public cDspBase
    , public cDspEnvelopeContainer
{
public:
    static constexpr int kMaxSections = 6;

    // Ignored once kMaxSections are held.
    void addSection(cDspEnvelopeSection* section);
    void setSampleRate(float rate) override;

    // Enters the next registered section; at the last one nothing changes.
    void nextSection(float& value) override;
    // Makes section index current and starts it; an index past the registered ones is refused.
    bool enterSection(int index);
    // Value 0, first section current and started.
    void restart();

    // One sample of the current section; returns the value.
    float process()
    {
        if (m_current != nullptr)
            m_current->process(m_value);
        return m_value;
    }

    float getValue() const { return m_value; }
    int getSectionIndex() const { return m_index; }
    int getSectionCount() const { return m_count; }

protected:
    float m_value = 0.0f;
    int m_count = 0;
    int m_index = 0;
    cDspEnvelopeSection* m_current = nullptr;
    cDspEnvelopeSection* m_sections[kMaxSections] = {};
};

// The organ percussion: rest, a 9 ms attack to 1, a decay of 1.47 s (slow) or 0.43 s (fast)
// over 100 dB, then silence until the next trigger. Audio thread.
class cDspPercussionEnvelope : public cDspEnvelope
{
public:
    enum Section
    {
        kRest = 0,
        kAttack = 1,
        kDecay = 2,
        kEnd = 3
    };

    static constexpr float kAttackSeconds = 0.009f;
    static constexpr float kSlowDecaySeconds = 1.47f;
    static constexpr float kFastDecaySeconds = 0.43f;

    cDspPercussionEnvelope();

    // Restarts the attack from the current value.
    void trigger() { enterSection(kAttack); }
    // Rewrites the decay's length and restarts its count.
    void setFastDecay(bool fast);

    bool isArmed() const { return m_armed != 0; }
    void setArmed(bool armed) { m_armed = armed ? 1 : 0; }
    bool isFastDecay() const { return m_fastDecay != 0; }

    const cDspEnvelopeExponetial& getDecay() const { return m_decay; }
    const cDspEnvelopeExponetial& getAttack() const { return m_attack; }

private:
    cDspEnvelopeConstant m_rest;
    cDspEnvelopeExponetial m_attack;
    cDspEnvelopeExponetial m_decay;
    cDspEnvelopeConstant m_end;
    std::int32_t m_armed = 1;
    std::int32_t m_fastDecay = 0;
};
