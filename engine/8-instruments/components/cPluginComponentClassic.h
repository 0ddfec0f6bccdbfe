#pragma once

#include "cPluginComponentKeyed.h"
#include "cPluginShortening.h"
#include "cRtMemory.h"

#include <list>

class cXPreset;

// One stop of a register: a preset of the sound's own bank, its volume and whether it sounds
// through the host's tremulant.
class cOrganStop
{
public:
    virtual ~cOrganStop() = default;

    const cXPreset* m_preset = nullptr; // null when the bank has none
    int m_volume = 127;
    bool m_tremulant = true;
};

// A register: on or off, with one of its four stops ("A" to "D") selected.
class cOrganRegister
{
public:
    static constexpr int kStopCount = 4;

    virtual ~cOrganRegister() = default;

    const cOrganStop& selected() const { return m_stops[m_stop]; }

    bool m_on = false;
    int m_stop = 0;
    cOrganStop m_stops[kStopCount];
};

using cOrganVoice = cPluginAllocatedVoice;

// The classic organ (type 7): seven registers of four stops each, every stop a preset of the
// same bank (bank MSB = register x 4 + stop). A register that is on sounds its selected stop
// (tag 20) on every held key, dry or through the host's tremulant, with the sample layer chosen
// by how quickly the key was struck again, and an off-noise (tag 21) at the key's release.
// Registers are switched by parameters (10 per register) or all at once by a crescendo
// controller (88 or 106).
class cPluginComponentClassic : public cPluginComponent
{
public:
    static constexpr int kRegisterCount = 7;
    static constexpr int kStopTag = 20;
    static constexpr int kOffNoiseTag = 21;
    static constexpr int kKeyCount = 128;
    using cVoiceList = std::list<cOrganVoice, cRtAllocator<cOrganVoice>>;

    // logsUnmatchedOffNoise: the off-noise line is written also when no zone matched.
    explicit cPluginComponentClassic(bool logsUnmatchedOffNoise = true);

    void connect(cPluginBase* plugin) override;
    void disconnect(cPluginBase* plugin) override;
    // Ends every stop voice; the keys are no longer held.
    void allNotesOff() override;
    void keyOn(int key, int velocity) override;
    void keyOff(int key, int velocity) override;
    // 88 and 106: the crescendo mask, bit r for register r.
    void controlChange(int cc, int value) override;
    // id = register x 10 + field: 0 on/off, 1 stop, 2-5 stop volumes, 6-9 stop tremulants.
    void parameterChange(int id, int value) override;

    const cOrganRegister& getRegister(int index) const { return m_registers[index]; }
    const cVoiceList& getVoices(int index) const { return m_voices[index]; }
    bool isHeld(int key) const { return key >= 0 && key < kKeyCount && m_heldVelocity[key] > 0; }

protected:
    // Empties the held keys and the key times; looks up the 28 stop presets of the preset's own
    // bank at that program number (none without a preset or bank).
    void resetDivision(const cXPreset* preset, int programNumber);
    // The voices of a stop; the model's by default.
    virtual int startStopVoices(int key, int velocity, int tag, const cPluginVoiceSetup& setup,
                                cRtVector<cPluginVoiceRef>* started);
    // The register volume (modulator source 20) of a stop's voices.
    virtual int getVoiceVolume(int stopVolume) const { return stopVolume; }
    // Every live voice of the register takes the selected stop's voice volume.
    void updateVoiceVolumes(int index);
    void registerOn(int index);
    void registerOff(int index);
    void releaseStops();

private:
    void setCrescendo(int mask);
    void startStop(int key, int velocity, int index, int layer);
    void stopKeyOff(int key, int velocity, int index);
    void playOffNoise(int key, int velocity, int index);
    void logRegisters() const;
    void setVolume(int index, int stop, int value);
    void setTremulant(int index, int stop, bool on);

    // Held keys in key-on order; the velocity of each, 0 when the key is up.
    int m_heldKeys[kKeyCount] = {};
    int m_heldCount = 0;
    int m_heldVelocity[kKeyCount] = {};
    cPluginShortening m_shortening;
    cPluginBase* m_plugin = nullptr;
    cOrganRegister m_registers[kRegisterCount];
    cVoiceList m_voices[kRegisterCount];
    // Recycled records, so that their voice vectors keep their room.
    cVoiceList m_spare;
    bool m_logsUnmatchedOffNoise;
};
