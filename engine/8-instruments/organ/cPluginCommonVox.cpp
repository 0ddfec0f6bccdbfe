/*
 * Plays an organ in which keys connect a fixed set of oscillators to bus bars. Registration lays
 * out the contacts of three keyboards, each with its oscillator, bar and measured gain; key events
 * then close or open those contacts. evaluate sums an oscillator's closed contacts per output line
 * and starts, re-levels or stops its voices, and bar or volume changes repeat this for all
 * oscillators. Tone bars and the remaining parameters go to the effect instead. Contacts point
 * into this object's oscillators and bars, and oscillators point back at closed contacts, so these
 * must stay in place while keys are down.
 */
#include "cPluginCommonVox.h"

#include "cOrganContacts.h"
#include "cPluginBase.h"
#include "cLog.h"
#include "cSynthVoice.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* kManualNames[cPluginCommonVox::kManualCount] = { "Upper", "Lower", "Pedal" };
constexpr const char* kBarNames[cVoxManualKeyboard::kMaxBars] = { "BAR_16", "BAR_8",   "BAR_4", "BAR_2",
                                                                  "BAR_II", "BAR_III", "BAR_IV" };
constexpr const char* kToneBarNames[] = { "S", "M" };
constexpr int kVolume = 7;
constexpr int kExpression = 11;
constexpr int kMaxStep = 8;
// Gain per bar step. The rise is uneven: step 4, the middle, gives about a fifth of full level.
constexpr float kStepLevels[kMaxStep + 1] = {
    0.0f, 0.0509f, 0.0678f, 0.1187f, 0.1951f, 0.3072f, 0.4753f, 0.7147f, 1.0f
};
constexpr int kToneVelocity = 127;
constexpr float kContactGainOffsetDb = 16.5f;

// Upper and lower manuals: 88 keys of 13 contacts, bus bar and note offset per contact.
constexpr int kManualKeys = 88;
constexpr int kManualContacts = 13;
constexpr int kManualBars = 7;
// Read together with the offsets below, contact by contact. Contact 4 feeds bar 4 (BAR_II) with
// the note 7 semitones above the key, and contact 5 feeds the same bar 28 above. Bars 4 to 6 thus
// mix two, three and four notes.
constexpr int kManualContactBars[kManualContacts] = { 0, 1, 2, 3, 4, 4, 5, 5, 5, 6, 6, 6, 6 };
constexpr int kManualOffsets[kManualContacts] = { -12, 0, 12, 24, 7, 28, 19, 24, 36, 19, 24, 28, 36 };
constexpr int kManualLowestNote = 36;
// Also the note of the first oscillator, 120 - 1, and the upper fold limit for the pedal.
constexpr int kManualHighestNote = 119;
// Measured levels (dB) of keys 21, 60 and 108; the keys between follow linearly, and up to 107
// they approach the top row without its two nearly silent contacts.
constexpr float kManualLevels21[kManualContacts] = { -43.5f, -38.0f, -33.6f, -30.0f, -29.5f, -28.2f, -28.5f,
                                                     -28.0f, -28.9f, -28.5f, -28.0f, -28.2f, -28.9f };
constexpr float kManualLevels60[kManualContacts] = { -26.9f, -26.5f, -26.8f, -26.7f, -27.3f, -25.6f, -26.0f,
                                                     -26.7f, -26.2f, -26.0f, -26.7f, -25.6f, -26.2f };
constexpr float kManualLevels107[kManualContacts] = { -25.9f, -19.0f, -29.3f, -29.3f, -23.5f, -29.3f, -22.7f,
                                                      -29.3f, -29.3f, -22.7f, -29.3f, -29.3f, -29.3f };
constexpr float kManualLevels108[kManualContacts] = { -25.9f, -19.0f, -29.3f, -29.3f, -23.5f, -93.4f, -22.7f,
                                                      -29.3f, -29.3f, -22.7f, -29.3f, -93.4f, -29.3f };

