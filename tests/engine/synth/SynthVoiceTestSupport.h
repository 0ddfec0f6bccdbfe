#pragma once

#include "cXGenerator.h"
#include "cXInstrument.h"
#include "cXPreset.h"
#include "cXZoneIterator.h"
#include "cXfont.h"
#include "CMidiChannel.h"
#include "cAudioProcessorThread.h"
#include "cPrmSynthTuning.h"
#include "cSynthInterfaces.h"
#include "cSynthVoice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace voicetest
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kEngineRate = 48000.0;
constexpr double kControlRate = kEngineRate / kDspBlockSize;
// The test sine: one period per block (750 Hz at 48 kHz), so that a block's RMS is exact;
// looped over 75 whole periods.
constexpr int kPeriod = kDspBlockSize;
constexpr int kSamplePoints = 75 * kPeriod;
constexpr int kLeadPoints = 8;  // before the sample's start in the font's data
constexpr int kTailPoints = 46; // the bank's padding after a sample
// Fills the lead and the tail: a voice that reads outside its sample plays this offset, louder
// than the sine's peaks.
constexpr std::int16_t kOutsideWord = 32767;
constexpr double kSineHz = kEngineRate / kPeriod;
constexpr std::int16_t kFullScale = 24000;
// A 16-bit word w comes out as w / 32768 at gain 1.
constexpr double kWordToOutput = 1.0 / 32768.0;
constexpr double kFullScaleOutput = kFullScale * kWordToOutput;

inline void setGenerator(cXInstrumentZone* zone, std::uint32_t id, std::int32_t value)
{
    zone->set(cXGenerator(id, value));
}

// What a voice asks of its channel: a MIDI state, a tuning and a fine tune of its own.
class TestChannel : public cSynthVoiceContainer
{
public:
    explicit TestChannel(cAudioProcessorThread* processor) : m_processor(processor) {}

    cAudioProcessorThread* getAudioProcessor() override { return m_processor; }
    CMidiChannel* getMidiChannel() override { return &m_midi; }
    double getMasterTuning() override { return m_tuning.getMasterTuning(); }
    double getKeyTuning(int key) override { return m_tuning.getKeyTuning(key) + m_fineTune; }
    double getMasterKeyTune() override { return m_tuning.getMasterKeyTune(); }

    cAudioProcessorThread* m_processor;
    CMidiChannel m_midi;
    cPrmSynthTuning m_tuning;
    double m_fineTune = 0.0; // cents
};

// A bank built in memory: one preset over one instrument "Sine" whose zones each play a
// sine sample. Zones are given generators directly.
class TestBank
{
public:
    TestBank()
    {
        std::vector<std::int16_t> words(kLeadPoints + kSamplePoints + kTailPoints, kOutsideWord);
        for (int i = 0; i < kSamplePoints; ++i)
            words[static_cast<std::size_t>(kLeadPoints + i)] =
                static_cast<std::int16_t>(std::lround(kFullScale * std::sin(2.0 * kPi * i / kPeriod)));
        auto data = std::make_unique<std::int16_t[]>(words.size());
        std::copy(words.begin(), words.end(), data.get());
        m_font.m_sampleData.take(static_cast<std::uint32_t>(words.size()), std::move(data), nullptr);

        m_instrument = new cXInstrument;
        m_instrument->m_name = "Sine";
        m_font.m_instrumentList.add(m_instrument);
        m_preset = new cXPreset;
        m_font.m_presetList.add(m_preset);
        auto* presetZone = new cXPresetZone;
        presetZone->m_instrument = m_instrument;
        m_preset->m_zoneList.add(presetZone);
    }

    // A zone over all keys and velocities tagged tag, looping its own sine sample.
    cXInstrumentZone* addZone(int tag = 0, int rootKey = 60, int sampleRate = 48000)
    {
        auto* sample = new cXSample;
        sample->m_name = "Sine" + std::to_string(m_font.m_sampleList.getCount());
        sample->m_start = kLeadPoints;
        sample->m_end = kSamplePoints;
        sample->m_loopStart = 0;
        sample->m_loopEnd = kSamplePoints;
        sample->m_sampleRate = static_cast<std::uint32_t>(sampleRate);
        sample->m_rootKey = static_cast<std::uint8_t>(rootKey);
        sample->m_sampleData = &m_font.m_sampleData;
        m_font.m_sampleList.add(sample);

        auto* zone = new cXInstrumentZone;
        zone->m_component = tag;
        zone->m_sample = sample;
        zone->set(cXGenerator(5, 1)); // loop
        m_instrument->m_zoneList.add(zone);
        m_instrument->m_zoneList.finalise();
        return zone;
    }

