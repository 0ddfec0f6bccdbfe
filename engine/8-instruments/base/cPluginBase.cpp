/*
 * Turns channel events into calls on a model's sound components and keeps one effect host in step
 * with them. connect stores the container and preset, and setup builds the components, the host
 * and the parameter list; key, controller and parameter events then pass a filter and reach the
 * components in order. The first voice request starts the host: it is handed to the audio
 * processor and sent the stored parameters. Until then effect parameter changes only update the
 * list, afterwards they also go to the processor. m_effectStarted separates the two phases and
 * decides whether teardown releases or deletes an unshared host.
 */
#include "cPluginBase.h"

#include "cDspEffectClassic.h"
#include "cDspEffectEfx.h"
#include "cDspEffectFarfisa.h"
#include "cDspEffectPipe.h"
#include "cDspEffectToneWheel.h"
#include "cDspEffectVox.h"
#include "cPluginComponent.h"
#include "cXPreset.h"
#include "CMidiChannel.h"
#include "cAudioProcessorThread.h"
#include "cLog.h"
#include "cSynthInterfaces.h"
#include "cSynthSharedMap.h"
#include "cSynthVoice.h"

#include <cstdio>

namespace
{
// The reverb send controller is the send level of all three effect blocks.
constexpr int kSendLevelIds[] = { 3, 203, 403 };

// A block's effect type id and the range of its effect parameters.
struct cEffectTypeBlock
{
    int typeId;
    // Both ends are inclusive, as reloadEffectParameters takes them.
    int firstParameter;
    int lastParameter;
};
// The blocks lie 200 ids apart, with the type at the base and 16 parameters from base + 100: the
// second block has its type at 200 and its parameters at 300 to 315.
constexpr cEffectTypeBlock kEffectTypeBlocks[] = { { 0, 100, 115 }, { 200, 300, 315 }, { 400, 500, 515 } };

void logInfo(const char* text)
{
    cLog::getInstance()->print(cLog::kInfo, "%s", text);
}
} // namespace

cDspEffect* createDspEffect(int id)
{
    switch (id)
    {
    case kDspEffectEfx:
        return new cDspEffectEfx();
    case kDspEffectEfxArray:
        return new cDspEffectEfxArray();
    case kDspEffectMetronome:
        return new cDspEffectMetronomeV();
    case kDspEffectToneWheel:
        return new cDspEffectToneWheel();
    case kDspEffectVox:
        return new cDspEffectVox();
    case kDspEffectFarfisa:
        return new cDspEffectFarfisa();
    case kDspEffectPipe:
        return new cDspEffectPipe();
    case kDspEffectClassic:
        return new cDspEffectClassic();
    // The thru number has no case of its own and lands here with the unknown numbers, so the
    // result is never null.
    default:
        return new cDspEffectThru();
    }
}

// Looks the host up under a name made from its number, such as DspEffect/5, and creates it only
// while the slot is empty. A host the engine refuses is deleted and the slot stays empty, so a
// later request tries again.
cDspEffect* getSharedDspEffect(cPluginContainer* container, int id)
{
    if (container == nullptr)
        return nullptr;
    // Short enough for the string's own storage: no allocation for the name.
    char name[16];
    std::snprintf(name, sizeof(name), "DspEffect/%d", id);
    cSynthSharedObject* slot = container->getSharedObject(name);
    cAudioProcessorThread* processor = container->getAudioProcessor();
    if (slot == nullptr || processor == nullptr)
        return nullptr;
    if (cDspEffect* shared = slot->get<cDspEffect>())
    {
        ++slot->m_userCount;
        return shared;
    }
    cDspEffect* host = createDspEffect(id);
    // Marked before it is handed out, because deleteDspEffect and a failed startDspEffect read
    // this flag to leave the host undeleted.
    host->setShared(true);
    // From here on the engine's effect list owns it; no model stops, releases or deletes it.
    if (processor->addEffect(host) != 0)
    {
        delete host;
        return nullptr;
    }
    slot->set<cDspEffect>(host);
    slot->m_userCount = 1;
    return host;
}

cPluginBase::~cPluginBase()
{
    deleteDspEffect();
    deleteComponents();
}

int cPluginBase::addComponent(cPluginComponent* component)
{
    m_components.push_back(component);
    component->connect(this);
    return static_cast<int>(m_components.size()) - 1;
}

