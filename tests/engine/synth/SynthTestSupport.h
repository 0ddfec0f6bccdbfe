#pragma once

#include "SynthVoiceTestSupport.h"
#include "support/TestBank.h"
#include "cAudioProcessorThread.h"
#include "cLog.h"
#include "cMidiEvent.h"
#include "cMidiEventHandler.h"
#include "cSynth.h"
#include "cSynthChannel.h"
#include "cSynthVoice.h"
#include "cSynthVoiceFactory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace synthtest
{
using voicetest::centsBetween;
using voicetest::frequencyOf;

// Collects what the synth sends to its reply handler.
class ReplyRecorder : public cMidiEventHandler
{
public:
    void onUserVar0(const cMidiEventUserVar0& event) override
    {
        m_texts.emplace_back(event.getText(), event.m_count > 0 ? event.m_count - 1 : 0);
    }
    void onSysex(const cMidiEventSysex& event) override
    {
        m_sysex.emplace_back(event.m_bytes, event.m_bytes + event.m_count);
    }

    std::vector<std::string> m_texts;
    std::vector<std::vector<std::uint8_t>> m_sysex;
};

// A synth and its renderer, built and torn down in the processor's order, on the manual clock.
class SynthRig
{
public:
    SynthRig()
    {
        cCurTime::setManual(true);
        m_renderer.setMasterParticipates(true);
        m_renderer.startWorkers();
        m_synth.setAudioProcessor(&m_renderer);
    }

    ~SynthRig()
    {
        // No killAllVoicesAndWait: nothing renders any more once the rig goes.
        m_synth.detachChannels();
        m_synth.clearAudioProcessor(&m_renderer);
        m_renderer.stop();
        m_synth.clearFontList();
        cCurTime::setManual(false);
    }

    SynthRig(const SynthRig&) = delete;
    SynthRig& operator=(const SynthRig&) = delete;

    // Hands the font over as the processor does and attaches the channels.
    void addFont(cXfont* font)
    {
        m_synth.addFont(font);
        m_synth.attachChannels();
    }

    void noteOn(int key, int velocity = 100, int channel = 0)
    {
        m_synth.onNoteOn(cMidiEventNoteOn(channel, key, velocity));
    }
    void noteOff(int key, int velocity = 64, int channel = 0)
    {
        m_synth.onNoteOff(cMidiEventNoteOff(channel, key, velocity));
    }
    void control(int controller, int value, int channel = 0)
    {
        m_synth.onControlChange(cMidiEventControlChange(channel, controller, value));
    }
    void program(int program, int channel = 0) { m_synth.onProgramChange(cMidiEventProgramChange(channel, program)); }
    void command(const char* text) { m_synth.onUserVar0(cMidiEventUserVar0(text)); }
    void sysex(const std::vector<std::uint8_t>& bytes)
    {
        m_synth.onSysex(cMidiEventSysex(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    }

    // Renders blocks; the left output of just these blocks (the whole output stays in m_left).
    std::vector<float> render(int blocks)
    {
        const std::size_t first = m_left.size();
        float left[kDspBlockSize];
        float right[kDspBlockSize];
        float* outputs[] = { left, right };
        for (int b = 0; b < blocks; ++b)
        {
            m_renderer.process(outputs, kDspBlockSize);
            m_left.insert(m_left.end(), left, left + kDspBlockSize);
            m_right.insert(m_right.end(), right, right + kDspBlockSize);
        }
        return std::vector<float>(m_left.begin() + static_cast<std::ptrdiff_t>(first), m_left.end());
    }

    cSynthChannel& channel(int number = 0) { return *m_synth.getChannel(number); }
    cSynthVoiceFactory& factory() { return *m_synth.getVoiceFactory(); }

    // Voices of the active table that have not finished.
    int soundingVoices()
    {
        int count = 0;
        for (int slot = 0; slot < cSynthVoiceFactory::kVoiceCount; ++slot)
            count += factory().getActiveVoice(slot)->isFinished() ? 0 : 1;
        return count;
    }

    // The unfinished voice of the active table that plays the key on the channel; null when none.
    cSynthVoice* voiceOf(int key, int channel = 0)
    {
        for (int slot = 0; slot < cSynthVoiceFactory::kVoiceCount; ++slot)
        {
            cSynthVoice* voice = factory().getActiveVoice(slot);
            if (!voice->isFinished() && voice->getNoteKey() == key &&
                voice->getContainer() == static_cast<cSynthVoiceContainer*>(&this->channel(channel)))
                return voice;
        }
        return nullptr;
    }

    ReplyRecorder m_replies;
    // Declared first, destroyed last: the renderer refers to the synth's voices to the end.
    cSynth m_synth;
    cAudioProcessorThread m_renderer;
    std::vector<float> m_left;
    std::vector<float> m_right;
};

inline float peakOf(const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

inline double rmsOf(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    to = std::min(to, x.size());
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

inline bool allFinite(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

// The lines of a capture that start with the text ("INFO Selected New Plugin").
inline std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, const std::string& start)
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.rfind(start, 0) == 0)
            found.push_back(line);
    return found;
}
} // namespace synthtest