    cXfont m_font;
    cXInstrument* m_instrument;
    cXPreset* m_preset;
};

// A renderer with one channel; blocks are appended to left and right.
class TestEngine
{
public:
    TestEngine() : m_processor(std::make_unique<cAudioProcessorThread>()), m_channel(m_processor.get())
    {
        m_processor->setMasterParticipates(true);
    }

    // Allocated voices render into the main lines.
    static cDspBusLine mainLines()
    {
        cDspBusLine bus;
        bus.setLine(0, cAudioProcessorThread::kLineMainLeft);
        bus.setLine(1, cAudioProcessorThread::kLineMainRight);
        return bus;
    }

    // init, bus, noteOn and commit, as a component and its channel do.
    void play(cSynthVoice& voice, int key, int velocity = 127, int tag = 0, bool defaultModulators = false)
    {
        prepare(voice);
        start(voice, key, velocity, tag, defaultModulators);
    }

    void prepare(cSynthVoice& voice)
    {
        voice.init(&m_channel);
        voice.setBusLine(mainLines());
    }

    void start(cSynthVoice& voice, int key, int velocity = 127, int tag = 0, bool defaultModulators = false)
    {
        cXZoneIterator it(m_bank.m_preset, key, velocity, tag);
        it.m_useDefaultModulators = defaultModulators;
        it.begin();
        voice.noteOn(key, velocity, it);
        commit();
    }

    void commit() { m_processor->commit(); }

    void render(int blocks)
    {
        float left[kDspBlockSize];
        float right[kDspBlockSize];
        float* outputs[] = { left, right };
        for (int b = 0; b < blocks; ++b)
        {
            m_processor->process(outputs, kDspBlockSize);
            m_left.insert(m_left.end(), left, left + kDspBlockSize);
            m_right.insert(m_right.end(), right, right + kDspBlockSize);
        }
    }

    // Renders until the voice has finished; the blocks it took, or -1 after maxBlocks.
    int renderUntilFinished(const cSynthVoice& voice, int maxBlocks)
    {
        for (int b = 1; b <= maxBlocks; ++b)
        {
            render(1);
            if (voice.isFinished())
                return b;
        }
        return -1;
    }

    int blocksRendered() const { return static_cast<int>(m_left.size()) / kDspBlockSize; }

    // A voice that outlives the renderer, which may still refer to it when it goes.
    cSynthVoice& newVoice()
    {
        m_voices.push_back(std::make_unique<cSynthVoice>());
        return *m_voices.back();
    }

    cSynthVoice* playNewVoice(int key, int velocity = 127)
    {
        cSynthVoice& voice = newVoice();
        play(voice, key, velocity);
        return &voice;
    }

    std::vector<std::unique_ptr<cSynthVoice>> m_voices;
    TestBank m_bank;
    std::unique_ptr<cAudioProcessorThread> m_processor;
    TestChannel m_channel;
    std::vector<float> m_left;
    std::vector<float> m_right;
};

// Mean frequency in Hz over samples [from, to) from its rising zero crossings.
inline double frequencyOf(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to && i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (static_cast<double>(x[i - 1]) - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) / (last - first) * kEngineRate;
}

inline double centsBetween(double hz, double referenceHz)
{
    return 1200.0 * std::log2(hz / referenceHz);
}

// RMS over samples [from, to).
inline double rmsOf(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    std::size_t n = 0;
    for (std::size_t i = from; i < to && i < x.size(); ++i, ++n)
        sum += static_cast<double>(x[i]) * x[i];
    return n != 0 ? std::sqrt(sum / n) : 0.0;
}

// Sine amplitude of one block, from its RMS.
inline double blockAmplitude(const std::vector<float>& x, int block)
{
    const std::size_t from = static_cast<std::size_t>(block) * kDspBlockSize;
    return rmsOf(x, from, from + kDspBlockSize) * std::sqrt(2.0);
}

inline double toDb(double gain)
{
    return 20.0 * std::log10(gain);
}

inline std::int32_t secondsToTimecents(double seconds)
{
    return static_cast<std::int32_t>(std::lround(1200.0 * std::log2(seconds)));
}

// Control steps of a generator time, as the envelopes count them.
inline int stepsOf(std::int32_t timecents)
{
    return static_cast<int>(std::pow(2.0, timecents / 1200.0) * kControlRate);
}
} // namespace voicetest