// Pedal: 52 keys of a 16' and an 8' contact; levels measured at keys 21, 24, 45 and 72.
constexpr int kPedalKeys = 52;
constexpr int kPedalContacts = 2;
constexpr int kPedalBars = 2;
constexpr int kPedalOffsets[kPedalContacts] = { -12, 0 };
constexpr int kPedalLowestNote = 24;
struct cPedalRow
{
    int key;
    float levels[kPedalContacts];
};
// Must stay in ascending key order with at least two rows, because pedalLevel searches it for a
// neighbouring pair.
constexpr cPedalRow kPedalRows[] = {
    { 21, { -40.0f, -34.0f } }, { 24, { -36.2f, -30.2f } }, { 45, { -27.0f, -26.9f } }, { 72, { -26.5f, -25.7f } }
};

// Effect parameters, clamped; the amplifier's pass unchanged.
constexpr cOrganEffectForward kEffectParameters[] = {
    { 32, 32, 1010, 0, 1 },    { 34, 34, 1011, 0, 5 },     { 36, 38, 1012, 0, 1 },     { 39, 39, 1015, 20, 100 },
    { 43, 43, 1019, 20, 100 }, { 40, 40, 1016, 300, 500 }, { 44, 44, 1020, 300, 500 }, { 41, 42, 1017, 2, 150 },
    { 45, 46, 1021, 2, 150 },  { 47, 47, 1009, 0, 127 },   { 49, 49, 1008, 0, 127 },   { 64, 64, 1023, 0, 1 },
    { 56, 63, 1024 },
};
constexpr int kLastParameter = 64;
constexpr int kExpressionEffectId = 1007;

// Bus bar ids and tone bar ids of each manual.
constexpr int kBarIds[cPluginCommonVox::kManualCount] = { 0, 14, 23 };
constexpr int kToneBarIds[cPluginCommonVox::kManualCount] = { 7, 21, 30 };
constexpr int kToneBarEffectIds[cPluginCommonVox::kManualCount] = { 1001, 1003, 1005 };

cLog* logger()
{
    return cLog::getInstance();
}

// Does not clamp: a key outside key0 to key1 continues the line. The two keys must differ, or the
// division has a zero divisor.
float interpolate(int key, int key0, float level0, int key1, float level1)
{
    return level0 + (level1 - level0) * static_cast<float>(key - key0) / static_cast<float>(key1 - key0);
}

// Key 60 gives the same level from either branch, so the curve has no jump there. Contact 0 at key
// 30 gets -43.5 + 16.6 * 9 / 39, about -39.7 dB. Key 108 takes its own row because two of its
// contacts fall far below their neighbours.
float manualLevel(int key, int contact)
{
    if (key <= 60)
        return interpolate(key, 21, kManualLevels21[contact], 60, kManualLevels60[contact]);
    if (key < 108)
        return interpolate(key, 60, kManualLevels60[contact], 107, kManualLevels107[contact]);
    return kManualLevels108[contact];
}

float pedalLevel(int key, int contact)
{
    int row = 0;
    // Stops at the second to last row, so that row + 1 is still inside the table.
    while (row + 2 < static_cast<int>(std::size(kPedalRows)) && key > kPedalRows[row + 1].key)
        ++row;
    const cPedalRow& low = kPedalRows[row];
    const cPedalRow& high = kPedalRows[row + 1];
    return interpolate(key, low.key, low.levels[contact], high.key, high.levels[contact]);
}

// Moves a note by octaves until it fits: 9 becomes 45 for a lowest note of 36, and 132 becomes 108
// for a highest of 119. The range must span at least an octave, or the second loop could drop
// below the lowest note.
int foldNote(int note, int lowest, int highest)
{
    while (note < lowest)
        note += 12;
    while (note > highest)
        note -= 12;
    return note;
}

// Lifts the measured level by the offset before converting it: -19 dB becomes -2.5 dB, a gain of
// about 0.75.
float contactGain(float decibels)
{
    return std::pow(10.0f, (decibels + kContactGainOffsetDb) / 20.0f);
}
} // namespace

