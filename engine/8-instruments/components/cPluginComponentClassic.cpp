/*
 * Turns key, controller and parameter events into voices for the registers' selected stops.
 * Key-ons add to a list of held keys; switching a register on walks that list to start its stop on
 * keys already down, and switching it off walks it to release them. A sounding key has one record
 * per register, which moves between m_spare and the register's list by splicing, so records are
 * reused. connect must come first, because it looks up the presets without which no stop sounds.
 * Derived classes can change how voices start and how loud they are through two virtual hooks.
 */
#include "cPluginComponentClassic.h"

#include "cPluginBase.h"
#include "cXPreset.h"
#include "cXfont.h"
#include "cLog.h"
#include "cSynthVoice.h"

#include <algorithm>

namespace
{
constexpr int kCrescendoControllers[] = { 88, 106 };
constexpr int kFieldsPerRegister = 10;
// Registers switched on later start at the lowest layer.
constexpr int kLaterLayer = 1;
// Bit 0 alone: after connect, register 0 is on and the other six are off.
constexpr int kFirstMask = 1;
constexpr int kRegisterVolumeSource = 20;
// Records built up front; a new one is allocated only when all of these are in use.
constexpr int kReservedVoices = 64;
} // namespace

cPluginComponentClassic::cPluginComponentClassic(bool logsUnmatchedOffNoise)
    : m_spare(kReservedVoices), m_logsUnmatchedOffNoise(logsUnmatchedOffNoise)
{}

void cPluginComponentClassic::connect(cPluginBase* plugin)
{
    m_plugin = plugin;
    const cXPreset* preset = plugin != nullptr ? plugin->getPreset() : nullptr;
    // Must run before setCrescendo: with no held keys left, switching register 0 on starts no
    // voices. Stop selection, volumes and tremulants are not reset here.
    resetDivision(preset, preset != nullptr ? preset->m_program.m_programNumber : 0);
    setCrescendo(kFirstMask);
}

void cPluginComponentClassic::resetDivision(const cXPreset* preset, int programNumber)
{
    m_heldCount = 0;
    std::fill(std::begin(m_heldVelocity), std::end(m_heldVelocity), 0);
    for (int r = 0; r < kRegisterCount; ++r)
    {
        for (int s = 0; s < cOrganRegister::kStopCount; ++s)
        {
            // Register 2 with stop 3, for example, looks up bank MSB 2 x 4 + 3 = 11. The LSB stays
            // that of the sound's own preset.
            const cXProgram program(static_cast<std::uint16_t>(programNumber),
                                    static_cast<std::uint16_t>(r * cOrganRegister::kStopCount + s),
                                    preset != nullptr ? preset->m_program.m_bankLsb : 0);
            m_registers[r].m_stops[s].m_preset =
                preset != nullptr && preset->m_font != nullptr ? preset->m_font->findPreset(program) : nullptr;
        }
    }
    m_shortening.reset();
}

int cPluginComponentClassic::startStopVoices(int key, int velocity, int tag, const cPluginVoiceSetup& setup,
                                             cRtVector<cPluginVoiceRef>* started)
{
    return startVoices(m_plugin, key, velocity, tag, setup, started);
}

void cPluginComponentClassic::disconnect(cPluginBase*)
{
    releaseStops();
}

void cPluginComponentClassic::allNotesOff()
{
    releaseStops();
}

// Registers stay on and keep their settings, so the next key-on sounds again. Clearing the held
// keys as well means a later key-off for one of them is ignored and plays no off-noise.
void cPluginComponentClassic::releaseStops()
{
    for (cVoiceList& list : m_voices)
    {
        for (const cOrganVoice& voice : list)
            voice.releaseVoices();
        // Splicing relinks the nodes without allocating or freeing, and leaves the register's list
        // empty.
        m_spare.splice(m_spare.end(), list);
    }
    m_heldCount = 0;
    std::fill(std::begin(m_heldVelocity), std::end(m_heldVelocity), 0);
}

void cPluginComponentClassic::keyOn(int key, int velocity)
{
    // Velocity 0 marks a key as up in m_heldVelocity, so it cannot be stored for a held key.
    // Refusing keys already held keeps m_heldKeys free of duplicates, and so within its 128
    // places.
    if (key < 0 || key >= kKeyCount || isHeld(key) || velocity <= 0)
        return;
    m_heldKeys[m_heldCount++] = key;
    m_heldVelocity[key] = velocity;
    const int layer = m_shortening.getShortening(key);
    for (int r = 0; r < kRegisterCount; ++r)
        startStop(key, velocity, r, layer);
}

