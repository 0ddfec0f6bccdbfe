/*
 * Turns one channel's MIDI events into actions of the instrument models and of the voices they
 * have started. Controller, bend and pressure values are stored in m_midiChannel first, then the
 * channel's active voices are told which modulator source moved, and a commit closes the event.
 * Bank select changes only m_requestedProgram; a program change copies that to m_currentProgram,
 * from which the preset, the model type and the effect settings follow in that order. Preset
 * settings are written to the synth's parameter store, while setParameter hands single values to
 * the models. Until a container is set, tuning, parameter and voice-list look-ups fall back to
 * neutral results.
 */
#include "cSynthChannel.h"

#include "cPluginInterface.h"
#include "cPluginType.h"
#include "cXControlList.h"
#include "cXEffectPrm.h"
#include "cXModulator.h"
#include "cXPreset.h"
#include "cXfont.h"
#include "cAudioProcessorThread.h"
#include "cLog.h"
#include "cMidiEvent.h"
#include "cPrmItem.h"
#include "cPrmMap.h"
#include "cPrmSynth.h"
#include "cPrmSynthTuning.h"
#include "cSynthVoice.h"
#include "cSynthVoiceFactory.h"

#include <algorithm>

namespace
{
constexpr int kMaxControllerValue = 127;

constexpr int kMaxPitchBend = 16383; // 14 bits

// Channel-map ids: the three effect blocks, then the instrument model's own parameters.
constexpr int kFirstEffectId = 0;
constexpr int kLastEffectId = 599;
constexpr int kFirstPluginParameterId = 1000;
constexpr int kLastPluginParameterId = 1099;
// The send levels of effect blocks A, B and C follow controller 91.
constexpr int kSendLevelIds[] = { 3, 203, 403 };
// Patch-map id of the instrument type, after the six controls 0-5.
constexpr int kPatchPluginTypeId = 6;
constexpr int kDefaultPluginType = 0;

bool isController(int controller)
{
    return controller >= 0 && controller < cMidiCC::kControllerCount;
}
} // namespace

cSynthChannel::cSynthChannel()
{
    // The delegate and the container are in place before the first model enters the pipe. With no
    // preset yet, selectPlugin picks the mute model.
    m_midiChannel.setDelegate(this);
    m_pipe.setContainer(this);
    selectPlugin();
}

cSynthChannel::~cSynthChannel()
{
    // Runs while the channel and its members are still whole; m_pipe itself is destroyed only
    // after this body.
    m_pipe.detach(this);
}

void cSynthChannel::onNoteOn(const cMidiEventNoteOn& event)
{
    // Velocity 0 is a note-off by MIDI convention, with the default release velocity.
    if (event.m_data2 < 1)
        m_pipe.keyOff(event.m_data1, 64);
    else
        m_pipe.keyOn(event.m_data1, event.m_data2);
    commit();
}

void cSynthChannel::onNoteOff(const cMidiEventNoteOff& event)
{
    m_pipe.keyOff(event.m_data1, event.m_data2);
    commit();
}

void cSynthChannel::onControlChange(const cMidiEventControlChange& event)
{
    const int controller = event.m_data1;
    // A number outside the controller range changes nothing, but the event still ends with the
    // commit.
    if (isController(controller))
    {
        // What is stored is what the models and the bank select see.
        const int value = std::clamp(event.m_data2, 0, kMaxControllerValue);
        m_midiChannel.setController(controller, value);
        // Bank bytes are only remembered, so neither the models nor the voices hear of them. Bank
        // MSB 1, bank LSB 2 and then program 5 request (5,1,2), and the sound changes only with
        // that program change.
        if (controller == cMidiCC::kBankMsb)
            m_requestedProgram.m_bankMsb = static_cast<std::uint16_t>(value);
        else if (controller == cMidiCC::kBankLsb)
            m_requestedProgram.m_bankLsb = static_cast<std::uint16_t>(value);
        else
        {
            m_pipe.controlChange(controller, value);
            // Voices get just the source number, not the value, so the value has to be stored in
            // m_midiChannel before this call.
            updateVoicesForController(kXModSourceController + controller);
        }
    }
    commit();
}

void cSynthChannel::onPitchBender(const cMidiEventPitchBender& event)
{
    // The event carries a signed distance from the centre. With the MIDI centre of 8192, -8192
    // gives 0 and 8191 gives 16383; anything beyond is held at the ends.
    const int bend = std::clamp(static_cast<int>(CMidiChannel::kPitchBendCentre) + event.m_data1, 0, kMaxPitchBend);
    m_midiChannel.setPitchBend(static_cast<std::uint16_t>(bend));
    updateVoicesForController(kXModSourcePitchWheel);
    commit();
}

void cSynthChannel::onChannelPressure(const cMidiEventChannelPressure& event)
{
    m_midiChannel.setChannelPressure(static_cast<std::uint8_t>(event.m_data1));
    updateVoicesForController(kXModSourceChannelPressure);
    commit();
}

