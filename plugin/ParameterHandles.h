#pragma once

#include "ParameterInstances.h"
#include "ParameterTable.h"
#include "cEfxTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <vector>

// One parameter of the tree with the row instance it was made from (its row, id, slot, key,
// effect-table entry, editor places). Empty (false) when the tree has no such parameter.
template <typename Parameter>
struct ParameterHandle
{
    Parameter* parameter = nullptr;
    const ParameterInstance* instance = nullptr;

    explicit operator bool() const { return parameter != nullptr; }
    Parameter* operator->() const { return parameter; }
    Parameter& operator*() const { return *parameter; }
    // Null for a slot's effect parameter, whose entry is instance->efx.
    const ParameterRow* row() const { return instance != nullptr ? instance->row : nullptr; }
};

using AnyParameterHandle = ParameterHandle<juce::RangedAudioParameter>;
using IntParameterHandle = ParameterHandle<juce::AudioParameterInt>;
using FloatParameterHandle = ParameterHandle<juce::AudioParameterFloat>;
using BoolParameterHandle = ParameterHandle<juce::AudioParameterBool>;

// What a played controller does to a parameter, from the row's feedback and reset columns.
struct ControllerFeedbackBinding
{
    enum class Action : std::uint8_t
    {
        setAsSent,   // the parameter takes the controller's value, the row's conversion undone
        resetToZero, // the parameter is set to 0
        effectManual // the slot's effect manual entry follows the controller
    };

    int controller = 0;
    Action action = Action::setAsSent;
    IntParameterHandle target;
};

// A parameter whose change the processor listens to, and what the change does.
struct ListenedParameter
{
    AnyParameterHandle handle;
    ParameterReaction reaction = ParameterReaction::none;
};

// Typed access to every parameter of a tree made from the rows, built once (message thread)
// after the tree: the processor, the synchronisation, the editor and a CLAP wrapper reach a
// parameter here instead of by id string. Read-only afterwards, so any thread may use it; the
// audio thread only reads pointers and isFedBackController.
class ParameterHandles
{
public:
    static constexpr int kEfxTypeCount = cEfxTable::kTypeCount;
    static constexpr int kEfxParamCount = cEfxTable::kMaxParams;
    static constexpr int kControllerCount = 128;

    explicit ParameterHandles(juce::AudioProcessorValueTreeState& tree,
                              const ParameterFamilies& families = getParameterFamilies());

    struct System
    {
        IntParameterHandle soundId;
        FloatParameterHandle masterTune;
        IntParameterHandle masterCoarse;
        IntParameterHandle masterFine;
        FloatParameterHandle masterVolume;
        IntParameterHandle masterPan;
        IntParameterHandle modulation;
    };
    struct Reverb
    {
        BoolParameterHandle enable;
        IntParameterHandle send;
        IntParameterHandle type;
    };
    struct Expression
    {
        IntParameterHandle assign;
        IntParameterHandle dummy;
    };
    struct Temperament
    {
        IntParameterHandle preset;
        IntParameterHandle root;
    };
    struct VelocityCurve
    {
        IntParameterHandle preset;
    };

    System system;
    Reverb reverb;
    Expression expression;
    Temperament temperament;
    VelocityCurve velocityCurve;

    // Every parameter in host order (index = host parameter index).
    int size() const { return static_cast<int>(all.size()); }
    AnyParameterHandle at(int index) const;
    AnyParameterHandle find(const juce::String& id) const;
    template <typename Visit>
    void forEach(Visit&& visit) const
    {
        for (const AnyParameterHandle& handle : all)
            visit(handle);
    }

    // The parameters of a synchronisation step in send order (by address).
    const std::vector<AnyParameterHandle>& inStep(SyncStep step) const;

    // Assignable control i (0..5), reverb value i (level, damping, size, width, pre-delay), velocity
    // point i (ppp .. max), the tuning of a key, a slot's effect type and switch.
    IntParameterHandle control(int i) const;
    IntParameterHandle reverbValue(int i) const;
    IntParameterHandle velocityPoint(int i) const;
    IntParameterHandle temperamentKey(int key) const;
    IntParameterHandle efxType(int slot) const;
    BoolParameterHandle efxOn(int slot) const;
    int countInStep(SyncStep step) const { return static_cast<int>(inStep(step).size()); }

    // The slot's current effect type, within the effect table.
    int currentEfxType(int slot) const;
    // The slot's parameter for entry index of an effect type; empty where the type has no such entry.
    IntParameterHandle efx(int slot, int type, int index) const;
    // The slot's parameter for entry index of its current type.
    IntParameterHandle efx(int slot, int index) const { return efx(slot, currentEfxType(slot), index); }

    // The parameters on one place of the editor, in host order.
    std::vector<AnyParameterHandle> placedOn(EditorPlace place) const;

    // Controller feedback from the rows: whether the processor mirrors a played controller, and
    // what it does with it, in host order of the parameters.
    bool isFedBackController(int controller) const;
    const std::vector<ControllerFeedbackBinding>& getControllerFeedback() const { return feedback; }
    // Message thread: sets the parameters a played controller mirrors into; a slot's effect
    // manual goes to effectManual (slot, value).
    void applyControllerFeedback(int controller, int value,
                                 const std::function<void(int slot, int value)>& effectManual) const;

    // The parameters whose change does something besides being sent.
    const std::vector<ListenedParameter>& getListened() const { return listened; }

private:
    template <typename Parameter>
    static ParameterHandle<Parameter> typed(const AnyParameterHandle& handle);
    template <typename Parameter>
    ParameterHandle<Parameter> typedInStep(SyncStep step, int position) const;
    template <typename Parameter>
    ParameterHandle<Parameter> named(const char* id) const;

    void bind(juce::AudioProcessorValueTreeState& tree);
    void bindNamed();
    void bindFeedback();

    std::vector<ParameterInstance> instances;
    std::vector<AnyParameterHandle> all;
    std::array<std::vector<AnyParameterHandle>, static_cast<std::size_t>(SyncStep::count)> steps;
    std::array<std::array<std::array<IntParameterHandle, kEfxParamCount>, kEfxTypeCount>, kEfxSlotCount> efxHandles {};
    std::vector<ControllerFeedbackBinding> feedback;
    std::array<bool, kControllerCount> fedBack {};
    std::vector<ListenedParameter> listened;

    JUCE_DECLARE_NON_COPYABLE(ParameterHandles)
};
