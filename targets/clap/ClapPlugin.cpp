/*
 * Adapts one JUCE processor to the C function table of a CLAP host. The constructor fills the
 * table with lambdas that find the instance through plugin_data, init builds the processor and its
 * helpers, and activate sizes the MIDI buffer. In process, notes gather in that buffer until a
 * parameter change or the block's end, when renderSegment plays and empties it. Parameter changes
 * made elsewhere leave through process or flush. State travels through the host's streams as one
 * block of bytes.
 */
#include "ClapPlugin.h"

#include "ClapProperties.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* features[] = { CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_SYNTHESIZER, nullptr };

// The MIDI buffer of one processBlock call: room for this many bytes is made in activate, and
// at most kMaxMidiEvents host events are put into one (the rest of the space is the on-screen
// keyboard's).
constexpr int kMidiBytes = 64 * 1024;
// In a JUCE MidiBuffer a short message takes at most 9 bytes: 4 for its position, 2 for its length
// and 3 of data. 2048 of them take 18432 of the 65536 bytes.
constexpr int kMaxMidiEvents = 2048;
// A state larger than this is refused instead of read.
constexpr std::size_t kMaxStateBytes = 256u * 1024u * 1024u;

// Being per thread, the flag stays false for an editor change on the message thread while a block
// runs on the audio thread.
thread_local bool inProcess = false;

struct AudioThreadScope
{
    AudioThreadScope() { inProcess = true; }
    ~AudioThreadScope() { inProcess = false; }
};

// CLAP channels count from 0 and JUCE's from 1, so 15 becomes 16. Anything outside 0 to 15, such
// as the wildcard -1, goes to channel 1.
int midiChannel(int16_t channel)
{
    return channel >= 0 && channel < 16 ? channel + 1 : 1;
}

// Scales 0..1 to 0..127 with a floor: 0.8 gives 101.6, rounded to 102. Note-ons pass a floor of 1,
// since MIDI takes a note-on of velocity 0 as a note-off.
juce::uint8 midiVelocity(double velocity, int lowest)
{
    return static_cast<juce::uint8>(juce::jlimit(lowest, 127, juce::roundToInt(velocity * 127.0)));
}
} // namespace

// Name, vendor and version are the plug-in target's, as in the other formats.
const clap_plugin_descriptor_t ClapPlugin::descriptor = {
    CLAP_VERSION_INIT,
    Q8M_CLAP_ID,
    JucePlugin_Name,
    JucePlugin_Manufacturer,
    "",
    "",
    "",
    JucePlugin_VersionString,
    "Sample-based electric piano",
    features,
};

ClapPlugin::ClapPlugin(const clap_host_t* hostIn) : host(hostIn)
{
    plugin.desc = &descriptor;
    plugin.plugin_data = this;
    plugin.init = [](const clap_plugin_t* p) { return from(p).init(); };
    plugin.destroy = [](const clap_plugin_t* p) { delete &from(p); };
    plugin.activate = [](const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames) {
        return from(p).activate(rate, maxFrames);
    };
    plugin.deactivate = [](const clap_plugin_t* p) { from(p).deactivate(); };
    plugin.start_processing = [](const clap_plugin_t*) { return true; };
    plugin.stop_processing = [](const clap_plugin_t*) {};
    plugin.reset = [](const clap_plugin_t* p) {
        if (from(p).processor != nullptr)
            from(p).processor->reset();
    };
    plugin.process = [](const clap_plugin_t* p, const clap_process_t* process) {
        return process != nullptr ? from(p).process(*process) : CLAP_PROCESS_ERROR;
    };
    plugin.get_extension = getExtension;
    plugin.on_main_thread = [](const clap_plugin_t* p) {
        if (from(p).eventLoop != nullptr)
            from(p).eventLoop->onTimer();
    };
}

ClapPlugin::~ClapPlugin()
{
    // The editor and the parameters were built on the processor, so they go before it. Left to the
    // member order, the event loop would go before the processor instead of last.
    editor.reset();
    parameters.reset();
    processor.reset();
    eventLoop.reset();
}

