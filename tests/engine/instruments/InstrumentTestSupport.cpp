/*
 * Builds a playable one-preset bank in memory and a channel that renders what instrument models
 * play from it. The bank's constructor makes the shared sine data and the preset; addZone() then
 * hangs samples, instruments and zones on them, and finish() closes the zone lists before the
 * preset is given to a channel. The channel hands out voices, records them, and passes queued work
 * to the renderer at the start of render().
 */
#include "InstrumentTestSupport.h"

#include "cXGenerator.h"
#include "cXInstrument.h"
#include "cXSample.h"
#include "cXZone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// One second of a 1 kHz sine at 48 kHz, looped over whole periods.
constexpr std::uint32_t kSampleRate = 48000;
constexpr std::uint32_t kSamplePoints = 48000;
constexpr std::uint32_t kPeriodPoints = 48;
constexpr std::uint8_t kRootKey = 84;
constexpr double kAmplitude = 16000.0;
constexpr std::int32_t kLoopContinuously = 1;
// Space for 1024 recorded voices; beyond that the record would grow and add its own allocation to
// a test's count.
constexpr std::size_t kReservedAllocations = 1024;

void setRanges(cXZone& zone, KeyRange keys, KeyRange velocities)
{
    zone.m_keyLow = keys.low;
    zone.m_keyHigh = keys.high;
    zone.m_velocityLow = velocities.low;
    zone.m_velocityHigh = velocities.high;
}
} // namespace

InstrumentTestBank::InstrumentTestBank()
{
    auto samples = std::make_unique<std::int16_t[]>(kSamplePoints);
    // One period is exactly 48 points, so the 48000 points hold 1000 whole periods and the data
    // repeats without drift.
    const double step = 2.0 * M_PI / kPeriodPoints;
    for (std::uint32_t i = 0; i < kSamplePoints; ++i)
        samples[i] = static_cast<std::int16_t>(std::lround(kAmplitude * std::sin(step * i)));
    m_font.m_sampleData.take(kSamplePoints, std::move(samples), nullptr);

    m_preset = new cXPreset;
    m_preset->m_name = "Test";
    m_preset->m_font = &m_font;
    m_font.m_presetList.add(m_preset);
}

void InstrumentTestBank::addZone(const std::string& instrumentName, KeyRange keys, KeyRange velocities, int tag)
{
    auto* sample = new cXSample;
    sample->m_name = instrumentName + "-sample";
    sample->m_end = kSamplePoints;
    // The loop runs from point 48 to 47952, which is 998 whole periods, so the jump back meets the
    // same phase. A full period of valid points remains on either side of it.
    sample->m_loopStart = kPeriodPoints;
    sample->m_loopEnd = kSamplePoints - kPeriodPoints;
    sample->m_sampleRate = kSampleRate;
    sample->m_rootKey = kRootKey;
    sample->m_sampleData = &m_font.m_sampleData;
    m_font.m_sampleList.add(sample);

    auto* instrument = new cXInstrument;
    instrument->m_name = instrumentName;
    m_font.m_instrumentList.add(instrument);

    auto* zone = new cXInstrumentZone;
    setRanges(*zone, keys, velocities);
    zone->m_component = tag;
    zone->m_sample = sample;
    zone->set(cXGenerator(kXGenSamplePlayMode, kLoopContinuously));
    instrument->m_zoneList.add(zone);

    auto* presetZone = new cXPresetZone;
    // The key and velocity ranges sit on the instrument zone; the preset zone is left without any
    // of its own.
    presetZone->m_instrument = instrument;
    m_preset->m_zoneList.add(presetZone);
}

void InstrumentTestBank::setPluginType(int type)
{
    // The plugin type goes into the preset's global zone, not into a zone that plays an
    // instrument.
    auto* global = new cXPresetZone;
    global->set(cXGenerator(kXGenPresetPluginType, type));
    m_preset->setGlobalZone(global);
}

cXPreset* InstrumentTestBank::finish()
{
    for (int i = 0; i < m_font.m_instrumentList.getCount(); ++i)
        m_font.m_instrumentList.get(i)->m_zoneList.finalise();
    return m_preset;
}

FakeChannel::FakeChannel(int voiceCount) : m_processor(std::make_unique<cAudioProcessorThread>())
{
    m_processor->setMasterParticipates(true);
    m_processor->startWorkers();
    // Room kept so that the record itself does not allocate while a test counts.
    m_allocated.reserve(kReservedAllocations);
    // Either the factory or the pool is filled. A null m_factory is what tells allocateVoice() to
    // use the pool.
    if (voiceCount == 0)
        m_factory = std::make_unique<cSynthVoiceFactory>();
    for (int i = 0; i < voiceCount; ++i)
        m_pool.push_back(std::make_unique<cSynthVoice>());
}

FakeChannel::~FakeChannel()
{
    // Hosts still queued reach the renderer's list, which deletes them with the renderer.
    render();
    m_processor->stop();
    // The renderer is the first declared of the private members and would be destroyed last.
    // Resetting it here makes it go while the voices of the pool or factory still exist.
    m_processor.reset();
}

cXPreset* FakeChannel::getPreset()
{
    return m_preset;
}

cSynthVoice* FakeChannel::allocateVoice()
{
    // The pool is used in a circle: with two voices, allocations 0, 1, 2 give voices 0, 1, 0. A
    // reused voice is not checked for still sounding, and init() prepares it again.
    cSynthVoice* voice = m_factory != nullptr ? m_factory->allocateVoice()
                                              : m_pool[static_cast<std::size_t>(m_allocations) % m_pool.size()].get();
    ++m_allocations;
    voice->init(this);
    m_allocated.push_back(voice);
    return voice;
}

float FakeChannel::render(int blocks)
{
    float left[kDspBlockSize];
    float right[kDspBlockSize];
    float* outputs[2] = { left, right };
    float peak = 0.0f;
    // Commits once, before the first block; with blocks at 0 the queue is still committed and the
    // peak is 0.
    m_processor->commit();
    for (int i = 0; i < blocks; ++i)
    {
        m_processor->process(outputs);
        for (float x : left)
            peak = std::max(peak, std::fabs(x));
    }
    return peak;
}

std::vector<std::string> linesWith(const std::vector<std::string>& lines, const std::string& text)
{
    std::vector<std::string> result;
    for (const std::string& line : lines)
    {
        if (line.find(text) != std::string::npos)
            result.push_back(line);
    }
    return result;
}

double risingCrossingsHz(const std::vector<float>& samples)
{
    double first = -1.0;
    double last = -1.0;
    // Starts at -1 because n crossings enclose n - 1 periods.
    int periods = -1;
    for (std::size_t i = 1; i < samples.size(); ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            // Places the crossing between two samples on a straight line: -0.25 at index 10 and
            // 0.75 at index 11 give 10 + 0.25 = 10.25. With the next crossing at 58.25, one period
            // is 48 samples, or 1000 Hz at a 48 kHz engine rate.
            const double at = static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            first = first < 0.0 ? at : first;
            last = at;
            ++periods;
        }
    }
    return periods > 0 ? static_cast<double>(periods) * getEngineSampleRate() / (last - first) : 0.0;
}
