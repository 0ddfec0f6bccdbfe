/*
 * Makes the default data folder with DataFolderMaker and plays its factory presets through the
 * processor. SetUp() builds the folder in the test's installation before a test creates a
 * processor, and skips the test if the sound fonts are absent. One test plays each preset and
 * checks its level, its samples and the model behind the channel. The other renders a preset with
 * some effect slots switched off and compares that with the untouched render, which relies on
 * render() setting the same random seed each time.
 */
#include "ProcessorTestSupport.h"

#include "DataFolderMaker.h"
#include "cXConveter.h"
#include "cPluginInterface.h"
#include "cPluginMute.h"
#include "cPluginType.h"
#include "cSynth.h"
#include "cSynthChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace q8m_test
{
namespace
{
constexpr int kBlockSize = 512;
constexpr int kSoundingBlocks = 40; // about 0.4 s at 48 kHz
constexpr int kSlotCount = 3;
// The same draws for every render: tremolo sides and random tunings come from the engine's generator.
constexpr std::uint64_t kRandomSeed = 39;

// Slots count from 0 in this code and from 1 in the ids, so slot 0 gives "efx1On".
std::string onId(int slot)
{
    return "efx" + std::to_string(slot + 1) + "On";
}

std::string typeId(int slot)
{
    return "efx" + std::to_string(slot + 1) + "Type";
}

// The default data folder, made by the tool into the test's installation, played through the
// processor one factory preset at a time.
class FactoryDataFolderTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        sources = DataFolderMaker::Sources::debian();
        if (!sources.m_fluid.existsAsFile() || !sources.m_timGm.existsAsFile())
            GTEST_SKIP() << "fluid-soundfont-gm and timgm6mb-soundfont are not installed";
        std::ostringstream log;
        std::string error;
        // A fatal failure in SetUp() keeps the test body from running, so the tests can count on a
        // finished folder.
        ASSERT_TRUE(DataFolderMaker::make(install.getDataFolder(), sources, log, error)) << error;
        presets = DataFolderMaker::factoryPresets();
    }

    // The preset at key 60, with the slots whose bit is set in switchedOff turned off first.
    static std::vector<float> render(int program, unsigned switchedOff)
    {
        // Seeded before the processor is built, so that two renders draw the same random numbers
        // from the start. Without this, the exact comparison of renders below could not hold.
        cXConveter::setRandomSeed(kRandomSeed);
        AudioPluginAudioProcessor processor;
        processor.setCurrentProgram(program);
        // Comes after the program is chosen, so that the preset's own values cannot undo it. With
        // switchedOff at 5, binary 101, slots 0 and 2 are turned off.
        for (int slot = 0; slot < kSlotCount; ++slot)
            if ((switchedOff >> slot) & 1u)
                setParameter(processor, onId(slot), 0.0f);
        processor.prepareToPlay(48000.0, kBlockSize);
        runBlock(processor, kBlockSize);
        std::vector<float> samples;
        // The output of the note-on block is dropped; collecting starts with the block after it.
        runBlock(processor, kBlockSize, { { 0, juce::MidiMessage::noteOn(1, 60, static_cast<std::uint8_t>(100)) } });
        for (int block = 0; block < kSoundingBlocks; ++block)
        {
            const juce::AudioBuffer<float> out = runBlock(processor, kBlockSize);
            // Samples are appended channel by channel within each block. The order is the same for
            // every render, so equal positions in two results are the same moment and channel.
            for (int c = 0; c < out.getNumChannels(); ++c)
                samples.insert(samples.end(), out.getReadPointer(c), out.getReadPointer(c) + out.getNumSamples());
        }
        processor.releaseResources();
        return samples;
    }

    // The level of the difference relative to the first render's, in dB.
    static double residualDb(const std::vector<float>& a, const std::vector<float>& b)
    {
        double signal = 0.0;
        double difference = 0.0;
        // Runs over the length of a, so b must be at least as long.
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            signal += static_cast<double>(a[i]) * a[i];
            difference += static_cast<double>(a[i] - b[i]) * (a[i] - b[i]);
        }
        // The small constants keep the division and the logarithm defined when a sum is zero; two
        // silent renders give 0 dB. A difference with a ten-thousandth of the signal's energy
        // gives -40 dB.
        return 10.0 * std::log10((difference + 1e-30) / (signal + 1e-30));
    }

    // A preset that does not list the slot's type yields 0, the same as one that names no effect.
    int typeOf(int program, int slot) const
    {
        const std::string id = typeId(slot);
        for (const auto& [parameter, value] : presets[static_cast<std::size_t>(program)].m_parameters)
            if (parameter == id)
                return static_cast<int>(value);
        return 0;
    }

    DataFolderMaker::Sources sources;
    // Indexed by program number, as the tests pass one number both to the processor and to this
    // table.
    std::vector<FactoryPreset> presets;
};

