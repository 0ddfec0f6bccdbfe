/*
 * Feeds an engine that renders in fixed blocks from the host's parameters, MIDI and audio buffers.
 * Each processBlock hands over finished fonts, synchronises parameters, queues host notes for
 * display, then alternates MIDI delivery with rendering. Parameters and MIDI both become engine
 * events that meet in deliverEvent, while the master gain goes through deliverMasterVolume.
 * prepareToPlay must have built the engine first; until then blocks are silent and the senders do
 * nothing. Other threads leave requests in atomic flags that the next block takes by exchange, and
 * the audio thread's own notices wait for the message thread's timer in handleAudioThreadMessages.
 */
#include "PluginProcessor.h"

#include "cPluginPath.h"
#include "cAudioProcessorThread.h"
#include "cLog.h"
#include "cMidiEvent.h"
#include "cSynth.h"
#include "cSystemSysex.h"

#include <algorithm>

namespace
{
constexpr const char* kSoundListName = "sound_list.qvl";

// MIDI controllers.
constexpr int kBankSelectMsb = 0;
constexpr int kDataEntryMsb = 6;
constexpr int kBankSelectLsb = 32;
constexpr int kDataEntryLsb = 38;
constexpr int kRpnLsb = 100;
constexpr int kRpnMsb = 101;
constexpr int kAllSoundOff = 120;
constexpr int kAllNotesOff = 123;
// Selecting parameter 127/127 means no RPN is selected, so later data entry changes nothing.
constexpr int kRpnNull = 127;

cLog& log()
{
    return *cLog::getInstance();
}
} // namespace

AudioPluginAudioProcessor::AudioPluginAudioProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, &undoManager, ParameterLayout::kStateType, ParameterLayout::createParameterLayout()),
      aiAssistant(presetDatabase, serviceSettings, showErrorMessage)
{
    aiAssistant.addChangeListener(this);
    log().enableLevel(cLog::kPlain, true);

    // Starts as the identity map, so velocity 90 stays 90 until setVelocityPoints replaces the
    // map.
    for (int velocity = 0; velocity < kKeyCount; ++velocity)
        velocityMap[static_cast<std::size_t>(velocity)] = static_cast<std::uint8_t>(velocity);

    listenToParameters();
    reportRepair.prepare(getParameters().size());

    settings.setPluginMode(wrapperType == wrapperType_Standalone ? 0 : 1);
    settings.setDefaults();
    settings.load();
    appliedReceiveChannel = settings.getMidiChannel();
    selectedToneIndex = 0;

    soundInfo.load(cPluginPath().getPath(cPluginPath::kSound).getChildFile(kSoundListName));

    // With an empty database the host is still told of one program, as JUCE expects at least one.
    programs.setHostProgramCount(std::max(1, presetDatabase.getPresetCount()));

    // The loader gets its owner before any load can start, so that the end of loading is reported.
    soundfontLoadingThread.setOwner(&loadingReport);
    fontsPending = false;
    loadFontsInBackground = false;
    // The standalone starts loading here and uses the background for later loads too. A plug-in
    // leaves loading to initSynthEngine, so merely constructing one loads no fonts.
    if (wrapperType == wrapperType_Standalone)
    {
        loadFontsInBackground = true;
        soundfontLoadingThread.startLoading();
    }

    octaveForMiddleC = 3;

    const int currentProgram = programs.getCurrentProgram();
    // The upper bound matters for an empty database: the host count is then 1, but there is no
    // record 0 to load.
    if (currentProgram >= 0 && currentProgram < presetDatabase.getPresetCount())
    {
        log().print(cLog::kInfo, "Set Current program: %d", currentProgram);
        // A host may be scanning: whatever goes wrong here is logged, never shown.
        loadPreset(presetDatabase.getPreset(currentProgram), false);
    }

    keyboardState.addListener(&keyboardInput);
    // Started last, so the first timer callback finds the constructor's set-up done.
    messageThreadPump.startTimer(kMessageThreadPollMs);
}

