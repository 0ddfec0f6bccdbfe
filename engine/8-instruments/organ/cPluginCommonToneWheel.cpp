/*
 * Turns key, drawbar, controller and parameter events of three organ manuals into synthesizer
 * voices and effect parameters. A pressed key closes contacts, which link it to tone wheels;
 * updateWheel then compares a wheel's three output sums with those last sent and starts, re-levels
 * or stops its voices. Drawbar, volume and leakage changes reach sounding wheels through
 * updateAllWheels. Hum depends on whether some wheel runs, so gateHum comes after the wheel
 * updates of a key event. Long-running voices are remembered as a voice plus its serial and are
 * touched only while isOwn holds. onRegisterCommon builds the keyboards and wheels that the event
 * handlers work on.
 */
#include "cPluginCommonToneWheel.h"

#include "cPluginBase.h"
#include "cPluginManualBase.h"
#include "cXConveter.h"
#include "cXPreset.h"
#include "cXZoneIterator.h"
#include "CMidiChannel.h"
#include "cAudioProcessorThread.h"
#include "cDspEffect.h"
#include "cLog.h"
#include "cSynthInterfaces.h"
#include "cSynthVoice.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kUpper = 0;
constexpr int kLower = 1;
constexpr int kPedal = 2;
// Replaces the 36 that cHumNoise starts with, when onRegisterCommon sets up the hum.
constexpr int kHumKey = 60;
constexpr int kVolume = 7;
constexpr int kExpression = 11;
// Bus bars the percussion takes over on its manual: 4', 2 2/3' and 1'.
constexpr int kSecondBar = 3;
constexpr int kThirdBar = 4;
constexpr int kOneFootBar = 8;
// Bus bar types that setPercussionTypes hands out while percussion is on: 1 for the bar chosen by
// the harmonic setting, 3 for the 1' bar.
constexpr int kPercussionSourceType = 1;
constexpr int kSilentType = 3;
// Multiplies output 1 of a key-on burst; outputs 0 and 2 and the key-off burst stay as computed.
constexpr float kKeyOnBurstBoost = 1.7f;

// Indexed by bar number for the log. setDrawbar uses this one table for the upper and lower
// manuals and logs no name for the pedal.
constexpr const char* kBarNames[cManualKeyboard::kMaxBusBars] = {
    "UPPER_BAR_16", "UPPER_BAR_513", "UPPER_BAR_8",   "UPPER_BAR_4", "UPPER_BAR_223",
    "UPPER_BAR_2",  "UPPER_BAR_135", "UPPER_BAR_113", "UPPER_BAR_1",
};

// Effect parameters of the tone-wheel host.
enum : int
{
    kEffectPercussionTrigger = 1001,
    kEffectPercussionOn = 1002,
    kEffectPercussionOption = 1003,
    kEffectPercussionManual = 1006,
    kEffectExpression = 1010,
};

// The instrument parameters that only pass through to the host: id, lowest, highest, effect id.
struct cForward
{
    int id;
    int low;
    int high;
    int effectId;
};
// Each value is clamped to its range before it is sent: id 40 with value 700 goes out as 500 under
// effect id 1019. Ids that also change state in this class belong in the switch of onPrmChange,
// because a match here returns first.
constexpr cForward kForwards[] = {
    { 11, 0, 1, 1004 },     { 32, 0, 1, 1007 },     { 33, 0, 1, 1008 },   { 34, 0, 5, 1009 },   { 35, 0, 1, 1013 },
    { 39, 20, 100, 1018 },  { 40, 300, 500, 1019 }, { 41, 2, 150, 1020 }, { 42, 2, 150, 1021 }, { 43, 20, 100, 1022 },
    { 44, 300, 500, 1023 }, { 45, 2, 150, 1024 },   { 46, 2, 150, 1025 }, { 47, 0, 127, 1014 }, { 49, 0, 127, 1011 },
    { 50, 0, 1, 1012 },     { 64, 0, 1, 1026 },
};

// Square curve from a 0 to 127 setting to a gain: 127 gives 1, 64 gives about 0.254 and 0 gives 0.
float squared(int value)
{
    const float v = static_cast<float>(value) / 127.0f;
    return v * v;
}

// Unsigned, so the modulo operations in playBurst cannot yield a negative remainder.
std::uint32_t random32()
{
    return static_cast<std::uint32_t>(cXConveter::getRandom());
}
} // namespace

cPluginCommonToneWheel::cPluginCommonToneWheel()
{
    cLog::getInstance()->print(cLog::kInfo, "Allocate cPluginCommonToneWheel");
}

