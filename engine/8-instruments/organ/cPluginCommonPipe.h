#pragma once

#include "cPluginCommonWithEffect.h"
#include "cPluginComponentClassic.h"
#include "cPluginManualBase.h"

class cPluginCommonPipe;
class cXPreset;

// One division of the pipe organ: the classic organ's seven registers of four stops, its
// shortening layers, tremulant bus and off-noises, with a volume of its own (controller 7)
// that scales every stop. Stop presets are those of the organ's program for this manual
// (bank MSB = register x 4 + stop). Its voices come from the organ object. Audio thread only.
class cPipeOrganManual : public cPluginComponentClassic
{
public:
    cPipeOrganManual();

    // Empties the held keys, takes the stop presets and starts at volume 127; the register
    // settings stay.
    void setUp(cPluginCommonPipe* owner, const char* name, int index, const cXPreset* preset);
    // value 0..127; when it changed, the voices of every register that is on follow.
    void setManualVolume(int value, bool updateVoices);
    int getManualVolume() const { return m_manualVolume; }
    const char* getName() const { return m_name; }
    int getIndex() const { return m_index; }

protected:
    int startStopVoices(int key, int velocity, int tag, const cPluginVoiceSetup& setup,
                        cRtVector<cPluginVoiceRef>* started) override;
    // (manual volume x stop volume + 64) / 127.
    int getVoiceVolume(int stopVolume) const override;

private:
    const char* m_name = "";
    int m_index = 0;
    int m_manualVolume = 127;
    cPluginCommonPipe* m_owner = nullptr;
};

// The organ object of the pipe organ (type 12): an Upper, Lower and Pedal division, an
// upper-to-lower coupler, register parameters that set a stop's volume by steps, and the pipe
// organ's effect unit (host 8). Audio thread only.
class cPluginCommonPipe : public cPluginCommonWithEffect
{
public:
    static constexpr int kDivisionCount = 3;
    static constexpr int kKeyCount = 128;

    void onRegisterCommon(cPluginManualBase* manual) override;
    // Ends every stop voice, so the effect unit can finish, and releases it.
    void onUnregisterCommon(cPluginManualBase* manual) override;
    void onRegisterManual(cPluginManualBase* manual) override;
    void onKeyOn(int manual, int key, int velocity) override;
    void onKeyOff(int manual, int key, int velocity) override;
    void onControlChange(int manual, int cc, int value) override;
    void onEffectPrmChange(int manual, int id, int value) override;
    void onPrmChange(int manual, int id, int value) override;
    void onAllKeyOff(int manual) override;

    const cPipeOrganManual& getDivision(int index) const { return m_divisions[index]; }
    bool isCoupled() const { return m_coupler != 0; }
    bool isKeyCoupled(int key) const { return isKey(key) && m_coupled[key]; }

private:
    static bool isKey(int key) { return key >= 0 && key < kKeyCount; }
    static bool isManual(int manual) { return manual >= 0 && manual < kDivisionCount; }
    cPipeOrganManual& upper() { return m_divisions[0]; }
    cPipeOrganManual& lower() { return m_divisions[1]; }
    void setRegister(cPipeOrganManual& division, int index, int value);
    void setCoupler(int value);
    void upperKeyOn(int key, int velocity);
    void upperKeyOff(int key, int velocity);
    void lowerKeyOff(int key, int velocity);

    cPipeOrganManual m_divisions[kDivisionCount];
    int m_coupler = 0;
    bool m_upperDown[kKeyCount] = {};
    bool m_lowerDown[kKeyCount] = {};
    // The lower division plays the key because of the coupler.
    bool m_coupled[kKeyCount] = {};
};

// A manual of the pipe organ.
class cPluginManualPipe : public cPluginManualBase
{
public:
    cPluginCommonBase* createCommon() override { return new cPluginCommonPipe(); }
    void connectCommon() override { cPluginManualBase::connectCommon("/plugin/pipe/%d/%d/%d"); }
};
