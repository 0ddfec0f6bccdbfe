#pragma once

#include "ParameterHandles.h"
#include "ParameterLayout.h"
#include "cEfxTable.h"
#include "cVelocityCompander.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// Where the synchronisation sends what changed; the processor, or a test's recorder.
class ParameterSyncTarget
{
public:
    virtual ~ParameterSyncTarget() = default;

    // The tone index the sound parameter selected.
    virtual int getSelectedTone() const = 0;
    virtual void sendTone(int toneIndex) = 0;
    virtual void sendControlChange(int controller, int value) = 0;
    // RPN number, data entry MSB (and LSB), then the null RPN.
    virtual void sendRpn(int number, int msb, int lsb, bool withLsb) = 0;
    virtual void sendSystemSysex(int id, int value) = 0;
    virtual void sendEfxSysex(int id, int value) = 0;
    virtual void sendMasterVolume(float gain) = 0;
    virtual void setVelocityPoints(const cVelocityCompander::Points& points) = 0;
};

// Compares every parameter with the value last sent and turns each change into an engine event,
// in the order of the synchronisation steps. The bindings (parameter, where its value goes, its
// cache) are made once from the parameter rows; a synchronisation only walks them: it neither
// allocates nor looks anything up by name. Audio thread, except prepare (message thread).
class ParameterSync
{
public:
    static constexpr int kSlotCount = ParameterLayout::kEfxSlotCount;
    static constexpr int kTypeCount = cEfxTable::kTypeCount;
    static constexpr int kParamCount = cEfxTable::kMaxParams;
    // Cache value of a parameter that has never been sent.
    static constexpr int kNeverSent = -1000;

    // Binds the parameters the handles reach (a tree the layout of the same families made).
    void prepare(const ParameterHandles& handles);

    // One synchronisation: force sends every row whose step obeys a forced resend.
    void sync(ParameterSyncTarget& target, bool force);

    // A new engine: the rows that reach the engine are sent again when they differ from 0
    // (effect parameters always); the tone, expression assignment and velocity points keep theirs.
    void resetEngineCache();

    // Message thread: the effect parameter goes out at the next synchronisation even when unchanged.
    void requestEfxResend(int slot, int type, int index);

    // The expression assignment last taken (the audio path turns controller 11 into 95 with 1).
    int getExpressionAssign() const { return expressionAssign; }

private:
    struct Binding
    {
        const ParameterRow* row = nullptr;
        juce::AudioParameterInt* intParameter = nullptr;
        juce::AudioParameterFloat* floatParameter = nullptr;
        juce::AudioParameterBool* boolParameter = nullptr;
        const char* name = "";
        int address = 0;
        // Position within its step, for the log lines that number the rows.
        int number = 0;
        float last = 0.0f;

        float read() const;
    };

    void syncBinding(ParameterSyncTarget& target, Binding& binding, bool force);
    void send(ParameterSyncTarget& target, const Binding& binding, float value);
    void syncEfxParameters(ParameterSyncTarget& target, bool force);
    void syncVelocityCurve(ParameterSyncTarget& target);

    std::vector<Binding> bindings;
    int expressionAssign = 0;
    bool velocityChanged = false;
    cVelocityCompander::Points velocityPoints {};
    juce::AudioParameterInt* efxTypeParams[kSlotCount] = {};
    juce::AudioParameterInt* efxParams[kSlotCount][kTypeCount][kParamCount] = {};
    const char* efxNames[kSlotCount][kTypeCount][kParamCount] = {};
    int lastEfxParamValues[kSlotCount][kTypeCount][kParamCount] = {};
    // Per [slot][type] one bit per parameter index; set on the message thread.
    std::atomic<std::uint16_t> efxParamResend[kSlotCount][kTypeCount] = {};
    static_assert(kParamCount <= 16, "one bit per effect parameter");
};