cPluginCommonToneWheel::~cPluginCommonToneWheel()
{
    cLog::getInstance()->print(cLog::kInfo, "Delete cPluginCommonToneWheel");
}

// Falls back to a constant for an index outside 0 to 2, which lets the event handlers log before
// they check the range.
const char* cPluginCommonToneWheel::manualName(int manual) const
{
    return manual >= 0 && manual < 3 ? m_keyboards[manual].m_name : "";
}

// Resets the instrument in a fixed order: the wheel set fills the keyboards, the effect starts,
// and then the default bars and the present expression value are applied. The expression comes
// after startEffect so that the newly started effect receives it.
void cPluginCommonToneWheel::onRegisterCommon(cPluginManualBase* manual)
{
    cLog* log = cLog::getInstance();
    log->print(cLog::kInfo, "onRegisterCommon: %s, manual:%d", manual->getPath(), manual->getManualIndex());
    cPluginCommonWithEffect::onRegisterCommon(manual);
    // Without a preset, sub-type 0 selects the wheel set.
    m_organType = manual->getPreset() != nullptr ? manual->getPreset()->getPluginSubType() : 0;
    m_hum.m_key = kHumKey;
    const cToneWheelType& set = cToneWheelType::forSubType(m_organType);
    // Hands over the addresses of this object's members, so build works directly on the keyboards
    // and wheels used by the key handlers.
    cToneWheelParts parts = {
        &m_generator, { &m_keyboards[0], &m_keyboards[1], &m_keyboards[2] }, &m_mainControl, &m_leakageControl
    };
    set.build(parts);
    m_setName = set.getName();
    log->print(cLog::kInfo, "Setup Organ Type: %s", m_setName);
    // Plain assignments: they neither retype bus bars nor send effect parameters.
    m_percussionOn = false;
    m_percussionHarmonic = 0;
    m_percussionTriggered = false;
    m_percussionOption = 1;
    m_percussionManual = kUpper;
    m_keyOnBurstVolume = 64;
    m_keyOffBurstVolume = 64;
    log->print(cLog::kInfo, "Plugin Component Organ Tone Wheel: SETUP!!!!!!!!");
    startEffect(kDspEffectToneWheel);
    applyDefaultRegistrations();
    sendEffect(kEffectExpression, getController(kExpression));
}

// Leaves each manual with one bar pulled to 8: bar 2 (8') on upper and lower, bar 0 on the pedal.
// It calls setPosition directly instead of setDrawbar, so no wheel is recomputed here.
void cPluginCommonToneWheel::applyDefaultRegistrations()
{
    for (int manual : { kUpper, kLower })
        m_keyboards[manual].m_busBars[2].setPosition(8);
    m_keyboards[kPedal].m_busBars[0].setPosition(8);
}

// Seeds the manual's bar gains from its volume controller. The wheels are not recomputed, so the
// gain takes effect when a wheel is next evaluated.
void cPluginCommonToneWheel::onRegisterManual(cPluginManualBase* manual)
{
    cLog::getInstance()->print(cLog::kInfo, "onRegisterManual: %s, manual:%d", manual->getPath(),
                               manual->getManualIndex());
    const int index = manual->getManualIndex();
    cPluginContainer* container = manual->getContainer();
    if (index >= 0 && index < 3 && container != nullptr)
    {
        const float gain = squared(container->getMidiChannel()->getController(kVolume));
        cManualKeyboard& keyboard = m_keyboards[index];
        for (int i = 0; i < keyboard.m_busBarCount; ++i)
            keyboard.m_busBars[i].m_gain = gain;
    }
    cPluginCommonWithEffect::onRegisterManual(manual);
}

// Releases the keys one by one instead of cutting voices, so that contacts, links and wheel state
// all return to rest together.
void cPluginCommonToneWheel::onUnregisterCommon(cPluginManualBase* manual)
{
    cLog::getInstance()->print(cLog::kInfo, "onUnregisterCommon: %s, manual:%d", manual->getPath(),
                               manual->getManualIndex());
    cPluginCommonWithEffect::onUnregisterCommon(manual);
    for (int m : { kUpper, kLower, kPedal })
        onAllKeyOff(m);
    gateHum();
    stopFastLoop();
    // Comes last because releasing the keys may still send the percussion trigger's 0 to the
    // effect.
    releaseEffect();
}

