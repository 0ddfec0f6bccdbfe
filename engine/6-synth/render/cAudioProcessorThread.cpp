#include "cAudioProcessorThread.h"

#include "cDspDenormals.h"
#include "cDspEffectReverb.h"
#include "cDspVoice.h"
#include "cLog.h"
#include "cRtMemory.h"

namespace
{
// Bus numbers of the fixed routings.
constexpr int kBusEffectOutput = 0;
constexpr int kBusReverbOutput = 1;
constexpr int kBusReverbInput = 2;
constexpr int kBusMainMix = 3;
constexpr int kBusEffectSend = 4;

// Line numbers of each bus, places 0 to 2.
constexpr int kBusLines[cAudioProcessorThread::kBusCount][3] = {
    { cAudioProcessorThread::kLineMainLeft, cAudioProcessorThread::kLineMainRight,
      cAudioProcessorThread::kLineReverbSend },
    { cAudioProcessorThread::kLineMainLeft, cAudioProcessorThread::kLineMainRight, cAudioProcessorThread::kLineSpare },
    { cAudioProcessorThread::kLineReverbInput, cAudioProcessorThread::kLineSpare, cAudioProcessorThread::kLineSpare },
    { cAudioProcessorThread::kLineMainLeft, cAudioProcessorThread::kLineMainRight, cAudioProcessorThread::kLineSpare },
    { cAudioProcessorThread::kLineAuxLeft, cAudioProcessorThread::kLineAuxRight, cAudioProcessorThread::kLineSpare },
};

// Smoothing of the load figure per block.
constexpr double kCpuLoadSmoothing = 0.01;
} // namespace

cAudioProcessorThread::cAudioProcessorThread() : m_messages(this)
{
    // The arena is reserved here, while the engine is built, never first on the audio thread.
    cRtMemory::getInstance();
    for (int i = 0; i < kFixedLines; ++i)
        m_mixerLine.allocateLine();

    m_polyphony.setName("Polyphony");
    m_effects.setName("Effects");
    m_master.setName("Master");
    m_effects.setOwnsJobs();
    m_master.setOwnsJobs();

    for (int bus = 0; bus < kBusCount; ++bus)
    {
        for (int place = 0; place < 3; ++place)
            m_busLines[bus].setLine(place, kBusLines[bus][place]);
    }

    // Wired here rather than through the queue: the reverb renders from the first block.
    m_masterReverb = new cDspEffectReverb();
    m_masterReverb->setMixerBuffer(&m_mixerBuffer);
    m_masterReverb->setMixerLine(&m_mixerLine);
    m_masterReverb->setOutputBus(m_busLines[kBusReverbOutput]);
    m_masterReverb->allocateLines(m_busLines[kBusReverbOutput]);
    m_masterReverb->setInputBus(m_busLines[kBusReverbInput]);
    m_masterReverb->reset();
    m_effects.add(m_masterReverb);

    m_masterVolume = 1.0f;
    m_masterFade.setTime(kMasterFadeSeconds);
    m_masterFade.setTarget(1.0f);
    m_masterFade.setStartValue(1.0f);
    m_masterFade.setStartToTarget();
    m_masterFade.reset();
    m_cpuLoad = 0.0;
}

cAudioProcessorThread::~cAudioProcessorThread()
{
    // Units whose add message is still queued already belong to the renderer: take them
    // into the effects list, which deletes what it holds. Voices are their factory's and
    // may be gone already, so their messages are dropped.
    m_tearingDown = true;
    m_messages.commit();
    m_messages.dispatch();
    // The voices leave their list while the units live: a unit may keep an organ's own voices.
    while (m_polyphony.getCount() > 0)
        m_polyphony.remove(m_polyphony.getJob(0));
}

int cAudioProcessorThread::process(float* const* outputs, int frames) noexcept
{
    if (outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr || frames != kDspBlockSize)
        return -1;
    const cScopedFlushDenormals flushDenormals;

    const double startSeconds = cCurTime::getSeconds();
    m_messages.dispatch();

    runList(m_polyphony);
    // The master reverb runs first and hears what the units sent in the previous block.
    runList(m_effects);
    m_master.resetCursor();
    runJobListLocal(&m_master);

    const cDspBusLine& mainMix = m_busLines[kBusMainMix];
    m_mixerBuffer.mixLine(mainMix[0]);
    m_mixerBuffer.mixLine(mainMix[1]);
    m_mixerBuffer.copyLine(kLineReverbSend, kLineReverbInput);

    writeOutput(outputs[0], outputs[1]);
    updateVoiceFrameCounter();
    updateCpuLoad(startSeconds);
    return 0;
}

void cAudioProcessorThread::runList(cMcJobList& list)
{
    list.resetCursor();
    runJobList(&list);
}

void cAudioProcessorThread::writeOutput(float* left, float* right)
{
    const cDspBusLine& mainMix = m_busLines[kBusMainMix];
    const float* mainLeft = m_mixerBuffer.getBlock(mainMix[0], 0)->takeRead();
    const float* mainRight = m_mixerBuffer.getBlock(mainMix[1], 0)->takeRead();
    for (int i = 0; i < kDspBlockSize; ++i)
    {
        const float gain = m_masterFade.step();
        left[i] = gain * mainLeft[i];
        right[i] = gain * mainRight[i];
    }
}

void cAudioProcessorThread::updateVoiceFrameCounter()
{
    if (m_polyphony.getCount() > 0)
        m_voiceFrames += kDspBlockSize;
    else
        m_voiceFrames = 0;
}

