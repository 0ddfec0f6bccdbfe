/*
 * Shared groundwork of the organ hosts: ownership of mixer lines, a replaceable rotary speaker,
 * level curves, and the effect chain that follows a host's own voicing. Lines are taken as a full
 * set or handed back, and the bus assignment follows either way. Parameters reach the chain
 * through setChainParameter, which maps id groups to setters, and renderChain then carries each
 * sample through to the outputs. The rotary values are stored apart from the speaker, so they
 * survive a model change or a speaker that could not be created.
 */
#include "cDspEffectOrgan.h"

#include "cDspRotarySpeaker3.h"
#include "cDspRotarySpeaker4.h"
#include "cLog.h"

#include <algorithm>
#include <new>

namespace
{
constexpr int kMaxLevel = 127;
} // namespace

// The clamp keeps every loop over m_lineCount inside m_lines. -1 marks a place without a line.
cDspEffectLineSet::cDspEffectLineSet(int lineCount) : m_lineCount(std::clamp(lineCount, 0, kMaxLines))
{
    std::fill(std::begin(m_lines), std::end(m_lines), -1);
}

cDspEffectLineSet::~cDspEffectLineSet()
{
    releaseLines();
    delete m_kept;
}

void cDspEffectLineSet::keep(cDspEffectBound* object)
{
    // Without this test, passing the object already held would delete it and keep a dangling
    // pointer. Passing null deletes the held object and leaves none.
    if (object == m_kept)
        return;
    delete m_kept;
    m_kept = object;
}

// Resetting each entry to -1 makes a second call harmless: no line goes back to the allocator
// twice.
void cDspEffectLineSet::releaseLines()
{
    for (std::int32_t& line : m_lines)
    {
        if (line >= 0 && m_mixerLine != nullptr)
            m_mixerLine->releaseLine(line);
        line = -1;
    }
}

void cDspEffectLineSet::allocateLines(const cDspBusLine&)
{
    // Since the set is complete or empty, entry 0 speaks for all of them.
    if (m_lines[0] < 0 && m_mixerLine != nullptr)
    {
        bool all = true;
        for (int i = 0; i < m_lineCount; ++i)
        {
            m_lines[i] = m_mixerLine->allocateLine();
            all = all && m_lines[i] >= 0;
        }
        // One refusal gives back the rest: if the third of five fails, the other four are released
        // and all entries return to -1.
        if (!all)
            releaseLines();
    }
    // Runs on every call, also after a failure, when the buses are built from -1 entries.
    assignBuses();
}

cDspBusLine cDspEffectLineSet::busOf(std::initializer_list<int> indices) const
{
    cDspBusLine bus;
    int place = 0;
    for (int index : indices)
        bus.setLine(place++, getLine(index));
    return bus;
}

void cDspEffectLineSet::clearLines()
{
    if (m_mixerBuffer == nullptr)
        return;
    for (int i = 0; i < m_lineCount; ++i)
    {
        if (m_lines[i] >= 0)
            m_mixerBuffer->clearLine(m_lines[i]);
    }
}

// Keeps a reference to the defaults, because init copies them again, so the caller's table must
// outlive the holder.
cDspRotaryHolder::cDspRotaryHolder(const Values& defaults) : m_defaults(defaults), m_speaker(makeSpeaker(kModel4))
{
    std::copy(std::begin(defaults), std::end(defaults), std::begin(m_values));
}

cDspRotaryHolder::~cDspRotaryHolder()
{
    delete m_speaker;
}

// The non-throwing new turns a failed allocation into null, which the other methods test for.
// Anything but kModel3 yields model 4; setModel filters unknown numbers beforehand.
cDspRotarySpeakerBase* cDspRotaryHolder::makeSpeaker(int model)
{
    cDspRotarySpeakerBase* speaker = nullptr;
    if (model == kModel3)
        speaker = new (std::nothrow) cDspRotarySpeaker3();
    else
        speaker = new (std::nothrow) cDspRotarySpeaker4();
    if (speaker == nullptr)
        cLog::getInstance()->print(cLog::kError, "Rotary speaker model %d: no memory, the organ plays dry", model);
    return speaker;
}