// The contacts close first: checkPercussion looks for pressed keys and gateHum for running wheels,
// so both need the state that pressKey leaves. The velocity is only logged; wheel voices and the
// key-on burst use 127.
void cPluginCommonToneWheel::onKeyOn(int manual, int key, int velocity)
{
    cLog::getInstance()->print(cLog::kInfo, "onKeyOn[%s]:%d, %d", manualName(manual), key, velocity);
    pressKey(manual, key);
    if (manual == m_percussionManual)
        checkPercussion();
    gateHum();
    playBurst(manual, true);
}

// Mirrors onKeyOn: opening the contacts first lets the last released key end the percussion
// trigger and the hum within the same event.
void cPluginCommonToneWheel::onKeyOff(int manual, int key, int velocity)
{
    cLog::getInstance()->print(cLog::kInfo, "onKeyOff[%s]:%d, %d", manualName(manual), key, velocity);
    releaseKey(manual, key);
    if (manual == m_percussionManual)
        checkPercussion();
    gateHum();
    playBurst(manual, false);
}

// Goes through releaseKey so that each link is taken off its wheel. Percussion and hum are checked
// once, after the loop, when the final key state is known, and no key-off burst is played.
void cPluginCommonToneWheel::onAllKeyOff(int manual)
{
    cLog::getInstance()->print(cLog::kInfo, "onAllKeyOff[%s]", manualName(manual));
    if (manual < 0 || manual >= 3)
        return;
    cManualKeyboard& keyboard = m_keyboards[manual];
    for (int k = 0; k < keyboard.m_keyCount; ++k)
    {
        if (keyboard.m_keys[k].m_pressed)
            releaseKey(manual, keyboard.m_lowestKey + k);
    }
    if (manual == m_percussionManual)
        checkPercussion();
    gateHum();
}

// Volume acts on the bus bars of the given manual, while expression goes to the shared effect
// whichever manual sent it. Other controllers are only logged.
void cPluginCommonToneWheel::onControlChange(int manual, int cc, int value)
{
    cLog::getInstance()->print(cLog::kInfo, "onControlChange[%s]:%d, %d", manualName(manual), cc, value);
    const int v = std::clamp(value, 0, 127);
    if (cc == kVolume)
        setManualVolume(manual, v);
    else if (cc == kExpression)
        sendEffect(kEffectExpression, v);
}

void cPluginCommonToneWheel::onEffectPrmChange(int manual, int id, int value)
{
    cLog::getInstance()->print(cLog::kInfo, "onEffectPrmChange[%s]:%d, %d", manualName(manual), id, value);
}

// The id alone decides the target, and the manual argument serves only the log: id 16 is bar 2 of
// the lower manual even if another manual sent it. Drawbar ids are tried first, then the forwarded
// ids, then the ones that change state here.
void cPluginCommonToneWheel::onPrmChange(int manual, int id, int value)
{
    cLog::getInstance()->print(cLog::kInfo, "onPrmChange[%s]:%d, %d", manualName(manual), id, value);
    if (id >= 0 && id <= 8)
        return setDrawbar(kUpper, id, value);
    if (id >= 14 && id <= 22)
        return setDrawbar(kLower, id - 14, value);
    if (id == 23 || id == 24)
        return setDrawbar(kPedal, id - 23, value);
    // Eight consecutive ids shifted by a fixed offset, 56 to 1027 up to 63 to 1034. Their values
    // are passed on unclamped.
    if (id >= 56 && id <= 63)
        return sendEffect(id + 971, value);
    for (const cForward& forward : kForwards)
    {
        if (forward.id == id)
            return sendEffect(forward.effectId, std::clamp(value, forward.low, forward.high));
    }
    // Both readings of the value are prepared here: the on/off cases treat 1 or more as on, the
    // volume cases use the full 0 to 127.
    const int binary = std::clamp(value, 0, 1);
    const int level = std::clamp(value, 0, 127);
    switch (id)
    {
    case 9:
        // Stored first, because retypePercussion and checkPercussion both read it. The effect is
        // told that percussion is on before checkPercussion may trigger it for keys already held.
        m_percussionOn = binary == 1;
        retypePercussion();
        sendEffect(kEffectPercussionOn, binary);
        checkPercussion();
        break;
    case 10:
        m_percussionOption = binary;
        sendEffect(kEffectPercussionOption, binary);
        break;
    case 12:
        m_percussionHarmonic = binary;
        retypePercussion();
        sendEffect(1005, binary);
        break;
    case 13:
        // The clamped value can only be 0 or 1, so percussion moves between upper and lower and
        // never to the pedal.
        setPercussionManual(binary);
        break;
    case 36:
        // Here and in the next two cases the new setting is stored first, since checkRotaryNoise
        // derives the fast state from all three together.
        m_rotaryNoise.m_switch = binary;
        checkRotaryNoise();
        sendEffect(1015, binary);
        break;
    case 37:
        m_rotaryNoise.m_speed = binary;
        checkRotaryNoise();
        sendEffect(1016, binary);
        break;
    case 38:
        m_rotaryNoise.m_stop = binary;
        checkRotaryNoise();
        sendEffect(1017, binary);
        break;
    case 51:
        setLeakage(level);
        break;
    case 52:
        setHumVolume(level);
        break;
    case 53:
        m_keyOnBurstVolume = level;
        break;
    case 54:
        m_keyOffBurstVolume = level;
        break;
    case 55:
        setRotaryNoiseVolume(level);
        break;
    default:
        break;
    }
}

