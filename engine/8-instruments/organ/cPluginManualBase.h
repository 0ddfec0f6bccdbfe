#pragma once

#include "cPluginCommonBase.h"
#include "cPluginInterface.h"
#include "cPluginManualVirtualKeyboard.h"

#include <cstdint>

class cPluginContainer;
class cXPreset;

// One manual of a multi-manual organ (types 8, 10, 11, 12). The sound's program selects the
// organ (program / 3) and the manual (program % 3: 0 Upper, 1 Lower, 2 Pedal). All manuals of
// one organ share one organ object, kept in the synth's shared slots under a path of bank
// LSB, bank MSB and program / 3: the first manual creates it, the last one deletes it. A
// manual keeps its own keys and pedals and passes what happens on them to the organ object.
// Audio thread only.
class cPluginManualBase
    : public cPluginInterface
    , public cPluginManualVirtualKeyboardDelegate
{
public:
    static constexpr int kPathSize = 64;

    ~cPluginManualBase() override = default;

    void connect(cPluginContainer* container) override;
    void disconnect(cPluginContainer* container) override;
    void setup() override { connectCommon(); }
    void keyOn(int key, int velocity) override { m_keyboard.keyOn(key, velocity); }
    void keyOff(int key, int velocity) override { m_keyboard.keyOff(key, velocity); }
    void controlChange(int cc, int value) override;
    void effectParameterChange(int id, int value) override;
    void parameterChange(int id, int value) override;
    void tuningChange() override;
    void programChange() override;

    // The organ object of the type; null when it cannot be made.
    virtual cPluginCommonBase* createCommon() = 0;
    // Builds the path with the type's format and attaches.
    virtual void connectCommon() = 0;
    virtual void onDisconnect() {}

    // cPluginManualVirtualKeyboardDelegate
    CMidiChannel* getMidiChannel() override;
    void virtualKeyOn(int key, int velocity) override;
    void virtualKeyOff(int key, int velocity) override;

    bool isAttached() const { return m_attached; }
    bool isConnected() const { return m_connected; }
    cPluginContainer* getContainer() const { return m_container; }
    cXPreset* getPreset() const { return m_preset; }
    int getManualIndex() const { return static_cast<int>(m_manualIndex); }
    const char* getPath() const { return m_path; }
    cPluginCommonBase* getCommon() const { return m_common; }
    const cPluginManualVirtualKeyboard& getKeyboard() const { return m_keyboard; }

protected:
    // The path from format (three %d: bank LSB, bank MSB, program / 3) and attaches with
    // program % 3; nothing without a preset.
    void connectCommon(const char* format);
    void attachCommon(int manualIndex, const char* path);

private:
    void detachCommon();

    bool m_attached = false;
    bool m_connected = false;
    cPluginContainer* m_container = nullptr;
    cXPreset* m_preset = nullptr;
    std::uint32_t m_manualIndex = 0;
    char m_path[kPathSize] = {};
    cPluginCommonBase* m_common = nullptr;
    bool m_volumeLatched = false;
    std::uint8_t m_latchedVolume = 100;
    cPluginManualVirtualKeyboard m_keyboard;
};