void cDspRotaryHolder::init()
{
    std::copy(std::begin(m_defaults), std::end(m_defaults), std::begin(m_values));
    if (m_speaker == nullptr)
        return;
    m_speaker->setRotaryOn(0);
    m_speaker->setFast(m_values[1]);
    m_speaker->setStop(m_values[2]);
}

void cDspRotaryHolder::set(int index, int value)
{
    if (index < 0 || index >= kRotarySetterCount)
    {
        logRefusedStoredValue("rotary speaker", index);
        return;
    }
    // Stored even without a speaker, so a later successful setModel can hand the value on.
    m_values[index] = value;
    if (m_speaker != nullptr)
        applyRotarySetter(*m_speaker, index, value);
}

void cDspRotaryHolder::setModel(int model)
{
    // Asking for the current model still goes ahead when there is no speaker, which gives a failed
    // allocation another try.
    if ((model != kModel3 && model != kModel4) || (model == m_model && m_speaker != nullptr))
        return;
    // The new speaker is made before the old one is deleted, so a failure leaves the old one
    // playing and m_model unchanged.
    cDspRotarySpeakerBase* speaker = makeSpeaker(model);
    if (speaker == nullptr)
        return;
    delete m_speaker;
    m_speaker = speaker;
    m_model = model;
    for (int i = 0; i < kRotarySetterCount; ++i)
        applyRotarySetter(*m_speaker, i, m_values[i]);
    m_speaker->reset();
}

void cDspRotaryHolder::reset()
{
    if (m_speaker != nullptr)
        m_speaker->reset();
}

void cDspRotaryHolder::updateBlock()
{
    if (m_speaker != nullptr)
        m_speaker->updateBlock();
}

// Shared by the rotary holder, which passes a setter index, and cStoredValues, which passes a
// parameter id.
void logRefusedStoredValue(const char* owner, int id)
{
    cLog::getInstance()->print(cLog::kWarning, "%s: parameter %d has no stored value, refused", owner, id);
}

float squaredLevel(int value)
{
    // Squaring gives finer steps at the quiet end: 64 becomes (64 / 127)², about 0.254.
    const double g = static_cast<double>(std::clamp(value, 0, kMaxLevel)) / kMaxLevel;
    return static_cast<float>(g * g);
}

float expressionGain(int value, int minimum)
{
    // Multiplies before the integer division, as value / 127 alone would be 0 for anything below
    // 127. Value 64 with minimum 40 gives 5568 / 127 = 43, plus 40 is 83, a gain of about 0.427.
    // Both arguments are expected in 0..127; setExpression clamps them.
    const int k = (kMaxLevel - minimum) * value / kMaxLevel + minimum;
    const double g = static_cast<double>(k) / kMaxLevel;
    return static_cast<float>(g * g);
}

void setAmpParameter(cDspRotaryAmp& amp, int index, int value)
{
    // A switch, not a table of member pointers: GCC's bounds sanitizer misreads calls through those.
    switch (index)
    {
    case 0:
        return amp.setAmpPrmSwitch(value);
    case 1:
        return amp.setAmpPrmDrive(value);
    case 2:
        return amp.setAmpPrmTone(value);
    case 3:
        return amp.setAmpPrmLevel(value);
    case 4:
        return amp.setAmpPrmLowFreq(value);
    case 5:
        return amp.setAmpPrmLowGain(value);
    case 6:
        return amp.setAmpPrmHighFreq(value);
    case 7:
        return amp.setAmpPrmHighGain(value);
    default:
        return;
    }
}