// Closes the key's contacts and adds their links to the wheels they reach. A key outside the
// keyboard or already held is ignored, so a repeated key-on cannot add the same links twice.
void cPluginCommonToneWheel::pressKey(int manual, int key)
{
    if (manual < 0 || manual >= 3)
        return;
    cContactKey* contacts = m_keyboards[manual].getKey(key);
    if (contacts == nullptr || contacts->m_pressed)
        return;
    for (int c = 0; c < contacts->m_contactCount; ++c)
    {
        cContact& contact = contacts->m_contacts[c];
        if (contact.m_closed)
            continue;
        for (int i = 0; i < contact.m_linkCount; ++i)
        {
            // The wheel is evaluated after each link. If two links of one key reach the same
            // wheel, the first may start its voices and the second then just changes their level.
            contact.m_links[i].m_wheel->addLink(&contact.m_links[i]);
            updateWheel(*contact.m_links[i].m_wheel);
        }
        contact.m_closed = true;
    }
    contacts->m_pressed = true;
}

// Undoes pressKey. A wheel shared with another held key keeps sounding at a lower sum and stops
// only when its sums reach zero.
void cPluginCommonToneWheel::releaseKey(int manual, int key)
{
    if (manual < 0 || manual >= 3)
        return;
    cContactKey* contacts = m_keyboards[manual].getKey(key);
    if (contacts == nullptr || !contacts->m_pressed)
        return;
    for (int c = 0; c < contacts->m_contactCount; ++c)
    {
        cContact& contact = contacts->m_contacts[c];
        if (!contact.m_closed)
            continue;
        for (int i = 0; i < contact.m_linkCount; ++i)
        {
            // Passes the same link address that pressKey gave to addLink.
            contact.m_links[i].m_wheel->removeLink(&contact.m_links[i]);
            updateWheel(*contact.m_links[i].m_wheel);
        }
        contact.m_closed = false;
    }
    contacts->m_pressed = false;
}

// The format must take one integer, three floating-point values and one integer, in that order.
void cPluginCommonToneWheel::logWheel(const char* format, const cToneWheel& wheel, const float sums[3]) const
{
    // The sums in the order outputs 0, 2, 1.
    cLog::getInstance()->print(cLog::kInfo, format, wheel.m_number, static_cast<double>(sums[0]),
                               static_cast<double>(sums[2]), static_cast<double>(sums[1]), wheel.m_note);
}

// Brings a wheel's voices in line with its present sums. An idle wheel starts once the total is
// above zero; a running one stops when the total falls to zero, and otherwise gets new levels if a
// sum differs from m_sent. It can be called at any time, as it does nothing when the state already
// fits.
void cPluginCommonToneWheel::updateWheel(cToneWheel& wheel)
{
    if (!wheel.m_enabled)
        return;
    float sums[3];
    wheel.computeSums(sums);
    // Written as a negated comparison so that a NaN total counts as silent too.
    const bool silent = !(sums[0] + sums[1] + sums[2] > 0.0f);
    if (!wheel.m_running)
    {
        if (!silent)
            startWheel(wheel, sums);
        return;
    }
    if (silent)
    {
        wheel.m_running = false;
        for (int i = 0; i < wheel.m_voiceCount; ++i)
        {
            // The record may outlive its hold on the voice, so a voice that is no longer this
            // wheel's must not be released here.
            if (wheel.m_voices[i].isOwn())
                wheel.m_voices[i].m_voice->noteOff();
        }
        wheel.m_voiceCount = 0;
        cLog::getInstance()->print(cLog::kInfo, "Plugin Component Organ Tone Wheel Off: %d(%f)(%d)", wheel.m_number,
                                   0.0, wheel.m_note);
        std::fill(std::begin(wheel.m_sent), std::end(wheel.m_sent), 0.0f);
        return;
    }
    // Saves the voice update and the log line when nothing changed, as when updateAllWheels visits
    // a running wheel that the moved bar does not feed.
    if (std::equal(sums, sums + 3, wheel.m_sent))
        return;
    for (int i = 0; i < wheel.m_voiceCount; ++i)
    {
        if (!wheel.m_voices[i].isOwn())
            continue;
        // updateVolume follows the copy so that the voice takes up the levels just written.
        std::copy(sums, sums + 3, wheel.m_voices[i].m_voice->m_lineLevel);
        wheel.m_voices[i].m_voice->updateVolume();
    }
    logWheel("Plugin Component Organ Tone Wheel Volume: %d(%f,%f,%f)(%d)", wheel, sums);
    std::copy(sums, sums + 3, wheel.m_sent);
}