bool ClapPlugin::init()
{
    hostParams = static_cast<const clap_host_params_t*>(host->get_extension(host, CLAP_EXT_PARAMS));
    threadCheck = static_cast<const clap_host_thread_check_t*>(host->get_extension(host, CLAP_EXT_THREAD_CHECK));
    eventLoop = std::make_unique<ClapEventLoop>(*host);

    // Set before createPluginFilter, so that the processor's constructor can already see it.
    clap_juce_extensions::clap_properties::building_clap = true;
    processor.reset(createPluginFilter());
    if (processor == nullptr)
        return false;
    parameters = std::make_unique<ClapParameters>(*processor);
    parameters->onPendingChange = [this] { changeMarked(); };
    editor = std::make_unique<ClapEditor>(*processor, *host);
    return true;
}

bool ClapPlugin::activate(double sampleRate, uint32_t maxFrames)
{
    if (processor == nullptr || sampleRate <= 0.0 || maxFrames == 0 || maxFrames > INT32_MAX)
        return false;
    const int blockSize = static_cast<int>(maxFrames);
    // Stored first, so that prepareToPlay finds the new values in getSampleRate and getBlockSize.
    processor->setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor->prepareToPlay(sampleRate, blockSize);
    midi.ensureSize(kMidiBytes);
    active = true;
    return true;
}

void ClapPlugin::deactivate()
{
    if (processor != nullptr && active)
        processor->releaseResources();
    active = false;
}

clap_process_status ClapPlugin::process(const clap_process_t& process)
{
    // A scope object, so the early error return below clears the flag too.
    const AudioThreadScope audioThread;
    if (!active || process.audio_outputs_count < 1 || process.audio_outputs[0].channel_count < 2 ||
        process.audio_outputs[0].data32 == nullptr)
        return CLAP_PROCESS_ERROR;

    float* const* outputs = process.audio_outputs[0].data32;
    const uint32_t frames = process.frames_count;
    const uint32_t lastFrame = frames > 0 ? frames - 1 : 0;
    uint32_t start = 0;
    midi.clear();
    midiEvents = 0;
    const clap_input_events_t* in = process.in_events;
    const uint32_t count = in != nullptr ? in->size(in) : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const clap_event_header_t* header = in->get(in, i);
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;
        // Times stay inside the block and never run backwards: with 512 frames, 600 becomes 511,
        // and a time before the last split becomes the split.
        const uint32_t time = std::clamp(header->time, start, std::max(start, lastFrame));
        if (header->type == CLAP_EVENT_PARAM_VALUE)
        {
            // The frames before the change are rendered with the old value. Changes at 130 and 333
            // of 512 frames give pieces of 130, 203 and 179 frames; a second change at 130 renders
            // nothing more.
            if (time > start)
            {
                renderSegment(outputs, start, time);
                start = time;
            }
            parameters->applyHostValue(*reinterpret_cast<const clap_event_param_value_t*>(header));
        }
        else
        {
            // Positions count from the start of the piece: after a split at 130, a note at 200
            // goes to 70.
            addNoteEvent(*header, static_cast<int>(time - start));
        }
    }
    if (start < frames)
        renderSegment(outputs, start, frames);
    // Done last, so that changes marked while the block was rendered go out with it.
    if (process.out_events != nullptr)
        parameters->reportChanges(*process.out_events, 0);
    return CLAP_PROCESS_CONTINUE;
}

void ClapPlugin::renderSegment(float* const* outputs, uint32_t begin, uint32_t end)
{
    juce::AudioBuffer<float> buffer(outputs, 2, static_cast<int>(begin), static_cast<int>(end - begin));
    processor->processBlock(buffer, midi);
    // Leftover events would sound again in the next piece. Clearing keeps the allocated room.
    midi.clear();
    midiEvents = 0;
}