void cPluginComponentClassic::keyOff(int key, int velocity)
{
    if (!isHeld(key))
        return;
    m_heldVelocity[key] = 0;
    // Closes the gap and keeps key-on order; the count then drops the leftover tail. Removing 64
    // from 60, 64, 67 leaves 60, 67, 67 with a count of 2.
    std::remove(m_heldKeys, m_heldKeys + m_heldCount, key);
    --m_heldCount;
    for (int r = 0; r < kRegisterCount; ++r)
    {
        // Registers that are off have no record for the key and play no noise, so both calls do
        // nothing for them.
        stopKeyOff(key, velocity, r);
        playOffNoise(key, velocity, r);
    }
    m_shortening.keyOff(key);
}

void cPluginComponentClassic::controlChange(int cc, int value)
{
    if (std::find(std::begin(kCrescendoControllers), std::end(kCrescendoControllers), cc) !=
        std::end(kCrescendoControllers))
        setCrescendo(value);
}

void cPluginComponentClassic::parameterChange(int id, int value)
{
    // Accepts ids 0 to 69; id 70 would give register 7, one past the last. Id 23 is register 2,
    // field 3: the volume of its second stop.
    if (id < 0 || id / kFieldsPerRegister >= kRegisterCount)
        return;
    const int r = id / kFieldsPerRegister;
    const int field = id - r * kFieldsPerRegister;
    cLog* log = cLog::getInstance();
    cOrganRegister& reg = m_registers[r];
    if (field == 0)
    {
        log->print(cLog::kInfo, "Register[%d]: %d (onoff)", r, value);
        if (value != 0)
            registerOn(r);
        else
            registerOff(r);
    }
    else if (field == 1)
    {
        log->print(cLog::kInfo, "Register[%d]: %d (palette)", r, value);
        if (value >= 0 && value < cOrganRegister::kStopCount && value != reg.m_stop)
        {
            // Saved first because registerOff clears m_on. The old stop's voices are released
            // before the selection changes, then held keys restart on the new stop; a register
            // that was off only remembers the selection.
            const bool on = reg.m_on;
            registerOff(r);
            reg.m_stop = value;
            if (on)
                registerOn(r);
        }
    }
    else if (field < 6)
    {
        log->print(cLog::kInfo, "Register[%d]: %d (volume%d)", r, value, field - 2);
        setVolume(r, field - 2, value);
    }
    else
    {
        log->print(cLog::kInfo, "Register[%d]: %d (tremulant%d)", r, value, field - 6);
        setTremulant(r, field - 6, value != 0);
    }
    logRegisters();
}

void cPluginComponentClassic::setVolume(int index, int stop, int value)
{
    cOrganRegister& reg = m_registers[index];
    const int volume = std::clamp(value, 0, 127);
    if (volume == reg.m_stops[stop].m_volume)
        return;
    // Stored even when the stop is not sounding; startStop reads it when the stop is next started.
    reg.m_stops[stop].m_volume = volume;
    if (reg.m_on && stop == reg.m_stop)
        updateVoiceVolumes(index);
}

void cPluginComponentClassic::updateVoiceVolumes(int index)
{
    const int volume = getVoiceVolume(m_registers[index].selected().m_volume);
    for (const cOrganVoice& record : m_voices[index])
    {
        for (const cPluginVoiceRef& ref : record.m_voices)
        {
            // Voices that are no longer this record's own are left alone, or the change would
            // reach someone else's note.
            if (!ref.isOwn())
                continue;
            ref.m_voice->m_componentSource20 = volume;
            ref.m_voice->updateModulators(kRegisterVolumeSource);
        }
    }
}

void cPluginComponentClassic::setTremulant(int index, int stop, bool on)
{
    cOrganRegister& reg = m_registers[index];
    if (on == reg.m_stops[stop].m_tremulant)
        return;
    reg.m_stops[stop].m_tremulant = on;
    if (!reg.m_on || stop != reg.m_stop)
        return;
    // Held keys restart on the other bus.
    registerOff(index);
    registerOn(index);
}

void cPluginComponentClassic::setCrescendo(int mask)
{
    char letters[kRegisterCount];
    for (int r = 0; r < kRegisterCount; ++r)
        letters[r] = (mask >> r) & 1 ? 'I' : 'O';
    cLog::getInstance()->print(cLog::kInfo, "CRESCENDO: %c%c%c%c%c%c%c", letters[0], letters[1], letters[2], letters[3],
                               letters[4], letters[5], letters[6]);
    for (int r = 0; r < kRegisterCount; ++r)
    {
        // Mask 5 (binary 101) switches registers 0 and 2 on and the other five off. Registers
        // already in the wanted state return early, so their voices play on undisturbed.
        if ((mask >> r) & 1)
            registerOn(r);
        else
            registerOff(r);
    }
}