// The channel plays through the model its preset's type names, not a stand-in.
bool playsThroughOwnModel(const cSynthChannel& channel)
{
    // Null for an empty pipe. The null check in the return statement has to come first, since
    // typeid on a dereferenced null pointer throws.
    const cPluginInterface* model = channel.getPipe().getCount() > 0 ? channel.getPipe().getPlugin(0) : nullptr;
    const std::unique_ptr<cPluginInterface> expected(cPluginType().create(channel.getPluginType()));
    // typeid compares the actual classes behind the interface pointers. Mute is excluded
    // separately, because matching the created model would not be enough if that were a mute
    // itself.
    return model != nullptr && typeid(*model) == typeid(*expected) && typeid(*model) != typeid(cPluginMute);
}

TEST_F(FactoryDataFolderTest, EveryFactoryPresetSoundsAtKey60ThroughTheModelItsTypeNames)
{
    const std::vector<DataFolderMaker::ToneOrigin> origins = DataFolderMaker::toneOrigins(sources);
    // Fatal, because one program number is used below to index both tables.
    ASSERT_EQ(presets.size(), origins.size());

    for (int program = 0; program < static_cast<int>(presets.size()); ++program)
    {
        SCOPED_TRACE(presets[static_cast<std::size_t>(program)].m_name);
        AudioPluginAudioProcessor processor;
        ASSERT_EQ(processor.getNumPrograms(), static_cast<int>(presets.size()));
        processor.setCurrentProgram(program);
        processor.prepareToPlay(48000.0, kBlockSize);
        runBlock(processor, kBlockSize);
        ASSERT_NE(processor.getSynth(), nullptr);

        // Sum of squares over 2 channels, 40 blocks and 512 samples, 40960 values in all. For the
        // RMS to exceed 0.001, the sum has to be above about 0.041.
        double sum = 0.0;
        bool finite = true;
        runBlock(processor, kBlockSize, { { 0, juce::MidiMessage::noteOn(1, 60, static_cast<std::uint8_t>(100)) } });
        for (int block = 0; block < kSoundingBlocks; ++block)
        {
            const juce::AudioBuffer<float> out = runBlock(processor, kBlockSize);
            for (int c = 0; c < out.getNumChannels(); ++c)
            {
                for (int i = 0; i < out.getNumSamples(); ++i)
                {
                    const float x = out.getSample(c, i);
                    finite = finite && std::isfinite(x);
                    sum += static_cast<double>(x) * x;
                }
            }
        }
        // MIDI channel 1, on which the note was sent, is channel 0 here. It is read before the
        // resources are released.
        const cSynthChannel& channel = *processor.getSynth()->getChannel(0);
        EXPECT_EQ(channel.getPluginType(), origins[static_cast<std::size_t>(program)].m_pluginType);
        EXPECT_TRUE(playsThroughOwnModel(channel)) << getPluginTypeName(channel.getPluginType());
        EXPECT_TRUE(finite);
        // Louder than -60 dBFS over the held note.
        EXPECT_GT(std::sqrt(sum / (2.0 * kSoundingBlocks * kBlockSize)), 1e-3);
        processor.releaseResources();
    }
}
TEST_F(FactoryDataFolderTest, AnEffectAPresetNamesIsHeardAndEmptySlotsChangeNothing)
{
    int named = 0;
    int empty = 0;
    for (int program = 0; program < static_cast<int>(presets.size()); ++program)
    {
        SCOPED_TRACE(presets[static_cast<std::size_t>(program)].m_name);
        unsigned effectSlots = 0;
        for (int slot = 0; slot < kSlotCount; ++slot)
            if (typeOf(program, slot) != 0)
                effectSlots |= 1u << slot;
        // The mask keeps the three slot bits, as the complement also sets all the higher ones.
        // With an effect in slot 0 alone, effectSlots is 1 and emptySlots is 6.
        const unsigned emptySlots = ~effectSlots & ((1u << kSlotCount) - 1u);
        const std::vector<float> reference = render(program, 0);
        if (effectSlots != 0)
        {
            ++named;
            // Switched off, the effect no longer shapes the sound: the difference is well audible.
            EXPECT_GT(residualDb(reference, render(program, effectSlots)), -40.0);
        }
        if (emptySlots != 0)
        {
            ++empty;
            // Compares sample for sample, without a tolerance: switching off a slot that has no
            // effect must not alter a single value.
            EXPECT_EQ(reference, render(program, emptySlots)) << "slots without an effect switched off";
        }
    }
    // The table covers both kinds of slots.
    EXPECT_GT(named, 0);
    // Without these two counts, the test would also pass if no preset had an effect, or none had
    // an empty slot.
    EXPECT_GT(empty, 0);
}
} // namespace
} // namespace q8m_test