void initOrganAmp(cDspRotaryAmp& amp)
{
    // The position is the setter index, so the 100 in place 3 goes to setAmpPrmLevel.
    constexpr int kInit[] = { 0, 65, 60, 100, 3, 0, 3, 0 };
    for (int i = 0; i < static_cast<int>(sizeof(kInit) / sizeof(kInit[0])); ++i)
        setAmpParameter(amp, i, kInit[i]);
}

cDspEffectTransistorOrgan::cDspEffectTransistorOrgan(int lineCount, const cDspRotaryHolder::Values& rotaryDefaults)
    : cDspEffectLineSet(lineCount), m_rotary(rotaryDefaults)
{}

void cDspEffectTransistorOrgan::initChain()
{
    m_sendGain = 0.0f;
    m_expressionValue = kMaxLevel;
    m_expressionMinimum = 0;
    m_output.setTime(0.015f);
    // Matches expressionGain(127, 0), which is 1. It is set directly, without asking
    // holdsOutputAtZero, so a host clears its finishing state first.
    m_output.setTarget(1.0f);
    m_vibrato.setMode(0);
    m_vibrato.setOn(false);
    m_rotary.init();
    initOrganAmp(m_amp);
}

void cDspEffectTransistorOrgan::resetChain()
{
    m_output.reset();
    // Starts the level at its target, so playing after a reset does not ramp in.
    m_output.setStartToTarget();
    m_vibrato.reset();
    m_amp.reset();
    m_rotary.reset();
}

// Both halves are stored because the gain needs the pair; setChainParameter passes the new half
// together with the stored other one.
void cDspEffectTransistorOrgan::setExpression(int value, int minimum)
{
    m_expressionValue = std::clamp(value, 0, kMaxLevel);
    m_expressionMinimum = std::clamp(minimum, 0, kMaxLevel);
    updateOutputLevel();
}

void cDspEffectTransistorOrgan::updateOutputLevel()
{
    // A finishing host keeps its new expression values but the target stays 0, so its fade-out
    // cannot be undone.
    m_output.setTarget(holdsOutputAtZero() ? 0.0f : expressionGain(m_expressionValue, m_expressionMinimum));
}

bool cDspEffectTransistorOrgan::setChainParameter(const ChainIds& ids, int id, int value)
{
    // Groups are matched by range and turned into a setter index: with rotaryFirst 1021, id 1024
    // reaches setter 3.
    if (id >= ids.rotaryFirst && id < ids.rotaryFirst + kRotarySetterCount)
        m_rotary.set(id - ids.rotaryFirst, value);
    else if (id >= ids.ampFirst && id < ids.ampFirst + 8)
        setAmpParameter(m_amp, id - ids.ampFirst, value);
    else if (id == ids.expressionValue)
        setExpression(value, m_expressionMinimum);
    else if (id == ids.expressionMinimum)
        setExpression(m_expressionValue, value);
    else if (id == ids.sendLevel)
        m_sendGain = squaredLevel(value);
    else if (id == ids.vibratoOn)
        m_vibrato.setOn(std::clamp(value, 0, 1) != 0);
    else if (id == ids.vibratoMode)
        m_vibrato.setMode(value);
    else if (id == ids.rotaryModel)
        m_rotary.setModel(value);
    else
        return false;
    return true;
}

void cDspEffectTransistorOrgan::renderChain(float sum, double ampScale, float* const* out, int i)
{
    // The level sits ahead of the amplifier, so expression also changes how hard the amplifier is
    // driven. This is the fade's one step per sample, the movement a finishing host waits for.
    const float v = m_vibrato.process(sum) * m_output.step();
    float amplified;
    m_amp.process(&v, &amplified);
    float left;
    float right;
    m_rotary.process(mulD(ampScale, amplified), left, right);
    // Adds rather than assigns, so signal already in the output blocks is kept.
    out[0][i] += left;
    out[1][i] += right;
    // The send is the mono average of both sides times the send gain: left 0.4 and right 0.2 at
    // gain 0.25 add 0.075.
    out[2][i] += (mulD(0.5, left) + mulD(0.5, right)) * m_sendGain;
}