AudioPluginAudioProcessor::~AudioPluginAudioProcessor()
{
    // The timer, the keyboard and the assistant are detached first, so none of them calls into a
    // processor that is being taken apart.
    messageThreadPump.stopTimer();
    keyboardState.removeListener(&keyboardInput);
    aiAssistant.removeChangeListener(this);

    if (settings.hasChanged())
        settings.save();

    // The owner is cleared before the thread is stopped, so a load ending at this moment has no
    // processor to report to.
    soundfontLoadingThread.setOwner(nullptr);
    if (soundfontLoadingThread.isThreadRunning())
        soundfontLoadingThread.stopLoading(100);

    // Walks the same list as listenToParameters, so each registration made there is undone.
    for (const ListenedParameter& listened : parameterHandles.getListened())
        parameters.removeParameterListener(listened.handle->paramID, this);

    if (engine.getSynth() != nullptr)
        engine.tearDown();
}

void AudioPluginAudioProcessor::listenToParameters()
{
    parameterSync.prepare(parameterHandles);
    for (const ListenedParameter& listened : parameterHandles.getListened())
        parameters.addParameterListener(listened.handle->paramID, this);
}

//==============================================================================
// Identity, editor, queries

bool AudioPluginAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* AudioPluginAudioProcessor::createEditor()
{
    return createProcessorEditor(*this, *this);
}

double AudioPluginAudioProcessor::getCpuLoad() const
{
    return engine.getCpuLoad();
}

int AudioPluginAudioProcessor::getNumEffectsInUse() const
{
    return engine.getNumEffectsInUse();
}

int AudioPluginAudioProcessor::getNumVoicesInUse() const
{
    return engine.getNumVoicesInUse();
}

int AudioPluginAudioProcessor::getKeyboardMidiChannel() const
{
    const int channel = settings.getMidiChannel();
    // "Any channel" is no channel a key press can carry, so the on-screen keyboard then plays on
    // channel 1.
    return channel == cSettings::kAnyChannel ? 1 : channel;
}

int AudioPluginAudioProcessor::getKeyboardMidiChannelMask() const
{
    const int channel = settings.getMidiChannel();
    // One bit per channel, channel 1 in bit 0: channel 10 gives 1 << 9 = 0x200, and any channel
    // gives all sixteen bits.
    return channel == cSettings::kAnyChannel ? 0xFFFF : 1 << (channel - 1);
}

juce::String AudioPluginAudioProcessor::getWrapperTypeName() const
{
    // JUCE has no wrapper type of its own for CLAP here, so an undefined type together with the
    // CLAP flag identifies it.
    if (wrapperType == wrapperType_Undefined && is_clap)
        return "CLAP";
    return juce::AudioProcessor::getWrapperTypeDescription(wrapperType);
}

int AudioPluginAudioProcessor::deletePreset(const PresetData& record)
{
    return presetDatabase.deletePreset(record);
}

void AudioPluginAudioProcessor::selectSoundFromParameter()
{
    const int index = SoundSelection::findToneIndex(soundInfo, parameterHandles.system.soundId->get());
    if (index != selectedToneIndex.load())
    {
        // The index is stored before the flag is raised: a block that takes the resend request
        // then also reads the new tone.
        selectedToneIndex = index;
        forceResend = true;
    }
}

juce::StringArray AudioPluginAudioProcessor::getControlNames() const
{
    return SoundSelection::getControlNames(soundInfo, parameterHandles.system.soundId->get(),
                                           getSynth() != nullptr ? getSynth()->getFontList() : nullptr);
}

//==============================================================================
// Engine lifecycle

void AudioPluginAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    hostBlockSize = samplesPerBlock;
    hostSampleRate = sampleRate;
    // Holds syncParametersToSynth back until the engine and the values below are ready; the last
    // line of this method releases it.
    prepared = false;

    initSynthEngine(sampleRate);
    cacheResetPending = true;
    selectSoundFromParameter();
    forceResend = true;

    engineSampleRate = static_cast<double>(engine.getBuiltRate());
    engineBlockSize = engine.getAudioProcessorThread()->getBlockSize();

    // JUCE's reset sends no note-offs. Presses still waiting in the queue are dropped by the next
    // block through the flag.
    keyboardState.reset();
    keyboardFlushPending = true;

    log().print(cLog::kInfo, "prepareToPlay: samplesPerBlockExpected %d, newSampleRate %f", samplesPerBlock,
                sampleRate);
    prepared = true;
}

void AudioPluginAudioProcessor::initSynthEngine(double sampleRate)
{
    // When build returns false, the font steps below are skipped and prepareToPlay carries on.
    if (!engine.build(sampleRate))
        return;

    // Fonts loaded earlier only need handing over at the next block. Otherwise the standalone
    // loads in the background, and a plug-in loads within this call.
    if (soundfontLoadingThread.isFinished())
        fontsPending = true;
    else if (loadFontsInBackground)
        soundfontLoadingThread.startLoading();
    else
        soundfontLoadingThread.loadNow();

    log().print(cLog::kInfo, "Synth Engine Initialized!");
}