void cSynthChannel::onPolyphonicKeyPressure(const cMidiEventPolyphonicKeyPressure& event)
{
    m_midiChannel.setKeyPressure(event.m_data1, static_cast<std::uint8_t>(event.m_data2));
    updateVoicesForController(kXModSourcePolyPressure);
    commit();
}

void cSynthChannel::onProgramChange(const cMidiEventProgramChange& event)
{
    m_midiChannel.setProgram(static_cast<std::uint8_t>(event.m_data1));
    // The program number joins the bank bytes received earlier, so the same number after a new
    // bank select still counts as a change.
    m_requestedProgram.m_programNumber = static_cast<std::uint16_t>(event.m_data1);
    // The same program again keeps the model and its held notes.
    if (m_requestedProgram == m_currentProgram)
    {
        commit();
        return;
    }
    // Must come before findPreset, which searches the fonts for m_currentProgram.
    m_currentProgram = m_requestedProgram;
    m_midiChannel.resetControlControllers();
    latchVoiceVolumes();
    m_pipe.programChange();
    // The order matters: selectPlugin reads the type from the preset found here, and
    // applyPresetEffects reads the same preset once the new model is in the pipe.
    findPreset();
    selectPlugin();
    applyPresetEffects();
    commit();
}

// Does not commit by itself, unlike the event handlers.
void cSynthChannel::setParameter(const cPrmMapSel& selector, int id, int value)
{
    if (selector.getKind() != cPrmItem::kKindChannel)
        return;
    // Effect ids are passed on unchanged, model parameters are counted from zero: 203 stays 203,
    // 1005 becomes 5.
    if (id >= kFirstEffectId && id <= kLastEffectId)
        m_pipe.effectParameterChange(id, value);
    else if (id >= kFirstPluginParameterId && id <= kLastPluginParameterId)
        m_pipe.parameterChange(id - kFirstPluginParameterId, value);
}

cAudioProcessorThread* cSynthChannel::getAudioProcessor()
{
    return m_container != nullptr ? m_container->getAudioProcessor() : nullptr;
}

double cSynthChannel::getMasterTuning()
{
    cPrmSynthTuning* tuning = getTuning();
    return tuning != nullptr ? tuning->getMasterTuning() : 0.0;
}

double cSynthChannel::getKeyTuning(int key)
{
    cPrmSynthTuning* tuning = getTuning();
    // The channel's own fine tune is added to the synth-wide tuning of the key and applies even
    // without a tuning object.
    return (tuning != nullptr ? tuning->getKeyTuning(key) : 0.0) + m_midiChannel.getFineTune();
}

double cSynthChannel::getMasterKeyTune()
{
    cPrmSynthTuning* tuning = getTuning();
    return tuning != nullptr ? tuning->getMasterKeyTune() : 0.0;
}

cSynthVoice* cSynthChannel::allocateVoice()
{
    // Needs a container: there is no fallback here as in the tuning getters.
    cSynthVoice* voice = m_container->getVoiceFactory()->allocateVoice();
    // Ties the voice to this channel; forEachVoice finds the channel's voices by their container.
    voice->init(this);
    return voice;
}

int cSynthChannel::getKeyShift()
{
    cPrmSynthTuning* tuning = getTuning();
    return (tuning != nullptr ? tuning->getMasterKeyShift() : 0) + m_midiChannel.getCoarseTune();
}

cSynthSharedObject* cSynthChannel::getSharedObject(std::string_view name)
{
    return m_container->getSharedObject(name);
}

cPrmSynthTuning* cSynthChannel::getTuning()
{
    return m_container != nullptr ? m_container->getTuning() : nullptr;
}

// The value received on this channel becomes the processor's master volume, not a level of this
// channel alone.
void cSynthChannel::onGeneralParamChange()
{
    if (cAudioProcessorThread* processor = getAudioProcessor())
        processor->setMasterVolume(m_midiChannel.getValue());
}

void cSynthChannel::onTuningChange()
{
    retuneVoices();
    m_pipe.tuningChange();
}

void cSynthChannel::attachPreset()
{
    findPreset();
    selectPlugin();
    applyPresetEffects();
}

void cSynthChannel::detachPreset()
{
    // The models go before the preset pointer is cleared, and the pointer before selectPlugin,
    // which then falls back to the mute model. m_currentProgram stays, so attachPreset can look up
    // the same program again.
    m_pipe.clear();
    m_currentPreset = nullptr;
    selectPlugin();
    applyPresetEffects();
}

