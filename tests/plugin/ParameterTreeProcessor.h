/*
 * Gives tests a JUCE processor whose parameter tree is built from chosen families: the product's
 * by default, or the product's with one more added. FamiliesWithExtra copies the fixed families
 * into a vector of its own and describes that storage as a ParameterFamilies, which the processor
 * turns into its layout. The processor itself renders no audio and stores no state.
 */
#pragma once

#include "plugin/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace q8m_test
{
// The product's families plus one family that only a test adds, after the fixed ones.
class FamiliesWithExtra
{
public:
    explicit FamiliesWithExtra(ParameterFamily extra)
    {
        const ParameterFamilies& product = getParameterFamilies();
        fixed.assign(product.fixed, product.fixed + product.fixedCount);
        fixed.push_back(extra);
        // The pointer is taken after push_back, which may move the elements. It refers to fixed,
        // so that vector must not grow later and must live as long as families is used.
        families = { fixed.data(), fixed.size(), product.temperament };
    }

    std::vector<ParameterFamily> fixed;
    ParameterFamilies families {};
};

// Just enough processor to hold the parameter tree of the given families.
class ParameterTreeProcessor : public juce::AudioProcessor
{
public:
    // The tree registers its parameters with this processor while it is constructed, so
    // getParameters() lists them at once. The null pointer means that changes have no undo
    // manager.
    explicit ParameterTreeProcessor(const ParameterFamilies& families = getParameterFamilies())
        : parameters(*this, nullptr, ParameterLayout::kStateType, ParameterLayout::createParameterLayout(families))
    {}

    const juce::String getName() const override { return "Parameters"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    juce::AudioProcessorValueTreeState parameters;
};
} // namespace q8m_test