void AudioPluginAudioProcessor::soundfontLoadingFinished(const std::vector<cXfont*>&)
{
    // Without an engine there is nothing to hand the fonts to; initSynthEngine finds the loader
    // finished later and sets the flag itself.
    if (engine.getSynth() != nullptr)
        fontsPending = true;
}

void AudioPluginAudioProcessor::handOverFonts()
{
    // Cleared before the fonts are fetched, so a load that finishes during the hand-over raises
    // the flag again for the next block. The forced resend is picked up by the synchronisation
    // later in the same block.
    fontsPending = false;
    engine.handOverFonts(soundfontLoadingThread.getFonts());
    forceResend = true;
    programChangedPending = true;
}

//==============================================================================
// Audio block path

void AudioPluginAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numFrames = buffer.getNumSamples();
    hostChannelCount = buffer.getNumChannels();
    // Output channels without a matching input may hold old data; clearing them keeps the early
    // returns below silent.
    for (int channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear(channel, 0, numFrames);
    reportRepair.replaceOutdatedReports(getParameters());

    if (engine.getSynth() == nullptr)
        return;
    // The order counts: the hand-over requests a resend that the synchronisation then carries out,
    // and both come before the block's notes, which so sound with current values.
    if (fontsPending.load())
        handOverFonts();
    syncParametersToSynth();
    exchangeKeyboardEvents(midi, numFrames);
    if (buffer.getNumChannels() < 2)
        return;

    renderBetweenEvents(buffer, midi);
    // The plug-in produces no MIDI, so the consumed events must not remain in the buffer as
    // output.
    midi.clear();
}

void AudioPluginAudioProcessor::exchangeKeyboardEvents(const juce::MidiBuffer& midi, int numFrames)
{
    // Key presses made before the last prepareToPlay are dropped.
    if (keyboardFlushPending.exchange(false))
        shortMessages.dropKeyPresses();
    shortMessages.postHostNotes(midi, numFrames);
}

void AudioPluginAudioProcessor::deliverKeyboardEvents()
{
    shortMessages.takeKeyPresses([this](const juce::MidiMessage& message) { sendMidiMessageToSynth(message); });
}

namespace
{
// Three bytes at most; a channel message exactly as long as its status asks (two bytes for
// program change and channel pressure, three for the others).
bool isCompleteShortMessage(const juce::uint8* data, int numBytes)
{
    if (numBytes < 1 || numBytes > 3)
        return false;
    const int status = data[0] & 0xF0;
    // Messages that start with a data byte, and system messages, pass at any length up to three;
    // only channel messages are measured. Masking removes the channel, so 0x95 is judged as 0x90.
    if (status < 0x80 || status == 0xF0)
        return true;
    const int length = status == 0xC0 || status == 0xD0 ? 2 : 3;
    // For example C0 05 is complete with two bytes, while 90 3C lacks its velocity and is refused.
    return numBytes == length;
}
} // namespace

void AudioPluginAudioProcessor::renderBetweenEvents(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    const int numFrames = buffer.getNumSamples();
    // The on-screen keyboard's presses come first, at the start of the block.
    deliverKeyboardEvents();

    // A segment is rendered only when the next event lies a whole engine block or more past
    // its start; closer events act from the segment start.
    int start = 0;
    // With 64-frame engine blocks and 256 frames, take events at 10, 70, 100 and 200. The one at
    // 10 is sent at once; 70 renders frames 0 to 69 first; 100 is less than 64 past 70 and acts
    // there; 200 renders 70 to 199. The last 56 frames follow the loop.
    for (const juce::MidiMessageMetadata metadata : midi)
    {
        const int position = metadata.samplePosition;
        // The buffer is sorted by time, so the first event past the block ends the loop.
        if (position >= numFrames)
            break;
        if (position >= start + kEngineBlockSize)
        {
            renderBlock(buffer, start, position - start);
            start = position;
        }
        // Longer messages (SysEx) are dropped unread, so that nothing is copied to the heap, and so
        // are channel messages cut short, whose missing bytes nobody wrote.
        if (isCompleteShortMessage(metadata.data, metadata.numBytes))
            sendMidiMessageToSynth(juce::MidiMessage(metadata.data, metadata.numBytes, position));
    }
    // Start stays below numFrames in a block that has frames, so this is skipped only for an empty
    // one.
    if (start < numFrames)
        renderBlock(buffer, start, numFrames - start);
}

