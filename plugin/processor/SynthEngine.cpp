/*
 * build creates the synth and its processor thread and links them, handOverFonts gives the synth
 * its fonts, and render fills host blocks from engine blocks of fixed size. What an engine block
 * yields beyond the host block waits in carryBuffer; carryPosition is its first undelivered frame,
 * and kBlockSize means that it is empty. handOverFonts, render and tearDown use the pointers
 * untested, so an engine must exist before they are called.
 */
#include "SynthEngine.h"

#include "cAudioProcessorThread.h"
#include "cDspBase.h"
#include "cLog.h"
#include "cSynth.h"
#include "cXfont.h"

#include <algorithm>
#include <cstring>

SynthEngine::~SynthEngine()
{
    if (synth != nullptr)
        tearDown();
}

bool SynthEngine::build(double sampleRate)
{
    const float rate = static_cast<float>(sampleRate);
    if (synth != nullptr)
    {
        if (rate == builtRate)
            return false;
        tearDown();
    }

    // The rate is set before the synth is constructed, so anything the constructor reads of it is
    // already the new one.
    setEngineSampleRate(rate);
    builtRate = rate;
    synth = new cSynth();
    audioProcessorThread = new cAudioProcessorThread();
    // No worker threads exist: every job runs on the host's audio thread.
    audioProcessorThread->setMasterParticipates(true);
    audioProcessorThread->startWorkers();
    synth->setAudioProcessor(audioProcessorThread);
    return true;
}

void SynthEngine::tearDown()
{
    synth->killAllVoicesAndWait();
    synth->detachChannels();
    // The synth is parted from the processor thread before that object is stopped and deleted.
    synth->clearAudioProcessor(audioProcessorThread);
    audioProcessorThread->stop();
    delete audioProcessorThread;
    audioProcessorThread = nullptr;
    // The fonts belong to the loader.
    synth->clearFontList();
    delete synth;
    synth = nullptr;
    cLog::getInstance()->print(cLog::kInfo, "Synth Engine Term!");
}

void SynthEngine::handOverFonts(const std::vector<cXfont*>& fonts)
{
    synth->clearFontList();
    for (cXfont* font : fonts)
    {
        cLog::getInstance()->print(cLog::kInfo, "Add font %s to synth.", font->m_fileName.c_str());
        synth->addFont(font);
    }
    synth->attachChannels();
}

void SynthEngine::render(float* left, float* right, int numFrames)
{
    float* outputs[2] = { left, right };
    // Example: with 10 frames in the carry and a host block of 100, 10 are drained and 64 rendered
    // directly. For the last 26 another block goes into the carry, of which 38 frames stay for the
    // next call.
    drainCarry(outputs, numFrames);
    // If the carry still holds frames here, numFrames is already 0, so no new block can overtake
    // or overwrite them.
    while (numFrames >= kBlockSize)
    {
        audioProcessorThread->process(outputs, kBlockSize);
        outputs[0] += kBlockSize;
        outputs[1] += kBlockSize;
        numFrames -= kBlockSize;
    }
    if (numFrames > 0)
    {
        float* carry[2] = { carryBuffer[0], carryBuffer[1] };
        audioProcessorThread->process(carry, kBlockSize);
        carryPosition = 0;
        drainCarry(outputs, numFrames);
    }
}

void SynthEngine::drainCarry(float* outputs[2], int& numFrames)
{
    // count is 0 when the carry is empty, and the copies then do nothing.
    const int count = std::min(numFrames, kBlockSize - carryPosition);
    for (int channel = 0; channel < 2; ++channel)
    {
        std::memcpy(outputs[channel], carryBuffer[channel] + carryPosition,
                    static_cast<std::size_t>(count) * sizeof(float));
        // The pointers and numFrames are the caller's own, so render continues right behind the
        // copied frames.
        outputs[channel] += count;
    }
    carryPosition += count;
    numFrames -= count;
}

double SynthEngine::getCpuLoad() const
{
    return synth != nullptr ? synth->getCpuLoad() : 0.0;
}

int SynthEngine::getNumEffectsInUse() const
{
    return synth != nullptr ? synth->getEffectsJobCount() : 0;
}

int SynthEngine::getNumVoicesInUse() const
{
    return synth != nullptr ? synth->getPolyphonyJobCount() : 0;
}
