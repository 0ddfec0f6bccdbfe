/*
 * Turns five input lines into one organ voice, block by block. Constant stage tables configure
 * parallel filter registers at construction; for each sample voiceSample weights every register by
 * its switch fade and sums them, and the inherited chain adds vibrato, level, amplifier, rotary
 * speaker and send. Parameter calls set fade targets or filter settings, which the following
 * samples pick up, and also store the register values. Finishing is a fade: setFinished aims the
 * output level at zero and isFinished watches it fall, so rendering has to go on between the two.
 */
#include "cDspEffectFarfisa.h"

#include "cLog.h"

#include <algorithm>

namespace
{
using T = cDspBiquadFilter::Type;
constexpr int kLow1 = cDspFirstOrderFilter::kLowPass;
constexpr int kHigh1 = cDspFirstOrderFilter::kHighPass;
// About 1/√2, the Q at which a second-order low or high pass is maximally flat, with no peak at
// the corner.
constexpr float kQ = 0.707f;

constexpr cDspRegisterStage biquad(int type, float hz, float q, float db = 0.0f)
{
    return { true, type, hz, q, db };
}
// The false flag sends the stage to the first-order bank in addStage, which reads neither q nor
// gainDb.
constexpr cDspRegisterStage firstOrder(int type, float hz)
{
    return { false, type, hz, 0.0f, 0.0f };
}

// In these tables the order counts only within a kind: process runs all biquads before any
// first-order filter, wherever they stand in the list.
constexpr cDspRegisterStage kBass16[] = { biquad(T::kHighPass, 35.0f, kQ), firstOrder(kLow1, 146.0f),
                                          firstOrder(kLow1, 166.0f) };
constexpr cDspRegisterStage kStrings16[] = {
    biquad(T::kPeaking, 595.0f, 6.0f, -29.0f),
    biquad(T::kPeaking, 2950.0f, 4.5f, -16.0f),
    biquad(T::kHighShelf, 630.0f, 1.9f, 11.0f),
    firstOrder(kLow1, 2800.0f),
    firstOrder(kLow1, 120.0f),
    firstOrder(kHigh1, 30.0f),
};
constexpr cDspRegisterStage kFlute8[] = { biquad(T::kLowPass, 240.0f, kQ), firstOrder(kHigh1, 25.0f) };
constexpr cDspRegisterStage kOboe8[] = { biquad(T::kHighPass, 850.0f, 2.6f), firstOrder(kLow1, 160.0f),
                                         firstOrder(kLow1, 5500.0f) };
constexpr cDspRegisterStage kTrumpet8[] = { biquad(T::kPeaking, 800.0f, 0.57f, -14.0f),
                                            biquad(T::kLowPass, 2300.0f, 1.87f), biquad(T::kLowPass, 1250.0f, 0.5f),
                                            firstOrder(kHigh1, 80.0f) };
constexpr cDspRegisterStage kStrings8[] = { biquad(T::kPeaking, 1000.0f, 0.7f, -15.0f),
                                            biquad(T::kHighShelf, 2200.0f, 1.0f, 4.0f), firstOrder(kLow1, 2000.0f),
                                            firstOrder(kHigh1, 120.0f) };
constexpr cDspRegisterStage kFlute4[] = { firstOrder(kLow1, 240.0f), firstOrder(kLow1, 800.0f),
                                          firstOrder(kHigh1, 10.0f) };
constexpr float kBrillianceHz = 800.0f;
constexpr float kBrillianceQ = 0.4f;
// The shelf has to stay the third biquad, because setBrilliance addresses it as biquad(2).
constexpr cDspRegisterStage k223[] = { biquad(T::kHighPass, 170.0f, kQ), biquad(T::kLowPass, 950.0f, kQ),
                                       biquad(T::kHighShelf, kBrillianceHz, kBrillianceQ, 0.0f) };

// Entry i of types and hz configures first-order stage i of the pedal filter; level is the gain
// that goes with the voicing.
struct PedalMode
{
    int types[4];
    float hz[4];
    float level;
};
constexpr PedalMode kPedalSharp = { { kLow1, kLow1, kLow1, kHigh1 }, { 90.0f, 110.0f, 240.0f, 40.0f }, 1.0f };
constexpr PedalMode kPedalSoft = { { kLow1, kHigh1, kLow1, kHigh1 }, { 1300.0f, 45.0f, 170.0f, 45.0f }, 0.27f };
// Same four stages as kPedalSharp, so the filter is built in the sharp voicing. Its length must
// stay four, as setSharpSoftMode rewrites stages 0..3.
constexpr cDspRegisterStage kPedalBass[] = { firstOrder(kLow1, 90.0f), firstOrder(kLow1, 110.0f),
                                             firstOrder(kLow1, 240.0f), firstOrder(kHigh1, 40.0f) };

// The position in this list is the storage slot, and 1006 has none. m_stored keeps a reference to
// the array, so it needs static storage, and its length must match cStoredValues<17>.
constexpr int kStoredIds[17] = { 1001, 1002, 1003, 1004, 1005, 1007, 1008, 1009, 1010,
                                 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018 };
// Indexed by rotary setter, 0..10. The rotary holder keeps a reference and copies from it again at
// init, so this must outlive every host.
constexpr cDspRotaryHolder::Values kRotaryDefaults = { 0, 0, 0, 37, 411, 15, 15, 34, 387, 60, 40 };
constexpr float kSwitchSeconds = 0.025f;
// Output fade level under which the host counts as finished, about -46 dB.
constexpr double kFinishedLevel = 0.005;

struct SwitchLog
{
    int id;
    const char* text;
};
constexpr SwitchLog kSwitchLogs[] = {
    { 1007, "m_bass16Switch: %f" },    { 1008, "m_strings16Switch: %f" }, { 1009, "m_flute8Switch: %f" },
    { 1010, "m_oboe8Switch: %f" },     { 1011, "m_trumpet8Switch: %f" },  { 1012, "m_strings8Switch: %f" },
    { 1013, "m_flute4Switch: %f" },    { 1014, "m_strings4Switch: %f" },  { 1015, "m_223Switch: %f" },
    { 1017, "m_pedalBassSwitch: %f" },
};

// Prints the line whose id matches; an id outside the table prints nothing.
void logSwitch(int id, float gain)
{
    for (const SwitchLog& entry : kSwitchLogs)
    {
        if (entry.id == id)
            cLog::getInstance()->print(cLog::kInfo, entry.text, static_cast<double>(gain));
    }
}
} // namespace