void AudioPluginAudioProcessor::renderBlock(juce::AudioBuffer<float>& buffer, int startSample, int numFrames)
{
    if (buffer.getNumChannels() < 2)
        return;
    engine.render(buffer.getWritePointer(0, startSample), buffer.getWritePointer(1, startSample), numFrames);
}

void AudioPluginAudioProcessor::sendMidiMessageToSynth(const juce::MidiMessage& message)
{
    if (engine.getSynth() == nullptr)
        return;
    // Built anew for each message, so a changed receive channel, expression assignment or velocity
    // map applies from the next message on.
    const MidiEventConverter::Routing routing { appliedReceiveChannel.load(), parameterSync.getExpressionAssign() == 1,
                                                velocityMap };
    midiConverter.convert(message, routing, engineOutput);
}

void AudioPluginAudioProcessor::clearNoteOnStates()
{
    midiConverter.clearNoteOnStates();
}

void AudioPluginAudioProcessor::deliverEvent(const cMidiEvent& event)
{
    // Dereferences the synth unchecked: each caller must have made sure that an engine exists.
    event.sendTo(*engine.getSynth());
}

void AudioPluginAudioProcessor::deliverMasterVolume(float gain)
{
    if (cAudioProcessorThread* renderer = engine.getSynth()->getAudioProcessor())
        renderer->setMasterVolume(gain);
}

//==============================================================================
// Parameter synchronisation

void AudioPluginAudioProcessor::syncParametersToSynth()
{
    // Returns before any flag is taken, so reset and resend requests survive until a block may
    // carry them out.
    if (!prepared.load() || restoringState.load())
        return;
    if (cacheResetPending.exchange(false))
        parameterSync.resetEngineCache();

    const int receiveChannel = settings.getMidiChannel();
    if (receiveChannel != appliedReceiveChannel.load())
    {
        if (engine.getSynth() != nullptr)
        {
            // Sent before the new channel applies: note-offs still to come on the old channel may
            // no longer be accepted, which would leave notes hanging.
            sendControlChange(kAllNotesOff, 0);
            log().print(cLog::kInfo, "sendAllNoteOff");
        }
        appliedReceiveChannel = receiveChannel;
    }

    // The exchange consumes the request, so one request forces one resend, and one raised during
    // the synchronisation waits for the next block.
    parameterSync.sync(*this, forceResend.exchange(false));
}

void AudioPluginAudioProcessor::sendControlChange(int controller, int value)
{
    if (engine.getSynth() != nullptr)
        deliverEvent(cMidiEventControlChange(engineChannel, controller, value));
}

void AudioPluginAudioProcessor::sendRpn(int number, int msb, int lsb, bool withLsb)
{
    // The parameter must be selected before its data arrives. For number 1 with the 14-bit value
    // 8192, that is MSB 64 and LSB 0, the controllers go out as 101=0, 100=1, 6=64, 38=0, 101=127,
    // 100=127. The closing pair keeps later data entry from altering the parameter.
    sendControlChange(kRpnMsb, 0);
    sendControlChange(kRpnLsb, number);
    sendControlChange(kDataEntryMsb, msb);
    if (withLsb)
        sendControlChange(kDataEntryLsb, lsb);
    sendControlChange(kRpnMsb, kRpnNull);
    sendControlChange(kRpnLsb, kRpnNull);
}

void AudioPluginAudioProcessor::sendSystemSysex(int id, int value)
{
    if (engine.getSynth() == nullptr)
        return;
    // The bytes live in this local, which outlasts the delivery below.
    cSysexData data;
    cSystemSysex().build(data, id, value);
    deliverEvent(cMidiEventSysex(data.getBytes(), data.getCount()));
}

void AudioPluginAudioProcessor::sendEfxSysex(int id, int value)
{
    if (engine.getSynth() == nullptr)
        return;
    cSysexData data;
    // The slot is not passed separately because the id contains it: with ids from 100 and a stride
    // of 200, the second slot's first effect parameter is 300.
    cEfxSysex().build(data, engineChannel, id, value);
    deliverEvent(cMidiEventSysex(data.getBytes(), data.getCount()));
}

