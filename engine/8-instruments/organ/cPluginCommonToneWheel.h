#pragma once

#include "cPluginCommonWithEffect.h"
#include "cToneWheelGenerator.h"

#include <cstdint>

class cDspEffect;
class cSynthVoice;
class cPluginCommonToneWheel;

// The organ's mains hum (tag 26): sounds while any wheel runs.
class cHumNoise
{
public:
    virtual ~cHumNoise() = default;

    int m_key = 36;
    bool m_on = false;
    int m_volume = 64;
    cPluginVoiceRef m_voices[cToneWheel::kMaxVoices] = {
        { nullptr, 0 }, { nullptr, 0 }, { nullptr, 0 }, { nullptr, 0 }
    };
    int m_voiceCount = 0;
};

// The rotary speaker's motor noise (tag 29): a loop while it turns fast, one slow noise when
// it slows down.
class cLeslieNoise
{
public:
    virtual ~cLeslieNoise() = default;

    bool m_fastLoop = false;
    cPluginVoiceRef m_voices[cToneWheel::kMaxVoices] = {
        { nullptr, 0 }, { nullptr, 0 }, { nullptr, 0 }, { nullptr, 0 }
    };
    int m_voiceCount = 0;
    int m_fastKey = 61;
    int m_slowKey = 60;
    int m_switch = 0;
    int m_speed = 0;
    int m_stop = 0;
    int m_volume = 64;
};

// The tone-wheel organ (type 8), shared by its Upper, Lower and Pedal manuals. Every wheel
// that a closed contact reaches plays as one voice per zone of tag 23, with three output-line
// gains equal to its output sums; keys only change which wheels sound and how loud. Around
// them: hum, key-click bursts and rotary noise from the bank, and the tone-wheel effect host
// driven by effect parameters. Audio thread only.
class cPluginCommonToneWheel : public cPluginCommonWithEffect
{
public:
    static constexpr int kWheelTag = 23;
    static constexpr int kHumTag = 26;
    static constexpr int kKeyOnBurstTag = 27;
    static constexpr int kKeyOffBurstTag = 28;
    static constexpr int kRotaryNoiseTag = 29;

    cPluginCommonToneWheel();
    ~cPluginCommonToneWheel() override;

    void onRegisterCommon(cPluginManualBase* manual) override;
    void onUnregisterCommon(cPluginManualBase* manual) override;
    void onRegisterManual(cPluginManualBase* manual) override;
    void onKeyOn(int manual, int key, int velocity) override;
    void onKeyOff(int manual, int key, int velocity) override;
    void onControlChange(int manual, int cc, int value) override;
    void onEffectPrmChange(int manual, int id, int value) override;
    void onPrmChange(int manual, int id, int value) override;
    void onAllKeyOff(int manual) override;

    cToneWheel& getWheel(int number) { return *m_generator.getWheel(number); }
    const cManualKeyboard& getKeyboard(int manual) const { return m_keyboards[manual]; }
    const char* getSetName() const { return m_setName; }
    bool isPercussionTriggered() const { return m_percussionTriggered; }
    const cHumNoise& getHum() const { return m_hum; }
    const cLeslieNoise& getRotaryNoise() const { return m_rotaryNoise; }
    float getLeakageDb() const { return m_leakageDb; }

private:
    void pressKey(int manual, int key);
    void releaseKey(int manual, int key);
    void updateWheel(cToneWheel& wheel);
    void updateAllWheels();
    void startWheel(cToneWheel& wheel, const float sums[3]);
    void setDrawbar(int manual, int bar, int position);
    void setManualVolume(int manual, int value);
    void retypePercussion();
    bool setPercussionTypes(int manual, bool percussion);
    void checkPercussion();
    void setPercussionManual(int manual);
    bool anyKeyPressed(int manual) const;
    void setLeakage(int value);
    void gateHum();
    void startHum();
    void stopHum();
    void setHumVolume(int value);
    void playBurst(int manual, bool keyOn);
    void checkRotaryNoise();
    void startFastLoop();
    void stopFastLoop();
    void playSlowNoise();
    void setRotaryNoiseVolume(int value);
    // Starts a voice for each zone of the current manual's preset; null container: none.
    int startVoices(int key, int velocity, int tag, int bus, const float gains[3], bool oneShot,
                    cPluginVoiceRef* records, int* recordCount, int capacity, const char* perVoiceLine);
    void logWheel(const char* format, const cToneWheel& wheel, const float sums[3]) const;
    const char* manualName(int manual) const;
    void applyDefaultRegistrations();

    cToneGenerator m_generator;
    cLeakageControl m_mainControl;
    cLeakageControl m_leakageControl;
    cManualKeyboard m_keyboards[3];
    cHumNoise m_hum;
    cLeslieNoise m_rotaryNoise;
    bool m_percussionOn = false;
    int m_percussionOption = 1;
    int m_percussionHarmonic = 0;
    bool m_percussionTriggered = false;
    int m_percussionManual = 0;
    int m_keyOnBurstVolume = 64;
    int m_keyOffBurstVolume = 64;
    float m_leakageDb = 0.0f;
    int m_organType = 0;
    const char* m_setName = "";
};