void cPluginComponentClassic::registerOn(int index)
{
    if (m_registers[index].m_on)
        return;
    // Set before the loop, because startStop ignores a register that is off.
    m_registers[index].m_on = true;
    for (int i = 0; i < m_heldCount; ++i)
        startStop(m_heldKeys[i], m_heldVelocity[m_heldKeys[i]], index, kLaterLayer);
}

// Releases the held keys' voices without an off-noise, which belongs to a real key-off. The
// velocity passed on is the key-on's and is used only in the log.
void cPluginComponentClassic::registerOff(int index)
{
    if (!m_registers[index].m_on)
        return;
    m_registers[index].m_on = false;
    for (int i = 0; i < m_heldCount; ++i)
        stopKeyOff(m_heldKeys[i], m_heldVelocity[m_heldKeys[i]], index);
}

void cPluginComponentClassic::startStop(int key, int velocity, int index, int layer)
{
    const cOrganRegister& reg = m_registers[index];
    const cOrganStop& stop = reg.selected();
    if (!reg.m_on || stop.m_preset == nullptr)
        return;
    if (m_spare.empty())
        m_spare.emplace_back();
    auto record = m_spare.begin();
    // A recycled record can still carry references from its previous key; clearing them keeps the
    // vector's capacity.
    record->m_voices.clear();
    cPluginVoiceSetup setup;
    setup.preset = stop.m_preset;
    setup.zoneVelocity = layer;
    setup.bus = stop.m_tremulant ? 1 : 0;
    setup.registerVolume = getVoiceVolume(stop.m_volume);
    // When no voice starts, the record has not left m_spare, so there is nothing to undo.
    if (startStopVoices(key, velocity, kStopTag, setup, &record->m_voices) == 0)
        return;
    record->m_key = key;
    record->m_velocity = velocity;
    // Moves the record to the register's list, where stopKeyOff finds it by key.
    m_voices[index].splice(m_voices[index].end(), m_spare, record);
    cLog::getInstance()->print(cLog::kInfo, "Plugin Component Organ Stop KeyOn: %d(%d)(%d)(sh=%d)", key, velocity,
                               index, layer);
}

void cPluginComponentClassic::stopKeyOff(int key, int velocity, int index)
{
    cVoiceList& list = m_voices[index];
    auto record =
        std::find_if(list.begin(), list.end(), [key](const cOrganVoice& voice) { return voice.m_key == key; });
    if (record == list.end())
        return;
    record->releaseVoices();
    cLog::getInstance()->print(cLog::kInfo, "Plugin Component Organ Stop KeyStateOff: %d(%d)(%d)", key, velocity,
                               index);
    // Put at the front, so the record used last is the next one taken.
    m_spare.splice(m_spare.begin(), list, record);
}

void cPluginComponentClassic::playOffNoise(int key, int velocity, int index)
{
    const cOrganRegister& reg = m_registers[index];
    const cOrganStop& stop = reg.selected();
    if (!reg.m_on || stop.m_preset == nullptr)
        return;
    cPluginVoiceSetup setup;
    setup.preset = stop.m_preset;
    setup.registerVolume = getVoiceVolume(stop.m_volume);
    setup.oneShot = true;
    // With a null list the noise voices are not tracked: a later key-off, register change or
    // allNotesOff here does not release them.
    if (startStopVoices(key, velocity, kOffNoiseTag, setup, nullptr) == 0 && !m_logsUnmatchedOffNoise)
        return;
    cLog::getInstance()->print(cLog::kInfo, "Plugin Component Organ Stop Off Noise on: %d(%d)", key, velocity);
}

void cPluginComponentClassic::logRegisters() const
{
    char tab[kRegisterCount + 1] = {};
    char pal[kRegisterCount + 1] = {};
    for (int r = 0; r < kRegisterCount; ++r)
    {
        tab[r] = m_registers[r].m_on ? 'I' : 'O';
        // Stop 0 shows as A and stop 3 as D, one letter per register.
        pal[r] = static_cast<char>('A' + m_registers[r].m_stop);
    }
    cLog* log = cLog::getInstance();
    log->print(cLog::kInfo, "Register: %s (tab)", tab);
    log->print(cLog::kInfo, "Register: %s (pal)", pal);
}