void AudioPluginAudioProcessor::sendMasterVolume(float gain)
{
    if (engine.getSynth() != nullptr)
        deliverMasterVolume(gain);
}

void AudioPluginAudioProcessor::setVelocityPoints(const cVelocityCompander::Points& points)
{
    // Needs no engine, since the map is applied when MIDI is converted; notes already sounding
    // keep their velocity.
    velocityMap = cVelocityCompander().makeVelocityMap(points);
}

void AudioPluginAudioProcessor::sendTone(int toneIndex)
{
    // An index outside the sound list sends nothing and leaves the engine's tone as it is.
    if (toneIndex < 0 || toneIndex >= static_cast<int>(soundInfo.m_tones.size()))
        return;
    const cSoundInfo::cToneInfo& tone = soundInfo.m_tones[static_cast<std::size_t>(toneIndex)];
    log().print(cLog::kInfo, "Send Tone: %s (%d,%d,%d)", tone.m_name.c_str(), tone.m_pc, tone.m_cc00, tone.m_cc32);
    if (engine.getSynth() == nullptr)
        return;
    // Bank select takes effect only with the next program change, so both halves must go out
    // first.
    sendControlChange(kBankSelectMsb, tone.m_cc00);
    sendControlChange(kBankSelectLsb, tone.m_cc32);
    deliverEvent(cMidiEventProgramChange(engineChannel, tone.m_pc));
}

//==============================================================================
// Between the audio thread and the message thread

void AudioPluginAudioProcessor::postControllerToMessageThread(const juce::MidiMessage& message)
{
    if (!message.isController())
        return;
    const int controller = message.getControllerNumber();
    // Both controllers silence the engine's notes, so the converter's record of held notes is
    // cleared too. They are not fed back to parameters.
    if (controller == kAllSoundOff || controller == kAllNotesOff)
    {
        clearNoteOnStates();
        return;
    }
    // Keeps controllers that no parameter follows out of the fixed-size queue.
    if (!parameterHandles.isFedBackController(controller))
        return;
    shortMessages.postControllerFeedback(message);
}

void AudioPluginAudioProcessor::handleAudioThreadMessages()
{
    shortMessages.takeForMessageThread(
        [this](const juce::MidiMessage& message) {
            applyControllerFeedback(message.getControllerNumber(), message.getControllerValue());
        },
        [this](const juce::MidiMessage& message) {
            // Shown on the keys only: these notes have already reached the engine.
            showingHostNotes = true;
            // The keyboard state calls its listeners during this call. The flag makes
            // KeyboardInput ignore them; otherwise each host note would be queued as a key press
            // and played a second time.
            keyboardState.processNextMidiEvent(message);
            showingHostNotes = false;
        });

    if (programChangedPending.exchange(false))
        globalMessages.postMessage({ GlobalMessages::programChanged, 0 });
    // A restore running on another thread drops what is pending anyway.
    if (!restoringState.load())
        runListenerWork(pendingListenerWork.exchange(0));
}

void AudioPluginAudioProcessor::applyControllerFeedback(int controller, int value)
{
    // The callback covers the effect's manual control: which parameter it is depends on the slot's
    // current type, so applyEfxManual handles it.
    parameterHandles.applyControllerFeedback(controller, value,
                                             [this](int slot, int manual) { applyEfxManual(slot, manual); });
}

void AudioPluginAudioProcessor::queueKeyboardEvent(const juce::MidiMessage& message)
{
    // Message thread side of the queue; deliverKeyboardEvents empties it at the start of the next
    // rendered block.
    shortMessages.queueKeyPress(message);
}

void AudioPluginAudioProcessor::KeyboardInput::handleNoteOn(juce::MidiKeyboardState*, int midiChannel,
                                                            int midiNoteNumber, float velocity)
{
    if (!processor.showingHostNotes)
        processor.queueKeyboardEvent(juce::MidiMessage::noteOn(midiChannel, midiNoteNumber, velocity));
}

void AudioPluginAudioProcessor::KeyboardInput::handleNoteOff(juce::MidiKeyboardState*, int midiChannel,
                                                             int midiNoteNumber, float velocity)
{
    if (!processor.showingHostNotes)
        processor.queueKeyboardEvent(juce::MidiMessage::noteOff(midiChannel, midiNoteNumber, velocity));
}