// Marks the wheel as running whether or not a zone matches. Such a wheel still counts for the hum,
// and it is not started again on each update.
void cPluginCommonToneWheel::startWheel(cToneWheel& wheel, const float sums[3])
{
    wheel.m_running = true;
    wheel.m_voiceCount = 0;
    // The velocity is fixed at 127, so the sums carry the loudness instead of the player's touch.
    const int started = startVoices(wheel.m_note, 127, kWheelTag, 0, sums, false, wheel.m_voices, &wheel.m_voiceCount,
                                    cToneWheel::kMaxVoices, nullptr);
    if (started > 0)
        logWheel("Plugin Component Organ Tone Wheel On: %d(%f,%f,%f)(%d)", wheel, sums);
    std::copy(sums, sums + 3, wheel.m_sent);
}

// Shared by wheels, hum, bursts and rotary noise: one voice for each zone of the current preset
// that matches key, velocity and tag. Returns how many started. records and recordCount belong
// together; pass null for both when the voices need not be found again. At most capacity voices
// are recorded, appended after those already counted.
int cPluginCommonToneWheel::startVoices(int key, int velocity, int tag, int bus, const float gains[3], bool oneShot,
                                        cPluginVoiceRef* records, int* recordCount, int capacity,
                                        const char* perVoiceLine)
{
    cPluginContainer* container = m_current != nullptr ? m_current->getContainer() : nullptr;
    const cXPreset* preset = m_current != nullptr ? m_current->getPreset() : nullptr;
    // Without a container or a preset there is nothing to play, and the caller's records stay as
    // they were.
    if (container == nullptr || preset == nullptr)
        return 0;
    cLog* log = cLog::getInstance();
    int started = 0;
    cXZoneIterator zone(preset, key, velocity, tag);
    for (zone.begin(); !zone.isEnd(); zone.next())
    {
        log->print(cLog::kInfo, "Found Voice: preset %d, instrument %d", zone.m_presetZoneIndex,
                   zone.m_instrumentZoneIndex);
        cSynthVoice* voice = container->allocateVoice();
        voice->m_voiceType = tag;
        // Bus line, levels and tuning are set before noteOn so that the note begins with them.
        // Callers use bus 1 for the rotary noise and bus 0 for everything else.
        if (getEffect() != nullptr)
            voice->setBusLine(getEffect()->getSourceBus(bus));
        std::copy(gains, gains + 3, voice->m_lineLevel);
        voice->setFixedTuning(true);
        voice->noteOn(key, velocity, zone);
        // The callers that ask for one-shot voices keep no record of them, so no noteOff comes
        // later; the release has to be arranged now.
        if (oneShot)
            voice->setImmediateRelease();
        // The serial is stored with the pointer so that isOwn can later tell whether the voice is
        // still this one.
        if (records != nullptr && *recordCount < capacity)
            records[(*recordCount)++] = cPluginVoiceRef(voice, voice->getSerial());
        if (perVoiceLine != nullptr)
            log->print(cLog::kInfo, "%s", perVoiceLine);
        ++started;
    }
    return started;
}

// Idle wheels are visited too, because a bar pulled out under a held key can make a silent wheel
// start.
void cPluginCommonToneWheel::updateAllWheels()
{
    for (cToneWheel& wheel : m_generator.m_wheels)
        updateWheel(wheel);
}

