#include "ProcessorTestSupport.h"

#include "DataFolderMaker.h"
#include "cPluginInterface.h"
#include "cPluginMute.h"
#include "cPluginType.h"
#include "cSynth.h"
#include "cSynthChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <typeinfo>

namespace q8m_test
{
namespace
{
constexpr int kBlockSize = 512;
constexpr int kSoundingBlocks = 40; // about 0.4 s at 48 kHz

// The default data folder, made by the tool into the test's installation, played through the
// processor one factory preset at a time.
class FactoryDataFolderTest : public ProcessorTest
{};

// The channel plays through the model its preset's type names, not a stand-in.
bool playsThroughOwnModel(const cSynthChannel& channel)
{
    const cPluginInterface* model = channel.getPipe().getCount() > 0 ? channel.getPipe().getPlugin(0) : nullptr;
    const std::unique_ptr<cPluginInterface> expected(cPluginType().create(channel.getPluginType()));
    return model != nullptr && typeid(*model) == typeid(*expected) && typeid(*model) != typeid(cPluginMute);
}

TEST_F(FactoryDataFolderTest, EveryFactoryPresetSoundsAtKey60ThroughTheModelItsTypeNames)
{
    const DataFolderMaker::Sources sources = DataFolderMaker::Sources::debian();
    if (!sources.m_fluid.existsAsFile() || !sources.m_timGm.existsAsFile())
        GTEST_SKIP() << "fluid-soundfont-gm and timgm6mb-soundfont are not installed";
    std::ostringstream log;
    std::string error;
    ASSERT_TRUE(DataFolderMaker::make(install.getDataFolder(), sources, log, error)) << error;
    const std::vector<DataFolderMaker::ToneOrigin> origins = DataFolderMaker::toneOrigins(sources);
    const std::vector<FactoryPreset> presets = DataFolderMaker::factoryPresets();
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
        const cSynthChannel& channel = *processor.getSynth()->getChannel(0);
        EXPECT_EQ(channel.getPluginType(), origins[static_cast<std::size_t>(program)].m_pluginType);
        EXPECT_TRUE(playsThroughOwnModel(channel)) << getPluginTypeName(channel.getPluginType());
        EXPECT_TRUE(finite);
        // Louder than -60 dBFS over the held note.
        EXPECT_GT(std::sqrt(sum / (2.0 * kSoundingBlocks * kBlockSize)), 1e-3);
        processor.releaseResources();
    }
}
} // namespace
} // namespace q8m_test
