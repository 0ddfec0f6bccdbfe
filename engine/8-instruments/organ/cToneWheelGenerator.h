#pragma once

#include "cPluginComponentKeyed.h"

#include <cstdint>

class cPluginCommonToneWheel;

// A level that scales a set of links: the main control (1.0) or the leakage control.
class cLeakageControl
{
public:
    virtual ~cLeakageControl() = default;

    float m_level = 1.0f;
};

// One drawbar of a manual: position 0-8 and its level, the manual volume as gain, and which
// organ outputs it feeds (type 0: output 0; 1: outputs 0 and 1, the percussion source; 2:
// output 2; 3: nothing).
class cBusBar
{
public:
    static constexpr float kPercussionSourceBoost = 1.38f;

    cBusBar() = default;
    cBusBar(const cBusBar&) = default;
    cBusBar(cBusBar&&) = default;
    cBusBar& operator=(const cBusBar&) = default;
    cBusBar& operator=(cBusBar&&) = default;
    virtual ~cBusBar() = default;

    // Clamped to 0-8; 3 dB per step with 8 at 0 dB, 0 silent. False when unchanged.
    bool setPosition(int position);
    static float levelOf(int position);
    // What the bar gives an output of its contacts, before links and leakage.
    float getVolume(int output) const;

    int m_index = 0;
    int m_position = 0;
    float m_level = 0.0f;
    float m_gain = 1.0f;
    int m_type = 0;
};

class cContact;
class cToneWheel;

// One link from a contact to a wheel: its own wheel at 0 dB, or a neighbour by leakage.
class cToneWheelLeakage
{
public:
    virtual ~cToneWheelLeakage() = default;

    float getVolume(int output) const;

    float m_gain = 0.0f; // linear
    cToneWheel* m_wheel = nullptr;
    const cContact* m_contact = nullptr;
    const cLeakageControl* m_control = nullptr;
};

// A key contact: it belongs to one bus bar and, closed, reaches its wheels through its links.
class cContact
{
public:
    virtual ~cContact() = default;

    float getVolume(int output) const { return m_busBar != nullptr ? m_busBar->getVolume(output) : 0.0f; }

    const cBusBar* m_busBar = nullptr;
    bool m_closed = false;
    // The contact's links, in its manual's link pool.
    cToneWheelLeakage* m_links = nullptr;
    int m_linkCount = 0;
};

// A key of a manual and its contacts, one per bus bar.
class cContactKey
{
public:
    static constexpr int kMaxContacts = 9;

    virtual ~cContactKey() = default;

    cContact m_contacts[kMaxContacts];
    int m_contactCount = 0;
    bool m_pressed = false;
};

// One tone wheel: a pitched tone (MIDI note = wheel + 23) that sounds as one voice per zone of
// tag 23 while any closed contact reaches it, at output gains equal to its three sums.
class cToneWheel
{
public:
    static constexpr int kMaxActiveLinks = 256;
    static constexpr int kMaxVoices = 4;

    virtual ~cToneWheel() = default;

    void addLink(const cToneWheelLeakage* link);
    void removeLink(const cToneWheelLeakage* link);
    // The sums of outputs 0, 1 and 2 from the active links.
    void computeSums(float sums[3]) const;

    int m_number = 0;
    int m_note = 0;
    bool m_running = false;
    cPluginVoiceRef m_voices[kMaxVoices] = { { nullptr, 0 }, { nullptr, 0 }, { nullptr, 0 }, { nullptr, 0 } };
    int m_voiceCount = 0;
    const cToneWheelLeakage* m_active[kMaxActiveLinks] = {};
    int m_activeCount = 0;
    float m_level = 0.0f;
    float m_sent[3] = {}; // outputs 0, 1, 2 as last sent to the voices
    bool m_enabled = true;
};

// The 91 wheels of the organ.
class cToneGenerator
{
public:
    static constexpr int kWheelCount = 91;

    virtual ~cToneGenerator() = default;

    cToneWheel* getWheel(int number) { return number >= 1 && number <= kWheelCount ? &m_wheels[number - 1] : nullptr; }

    cToneWheel m_wheels[kWheelCount];
};

// A manual's keys with their contacts and its bus bars (the matching transformer).
class cManualKeyboard
{
public:
    static constexpr int kMaxKeys = 88;
    static constexpr int kMaxBusBars = 9;
    static constexpr int kMaxLinks = 12000;

    virtual ~cManualKeyboard() = default;

    // Null outside the keys that have contacts.
    cContactKey* getKey(int key);
    // Room for count more links of a contact; null when the pool is full.
    cToneWheelLeakage* takeLinks(int count);

    const char* m_name = "";
    int m_lowestKey = 0;
    cContactKey m_keys[kMaxKeys];
    int m_keyCount = 0;
    cBusBar m_busBars[kMaxBusBars];
    int m_busBarCount = 0;
    cToneWheelLeakage m_linkPool[kMaxLinks];
    int m_linksUsed = 0;
};

// What a generator set builds: the wheels and the three manuals of an organ object.
struct cToneWheelParts
{
    cToneGenerator* generator;
    cManualKeyboard* manuals[3]; // Upper, Lower, Pedal
    const cLeakageControl* mainControl;
    const cLeakageControl* leakageControl;
};

// A generator set: builds a fresh organ's wheels, contacts and links. Stateless.
class cToneWheelType
{
public:
    virtual ~cToneWheelType() = default;

    virtual void build(const cToneWheelParts& parts) const = 0;
    virtual const char* getName() const = 0;

    // 0 C3, 1 A100, any other sub-type the silent set.
    static const cToneWheelType& forSubType(int subType);
};

// The manual contact's own wheel: the key's pitch moved by the drawbar's interval, folded back
// into wheels 13-91.
int manualContactWheel(int key, int contact);
// The pedal contact's own wheel of a position j (0-7), or 0 where the position has no list.
int pedalContactWheel(int key, int contact, int position);