// A bar the keyboard lacks, or a position that setPosition reports as no change, ends here without
// a pass over the wheels. The log shows the stored position, not the requested one.
void cPluginCommonToneWheel::setDrawbar(int manual, int bar, int position)
{
    cManualKeyboard& keyboard = m_keyboards[manual];
    if (bar >= keyboard.m_busBarCount || !keyboard.m_busBars[bar].setPosition(position))
        return;
    updateAllWheels();
    if (manual != kPedal)
        cLog::getInstance()->print(cLog::kInfo, "Plugin Component Organ Tone Wheel BusBar: %s %d", kBarNames[bar],
                                   keyboard.m_busBars[bar].m_position);
}

// Gives the bars of one manual the same squared gain. The wheels are recomputed only if a gain
// really changed, so a repeated controller value costs no pass.
void cPluginCommonToneWheel::setManualVolume(int manual, int value)
{
    if (manual < 0 || manual >= 3)
        return;
    const float gain = squared(value);
    bool changed = false;
    cManualKeyboard& keyboard = m_keyboards[manual];
    for (int i = 0; i < keyboard.m_busBarCount; ++i)
    {
        changed = changed || keyboard.m_busBars[i].m_gain != gain;
        keyboard.m_busBars[i].m_gain = gain;
    }
    if (changed)
        updateAllWheels();
}

// Sets the types of the three percussion bars and reports whether one changed. On the upper manual
// with harmonic 0, bar 3 gets type 1, bar 4 keeps 0 and bar 8 gets 3; with percussion off the
// three go back to 0. The caller must recompute the wheels when this returns true.
bool cPluginCommonToneWheel::setPercussionTypes(int manual, bool percussion)
{
    cManualKeyboard& keyboard = m_keyboards[manual];
    // Bar index 8 is written below, so a keyboard with fewer than nine bars is left alone.
    if (keyboard.m_busBarCount <= kOneFootBar)
        return false;
    // The resting type differs by manual: 0 on the upper, 2 on the others.
    const int normal = manual == kUpper ? 0 : 2;
    const int source = m_percussionHarmonic == 0 ? kSecondBar : kThirdBar;
    bool changed = false;
    for (int bar : { kSecondBar, kThirdBar, kOneFootBar })
    {
        int type = normal;
        if (percussion)
            type = bar == kOneFootBar ? kSilentType : bar == source ? kPercussionSourceType : normal;
        changed = changed || keyboard.m_busBars[bar].m_type != type;
        keyboard.m_busBars[bar].m_type = type;
    }
    return changed;
}

// Needed after a change to the on flag, the harmonic or the manual, since the bar types are
// derived from all three.
void cPluginCommonToneWheel::retypePercussion()
{
    if (setPercussionTypes(m_percussionManual, m_percussionOn))
        updateAllWheels();
}

bool cPluginCommonToneWheel::anyKeyPressed(int manual) const
{
    const cManualKeyboard& keyboard = m_keyboards[manual];
    for (int k = 0; k < keyboard.m_keyCount; ++k)
    {
        if (keyboard.m_keys[k].m_pressed)
            return true;
    }
    return false;
}

// Sends the trigger only on a change. The first key down with percussion on sends 1, further keys
// played while one is held send nothing, and 0 follows when the last key is up or percussion is
// switched off.
void cPluginCommonToneWheel::checkPercussion()
{
    if (anyKeyPressed(m_percussionManual) && m_percussionOn)
    {
        if (!m_percussionTriggered)
        {
            sendEffect(kEffectPercussionTrigger, 1);
            m_percussionTriggered = true;
        }
    }
    else if (m_percussionTriggered)
    {
        sendEffect(kEffectPercussionTrigger, 0);
        m_percussionTriggered = false;
    }
}

void cPluginCommonToneWheel::setPercussionManual(int manual)
{
    if (manual == m_percussionManual)
        return;
    // The old manual gets its resting types back before the index changes; afterwards its bars
    // could no longer be found through m_percussionManual.
    if (setPercussionTypes(m_percussionManual, false))
        updateAllWheels();
    m_percussionManual = manual;
    retypePercussion();
    sendEffect(kEffectPercussionManual, manual);
    // Keys already held on the new manual count as triggered without a trigger being sent, so
    // percussion there waits until they are all released and a new key is played.
    m_percussionTriggered = anyKeyPressed(manual) && m_percussionOn;
}