void cPluginBase::setDspEffect(cDspEffect* effect)
{
    logInfo("Add Dsp effect...");
    // Expects no host to be set, which setup ensures by calling deleteDspEffect before
    // createComponents.
    m_dspEffect = effect;
}

cSynthVoice* cPluginBase::allocateVoice(int componentTag)
{
    return allocateVoiceOnBus(componentTag, 0);
}

cSynthVoice* cPluginBase::allocateVoiceOnBus(int componentTag, int bus)
{
    if (!m_effectStarted)
    {
        // Set before the attempt, so a start that fails is not repeated with every voice;
        // m_dspEffect is then null and voices get no bus line here.
        m_effectStarted = true;
        startDspEffect();
    }
    cSynthVoice* voice = m_container->allocateVoice();
    voice->m_voiceType = componentTag;
    if (m_dspEffect != nullptr)
        voice->setBusLine(m_dspEffect->getSourceBus(bus));
    return voice;
}

int cPluginBase::getControllerForFunction(int function) const
{
    if (m_preset == nullptr)
        return -1;
    // The lowest index wins when several controls share the function; a match at index 2 gives
    // 108.
    for (int i = 0; i < cXControlList::kControlCount; ++i)
    {
        if (m_preset->m_controlList.get(i) == function)
            return cMidiCC::kControlFirst + i;
    }
    return -1;
}

void cPluginBase::startDspEffect()
{
    if (m_dspEffect == nullptr)
        return;
    logInfo("Start Dsp effect...");
    cAudioProcessorThread* processor = getAudioProcessor();
    if (processor == nullptr || processor->addEffect(m_dspEffect) != 0)
    {
        // No engine, or its queue was full: the engine never saw the host, so it is still ours.
        if (!m_dspEffect->isShared())
            delete m_dspEffect;
        m_dspEffect = nullptr;
        return;
    }
    if (m_preset == nullptr)
        return;
    // Sent only after addEffect has succeeded, so the processor has the host before a parameter
    // refers to it.
    m_effectParameters.forEach([this, processor](const cXEffectPrm& parameter) {
        processor->setParameter(m_dspEffect, parameter.m_id, parameter.m_value);
    });
}

void cPluginBase::reloadEffectParameters(int firstId, int lastId)
{
    cAudioProcessorThread* processor = getAudioProcessor();
    if (m_preset == nullptr || m_dspEffect == nullptr || processor == nullptr)
        return;
    m_effectParameters.forEachInRange(firstId, lastId, [this, processor](const cXEffectPrm& parameter) {
        processor->setParameter(m_dspEffect, parameter.m_id, parameter.m_value);
    });
}

void cPluginBase::copyChannelEffectParameters()
{
    if (m_preset == nullptr)
        return;
    // The preset's list comes first, so that the channel's current send level then replaces the
    // preset's values at ids 3, 203 and 403.
    m_preset->m_effect.getList(m_effectParameters);
    const int sendLevel = m_container->getMidiChannel()->getController(cMidiCC::kReverbSend);
    for (int id : kSendLevelIds)
        m_effectParameters.set(cXEffectPrm(id, sendLevel));
}

void cPluginBase::deleteComponents()
{
    for (cPluginComponent* component : m_components)
    {
        component->disconnect(this);
        delete component;
    }
    m_components.clear();
}

void cPluginBase::deleteDspEffect()
{
    if (m_dspEffect == nullptr)
        return;
    // A shared host serves other models too: it is only forgotten.
    if (m_dspEffect->isShared())
    {
        m_dspEffect = nullptr;
        return;
    }
    // Once started, the host is in use by the engine and may only be released; an unstarted one
    // was never handed over and is deleted here.
    if (m_effectStarted)
    {
        logInfo("Stop Dsp effect...");
        // The engine deletes the host once its tail has finished (or, without a processor
        // left, when it is torn down).
        if (cAudioProcessorThread* processor = getAudioProcessor())
            processor->releaseEffect(m_dspEffect);
    }
    else
    {
        logInfo("Delete dsp effect...");
        delete m_dspEffect;
    }
    m_dspEffect = nullptr;
}

cPluginComponent* cPluginBase::getComponent(int index) const
{
    return index >= 0 && index < getComponentCount() ? m_components[static_cast<std::size_t>(index)] : nullptr;
}

