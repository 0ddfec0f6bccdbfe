#pragma once

#include "cPluginCommonWithEffect.h"
#include "cPluginComponentKeyed.h"
#include "cPluginManualBase.h"
#include "cRtMemory.h"

class cPluginCommonVox;
class cVoxToneOscillator;

// One drawbar bus of a manual: its step 0..8 sets its level, the manual volume its gain. It
// feeds the manual's own preamplifier line of the effect unit.
class cVoxBusBar
{
public:
    virtual ~cVoxBusBar() = default;

    const char* m_name = "";
    int m_step = 0;
    float m_level = 0.0f;
    float m_gain = 1.0f;
    int m_line = 0;
};

// What a key closes: one oscillator through one bus bar at a fixed gain.
class cVoxContact
{
public:
    cVoxContact() = default;
    cVoxContact(const cVoxContact&) = default;
    cVoxContact(cVoxContact&&) = default;
    cVoxContact& operator=(const cVoxContact&) = default;
    cVoxContact& operator=(cVoxContact&&) = default;
    virtual ~cVoxContact() = default;

    // Bus-bar level x bus-bar gain x contact gain.
    float getVolume() const { return m_busBar->m_level * m_busBar->m_gain * m_gain; }
    int getLine() const { return m_busBar->m_line; }

    cVoxToneOscillator* m_oscillator = nullptr;
    cVoxBusBar* m_busBar = nullptr;
    float m_gain = 0.0f;
    bool m_closed = false;
};

// One of the 96 tone oscillators (notes 119 down to 24): one sample voice per zone while a
// closed contact gives it a level; the keys only change the voices' three line levels.
class cVoxToneOscillator
{
public:
    static constexpr int kLineCount = 3;

    virtual ~cVoxToneOscillator() = default;

    int m_index = 0;
    int m_note = 0;
    bool m_sounding = false;
    cRtVector<cPluginVoiceRef> m_voices;
    // Room for every contact that reaches this oscillator, taken when the organ is set up.
    cRtVector<cVoxContact*> m_closed;
    float m_levels[kLineCount] = {};
    float m_lastLevels[kLineCount] = {};
};

// The contacts of one manual, key by key from key 21, and its bus bars.
class cVoxManualKeyboard
{
public:
    static constexpr int kFirstKey = 21;
    static constexpr int kMaxBars = 7;
    static constexpr int kMaxKeys = 88;

    virtual ~cVoxManualKeyboard() = default;

    // The key's contacts; null outside the keyboard.
    cVoxContact* contactsOf(int key);
    bool isDown(int key) const { return m_down[key - kFirstKey]; }

    const char* m_name = "";
    int m_keyCount = 0;
    int m_contactsPerKey = 0;
    int m_barCount = 0;
    cVoxBusBar m_bars[kMaxBars];
    cRtVector<cVoxContact> m_contacts;
    bool m_down[kMaxKeys] = {};
};

// The organ object of the Vox Continental (type 10): 96 tone oscillators that the keys of the
// Upper, Lower and Pedal manuals reach through contacts and bus bars, into the Vox effect unit
// (host 6), which takes the tone-bar volumes and the voicing. Audio thread only.
class cPluginCommonVox : public cPluginCommonWithEffect
{
public:
    static constexpr int kOscillatorCount = 96;
    static constexpr int kToneTag = 23;
    static constexpr int kManualCount = 3;

    void onRegisterCommon(cPluginManualBase* manual) override;
    // Ends every sounding oscillator, so the effect unit can finish, and releases it.
    void onUnregisterCommon(cPluginManualBase* manual) override;
    void onRegisterManual(cPluginManualBase* manual) override;
    void onKeyOn(int manual, int key, int velocity) override;
    void onKeyOff(int manual, int key, int velocity) override;
    void onControlChange(int manual, int cc, int value) override;
    void onEffectPrmChange(int manual, int id, int value) override;
    void onPrmChange(int manual, int id, int value) override;
    void onAllKeyOff(int manual) override;

    const cVoxToneOscillator& getOscillator(int index) const { return m_oscillators[index - 1]; }
    const cVoxManualKeyboard& getKeyboard(int manual) const { return m_keyboards[manual]; }

private:
    static bool isManual(int manual) { return manual >= 0 && manual < kManualCount; }
    void buildKeyboard(int manual);
    void reserveClosedContacts();
    void setBusBar(int manual, int bar, int value);
    void setToneBar(int manual, int toneBar, int value);
    void setManualVolume(int manual, int value, bool evaluate);
    void keyOff(int manual, int key);
    void evaluate(cVoxToneOscillator& oscillator);
    void evaluateAll();
    void start(cVoxToneOscillator& oscillator);
    void stop(cVoxToneOscillator& oscillator);
    cVoxToneOscillator& oscillatorOfNote(int note) { return m_oscillators[120 - note - 1]; }

    cVoxToneOscillator m_oscillators[kOscillatorCount];
    cVoxManualKeyboard m_keyboards[kManualCount];
};

// A manual of the Vox organ.
class cPluginManualVox : public cPluginManualBase
{
public:
    cPluginCommonBase* createCommon() override { return new cPluginCommonVox(); }
    void connectCommon() override { cPluginManualBase::connectCommon("/plugin/vox/%d/%d/%d"); }
};
