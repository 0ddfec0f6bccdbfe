#include "cPluginClassic.h"
#include "cPluginCommonFarfisa.h"

#include "support/TestBank.h"
#include "cAudioProcessorThread.h"
#include "cMidiEvent.h"
#include "cPluginType.h"
#include "cSynth.h"
#include "cSynthChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

// An engine rebuilt while organs sound, in the processor's order: kill the voices, detach the
// channels, forget and delete the renderer, then the synth. Nothing the old engine rendered may
// be used after it went, and nothing may stay behind (the sanitizer run sees both).
namespace
{
constexpr int kClassicProgram = 1;
constexpr int kStopTag = 20;
constexpr int kFarfisaProgram = 3;

class Engine
{
public:
    explicit Engine(cXfont* font)
    {
        m_renderer->setMasterParticipates(true);
        m_renderer->startWorkers();
        m_synth->setAudioProcessor(m_renderer.get());
        m_synth->addFont(font);
    }

    ~Engine()
    {
        m_synth->killAllVoicesAndWait();
        m_synth->detachChannels();
        m_synth->clearAudioProcessor(m_renderer.get());
        m_renderer->stop();
        m_renderer.reset();
        m_synth->clearFontList();
        m_synth.reset();
    }

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    cSynth& synth() { return *m_synth; }
    cAudioProcessorThread& renderer() { return *m_renderer; }
    template <typename Model>
    Model* model(int channel) const
    {
        const cPluginPipe& pipe = m_synth->getChannel(channel)->getPipe();
        return pipe.getCount() == 0 ? nullptr : dynamic_cast<Model*>(pipe.getPlugin(pipe.getCount() - 1));
    }
    void program(int channel, int number) { m_synth->onProgramChange(cMidiEventProgramChange(channel, number)); }
    void on(int channel, int key) { m_synth->onNoteOn(cMidiEventNoteOn(channel, key, 100)); }

    // The peak of the left output over that many blocks.
    float render(int blocks)
    {
        float left[kDspBlockSize];
        float right[kDspBlockSize];
        float* outputs[2] = { left, right };
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            m_renderer->process(outputs, kDspBlockSize);
            for (float x : left)
                peak = std::max(peak, std::fabs(x));
        }
        return peak;
    }

private:
    std::unique_ptr<cSynth> m_synth = std::make_unique<cSynth>();
    std::unique_ptr<cAudioProcessorThread> m_renderer = std::make_unique<cAudioProcessorThread>();
};

class EngineRebuild : public testing::Test
{
protected:
    EngineRebuild()
    {
        cCurTime::setManual(true);
        const int stop = m_bank.addSine("Stop");
        m_bank.addPreset("Classic", kClassicProgram).pluginType(kPluginTypeClassicOrgan).addZone(stop).tag(kStopTag);
        for (int m = 0; m < 3; ++m)
            m_bank.addPreset("Farfisa", kFarfisaProgram + m).pluginType(kPluginTypeFarfisaOrgan);
        m_font = m_bank.load();
    }
    ~EngineRebuild() override { cCurTime::setManual(false); }

    TestBank m_bank;
    std::unique_ptr<cXfont> m_font;
};

// Two classic models on two channels of each engine, the old engine torn down while both
// sound: the new engine makes a host of its own, which its models share again and sound through.
TEST_F(EngineRebuild, TheSharedClassicHostIsMadeAgainForTheNewEngine)
{
    ASSERT_NE(m_font, nullptr);
    for (int build = 0; build < 3; ++build)
    {
        SCOPED_TRACE(build);
        Engine engine(m_font.get());
        engine.program(0, kClassicProgram);
        engine.program(1, kClassicProgram);
        cPluginClassic* first = engine.model<cPluginClassic>(0);
        cPluginClassic* second = engine.model<cPluginClassic>(1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        engine.on(0, 60);
        engine.on(1, 64);
        ASSERT_NE(first->getDspEffect(), nullptr);
        EXPECT_EQ(second->getDspEffect(), first->getDspEffect()) << "one host per engine";
        EXPECT_EQ(engine.synth().getSharedObject("DspEffect/5")->get<cDspEffect>(), first->getDspEffect());
        EXPECT_GT(engine.render(40), 0.01f) << "the new engine sounds";
        EXPECT_EQ(engine.synth().getEffectsJobCount(), 2) << "the master reverb and the shared host";
        EXPECT_EQ(engine.synth().getPolyphonyJobCount(), 2);
    }
}

// A Farfisa organ with keys held when the engine goes, once after its voices have rendered and
// once with their hand-over still queued: its voices, kept by its host, are not used after.
TEST_F(EngineRebuild, AFarfisaOrganWithKeysHeldGoesWithItsEngine)
{
    ASSERT_NE(m_font, nullptr);
    for (int renderedBlocks : { 8, 0 })
    {
        SCOPED_TRACE(renderedBlocks);
        Engine engine(m_font.get());
        for (int m = 0; m < 3; ++m)
            engine.program(m, kFarfisaProgram + m);
        auto* upper = engine.model<cPluginManualFarfisa>(0);
        ASSERT_NE(upper, nullptr);
        ASSERT_NE(upper->getCommon(), nullptr);
        upper->parameterChange(2, 127); // FLUTE 8
        upper->parameterChange(8, 127); // 223
        for (int key : { 48, 60, 67 })
            engine.on(0, key);
        if (renderedBlocks > 0)
        {
            EXPECT_GT(engine.render(renderedBlocks), 0.001f);
            EXPECT_EQ(engine.synth().getPolyphonyJobCount(), 5) << "67 is both an 8' and a 2 2/3' note";
        }
    }
}
} // namespace
