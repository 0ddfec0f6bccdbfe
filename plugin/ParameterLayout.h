#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The processor's complete parameter set: ids, names, ranges, defaults and texts, in the order
// hosts see them (39 fixed, 291 effect, 130 temperament parameters).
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

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // "EFX" + slot + "type" + type + "param" + index, slot counted from 0.
    static juce::String getEfxParameterId(int slot, int type, int index);

    // "temperament_N" + key.
    static juce::String getTemperamentKeyId(int key);

    // "C", "C#", ... "B" for note % 12.
    static const char* getNoteName(int note);
};
