#pragma once

#include "cDspFarfisaVoice.h"
#include "cPluginCommonWithEffect.h"
#include "cPluginManualBase.h"
#include "cRtMemory.h"

class cPluginCommonFarfisa;
class cFarfisaToneOscillator;

// A footage group's bus of one key range: on (position 8, level 1) when a tab of its footage
// is, off (position 0, level 0) else; the manual volume is its gain. Its register type is the
// footage's line of the effect host (0 16', 1 8', 2 4', 3 2 2/3', 4 pedal).
class cFarfisaBusBar
{
public:
    static constexpr int kOnPosition = 8;

    virtual ~cFarfisaBusBar() = default;

    // False when it was already so.
    bool setOn(bool on);

    int m_index = 0;
    int m_position = 0;
    float m_level = 0.0f;
    float m_gain = 1.0f;
    int m_type = 0;
};

// What a contact gives its oscillator.
class cFarfisaContactVolume
{
public:
    virtual float getVolume() const = 0;
    virtual int getType() const = 0;
    virtual ~cFarfisaContactVolume() = default;
};

// A key's link to one oscillator through the bus bar of its footage and key range.
class cFarfisaContact : public cFarfisaContactVolume
{
public:
    // Bus bar gain x bus bar level x contact gain.
    float getVolume() const override { return m_busBar->m_gain * m_busBar->m_level * m_gain; }
    int getType() const override { return m_busBar->m_type; }

    cFarfisaToneOscillator* m_oscillator = nullptr;
    cFarfisaBusBar* m_busBar = nullptr;
    float m_gain = 0.0f;
    bool m_closed = false;
};

// A key and its contacts, one per footage.
class cFarfisaKeyContact
{
public:
    static constexpr int kMaxContacts = 4;

    virtual ~cFarfisaKeyContact() = default;

    cFarfisaContact m_contacts[kMaxContacts];
    int m_contactCount = 0;
    bool m_pressed = false;
};

// One of the 73 oscillators (notes 36 to 108), bound to its voice for good: it sounds while its
// closed contacts give it a level, each register at the sum of its contacts' volumes.
class cFarfisaToneOscillator
{
public:
    static constexpr int kRegisterCount = cDspFarfisaVoice::kRegisterCount;

    virtual ~cFarfisaToneOscillator() = default;

    int m_number = 0;
    int m_note = 0;
    cPluginCommonFarfisa* m_owner = nullptr;
    bool m_running = false;
    cDspFarfisaVoice* m_voice = nullptr;
    // The active contacts; room for every contact that reaches it, taken at setup.
    cRtVector<cFarfisaContact*> m_closed;
    float m_sums[kRegisterCount] = {};
    float m_sent[kRegisterCount] = {};
};

// The organ's oscillators in order, oscillator n at n - 1.
class cFarfisaToneGenerator
{
public:
    static constexpr int kOscillatorCount = cDspFarfisaVoiceFactory::kVoiceCount;
    static constexpr int kLowestNote = 36;
    static constexpr int kHighestNote = 108;

    virtual ~cFarfisaToneGenerator() = default;

    cFarfisaToneOscillator& ofNote(int note) { return m_oscillators[note - kLowestNote]; }

    cFarfisaToneOscillator m_oscillators[kOscillatorCount];
};

// A manual's bus bars.
class cFarfisaSwitcher
{
public:
    static constexpr int kMaxBusBars = 14;

    virtual ~cFarfisaSwitcher() = default;

    cFarfisaBusBar m_busBars[kMaxBusBars];
    int m_busBarCount = 0;
};

// Keys from the lowest key up, with their contacts.
class cFarfisaContactKeyboard
{
public:
    static constexpr int kMaxKeys = 88;

    virtual ~cFarfisaContactKeyboard() = default;

    // Null outside the keyboard.
    cFarfisaKeyContact* getKey(int key);

    int m_lowestKey = 21;
    cFarfisaKeyContact m_keys[kMaxKeys];
    int m_keyCount = 0;
};

