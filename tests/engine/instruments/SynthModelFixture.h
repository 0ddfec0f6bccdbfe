#pragma once

#include "support/AllocationCounter.h"
#include "support/CapturedLog.h"
#include "support/TestBank.h"
#include "cAudioProcessorThread.h"
#include "cLog.h"
#include "cMidiEvent.h"
#include "cSynth.h"
#include "cSynthChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// An instrument model end to end: a test bank whose preset names the model's type and has
// zones of their own samples for the tags the model plays, played through the synth's
// channels into a renderer. The engine clock is manual, so time moves only when a test
// advances it.
class SynthModelFixture : public testing::Test
{
public:
    // Not 0: the channels start on program 0, and selecting it again keeps their model.
    static constexpr int kProgram = 1;

protected:
    using Lines = std::vector<std::string>;

    SynthModelFixture()
    {
        cCurTime::setManual(true);
        m_processor.setMasterParticipates(true);
        m_processor.startWorkers();
        m_synth.setAudioProcessor(&m_processor);
    }

    ~SynthModelFixture() override
    {
        // The engine's teardown order: the models let go of their voices and hosts while the
        // renderer still takes messages; the voices outlive the renderer.
        m_synth.detachChannels();
        m_synth.clearFontList();
        render();
        m_synth.clearAudioProcessor(&m_processor);
        m_processor.stop();
        cCurTime::setManual(false);
    }

    // Loads the bank and selects kProgram on the channel.
    void start(int channel = 0)
    {
        m_font = m_bank.load();
        ASSERT_NE(m_font, nullptr);
        m_synth.addFont(m_font.get());
        m_channel = channel;
        m_synth.onProgramChange(cMidiEventProgramChange(m_channel, kProgram));
        wait(1000);
    }

    void on(int key, int velocity = 100) { m_synth.onNoteOn(cMidiEventNoteOn(m_channel, key, velocity)); }
    void off(int key, int velocity = 64) { m_synth.onNoteOff(cMidiEventNoteOff(m_channel, key, velocity)); }
    void cc(int controller, int value)
    {
        m_synth.onControlChange(cMidiEventControlChange(m_channel, controller, value));
    }
    static void wait(int milliseconds) { cCurTime::advanceManualMilliseconds(milliseconds); }

    // Renders blocks; the peak of the left output (NaN when any sample was not a number).
    float render(int blocks = 1)
    {
        float left[kDspBlockSize];
        float right[kDspBlockSize];
        float* outputs[2] = { left, right };
        float peak = 0.0f;
        for (int i = 0; i < blocks; ++i)
        {
            m_processor.process(outputs, kDspBlockSize);
            for (float x : left)
                peak = std::isnan(x) || std::isnan(peak) ? NAN : std::max(peak, std::fabs(x));
        }
        return peak;
    }

    // The newest model of the channel, when it is of that class.
    template <typename Model>
    Model* model(int channel = -1) const
    {
        const cPluginPipe& pipe = m_synth.getChannel(channel < 0 ? m_channel : channel)->getPipe();
        return pipe.getCount() == 0 ? nullptr : dynamic_cast<Model*>(pipe.getPlugin(pipe.getCount() - 1));
    }

    // Plays once to warm up (the effect host starts, records fill), then three times more while
    // counting this thread's allocations; what was logged at INFO meanwhile goes to lines.
    static int allocationsWhilePlaying(const std::function<void()>& play, Lines& lines)
    {
        play();
        CapturedLog log({ 1 });
        AllocationCounter counter;
        for (int round = 0; round < 3; ++round)
            play();
        const int allocations = counter.count();
        lines = log.lines();
        return allocations;
    }

    // "key(velocity)" of every voice of that sample started in the log, in order.
    static Lines startedVoices(const Lines& lines, const std::string& sample)
    {
        const std::string marker = "-->" + sample + " (";
        Lines voices;
        for (const std::string& line : lines)
        {
            const std::size_t at = line.find(marker);
            if (line.find("*** On Voice: ") == std::string::npos || at == std::string::npos)
                continue;
            std::string keyAndVelocity = line.substr(at + marker.size());
            keyAndVelocity = keyAndVelocity.substr(0, keyAndVelocity.find(')'));
            std::replace(keyAndVelocity.begin(), keyAndVelocity.end(), ',', '(');
            voices.push_back(keyAndVelocity + ")");
        }
        return voices;
    }

    // How many voices of that sample were released in the log.
    static int releasedVoices(const Lines& lines, const std::string& sample)
    {
        const std::string tail = "-->" + sample + " ***";
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find("*** Off Voice: ") != std::string::npos && line.size() >= tail.size() &&
                   line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
        }));
    }

    static Lines linesWith(const Lines& lines, const std::string& text)
    {
        Lines result;
        for (const std::string& line : lines)
        {
            if (line.find(text) != std::string::npos)
                result.push_back(line);
        }
        return result;
    }

    TestBank m_bank;
    std::unique_ptr<cXfont> m_font; // outlives the synth's voices
    cSynth m_synth;                 // its voices outlive the renderer's lists
    cAudioProcessorThread m_processor;
    int m_channel = 0;
};