// Two straight lines meet at 64: below it 24 dB are spread over 64 steps, above it 6 dB. So 32
// gives -12 dB, 64 gives 0 dB and 127 gives about +5.9 dB, while 0 stands apart at -100 dB.
void cPluginCommonToneWheel::setLeakage(int value)
{
    const float db = value <= 0   ? -100.0f
                     : value < 64 ? static_cast<float>(64 - value) * -24.0f / 64.0f
                                  : static_cast<float>(value - 64) * 6.0f / 64.0f;
    cLog::getInstance()->print(cLog::kInfo, "dbLekage = %f", static_cast<double>(db));
    if (db == m_leakageDb)
        return;
    m_leakageDb = db;
    // Converts decibels to a factor, -12 dB to about 0.25. The -100 dB setting becomes exactly
    // zero, so no trace of leakage is left in the sums.
    m_leakageControl.m_level = db < -99.0f ? 0.0f : std::pow(10.0f, db / 20.0f);
    updateAllWheels();
}

// Acts only when the running state and m_on disagree, so further keys do not restart the hum.
void cPluginCommonToneWheel::gateHum()
{
    const bool running = std::any_of(std::begin(m_generator.m_wheels), std::end(m_generator.m_wheels),
                                     [](const cToneWheel& wheel) { return wheel.m_running; });
    if (running && !m_hum.m_on)
    {
        // Set even at volume 0, where no voice starts: m_on follows the wheels, and the voice
        // count tells whether hum is really playing.
        m_hum.m_on = true;
        if (m_hum.m_volume >= 1)
            startHum();
    }
    else if (!running && m_hum.m_on)
    {
        m_hum.m_on = false;
        if (m_hum.m_voiceCount > 0)
            stopHum();
    }
}

void cPluginCommonToneWheel::startHum()
{
    // Twice the squared volume, so 127 gives a gain of 2 and 64 about 0.51.
    const float gain = 2.0f * squared(m_hum.m_volume);
    const float gains[3] = { gain, gain, gain };
    if (startVoices(m_hum.m_key, 127, kHumTag, 0, gains, false, m_hum.m_voices, &m_hum.m_voiceCount,
                    cToneWheel::kMaxVoices, nullptr) > 0)
        cLog::getInstance()->print(cLog::kInfo, "Plugin Component Organ Hum Noise On");
}

// Leaves m_on alone, because setHumVolume also uses this to silence the hum at volume 0 while
// wheels may still run.
void cPluginCommonToneWheel::stopHum()
{
    for (int i = 0; i < m_hum.m_voiceCount; ++i)
    {
        if (m_hum.m_voices[i].isOwn())
            m_hum.m_voices[i].m_voice->noteOff();
    }
    m_hum.m_voiceCount = 0;
    cLog::getInstance()->print(cLog::kInfo, "Plugin Component Organ Hum Noise Off.");
}

void cPluginCommonToneWheel::setHumVolume(int value)
{
    if (value == m_hum.m_volume)
        return;
    m_hum.m_volume = value;
    // With no voices to re-level, a volume above 0 starts the hum at once. Marking it as on lets
    // the next gateHum stop it if no wheel is running.
    if (m_hum.m_voiceCount == 0)
    {
        if (value > 0)
        {
            startHum();
            m_hum.m_on = true;
        }
        return;
    }
    if (value == 0)
    {
        stopHum();
        return;
    }
    const float gain = 2.0f * squared(value);
    for (int i = 0; i < m_hum.m_voiceCount; ++i)
    {
        if (!m_hum.m_voices[i].isOwn())
            continue;
        std::fill(m_hum.m_voices[i].m_voice->m_lineLevel, m_hum.m_voices[i].m_voice->m_lineLevel + 3, gain);
        m_hum.m_voices[i].m_voice->updateVolume();
    }
    cLog::getInstance()->print(cLog::kInfo, "Plugin Component Organ Hum Noise Volume.");
}