// A manual: its keys, its name and its bus bars.
class cFarfisaManualKeyboard : public cFarfisaContactKeyboard
{
public:
    const char* m_name = "";
    cFarfisaSwitcher m_switcher;
};

// The organ object of the Farfisa Compact Deluxe (type 11), shared by its Upper, Lower and
// Pedal manuals. It plays no samples: 73 oscillators, each bound to a synthesised voice of the
// organ's own pool, sound while keys close contacts that tabs switch through footage bus bars;
// a sounding voice writes into the five register lines of the Farfisa host (7), which voices,
// boosts and mixes them. Tabs and settings arrive as instrument parameters. Audio thread only.
class cPluginCommonFarfisa : public cPluginCommonWithEffect
{
public:
    static constexpr int kManualCount = 3;
    static constexpr int kUpperTabs = 10;
    static constexpr int kLowerTabs = 9;
    static constexpr int kPedalTabs = 2;
    static constexpr int kSwitches = 6;
    static constexpr int kMultitoneBooster = 5;

    ~cPluginCommonFarfisa() override;

    void onRegisterCommon(cPluginManualBase* manual) override;
    // Ends every sounding oscillator, so the effect unit can finish, and releases the unit.
    void onUnregisterCommon(cPluginManualBase* manual) override;
    void onRegisterManual(cPluginManualBase* manual) override;
    void onKeyOn(int manual, int key, int velocity) override;
    void onKeyOff(int manual, int key, int velocity) override;
    void onControlChange(int manual, int cc, int value) override;
    void onEffectPrmChange(int manual, int id, int value) override;
    void onPrmChange(int manual, int id, int value) override;
    void onTuningChange(int manual) override;
    void onAllKeyOff(int manual) override;

    // Oscillator n (1-73).
    const cFarfisaToneOscillator& getOscillator(int n) const { return m_generator.m_oscillators[n - 1]; }
    const cFarfisaManualKeyboard& getKeyboard(int manual) const { return m_keyboards[manual]; }
    const cDspFarfisaVoiceFactory* getVoices() const { return m_voices; }
    bool isUpperTabOn(int tab) const { return m_upperTabs[tab] != 0; }
    bool isLowerTabOn(int tab) const { return m_lowerTabs[tab] != 0; }
    bool isSwitchOn(int index) const { return m_switches[index] != 0; }

private:
    static bool isManual(int manual) { return manual >= 0 && manual < kManualCount; }
    void setUpOscillators();
    void setUpKeyboard(int manual);
    void reserveClosedContacts();
    void startEffectWithVoices();
    void pressKey(int manual, int key);
    void releaseKey(int manual, int key);
    void update(cFarfisaToneOscillator& oscillator);
    void updateAll();
    void start(cFarfisaToneOscillator& oscillator);
    void stop(cFarfisaToneOscillator& oscillator);
    void sendChangedRegisters(cFarfisaToneOscillator& oscillator, const char* format);
    void retune(cFarfisaToneOscillator& oscillator);
    double masterTuningSemitones() const;
    void setManualVolume(int manual, int value, bool update);
    void setManualTab(int manual, int tab, int value);
    bool switchFootages(int manual);
    void setPedalTab(int tab, int value);
    void setSwitch(int index, int value);

    cFarfisaToneGenerator m_generator;
    cFarfisaManualKeyboard m_keyboards[kManualCount];
    std::int32_t m_upperTabs[kUpperTabs] = {};
    std::int32_t m_switches[kSwitches] = {};
    std::int32_t m_pedalTabs[kPedalTabs] = {};
    std::int32_t m_lowerTabs[kLowerTabs] = {};
    // The organ's voices; its effect host keeps them once it runs.
    cDspFarfisaVoiceFactory* m_voices = nullptr;
    bool m_voicesKept = false;
};

// Type 11 "Farfisa Compact Deluxe (I-1968)": a manual of a Farfisa organ.
class cPluginManualFarfisa : public cPluginManualBase
{
public:
    cPluginCommonBase* createCommon() override { return new (std::nothrow) cPluginCommonFarfisa(); }
    void connectCommon() override { cPluginManualBase::connectCommon("/plugin/farfisa/%d/%d/%d"); }
};
