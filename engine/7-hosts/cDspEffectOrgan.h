#pragma once

#include "cDspEffect.h"
#include "cDspMixerBuffer.h"
#include "cDspOrganVibrato.h"
#include "cDspRotaryAmp.h"
#include "cDspRotarySpeakerBase.h"

#include <cstddef>
#include <cstdint>

// What an organ host keeps alive for its organ and deletes with itself: the organ's own
// voices, which write into the host's lines and may still be in the engine after the organ
// object has gone. The engine deletes the host only after it finished, once the organ had
// taken those voices out, or when the engine itself goes.
class cDspEffectBound : public cRtObject
{
public:
    virtual ~cDspEffectBound() = default;
};

// Base of the organ hosts: a fixed number of mixer lines of their own, taken all together or
// not at all. A host that could not get them all keeps none, so its buses stay empty, it
// renders nothing and its voices end at once; it is let go once released. Audio thread after
// hand-over.
class cDspEffectLineSet : public cDspEffect
{
public:
    static constexpr int kMaxLines = cDspBusLine::kSize;

    explicit cDspEffectLineSet(int lineCount);
    // Returns its lines to the allocator and deletes what it keeps.
    ~cDspEffectLineSet() override;

    // Takes the object over for the rest of the host's life; one at a time, a second replaces
    // (and deletes) the first.
    void keep(cDspEffectBound* object);
    const cDspEffectBound* getKept() const { return m_kept; }

    // Takes the lines once; a second call keeps those the voices may already write into.
    void allocateLines(const cDspBusLine& bus) override;

    // Line index 0..count-1, -1 before allocateLines or when it failed.
    int getLine(int index) const { return index >= 0 && index < m_lineCount ? m_lines[index] : -1; }
    int getLineCount() const { return m_lineCount; }

protected:
    // The lines at these indices in bus places 0, 1, ...; empty places have no line.
    cDspBusLine busOf(std::initializer_list<int> indices) const;
    // Sets the source and input buses from the lines (called once they are taken or refused).
    virtual void assignBuses() = 0;
    void clearLines();

    // The input's samples, or silence when no voice wrote; the block is empty afterwards.
    static const float* readInput(cBlockBuffer* block)
    {
        return block != nullptr ? block->takeRead() : kSilentFloatBlock;
    }
    // Where to add the output: the block, zeroed on its first write this cycle.
    float* writeOutput(cBlockBuffer* block) { return block != nullptr ? block->beginWrite() : m_discard; }

private:
    void releaseLines();

    int m_lineCount;
    std::int32_t m_lines[kMaxLines];
    float m_discard[kDspBlockSize] = {};
    cDspEffectBound* m_kept = nullptr;
};

// The rotary speaker of an organ host with the host's stored rotary values. The speaker may be
// missing (its allocation was refused): then the signal passes dry to both sides.
class cDspRotaryHolder
{
public:
    enum Model
    {
        kModel3 = 0,
        kModel4 = 1
    };

    // Stored values of setters 0..10 (on, fast, stop, speeds, times) at construction and init.
    using Values = std::int32_t[kRotarySetterCount];

    explicit cDspRotaryHolder(const Values& defaults);
    virtual ~cDspRotaryHolder();
    cDspRotaryHolder(const cDspRotaryHolder&) = delete;
    cDspRotaryHolder& operator=(const cDspRotaryHolder&) = delete;

    // The defaults stored again; the speaker gets on 0 and the stored fast and stop.
    void init();
    // Stores setter index's value and passes it to the speaker; other indices are refused.
    void set(int index, int value);
    // 0 model 3, 1 model 4; the current model or another number changes nothing. The new model
    // gets every stored value and a reset; when it cannot be made the old one stays.
    void setModel(int model);

    void reset();
    void updateBlock();
    void process(float x, float& left, float& right)
    {
        if (m_speaker != nullptr)
        {
            m_speaker->process(&x, &left, &right);
            return;
        }
        left = x;
        right = x;
    }

    int getModel() const { return m_model; }
    int getValue(int index) const { return index >= 0 && index < kRotarySetterCount ? m_values[index] : 0; }
    cDspRotarySpeakerBase* getSpeaker() const { return m_speaker; }

private:
    static cDspRotarySpeakerBase* makeSpeaker(int model);