void cSynthChannel::findPreset()
{
    cXPreset* found = nullptr;
    if (const std::vector<cXfont*>* fonts = m_container != nullptr ? m_container->getFontList() : nullptr)
    {
        // The search goes on after a hit, so a font later in the list overrides an earlier one
        // with the same program.
        for (const cXfont* font : *fonts)
        {
            if (cXPreset* preset = font->findPreset(m_currentProgram))
                found = preset;
        }
    }
    // Assigned even when nothing was found, so no preset of an earlier search stays in use.
    m_currentPreset = found;

    const int channel = static_cast<int>(m_channelNumber);
    const int program = m_currentProgram.m_programNumber;
    const int bankMsb = m_currentProgram.m_bankMsb;
    const int bankLsb = m_currentProgram.m_bankLsb;
    if (found == nullptr)
        cLog::getInstance()->print(cLog::kInfo, "Preset Not Found on Channel %d: (%d,%d,%d)", channel, program, bankMsb,
                                   bankLsb);
    else
        cLog::getInstance()->print(cLog::kInfo, "Changed Preset \"%s\" on Channel %d: (%d,%d,%d)",
                                   found->m_name.c_str(), channel, program, bankMsb, bankLsb);
}

void cSynthChannel::selectPlugin()
{
    m_pluginType = m_currentPreset != nullptr ? m_currentPreset->getPluginType() : kNoPresetPluginType;
    cLog::getInstance()->print(cLog::kInfo, "Selected New Plugin: %s", getPluginTypeName(m_pluginType));
    cPluginType factory;
    // A fresh model is made even when the type is the same as before.
    m_pipe.push(factory.create(m_pluginType));
}

void cSynthChannel::applyPresetEffects()
{
    if (m_currentPreset == nullptr)
    {
        applyDefaultEffects();
        return;
    }
    cXEffectPrmList effects;
    m_currentPreset->m_effect.getList(effects);
    recordSettings(effects, m_currentPreset->m_controlList, m_currentPreset->getPluginType());
}

void cSynthChannel::applyDefaultEffects()
{
    cXEffectPrmList effects;
    effects.setDefault();
    // Without a preset the patch map records type 0, although the model in the pipe is the mute
    // one, type 17.
    recordSettings(effects, cXControlList(), kDefaultPluginType);
}

void cSynthChannel::recordSettings(cXEffectPrmList effects, const cXControlList& controls, int pluginType)
{
    cPrmSynth* parameters = m_container != nullptr ? m_container->getPrmSynth() : nullptr;
    if (parameters == nullptr)
        return;

    // The channel's current send level replaces whatever the preset holds for the three blocks:
    // with controller 91 at 40, ids 3, 203 and 403 all become 40. This has to happen before the
    // list is written out; the list is a copy, so the caller's stays unchanged.
    const int sendLevel = m_midiChannel.getController(cMidiCC::kReverbSend);
    for (int id : kSendLevelIds)
        effects.set(cXEffectPrm(id, sendLevel));

    const cPrmMapSel channelMap(cPrmItem::kKindChannel, m_channelNumber);
    effects.forEachInRange(kFirstEffectId, kLastEffectId, [parameters, &channelMap](const cXEffectPrm& entry) {
        parameters->setParameter(channelMap, entry.m_id, entry.m_value);
    });

    const cPrmMapSel patchMap(cPrmItem::kKindPatch, m_channelNumber);
    for (int i = 0; i < cXControlList::kControlCount; ++i)
        parameters->setParameter(patchMap, i, controls.get(i));
    controls.dump();
    parameters->setParameter(patchMap, kPatchPluginTypeId, pluginType);
}

void cSynthChannel::pushPluginParameters()
{
    cPrmSynth* parameters = m_container != nullptr ? m_container->getPrmSynth() : nullptr;
    if (parameters == nullptr)
        return;
    const cPrmMapSel channelMap(cPrmItem::kKindChannel, m_channelNumber);
    // Stored ids 1000 to 1099 reach the models as parameters 0 to 99.
    for (int id = kFirstPluginParameterId; id <= kLastPluginParameterId; ++id)
        m_pipe.parameterChange(id - kFirstPluginParameterId, parameters->getParameter(channelMap, id));
}

void cSynthChannel::retunePlugins()
{
    m_pipe.tuningChange();
}

// The voices of all channels share one table, so every slot is visited and filtered by container.
// Each slot must hold a voice object, as the result is used without a null check; finished voices
// are skipped.
template <typename Action>
void cSynthChannel::forEachVoice(Action action)
{
    cSynthVoiceFactory* factory = m_container != nullptr ? m_container->getVoiceFactory() : nullptr;
    if (factory == nullptr)
        return;
    for (int slot = 0; slot < cSynthVoiceFactory::kVoiceCount; ++slot)
    {
        cSynthVoice* voice = factory->getActiveVoice(slot);
        if (voice->getContainer() == this && !voice->isFinished())
            action(*voice);
    }
}

void cSynthChannel::updateVoicesForController(int source)
{
    forEachVoice([source](cSynthVoice& voice) { voice.updateModulators(source); });
}

void cSynthChannel::latchVoiceVolumes()
{
    forEachVoice([](cSynthVoice& voice) { voice.latchChannelVolume(); });
}

void cSynthChannel::retuneVoices()
{
    forEachVoice([](cSynthVoice& voice) { voice.retune(); });
}

void cSynthChannel::commit()
{
    // Without an audio processor there is no queue to commit, and events still update the
    // channel's state.
    if (cAudioProcessorThread* processor = getAudioProcessor())
        processor->commit();
}