// Contacts lie key after key in one array, so the result points at m_contactsPerKey consecutive
// entries. A key outside the keyboard gives null, which the key handlers check for.
cVoxContact* cVoxManualKeyboard::contactsOf(int key)
{
    const int index = key - kFirstKey;
    if (index < 0 || index >= m_keyCount)
        return nullptr;
    return m_contacts.data() + static_cast<std::size_t>(index * m_contactsPerKey);
}

// Numbers the oscillators, builds the keyboards, then sizes the closed lists. That order matters,
// as the last step counts the finished contacts by oscillator number. The expression is sent once
// the effect has been started.
void cPluginCommonVox::onRegisterCommon(cPluginManualBase* manual)
{
    logger()->print(cLog::kInfo, "onRegisterCommon: %s, manual:%d", manual->getPath(), manual->getManualIndex());
    cPluginCommonWithEffect::onRegisterCommon(manual);
    for (int i = 0; i < kOscillatorCount; ++i)
    {
        cVoxToneOscillator& oscillator = m_oscillators[i];
        // Numbers start at 1 and run downwards in pitch: oscillator 1 has note 119, oscillator 2
        // has 118.
        oscillator.m_index = i + 1;
        oscillator.m_note = 120 - oscillator.m_index;
        // Reserved now so that starting a note need not allocate while it stays within this many
        // voices.
        oscillator.m_voices.reserve(cPluginAllocatedVoice::kReservedVoices);
    }
    for (int m = 0; m < kManualCount; ++m)
        buildKeyboard(m);
    reserveClosedContacts();
    logger()->print(cLog::kInfo, "Plugin Component VOX: SETUP!!!!!!!!");
    startEffect(kDspEffectVox);
    sendEffect(kExpressionEffectId, getController(kExpression));
}

// Bars start at step 0, so the manual is silent until one is pulled. Each contact's gain is worked
// out here once, so playing needs no interpolation or power function.
void cPluginCommonVox::buildKeyboard(int manual)
{
    cVoxManualKeyboard& keyboard = m_keyboards[manual];
    const bool pedal = manual == 2;
    keyboard.m_name = kManualNames[manual];
    keyboard.m_keyCount = pedal ? kPedalKeys : kManualKeys;
    keyboard.m_contactsPerKey = pedal ? kPedalContacts : kManualContacts;
    keyboard.m_barCount = pedal ? kPedalBars : kManualBars;
    for (int b = 0; b < keyboard.m_barCount; ++b)
    {
        cVoxBusBar& bar = keyboard.m_bars[b];
        bar.m_name = kBarNames[b];
        bar.m_step = 0;
        bar.m_level = 0.0f;
        bar.m_gain = 1.0f;
        // Each manual reaches its own preamplifier.
        bar.m_line = manual;
    }
    keyboard.m_contacts.clear();
    // Reserves the final size, so adding the contacts does not move those already stored.
    keyboard.m_contacts.reserve(static_cast<std::size_t>(keyboard.m_keyCount * keyboard.m_contactsPerKey));
    for (int k = 0; k < keyboard.m_keyCount; ++k)
    {
        const int key = cVoxManualKeyboard::kFirstKey + k;
        keyboard.m_down[k] = false;
        for (int c = 0; c < keyboard.m_contactsPerKey; ++c)
        {
            cVoxContact contact;
            const int note = pedal ? foldNote(key + kPedalOffsets[c], kPedalLowestNote, kManualHighestNote)
                                   : foldNote(key + kManualOffsets[c], kManualLowestNote, kManualHighestNote);
            contact.m_oscillator = &oscillatorOfNote(note);
            // On the pedal each contact has its own bar, so the contact number serves as bar
            // number.
            contact.m_busBar = &keyboard.m_bars[pedal ? c : kManualContactBars[c]];
            contact.m_gain = contactGain(pedal ? pedalLevel(key, c) : manualLevel(key, c));
            keyboard.m_contacts.push_back(contact);
        }
    }
}