// Each kind fills its own bank from index 0, so the n-th biquad of a table becomes biquad(n-1)
// whatever stands between. A bank takes at most kMaxStages; Strings 16' uses three of each.
void cDspRegisterFilter::addStage(const cDspRegisterStage& stage)
{
    if (stage.biquad && m_biquadCount < kMaxStages)
        m_biquads[m_biquadCount++].setFilter(stage.type, stage.hz, stage.q, stage.gainDb);
    else if (!stage.biquad && m_firstOrderCount < kMaxStages)
        m_firstOrders[m_firstOrderCount++].setFilter(stage.type, stage.hz, 0.0f);
}

// Touches just the stages in use and leaves the switch fade alone; the host settles that itself.
void cDspRegisterFilter::reset()
{
    for (int i = 0; i < m_biquadCount; ++i)
        m_biquads[i].reset();
    for (int i = 0; i < m_firstOrderCount; ++i)
        m_firstOrders[i].reset();
}

cDspBass16Filter::cDspBass16Filter() : cDspRegisterFilter(kBass16)
{}
cDspStrings16Filter::cDspStrings16Filter() : cDspRegisterFilter(kStrings16)
{}
cDspFlute8Filter::cDspFlute8Filter() : cDspRegisterFilter(kFlute8)
{}
cDspOboe8Filter::cDspOboe8Filter() : cDspRegisterFilter(kOboe8)
{}
cDspTrumpet8Filter::cDspTrumpet8Filter() : cDspRegisterFilter(kTrumpet8)
{}
cDspStrings8Filter::cDspStrings8Filter() : cDspRegisterFilter(kStrings8)
{}
cDspFlute4Filter::cDspFlute4Filter() : cDspRegisterFilter(kFlute4)
{}
cDsp223Filter::cDsp223Filter() : cDspRegisterFilter(k223)
{}

void cDsp223Filter::setBrilliance(int value)
{
    // Retunes the shelf in place with the same frequency and Q, so only its gain changes between 0
    // and -12 dB.
    biquad(2).setFilter(cDspBiquadFilter::kHighShelf, kBrillianceHz, kBrillianceQ, value == 1 ? 0.0f : -12.0f);
}

cDspPedalBassFilter::cDspPedalBassFilter() : cDspRegisterFilter(kPedalBass)
{
    m_level.setTime(kSwitchSeconds);
    m_level.setTarget(1.0f);
}

// Any mode other than 1 selects sharp. The filters are reconfigured at once, while the level moves
// as a fade towards 1.0 or 0.27.
void cDspPedalBassFilter::setSharpSoftMode(int mode)
{
    const PedalMode& m = mode == 1 ? kPedalSoft : kPedalSharp;
    for (int i = 0; i < 4; ++i)
        firstOrder(i).setFilter(m.types[i], m.hz[i], 0.0f);
    m_level.setTarget(m.level);
}

