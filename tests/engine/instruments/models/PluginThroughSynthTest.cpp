/*
 * Runs program changes and notes through a complete synth and audio processor, then checks which
 * models the pipe of channel 0 holds and whether the rendered output sounds. The fixture connects
 * the engine before each test and takes it apart afterwards. Tests send events to the synth
 * directly, and the samples appear only when render() calls the processor, so each level check
 * follows its events.
 */
#include "InstrumentTestSupport.h"
#include "cPluginMute.h"
#include "cPluginPipe.h"
#include "cPluginStandard.h"
#include "cMidiEvent.h"
#include "cSynth.h"
#include "cSynthChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr int kStandardProgram = 5;
constexpr int kMissingProgram = 6;

// The engine as the processor builds it, playing one test bank whose program 5 is type 0.
class PluginThroughSynth : public testing::Test
{
protected:
    // The bank is finished before the synth receives its font by address. m_bank is declared first
    // and so destroyed last, after the destructor body has reset the synth.
    PluginThroughSynth()
    {
        m_bank.addZone("Tone");
        m_bank.setPluginType(0);
        m_bank.m_preset->m_program = cXProgram(kStandardProgram, 0, 0);
        m_bank.finish();

        m_processor->setMasterParticipates(true);
        m_processor->startWorkers();
        m_synth->setAudioProcessor(m_processor.get());
        m_synth->addFont(&m_bank.m_font);
        m_synth->attachChannels();
    }

    ~PluginThroughSynth() override
    {
        // The processor's teardown order: the channels let go of their models first.
        m_synth->killAllVoicesAndWait();
        m_synth->detachChannels();
        m_processor->stop();
        m_synth->clearFontList();
        m_synth->clearAudioProcessor(m_processor.get());
        m_processor.reset();
        m_synth.reset();
    }

    const cPluginPipe& pipe() const { return m_synth->getChannel(0)->getPipe(); }
    void program(int number) { m_synth->onProgramChange(cMidiEventProgramChange(0, number)); }
    void note(int key, int velocity) { m_synth->onNoteOn(cMidiEventNoteOn(0, key, velocity)); }
    // Peak of the left output over the blocks.
    float render(int blocks)
    {
        float left[kDspBlockSize];
        float right[kDspBlockSize];
        float* outputs[2] = { left, right };
        // Only the left channel is measured, so a signal on the right alone would give 0.
        float peak = 0.0f;
        for (int i = 0; i < blocks; ++i)
        {
            m_processor->process(outputs);
            for (float x : left)
                peak = std::max(peak, std::fabs(x));
        }
        return peak;
    }

    InstrumentTestBank m_bank;
    std::unique_ptr<cAudioProcessorThread> m_processor = std::make_unique<cAudioProcessorThread>();
    std::unique_ptr<cSynth> m_synth = std::make_unique<cSynth>();
};
} // namespace

TEST_F(PluginThroughSynth, ChannelWithoutPresetPlaysTheMuteModel)
{
    // A model is present even before the first program change.
    ASSERT_EQ(pipe().getCount(), 1);
    EXPECT_EQ(m_synth->getChannel(0)->getPluginType(), 17);
    EXPECT_NE(dynamic_cast<cPluginMute*>(pipe().getPlugin(0)), nullptr);
    note(60, 100);
    // The comparison is exact: the mute model has to give true zeros, not just a very low level.
    EXPECT_EQ(render(8), 0.0f);
}

TEST_F(PluginThroughSynth, SoundChangeKeepsTheHeldNoteUntilItsRelease)
{
    program(kStandardProgram);
    ASSERT_EQ(pipe().getCount(), 1);
    EXPECT_NE(dynamic_cast<cPluginStandard*>(pipe().getPlugin(0)), nullptr);
    note(60, 100);
    EXPECT_GT(render(8), 0.05f);

    program(kMissingProgram);
    EXPECT_EQ(m_synth->getChannel(0)->getPluginType(), 17);
    // The new model is appended at index 1 while the old one stays at index 0.
    ASSERT_EQ(pipe().getCount(), 2);
    EXPECT_NE(dynamic_cast<cPluginMute*>(pipe().getPlugin(1)), nullptr);
    EXPECT_GT(render(8), 0.05f) << "the old model keeps its held note";

    note(60, 0); // released like a note-off
    EXPECT_EQ(pipe().getCount(), 1);
    // The old model has left the pipe, but its released sound may still ring, so these 400 blocks
    // let it fade before the level is measured.
    render(400);
    EXPECT_LT(render(4), 1e-4f);
}
