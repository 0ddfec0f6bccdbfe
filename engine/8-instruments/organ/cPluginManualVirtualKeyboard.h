#pragma once

#include <cstdint>

class CMidiChannel;

// What a manual's keyboard reports to its manual.
class cPluginManualVirtualKeyboardDelegate
{
public:
    virtual ~cPluginManualVirtualKeyboardDelegate() = default;

    virtual CMidiChannel* getMidiChannel() = 0;
    virtual void virtualKeyOn(int key, int velocity) = 0;
    virtual void virtualKeyOff(int key, int velocity) = 0;
};

// A held key of a manual and what holds it (the key states of the key-holding components).
class cPluginManualVirtualKey
{
public:
    cPluginManualVirtualKey() = default;
    cPluginManualVirtualKey(const cPluginManualVirtualKey&) = default;
    cPluginManualVirtualKey(cPluginManualVirtualKey&&) = default;
    cPluginManualVirtualKey& operator=(const cPluginManualVirtualKey&) = default;
    cPluginManualVirtualKey& operator=(cPluginManualVirtualKey&&) = default;
    virtual ~cPluginManualVirtualKey() = default;

    std::int32_t m_key = 0;
    std::int32_t m_state = 0;
};

// The key and pedal state of one organ manual: an organ key sounds from its first press until
// no hand or pedal holds it any more; pressing it again while it sounds strikes nothing.
// Audio thread only.
class cPluginManualVirtualKeyboard
{
public:
    static constexpr int kKeyCount = 128;

    virtual ~cPluginManualVirtualKeyboard() = default;

    // Clears the keys and takes the pedals from the delegate's channel.
    void connect(cPluginManualVirtualKeyboardDelegate* delegate);
    // Forgets the delegate when it is this one; held keys are not reported.
    void disconnect(cPluginManualVirtualKeyboardDelegate* delegate);
    void keyOn(int key, int velocity);
    void keyOff(int key, int velocity);
    // 64, 66, 120 and 123; others are ignored.
    void controlChange(int cc, int value);

    int getKeyCount() const { return m_keyCount; }
    // Held keys in the order they were first pressed.
    const cPluginManualVirtualKey& getKey(int index) const { return m_keys[index]; }
    bool isDamperDown() const { return m_damper; }
    bool isSostenutoDown() const { return m_sostenuto; }

private:
    int find(int key, bool heldOnly) const;
    // Reports the key off and removes it.
    void release(int index, int velocity);
    void setState(int index, int state, const char* name, int velocity);
    void damperUp();
    void sostenutoUp();
    void allKeysOff();

    cPluginManualVirtualKeyboardDelegate* m_delegate = nullptr;
    bool m_damper = false;
    bool m_sostenuto = false;
    // At most one entry per key.
    cPluginManualVirtualKey m_keys[kKeyCount];
    int m_keyCount = 0;
    bool m_sostenutoMarks[kKeyCount] = {};
};