// Counts how many contacts lead to each oscillator, which is the most that can be closed at once,
// and reserves that much so that the lists need not grow during play. Clearing also drops pointers
// left from an earlier layout.
void cPluginCommonVox::reserveClosedContacts()
{
    int counts[kOscillatorCount] = {};
    for (const cVoxManualKeyboard& keyboard : m_keyboards)
    {
        for (const cVoxContact& contact : keyboard.m_contacts)
            ++counts[contact.m_oscillator->m_index - 1];
    }
    for (int i = 0; i < kOscillatorCount; ++i)
    {
        m_oscillators[i].m_closed.clear();
        m_oscillators[i].m_closed.reserve(static_cast<std::size_t>(counts[i]));
    }
}

// Stops the voices directly, without opening contacts. The key flags and closed lists are cleared
// when onRegisterCommon next rebuilds the keyboards.
void cPluginCommonVox::onUnregisterCommon(cPluginManualBase* manual)
{
    logger()->print(cLog::kInfo, "onUnregisterCommon: %s, manual:%d", manual->getPath(), manual->getManualIndex());
    cPluginCommonWithEffect::onUnregisterCommon(manual);
    // Oscillators left sounding would keep the effect unit running for ever.
    for (cVoxToneOscillator& oscillator : m_oscillators)
    {
        if (oscillator.m_sounding)
            stop(oscillator);
    }
    releaseEffect();
}

void cPluginCommonVox::onRegisterManual(cPluginManualBase* manual)
{
    logger()->print(cLog::kInfo, "onRegisterManual: %s, manual:%d", manual->getPath(), manual->getManualIndex());
    cPluginCommonWithEffect::onRegisterManual(manual);
    // Passes false to store the gain alone; the oscillators pick it up when they are next
    // evaluated.
    if (isManual(manual->getManualIndex()))
        setManualVolume(manual->getManualIndex(), getController(manual, kVolume), false);
}

// A key already down is ignored, so its contacts cannot be closed twice. The velocity is only
// logged; tones start at kToneVelocity.
void cPluginCommonVox::onKeyOn(int manual, int key, int velocity)
{
    if (!isManual(manual))
        return;
    cVoxManualKeyboard& keyboard = m_keyboards[manual];
    logger()->print(cLog::kInfo, "onKeyOn[%s]:%d, %d", keyboard.m_name, key, velocity);
    cVoxContact* contacts = keyboard.contactsOf(key);
    if (contacts == nullptr || keyboard.isDown(key))
        return;
    // evaluate is passed as a callback so that the oscillators reached by these contacts are
    // brought up to date.
    closeContacts(contacts, keyboard.m_contactsPerKey, [this](cVoxToneOscillator& o) { evaluate(o); });
    keyboard.m_down[key - cVoxManualKeyboard::kFirstKey] = true;
}

void cPluginCommonVox::onKeyOff(int manual, int key, int velocity)
{
    if (!isManual(manual))
        return;
    logger()->print(cLog::kInfo, "onKeyOff[%s]:%d, %d", m_keyboards[manual].m_name, key, velocity);
    keyOff(manual, key);
}

// Shared by onKeyOff and onAllKeyOff, which check the manual first. A key that is not down is
// ignored, which keeps closing and opening in pairs.
void cPluginCommonVox::keyOff(int manual, int key)
{
    cVoxManualKeyboard& keyboard = m_keyboards[manual];
    cVoxContact* contacts = keyboard.contactsOf(key);
    if (contacts == nullptr || !keyboard.isDown(key))
        return;
    openContacts(contacts, keyboard.m_contactsPerKey, [this](cVoxToneOscillator& o) { evaluate(o); });
    keyboard.m_down[key - cVoxManualKeyboard::kFirstKey] = false;
}

void cPluginCommonVox::onAllKeyOff(int manual)
{
    if (!isManual(manual))
        return;
    cVoxManualKeyboard& keyboard = m_keyboards[manual];
    logger()->print(cLog::kInfo, "onAllKeyOff[%s]", keyboard.m_name);
    for (int k = 0; k < keyboard.m_keyCount; ++k)
    {
        if (keyboard.m_down[k])
            keyOff(manual, cVoxManualKeyboard::kFirstKey + k);
    }
}