void ClapPlugin::addNoteEvent(const clap_event_header_t& header, int position)
{
    switch (header.type)
    {
    case CLAP_EVENT_NOTE_ON:
    case CLAP_EVENT_NOTE_OFF:
    case CLAP_EVENT_NOTE_CHOKE:
    {
        const auto& note = reinterpret_cast<const clap_event_note_t&>(header);
        const int channel = midiChannel(note.channel);
        if (note.key < 0 || note.key > 127)
        {
            // A note-off for every key of the channel.
            if (header.type != CLAP_EVENT_NOTE_ON)
                addMidi(juce::MidiMessage::allNotesOff(channel), position);
            return;
        }
        if (header.type == CLAP_EVENT_NOTE_ON)
            addMidi(juce::MidiMessage::noteOn(channel, note.key, midiVelocity(note.velocity, 1)), position);
        else
            addMidi(juce::MidiMessage::noteOff(channel, note.key, midiVelocity(note.velocity, 0)), position);
        return;
    }
    case CLAP_EVENT_MIDI:
    {
        const auto& event = reinterpret_cast<const clap_event_midi_t&>(header);
        const int status = event.data[0];
        // Channel messages pass, 0x80 to 0xef; data bytes and system messages are dropped.
        if (status < 0x80 || status >= 0xf0)
            return;
        // The status byte gives the length: 2 for 0xc0 and 0xd0, otherwise 3.
        addMidi(juce::MidiMessage(event.data, juce::MidiMessage::getMessageLengthFromFirstByte(event.data[0])),
                position);
        return;
    }
    default:
        return;
    }
}

void ClapPlugin::addMidi(const juce::MidiMessage& message, int position)
{
    // The limit holds per piece, as renderSegment resets the counter. Past it the buffer might
    // have to grow on the audio thread.
    if (midiEvents >= kMaxMidiEvents)
        return;
    ++midiEvents;
    midi.addEvent(message, position);
}

void ClapPlugin::flush(const clap_input_events_t* in, const clap_output_events_t* out)
{
    if (parameters == nullptr)
        return;
    const uint32_t count = in != nullptr ? in->size(in) : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const clap_event_header_t* header = in->get(in, i);
        if (header != nullptr && header->space_id == CLAP_CORE_EVENT_SPACE_ID && header->type == CLAP_EVENT_PARAM_VALUE)
            parameters->applyHostValue(*reinterpret_cast<const clap_event_param_value_t*>(header));
    }
    if (out != nullptr)
        parameters->reportChanges(*out, 0);
}

bool ClapPlugin::saveState(const clap_ostream_t& stream)
{
    if (processor == nullptr)
        return false;
    juce::MemoryBlock block;
    processor->getStateInformation(block);
    const char* data = static_cast<const char*>(block.getData());
    std::size_t left = block.getSize();
    while (left > 0)
    {
        // The host may take fewer bytes than offered, so the rest is offered again. Zero counts as
        // failure, or the loop could spin forever.
        const int64_t written = stream.write(&stream, data, left);
        if (written <= 0)
            return false;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ClapPlugin::loadState(const clap_istream_t& stream)
{
    if (processor == nullptr)
        return false;
    juce::MemoryOutputStream block;
    char chunk[4096];
    for (;;)
    {
        const int64_t read = stream.read(&stream, chunk, sizeof(chunk));
        if (read < 0)
            return false;
        if (read == 0)
            break;
        block.write(chunk, static_cast<std::size_t>(read));
        // Checked after each chunk, so the block passes the limit by at most 4096 bytes and its
        // size fits the int below.
        if (block.getDataSize() > kMaxStateBytes)
            return false;
    }
    const int size = static_cast<int>(block.getDataSize());
    // setStateInformation returns nothing, so a foreign state has to be found out here, before it
    // can change the processor. The parsed XML itself is dropped.
    if (juce::AudioProcessor::getXmlFromBinary(block.getData(), size) == nullptr)
        return false;
    {
        // The host rereads every value below instead.
        const ClapParameters::SilentScope quiet;
        processor->setStateInformation(block.getData(), size);
    }
    if (hostParams != nullptr)
        hostParams->rescan(host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

// Runs through onPendingChange on the thread that made the change. CLAP does not allow
// request_flush on the audio thread.
void ClapPlugin::changeMarked()
{
    // In process the changes go out with the block; elsewhere the host is asked for a flush.
    if (hostParams != nullptr && !isAudioThread())
        hostParams->request_flush(host);
}

bool ClapPlugin::isAudioThread() const
{
    // The host's check covers audio-thread calls outside process; without that extension inProcess
    // alone decides.
    return inProcess || (threadCheck != nullptr && threadCheck->is_audio_thread(host));
}
