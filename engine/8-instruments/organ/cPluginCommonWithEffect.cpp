/*
 * Ties an organ to one effect unit and to the channel of whichever manual is current. The
 * container and audio processor are looked up through m_current at each call, so they follow a
 * change of manual, while m_effect stays the same unit from startEffect to releaseEffect. Voices
 * take their bus line from that unit, so startEffect has to come before the first voice meant to
 * sound through it.
 */
#include "cPluginCommonWithEffect.h"

#include "cPluginBase.h"
#include "cPluginManualBase.h"
#include "CMidiChannel.h"
#include "cAudioProcessorThread.h"
#include "cSynthInterfaces.h"
#include "cSynthVoice.h"

cSynthVoice* cPluginCommonWithEffect::allocateVoiceOnBus(int tag, int bus)
{
    cSynthVoice* voice = getContainer()->allocateVoice();
    voice->m_voiceType = tag;
    // Without a unit the voice keeps the bus line it was allocated with.
    if (m_effect != nullptr)
        voice->setBusLine(m_effect->getSourceBus(bus));
    return voice;
}

cPluginContainer* cPluginCommonWithEffect::getContainer() const
{
    return m_current != nullptr ? m_current->getContainer() : nullptr;
}

cAudioProcessorThread* cPluginCommonWithEffect::getAudioProcessor() const
{
    cPluginContainer* container = getContainer();
    return container != nullptr ? container->getAudioProcessor() : nullptr;
}

int cPluginCommonWithEffect::getController(int cc) const
{
    return getController(m_current, cc);
}

int cPluginCommonWithEffect::getController(const cPluginManualBase* manual, int cc)
{
    cPluginContainer* container = manual != nullptr ? manual->getContainer() : nullptr;
    return container != nullptr ? container->getMidiChannel()->getController(cc) : 0;
}

void cPluginCommonWithEffect::startEffect(int hostId)
{
    if (m_effect != nullptr)
        return;
    cAudioProcessorThread* processor = getAudioProcessor();
    if (processor == nullptr)
        return;
    m_effect = createDspEffect(hostId);
    // A full queue: the engine never saw the unit, so it is still ours.
    if (processor->addEffect(m_effect) != 0)
    {
        delete m_effect;
        // Null again, so a later startEffect can retry; until then sendEffect drops its values.
        m_effect = nullptr;
    }
}

void cPluginCommonWithEffect::releaseEffect()
{
    if (m_effect == nullptr)
        return;
    // The processor is reached through m_current, so release the unit before that manual gives up
    // its container.
    if (cAudioProcessorThread* processor = getAudioProcessor())
        processor->releaseEffect(m_effect);
    m_effect = nullptr;
}

void cPluginCommonWithEffect::sendEffect(int id, int value)
{
    cAudioProcessorThread* processor = getAudioProcessor();
    if (m_effect != nullptr && processor != nullptr)
        processor->setParameter(m_effect, id, value);
}