void cPluginCommonVox::onControlChange(int manual, int cc, int value)
{
    if (!isManual(manual))
        return;
    logger()->print(cLog::kInfo, "onControlChange[%s]:%d, %d", m_keyboards[manual].m_name, cc, value);
    if (cc == kVolume)
        setManualVolume(manual, std::clamp(value, 0, 127), true);
    else if (cc == kExpression)
        sendEffect(kExpressionEffectId, std::clamp(value, 0, 127));
}

void cPluginCommonVox::onEffectPrmChange(int manual, int id, int value)
{
    if (isManual(manual))
        logger()->print(cLog::kInfo, "onEffectPrmChange[%s]:%d, %d", m_keyboards[manual].m_name, id, value);
}

// The manual argument only has to be valid; the id chooses the manual that is changed. Id 16 moves
// bar 2 of the lower manual and id 22 its second tone bar, whoever sent them. What matches neither
// range goes to the effect table.
void cPluginCommonVox::onPrmChange(int manual, int id, int value)
{
    if (!isManual(manual))
        return;
    logger()->print(cLog::kInfo, "onPrmChange[%s]:%d, %d", m_keyboards[manual].m_name, id, value);
    if (id < 0 || id > kLastParameter)
        return;
    for (int m = 0; m < kManualCount; ++m)
    {
        if (id >= kBarIds[m] && id < kBarIds[m] + m_keyboards[m].m_barCount)
            return setBusBar(m, id - kBarIds[m], value);
        if (id == kToneBarIds[m] || id == kToneBarIds[m] + 1)
            return setToneBar(m, id - kToneBarIds[m], value);
    }
    forwardEffect(kEffectParameters, id, value);
}

// Values outside 0 to 8 end at the nearer limit. Step and level are changed together, since the
// contacts' volume depends on the level while the step serves comparison.
void cPluginCommonVox::setBusBar(int manual, int bar, int value)
{
    cVoxManualKeyboard& keyboard = m_keyboards[manual];
    cVoxBusBar& busBar = keyboard.m_bars[bar];
    if (value == busBar.m_step)
        return;
    const int step = std::clamp(value, 0, kMaxStep);
    if (step != busBar.m_step)
    {
        busBar.m_step = step;
        busBar.m_level = kStepLevels[step];
    }
    logger()->print(cLog::kInfo, "Plugin Component VOX BusBar: %s %d (%s)", busBar.m_name, value, keyboard.m_name);
    evaluateAll();
}

// Leaves the oscillators alone. Each manual has two consecutive effect ids, so the second tone bar
// of the lower manual goes out as 1004.
void cPluginCommonVox::setToneBar(int manual, int toneBar, int value)
{
    const int step = std::clamp(value, 0, kMaxStep);
    logger()->print(cLog::kInfo, "Plugin Component VOX Tone BusBar: %s %d (%s)", kToneBarNames[toneBar], step,
                    m_keyboards[manual].m_name);
    sendEffect(kToneBarEffectIds[manual] + toneBar, step);
}

// Squares the 0 to 127 value, so 64 gives about 0.254, and puts it in each bar of the manual.
// Oscillators are recomputed only if a gain changed and the caller asks for it.
void cPluginCommonVox::setManualVolume(int manual, int value, bool evaluate)
{
    const float ratio = static_cast<float>(value) / 127.0f;
    const float gain = ratio * ratio;
    cVoxManualKeyboard& keyboard = m_keyboards[manual];
    bool changed = false;
    for (int b = 0; b < keyboard.m_barCount; ++b)
    {
        if (keyboard.m_bars[b].m_gain != gain)
        {
            keyboard.m_bars[b].m_gain = gain;
            changed = true;
        }
    }
    if (changed && evaluate)
        evaluateAll();
}

void cPluginCommonVox::evaluateAll()
{
    for (cVoxToneOscillator& oscillator : m_oscillators)
        evaluate(oscillator);
}