// Plays one noise burst whose level follows the manual's drawbars and volume, with random level
// and pitch so that repeated keys differ.
void cPluginCommonToneWheel::playBurst(int manual, bool keyOn)
{
    if (manual < 0 || manual >= 3 || m_current == nullptr || m_current->getPreset() == nullptr)
        return;
    // The played manual's bars summed per output as its contacts are.
    float sums[3] = {};
    const cManualKeyboard& keyboard = m_keyboards[manual];
    for (int i = 0; i < keyboard.m_busBarCount; ++i)
    {
        for (int output = 0; output < 3; ++output)
            sums[output] += keyboard.m_busBars[i].getVolume(output);
    }
    // With the manual's bars closed or its volume at zero there is no burst.
    if (sums[0] == 0.0f && sums[1] == 0.0f && sums[2] == 0.0f)
        return;
    int velocity = 127;
    // Gives 0 to 126. The zone search uses the velocity too, so the choice of zones can vary as
    // well as the sound.
    if (!keyOn)
        velocity = static_cast<int>(random32() % 127);
    // Ranges from 47/127 to 126/127, about 0.37 to 0.99. It enters the factor squared, which makes
    // the random part about 0.14 to 0.98.
    const float r = static_cast<float>(random32() % 80 + 47) / 127.0f;
    const float volume = static_cast<float>(keyOn ? m_keyOnBurstVolume : m_keyOffBurstVolume) / 127.0f;
    // The key-on volume is cubed and the key-off volume squared: at 64 that is about 0.13 against
    // 0.25 before the random part.
    const float factor = (keyOn ? volume * volume * volume : volume * volume) * r * r;
    // Key-on bursts use keys 54 to 65 and key-off bursts 57 to 62.
    const int key = keyOn ? 60 + static_cast<int>(random32() % 12) - 6 : 60 + static_cast<int>(random32() % 6) - 3;
    const float gains[3] = { sums[0] * factor, sums[1] * factor * (keyOn ? kKeyOnBurstBoost : 1.0f), sums[2] * factor };
    startVoices(key, velocity, keyOn ? kKeyOnBurstTag : kKeyOffBurstTag, 0, gains, true, nullptr, nullptr, 0,
                keyOn ? "Plugin Component Organ Burst Noise On" : "Plugin Component Organ Burst Noise Off");
}

// The fast loop needs switch and speed at 1 and stop at 0. Only a change of that combined state
// acts, so leaving it by whichever of the three settings stops the loop and plays the slow noise
// once.
void cPluginCommonToneWheel::checkRotaryNoise()
{
    const bool fast = m_rotaryNoise.m_switch == 1 && m_rotaryNoise.m_speed == 1 && m_rotaryNoise.m_stop != 1;
    if (fast == m_rotaryNoise.m_fastLoop)
        return;
    m_rotaryNoise.m_fastLoop = fast;
    if (fast)
    {
        startFastLoop();
        return;
    }
    stopFastLoop();
    playSlowNoise();
}

void cPluginCommonToneWheel::startFastLoop()
{
    const float gain = squared(m_rotaryNoise.m_volume);
    // The third output gets nothing, here and in the slow noise.
    const float gains[3] = { gain, gain, 0.0f };
    if (startVoices(m_rotaryNoise.m_fastKey, 127, kRotaryNoiseTag, 1, gains, false, m_rotaryNoise.m_voices,
                    &m_rotaryNoise.m_voiceCount, cToneWheel::kMaxVoices, nullptr) > 0)
        cLog::getInstance()->print(cLog::kInfo, "Plugin Component Leslie Noise FastLoop On");
}

// Does nothing without recorded voices, so onUnregisterCommon can call it without knowing whether
// the loop runs.
void cPluginCommonToneWheel::stopFastLoop()
{
    if (m_rotaryNoise.m_voiceCount == 0)
        return;
    for (int i = 0; i < m_rotaryNoise.m_voiceCount; ++i)
    {
        if (m_rotaryNoise.m_voices[i].isOwn())
            m_rotaryNoise.m_voices[i].m_voice->noteOff();
    }
    m_rotaryNoise.m_voiceCount = 0;
    cLog::getInstance()->print(cLog::kInfo, "Plugin Component Leslie Noise FastLoop Off.");
}

// Unrecorded one-shot: once started, its level no longer follows setRotaryNoiseVolume.
void cPluginCommonToneWheel::playSlowNoise()
{
    const float gain = squared(m_rotaryNoise.m_volume);
    const float gains[3] = { gain, gain, 0.0f };
    startVoices(m_rotaryNoise.m_slowKey, 127, kRotaryNoiseTag, 1, gains, true, nullptr, nullptr, 0,
                "Plugin Component Leslie Noise Slow On.");
}

// Stores the volume for the next start and re-levels the loop voices already playing.
void cPluginCommonToneWheel::setRotaryNoiseVolume(int value)
{
    m_rotaryNoise.m_volume = value;
    const float gain = squared(value);
    for (int i = 0; i < m_rotaryNoise.m_voiceCount; ++i)
    {
        if (!m_rotaryNoise.m_voices[i].isOwn())
            continue;
        cSynthVoice* voice = m_rotaryNoise.m_voices[i].m_voice;
        voice->m_lineLevel[0] = gain;
        voice->m_lineLevel[1] = gain;
        voice->m_lineLevel[2] = 0.0f;
        voice->updateVolume();
    }
    cLog::getInstance()->print(cLog::kInfo, "Plugin Component Leslie Noise FastLoop Volume.");
}