void cAudioProcessorThread::updateCpuLoad(double startSeconds)
{
    const double blockSeconds = kDspBlockSize / static_cast<double>(getEngineSampleRate());
    const double ratio = (cCurTime::getSeconds() - startSeconds) / blockSeconds;
    m_cpuLoad += (ratio - m_cpuLoad) * kCpuLoadSmoothing;
}

const cDspBusLine& cAudioProcessorThread::getBusLine(int bus) const
{
    return m_busLines[bus >= 0 && bus < kBusCount ? bus : kBusMainMix];
}

void cAudioProcessorThread::setMasterVolume(float gain)
{
    // Written so that NaN falls to 0 with the values below 0.
    m_masterVolume = gain > kMaxMasterVolume ? kMaxMasterVolume : (gain > 0.0f ? gain : 0.0f);
    m_masterFade.setTarget(m_masterVolume);
}

void cAudioProcessorThread::stop()
{
    stopWorkers();
}

int cAudioProcessorThread::addVoice(cDspVoice* voice)
{
    if (voice != nullptr)
        voice->setMixerBuffer(&m_mixerBuffer);
    return m_messages.pushAddVoice(voice);
}

int cAudioProcessorThread::removeVoice(cDspVoice* voice)
{
    return m_messages.pushRemoveVoice(voice);
}

int cAudioProcessorThread::releaseVoice(cDspVoice* voice)
{
    return m_messages.pushReleaseVoice(voice);
}

int cAudioProcessorThread::addEffect(cDspEffect* effect)
{
    if (effect != nullptr)
    {
        effect->setMixerBuffer(&m_mixerBuffer);
        effect->setMixerLine(&m_mixerLine);
        effect->setOutputBus(m_busLines[kBusEffectOutput]);
        effect->setSendBus(m_busLines[kBusEffectSend]);
        effect->allocateLines(m_busLines[kBusEffectSend]);
    }
    return m_messages.pushAddEffect(effect);
}

int cAudioProcessorThread::releaseEffect(cDspEffect* effect)
{
    return m_messages.pushReleaseEffect(effect);
}

int cAudioProcessorThread::setParameter(cDspEffect* effect, int id, int value)
{
    return m_messages.pushSetParameter(effect, id, value);
}

int cAudioProcessorThread::setReverbParameter(int id, int value)
{
    return m_messages.pushSetParameter(m_masterReverb, id, value);
}

std::uint32_t cAudioProcessorThread::commit()
{
    return m_messages.commit();
}

void cAudioProcessorThread::onAddVoice(cDspVoice* voice)
{
    if (m_tearingDown)
        return;
    if (m_polyphony.add(voice) == 0)
        voice->reset();
}

void cAudioProcessorThread::onRemoveVoice(cDspVoice* voice)
{
    if (m_tearingDown)
        return;
    m_polyphony.remove(voice);
}

void cAudioProcessorThread::onReleaseVoice(cDspVoice* voice)
{
    if (m_tearingDown)
        return;
    cLog* log = cLog::getInstance();
    if (voice == nullptr)
    {
        log->print(cLog::kError, "Release voice with null pointer.");
        return;
    }
    if (voice->isFinished())
    {
        log->print(cLog::kError, "Release voice already finished.");
        return;
    }
    // A voice that has not rendered yet ends without a sound.
    if (voice->isJobNew())
        voice->setFinished();
    else
        voice->requestRelease();
}

namespace
{
// Looked up by address, without the list's log line for a job it does not hold.
bool isListed(const cMcJobList& list, const cMcJob* job)
{
    for (int position = 0; position < list.getCount(); ++position)
    {
        if (list.getJob(position) == job)
            return true;
    }
    return false;
}
} // namespace

void cAudioProcessorThread::onAddEffect(cDspEffect* effect)
{
    // A shared host is handed over by each of its models; the list takes it once.
    if (effect != nullptr && effect->isShared() && isListed(m_effects, effect))
        return;
    if (m_effects.add(effect) == 0)
        effect->reset();
}

void cAudioProcessorThread::onDeleteEffect(cDspEffect* effect)
{
    cLog::getInstance()->print(cLog::kInfo, "Delete dsp effect...");
    // Looked up by address first: a unit that is no longer listed may be gone.
    if (m_effects.contains(effect))
        m_effects.remove(effect);
}

void cAudioProcessorThread::onReleaseEffect(cDspEffect* effect)
{
    cLog::getInstance()->print(cLog::kInfo, "Release dsp effect...");
    if (m_effects.contains(effect))
        effect->release();
}

void cAudioProcessorThread::onSetParameter(cDspEffect* effect, int id, int value)
{
    applyParameter(m_effects, "Set (%s) Parameter: id=%d value=%d", effect, id, value);
}

void cAudioProcessorThread::onSetEffectParameter(cDspEffect* effect, int id, int value)
{
    applyParameter(m_master, "Set (%s) Effect Parameter: id=%d value=%d", effect, id, value);
}

void cAudioProcessorThread::applyParameter(const cMcJobList& list, const char* format, cDspEffect* effect, int id,
                                           int value)
{
    if (!list.contains(effect))
        return;
    cLog* log = cLog::getInstance();
    // The name is a string copy: only built when the line is printed.
    if (log->isEnabled(cLog::kInfo))
        log->print(cLog::kInfo, format, effect->getName().c_str(), id, value);
    effect->setParameter(id, value);
}