    const Values& m_defaults;
    std::int32_t m_values[kRotarySetterCount] = {};
    std::int32_t m_model = kModel4;
    cDspRotarySpeakerBase* m_speaker = nullptr;
};

// Stored parameter values of a host for a fixed list of ids (which may have gaps). An id that
// is not in the list is refused with a WARNING line and nothing is written.
template <int tCount>
class cStoredValues
{
public:
    explicit cStoredValues(const int (&ids)[static_cast<std::size_t>(tCount)], const char* owner)
        : m_ids(ids), m_owner(owner)
    {}

    bool store(int id, int value)
    {
        const int slot = slotOf(id);
        if (slot < 0)
        {
            refuse(id);
            return false;
        }
        m_values[slot] = value;
        return true;
    }
    // 0 for an id without a slot.
    int get(int id) const
    {
        const int slot = slotOf(id);
        return slot >= 0 ? m_values[slot] : 0;
    }
    void fill(int value)
    {
        for (std::int32_t& v : m_values)
            v = value;
    }

private:
    int slotOf(int id) const
    {
        for (int i = 0; i < tCount; ++i)
        {
            if (m_ids[i] == id)
                return i;
        }
        return -1;
    }
    void refuse(int id) const;

    const int (&m_ids)[static_cast<std::size_t>(tCount)];
    const char* m_owner;
    std::int32_t m_values[static_cast<std::size_t>(tCount)] = {};
};

void logRefusedStoredValue(const char* owner, int id);

template <int tCount>
void cStoredValues<tCount>::refuse(int id) const
{
    logRefusedStoredValue(m_owner, id);
}

// Multiplies in double precision and rounds back, as the organ mixes are written.
inline float mulD(double k, float x)
{
    return static_cast<float>(k * x);
}

// (value / 127)², value clamped to 0..127.
float squaredLevel(int value);
// The organs' expression: k = trunc((127 - minimum) · value / 127) + minimum, gain (k / 127)².
float expressionGain(int value, int minimum);

// The amplifier setters in the hosts' order (switch, drive, tone, level, low frequency, low
// gain, high frequency, high gain); index outside 0..7 does nothing.
void setAmpParameter(cDspRotaryAmp& amp, int index, int value);
// The organ hosts' amplifier at init: off, drive 65, tone 6 kHz, full level, shelves flat at
// 150 Hz and 2 kHz.
void initOrganAmp(cDspRotaryAmp& amp);

// Base of the Vox and Farfisa hosts: what follows their own voicing is the same chain, the
// vibrato, the output level (expression), the amplifier, the rotary speaker and the send.
class cDspEffectTransistorOrgan : public cDspEffectLineSet
{
public:
    cDspEffectTransistorOrgan(int lineCount, const cDspRotaryHolder::Values& rotaryDefaults);

    const cDspRotaryHolder& getRotary() const { return m_rotary; }
    const cDspVibratoVox& getVibrato() const { return m_vibrato; }
    const cDspRotaryAmp& getAmp() const { return m_amp; }
    float getOutputTarget() const { return m_output.getTarget(); }
    float getSendGain() const { return m_sendGain; }

protected:
    // Output level full, vibrato off in mode 0, rotary and amplifier at their init values.
    void initChain();
    void resetChain();
    // Expression (0..127 each) into the output level; a host that is finishing stays at 0.
    void setExpression(int value, int minimum);
    void updateOutputLevel();
    virtual bool holdsOutputAtZero() const { return false; }

    // Chain parameters by their offset from the host's first id of each group; false when the
    // id is none of them.
    struct ChainIds
    {
        int expressionValue;
        int expressionMinimum;
        int sendLevel;
        int vibratoOn;
        int vibratoMode;
        int rotaryFirst;
        int rotaryModel;
        int ampFirst;
    };
    bool setChainParameter(const ChainIds& ids, int id, int value);

    // Once per block before the samples.
    void beginChain() { m_rotary.updateBlock(); }
    // One sample of the voiced sum through the chain, added into the outputs at i.
    void renderChain(float sum, double ampScale, float* const* out, int i);

    cDspFade m_output;

private:
    float m_sendGain = 0.0f;
    cDspVibratoVox m_vibrato;
    cDspRotaryAmp m_amp;
    cDspRotaryHolder m_rotary;
    int m_expressionValue = 127;
    int m_expressionMinimum = 0;
};