cDspEffectFarfisa::cDspEffectFarfisa()
    : cDspEffectTransistorOrgan(kLineCount, kRotaryDefaults), m_stored(kStoredIds, "cDspEffectFarfisa")
{
    setName("Farfisa");
    init();
}

// Runs from the constructor, after the members exist. m_finishing is cleared before initChain aims
// the output level at full.
void cDspEffectFarfisa::init()
{
    m_finishing = 0;
    m_stored.fill(0);
    // The pedal filter is not in this list, since voiceSample gates it with m_pedalBassSwitch,
    // which is set up separately below.
    for (cDspRegisterFilter* r : std::initializer_list<cDspRegisterFilter*> {
             &m_bass16, &m_strings16, &m_flute8, &m_oboe8, &m_trumpet8, &m_strings8, &m_flute4, &m_223Filter })
    {
        r->getSwitch().setTime(kSwitchSeconds);
        r->getSwitch().setTarget(0.0f);
    }
    m_223Filter.setBrilliance(1);
    m_pedalBassSwitch.setTime(kSwitchSeconds);
    m_pedalBassSwitch.setTarget(0.0f);
    m_pedalBassFilter.setSharpSoftMode(0);
    initChain();
}

// Bus place k carries line k, the index voiceSample uses for its inputs. After a failed allocation
// every place gets -1, which means no line.
void cDspEffectFarfisa::assignBuses()
{
    const cDspBusLine lines = busOf({ 0, 1, 2, 3, 4 });
    setSourceBuses(lines);
    setInputBus(lines);
}

// Drops the audio held in the lines and filters and moves the fades straight to their targets, so
// the next block starts at the chosen registration instead of ramping into it. Stored values and
// targets are kept.
void cDspEffectFarfisa::reset()
{
    clearLines();
    for (cDspRegisterFilter* r :
         std::initializer_list<cDspRegisterFilter*> { &m_bass16, &m_strings16, &m_flute8, &m_oboe8, &m_trumpet8,
                                                      &m_strings8, &m_flute4, &m_223Filter, &m_pedalBassFilter })
    {
        r->reset();
        r->getSwitch().setStartToTarget();
    }
    m_pedalBassFilter.settleLevel();
    m_pedalBassSwitch.setStartToTarget();
    resetChain();
}

void cDspEffectFarfisa::setFinished()
{
    // From here holdsOutputAtZero is true, so an expression change arriving during the fade sets
    // the target to 0 again instead of reopening the output.
    m_finishing = 1;
    m_output.setTarget(0.0f);
}

// The output fade advances in renderChain, so this turns true only after enough samples were
// rendered following setFinished. A low level alone, for example from expression 0, does not
// count.
bool cDspEffectFarfisa::isFinished()
{
    if (m_finishing == 0 || static_cast<double>(m_output.getCurrent()) >= kFinishedLevel)
        return false;
    cLog::getInstance()->print(cLog::kInfo, "cDspEffectFarfisa Finished!!!");
    return true;
}

// Maps a parameter id to the fade it controls. A null result tells setSwitch that the id is not a
// switch with a fade, which makes setRegisterParameter merely store the value.
cDspFade* cDspEffectFarfisa::switchOf(int id)
{
    switch (id)
    {
    case kBass16:
        return &m_bass16.getSwitch();
    case kStrings16:
        return &m_strings16.getSwitch();
    case kFlute8:
        return &m_flute8.getSwitch();
    case kOboe8:
        return &m_oboe8.getSwitch();
    case kTrumpet8:
        return &m_trumpet8.getSwitch();
    case kStrings8:
    case kStrings4:
        return &m_strings8.getSwitch();
    case kFlute4:
        return &m_flute4.getSwitch();
    case k223:
        return &m_223Filter.getSwitch();
    case kPedalBass:
        return &m_pedalBassSwitch;
    default:
        return nullptr;
    }
}

float cDspEffectFarfisa::getSwitchTarget(int id) const
{
    // The cast lets the one id table in switchOf serve const callers too; the fade is only read
    // here.
    const cDspFade* fade = const_cast<cDspEffectFarfisa*>(this)->switchOf(id);
    return fade != nullptr ? fade->getTarget() : 0.0f;
}

bool cDspEffectFarfisa::setSwitch(int id, int value)
{
    cDspFade* fade = switchOf(id);
    if (fade == nullptr)
        return false;
    const int v = std::clamp(value, 0, 1);
    // Has to come before the footage test below, which reads both stored values. With 1012 and
    // 1014 both at 1, setting 1012 to 0 leaves 1014 at 1, so the shared path keeps target 1.
    m_stored.store(id, v);
    // Strings 4' has no path of its own: either footage opens the Strings 8' path.
    const bool on =
        id == kStrings8 || id == kStrings4 ? m_stored.get(kStrings8) != 0 || m_stored.get(kStrings4) != 0 : v != 0;
    fade->setTarget(on ? 1.0f : 0.0f);
    // Logs the resulting target, not the value received: in that same case the 1012 line shows 1.
    logSwitch(id, fade->getTarget());
    return true;
}