void cPluginBase::connect(cPluginContainer* container)
{
    logInfo("Plugin Connect");
    m_container = container;
    // Read before setup, which copies the effect parameters from this preset.
    m_preset = container != nullptr ? container->getPreset() : nullptr;
    setup();
    m_connected = true;
}

void cPluginBase::setup()
{
    deleteDspEffect();
    // Cleared only after deleteDspEffect, which reads it to choose between release and deletion.
    // The next voice request then starts the new host.
    m_effectStarted = false;
    m_effectParameters.clear();
    deleteComponents();
    createComponents();
    copyChannelEffectParameters();
}

void cPluginBase::disconnect(cPluginContainer* container)
{
    if (container != m_container)
    {
        cLog::getInstance()->print(cLog::kError, "Cannot disconnect plugin because of different container!!");
        return;
    }
    // The order matters: the model's own hook still finds components and host, the components let
    // go of their voices before the host goes, and m_container is cleared last because
    // deleteDspEffect reaches the processor through it.
    onDisconnect();
    deleteComponents();
    deleteDspEffect();
    m_preset = nullptr;
    m_container = nullptr;
    m_connected = false;
    logInfo("Plugin Disconnect");
}

void cPluginBase::keyOn(int key, int velocity)
{
    if (filterKeyOn(key, velocity))
        return;
    for (cPluginComponent* component : m_components)
        component->keyOn(key, velocity);
}

void cPluginBase::keyOff(int key, int velocity)
{
    if (filterKeyOff(key, velocity))
        return;
    for (cPluginComponent* component : m_components)
        component->keyOff(key, velocity);
}

void cPluginBase::parameterChange(int id, int value)
{
    if (filterParameterChange(id, value))
        return;
    for (cPluginComponent* component : m_components)
        component->parameterChange(id, value);
}

void cPluginBase::controlChange(int cc, int value)
{
    if (filterControlChange(cc, value))
        return;

    // One controller value fans out to three parameters: a value of 64 stores 64 at ids 3, 203 and
    // 403. Before the start it is only stored, and startDspEffect sends it later. The components
    // receive the controller as well.
    if (cc == cMidiCC::kReverbSend && m_dspEffect != nullptr)
    {
        for (int id : kSendLevelIds)
        {
            m_effectParameters.set(cXEffectPrm(id, value));
            if (m_effectStarted)
                sendEffectParameter(id, value);
        }
    }

    for (cPluginComponent* component : m_components)
    {
        // The channel mode messages are translated here, so components see them only as
        // allNotesOff or as pedal values of 0; other controllers pass unchanged.
        switch (cc)
        {
        case cMidiCC::kAllSoundOff:
        case cMidiCC::kAllNotesOff:
            component->allNotesOff();
            break;
        case cMidiCC::kResetAllControllers:
            // Reset all controllers lets both pedals and the soft pedal up.
            if (value == 0)
            {
                component->controlChange(cMidiCC::kDamper, 0);
                component->controlChange(cMidiCC::kSostenuto, 0);
                component->controlChange(cMidiCC::kSoftPedal, 0);
            }
            break;
        default:
            component->controlChange(cc, value);
            break;
        }
    }
}

void cPluginBase::effectParameterChange(int id, int value)
{
    if (m_dspEffect == nullptr)
        return;
    // Stored even before the start, since startDspEffect sends the whole list.
    m_effectParameters.set(cXEffectPrm(id, value));
    if (!m_effectStarted)
        return;
    // The type goes out ahead of its parameters: a change of id 200 sends 200 first and then the
    // stored values of 300 to 315. An id that is no block's type is sent alone.
    sendEffectParameter(id, value);
    for (const cEffectTypeBlock& block : kEffectTypeBlocks)
    {
        // The running block takes the new type's defaults, which the list has just stored.
        if (id == block.typeId)
            reloadEffectParameters(block.firstParameter, block.lastParameter);
    }
}

void cPluginBase::sendEffectParameter(int id, int value)
{
    // Without a processor the value is not sent, but the callers have already stored it in the
    // list.
    if (cAudioProcessorThread* processor = getAudioProcessor())
        processor->setParameter(m_dspEffect, id, value);
}

cAudioProcessorThread* cPluginBase::getAudioProcessor() const
{
    return m_container != nullptr ? m_container->getAudioProcessor() : nullptr;
}
