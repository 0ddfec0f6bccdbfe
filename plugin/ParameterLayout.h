#pragma once

#include "ParameterInstances.h"
#include "ParameterRows.h"
#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The processor's complete parameter set as JUCE parameters, made from the parameter rows and the
// effect table: ids, names, ranges, defaults and texts, in the order hosts see them (the fixed
// families, the slots' effect parameters, the temperament). Message thread.
class ParameterLayout
{
public:
    static constexpr int kFixedParameterCount = ParameterRows::kFixedParameterCount;
    static constexpr int kEfxSlotCount = ::kEfxSlotCount;
    static constexpr int kTemperamentKeyCount = ::kTemperamentKeyCount;

    // Value-tree type of the parameter state.
    static constexpr const char* kStateType = "Q8M_Parameters";

    // Every parameter the families make, the slots' effect parameters included.
    static int getParameterCount(const ParameterFamilies& families = getParameterFamilies());
    // The effect parameters of one slot: every type's parameters in the effect table.
    static int getEfxParametersPerSlot();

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