// Brilliance and the pedal voicing retune filters, so they are handled before setSwitch, which
// knows only fades.
void cDspEffectFarfisa::setRegisterParameter(int id, int value)
{
    const int v = std::clamp(value, 0, 1);
    if (id == kBrilliance)
    {
        // Stored as a switch; the shelf is flat only for exactly 1.
        m_stored.store(id, v);
        m_223Filter.setBrilliance(value);
        cLog::getInstance()->print(cLog::kInfo, "m_223Filter setBrilliance: %d", value);
    }
    else if (id == kPedalSoft)
    {
        m_stored.store(id, v);
        m_pedalBassFilter.setSharpSoftMode(v);
        cLog::getInstance()->print(cLog::kInfo, "m_pedalBassFilter setSharpSoftMode: %d", v);
    }
    else if (!setSwitch(id, value))
    {
        // 1001..1005: six further switches, only kept.
        m_stored.store(id, v);
    }
}

void cDspEffectFarfisa::setParameter(int id, int value)
{
    // The order must follow the fields of ChainIds. The rotary group covers 1021..1031 and the
    // amplifier group 1036..1043, both addressed by offset from their first id.
    static constexpr ChainIds kChain = { kExpressionValue, kExpressionMinimum, kSendLevel,   kVibratoOn,
                                         kVibratoMode,     kRotaryFirst,       kRotaryModel, kAmpFirst };
    // 1006 lies inside the range but has no storage slot, so it is dropped here before store could
    // log a refusal.
    if (id < 1001 || id > kAmpLast || id == 1006)
        return;
    if (id <= kPedalSoft)
        setRegisterParameter(id, value);
    else
        setChainParameter(kChain, id, value);
}

// Every fade and filter runs on each sample even while its switch is off, so a register that opens
// fades in from a filter already following the signal. The constants are the fixed mix weights of
// the registers.
float cDspEffectFarfisa::voiceSample(const float* in)
{
    // Strings, oboe and trumpet filter the sum of the first three lines, while bass, flutes, 2
    // 2/3' and pedal each take a single line.
    const float all = in[0] + in[1] + in[2];
    float sum = m_bass16.getSwitch().step() * m_bass16.process(in[0]);
    sum = mulD(0.94, m_strings16.getSwitch().step() * m_strings16.process(all)) + sum;
    sum = mulD(0.62, m_flute8.getSwitch().step() * m_flute8.process(in[1])) + sum;
    sum = sum + m_oboe8.getSwitch().step() * m_oboe8.process(all);
    sum = sum + m_trumpet8.getSwitch().step() * m_trumpet8.process(all);
    sum = mulD(0.3, m_strings8.getSwitch().step() * m_strings8.process(all)) + sum;
    sum = mulD(0.5, m_flute4.getSwitch().step() * m_flute4.process(in[2])) + sum;
    sum = mulD(0.302, m_223Filter.getSwitch().step() * m_223Filter.process(in[3])) + sum;
    // Voicing level and switch are separate fades, so changing sharp or soft while the pedal is
    // off does not open it. With the switch fully on, soft ends at 0.27 · 1.74, about 0.47 of the
    // filtered line.
    const float pedal = m_pedalBassFilter.stepLevel() * m_pedalBassFilter.process(in[4]) * m_pedalBassSwitch.step();
    sum = mulD(1.74, pedal) + sum;

    return sum;
}

void cDspEffectFarfisa::render(cBlockBuffer** inputs, cBlockBuffer** outputs)
{
    const float* lines[kLineCount];
    for (int k = 0; k < kLineCount; ++k)
        lines[k] = readInput(inputs[k]);
    // Left, right and send, in the order renderChain adds to them. An output without a block
    // points at the discard buffer, so the sample loop needs no null test.
    float* const out[3] = { writeOutput(outputs[0]), writeOutput(outputs[1]), writeOutput(outputs[2]) };
    beginChain();
    for (int i = 0; i < kDspBlockSize; ++i)
    {
        const float in[kLineCount] = { lines[0][i], lines[1][i], lines[2][i], lines[3][i], lines[4][i] };
        // 0.708, about -3 dB, scales the signal between the amplifier and the rotary speaker.
        renderChain(voiceSample(in), 0.708, out, i);
    }
}
