#pragma once

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

struct cEfxParamInfo;

// One parameter as the rows make it: its row (null for a slot's effect parameter), id, name and
// where its value goes (the address with the slot's or the key's offset).
struct ParameterInstance
{
    const ParameterRow* row = nullptr;
    juce::String id;
    juce::String name;
    int address = 0;
    int slot = -1;
    int key = -1;
    // A slot's effect parameter: its effect type, index and entry of the effect table.
    int efxType = -1;
    int efxIndex = -1;
    const cEfxParamInfo* efx = nullptr;
};

// The processor's complete parameter set, made from the parameter rows and the effect table:
// ids, names, ranges, defaults and texts, in the order hosts see them (39 fixed, 291 effect,
// 130 temperament parameters).
class ParameterLayout
{
public:
    static constexpr int kFixedParameterCount = 39;
    static constexpr int kEfxSlotCount = 3;
    static constexpr int kEfxParametersPerSlot = 97;
    static constexpr int kTemperamentKeyCount = 128;
    static constexpr int kParameterCount =
        kFixedParameterCount + kEfxSlotCount * kEfxParametersPerSlot + 2 + kTemperamentKeyCount;

    // Value-tree type of the parameter state.
    static constexpr const char* kStateType = "Q8M_Parameters";

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout(
        const ParameterFamilies& families = getParameterFamilies());

    // Every parameter of the families in host order, the slots' effect parameters included.
    static void forEachParameter(const ParameterFamilies& families,
                                 const std::function<void(const ParameterInstance&)>& visit);

    // "EFX" + slot + "type" + type + "param" + index, slot counted from 0.
    static juce::String getEfxParameterId(int slot, int type, int index);

    // "temperament_N" + key.
    static juce::String getTemperamentKeyId(int key);

    // "C", "C#", ... "B" for note % 12.
    static const char* getNoteName(int note);
};