// Sums the closed contacts afresh instead of adding and subtracting, so rounding errors cannot
// build up over many key events. The result decides between start, stop, new levels and nothing at
// all.
void cPluginCommonVox::evaluate(cVoxToneOscillator& oscillator)
{
    float* levels = oscillator.m_levels;
    std::fill(levels, levels + cVoxToneOscillator::kLineCount, 0.0f);
    float total = 0.0f;
    for (const cVoxContact* contact : oscillator.m_closed)
    {
        const int line = contact->getLine();
        const float volume = contact->getVolume();
        // A contact on an unknown line adds to neither the levels nor the total, so it cannot
        // start an oscillator without an audible line.
        if (line >= 0 && line < cVoxToneOscillator::kLineCount)
        {
            total += volume;
            levels[line] += volume;
        }
    }
    if (!oscillator.m_sounding)
    {
        if (total > 0.0f)
            start(oscillator);
        return;
    }
    // Negated so that a NaN total stops the oscillator as well.
    if (!(total > 0.0f))
        return stop(oscillator);
    // Moving one bar re-evaluates every oscillator; those whose levels stay the same need no voice
    // update or log line.
    if (std::equal(levels, levels + cVoxToneOscillator::kLineCount, oscillator.m_lastLevels))
        return;
    std::copy(levels, levels + cVoxToneOscillator::kLineCount, oscillator.m_lastLevels);
    for (const cPluginVoiceRef& ref : oscillator.m_voices)
    {
        // Skips a voice that no longer belongs to this oscillator, which must keep its own levels.
        if (!ref.isOwn())
            continue;
        std::copy(levels, levels + cVoxToneOscillator::kLineCount, ref.m_voice->m_lineLevel);
        ref.m_voice->updateVolume();
    }
    logger()->print(cLog::kInfo, "Plugin Component VOX Volume: %d(%f,%f,%f)(%d)", oscillator.m_index, levels[0],
                    levels[1], levels[2], oscillator.m_note);
}

// Starts voices at the levels evaluate has just written to m_levels.
void cPluginCommonVox::start(cVoxToneOscillator& oscillator)
{
    // Set before the checks below, so the oscillator counts as sounding even if no voice can
    // start, and evaluate does not try again until it has stopped.
    oscillator.m_sounding = true;
    const cPluginManualBase* manual = getCurrentManual();
    if (manual == nullptr || manual->getPreset() == nullptr || getContainer() == nullptr)
        return;
    cPluginVoiceSetup setup;
    setup.preset = manual->getPreset();
    setup.lineLevels = oscillator.m_levels;
    setup.fixedTuning = true;
    oscillator.m_voices.clear();
    const float* levels = oscillator.m_levels;
    if (startVoices(*this, oscillator.m_note, kToneVelocity, kToneTag, setup, &oscillator.m_voices) > 0)
        logger()->print(cLog::kInfo, "Plugin Component VOX On: %d(%f,%f,%f)(%d)", oscillator.m_index, levels[0],
                        levels[1], levels[2], oscillator.m_note);
    // Remembered so that the next evaluate sends levels only if they differ from those the voices
    // started with.
    std::copy(levels, levels + cVoxToneOscillator::kLineCount, oscillator.m_lastLevels);
}

// Releases the voices still owned and forgets them, then zeroes both level sets so that the
// oscillator is back in its idle state.
void cPluginCommonVox::stop(cVoxToneOscillator& oscillator)
{
    oscillator.m_sounding = false;
    for (const cPluginVoiceRef& ref : oscillator.m_voices)
    {
        if (ref.isOwn())
            ref.m_voice->noteOff();
    }
    oscillator.m_voices.clear();
    logger()->print(cLog::kInfo, "Plugin Component VOX Off: %d(%f)(%d)", oscillator.m_index, 0.0, oscillator.m_note);
    std::fill(oscillator.m_levels, oscillator.m_levels + cVoxToneOscillator::kLineCount, 0.0f);
    std::fill(oscillator.m_lastLevels, oscillator.m_lastLevels + cVoxToneOscillator::kLineCount, 0.0f);
}
