// The extension tables of ClapPlugin: each entry forwards to the instance behind the plug-in.

#include "ClapPlugin.h"

#include <cstring>

namespace
{
// The destination must hold CLAP_NAME_SIZE bytes, as the name fields of the CLAP port structures
// do.
void copyName(const char* name, char* destination)
{
    std::strncpy(destination, name, CLAP_NAME_SIZE - 1);
    // strncpy writes no terminator when the name fills the space it is given, so the last byte is
    // set by hand.
    destination[CLAP_NAME_SIZE - 1] = 0;
}
} // namespace

// The layout is fixed, so no instance is needed to answer: no audio input and one stereo output.
// The count and the info function must agree, since a host asks for each index below the count.
const clap_plugin_audio_ports_t ClapPlugin::audioPorts = {
    [](const clap_plugin_t*, bool isInput) -> uint32_t { return isInput ? 0 : 1; },
    [](const clap_plugin_t*, uint32_t index, bool isInput, clap_audio_port_info_t* info) {
        if (isInput || index != 0 || info == nullptr)
            return false;
        *info = {};
        info->id = 0;
        copyName("Output", info->name);
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = 2;
        info->port_type = CLAP_PORT_STEREO;
        // There is no input port whose buffer the output could share, so no in-place pair is
        // named.
        info->in_place_pair = CLAP_INVALID_ID;
        return true;
    },
};

// The mirror image of the audio ports: one note input and no note output.
const clap_plugin_note_ports_t ClapPlugin::notePorts = {
    [](const clap_plugin_t*, bool isInput) -> uint32_t { return isInput ? 1 : 0; },
    [](const clap_plugin_t*, uint32_t index, bool isInput, clap_note_port_info_t* info) {
        if (!isInput || index != 0 || info == nullptr)
            return false;
        *info = {};
        info->id = 0;
        // Notes may arrive as CLAP note events or as raw MIDI; a host that can send both is asked
        // for CLAP events.
        info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
        info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
        copyName("Notes", info->name);
        return true;
    },
};

// The parameters object can be absent, so the queries test it first and then answer 0 or false.
// Where a result is passed on by reference, the host's pointer is tested here too, before it is
// dereferenced.
const clap_plugin_params_t ClapPlugin::params = {
    [](const clap_plugin_t* p) -> uint32_t { return from(p).parameters != nullptr ? from(p).parameters->count() : 0; },
    [](const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) {
        // The index is checked against the count in getInfo, so a host may ask for one too high
        // and gets false.
        return from(p).parameters != nullptr && info != nullptr && from(p).parameters->getInfo(index, *info);
    },
    [](const clap_plugin_t* p, clap_id id, double* value) {
        return from(p).parameters != nullptr && value != nullptr && from(p).parameters->getValue(id, *value);
    },
    [](const clap_plugin_t* p, clap_id id, double value, char* text, uint32_t size) {
        // The text pointer and the size go through as they are; valueToText refuses a null pointer
        // or a size of 0.
        return from(p).parameters != nullptr && from(p).parameters->valueToText(id, value, text, size);
    },
    [](const clap_plugin_t* p, clap_id id, const char* text, double* value) {
        return from(p).parameters != nullptr && value != nullptr && from(p).parameters->textToValue(id, text, *value);
    },
    [](const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
        // In CLAP this is how parameter events travel while the plug-in is not processing audio.
        from(p).flush(in, out);
    },
};

const clap_plugin_state_t ClapPlugin::state = {
    [](const clap_plugin_t* p, const clap_ostream_t* stream) {
        return stream != nullptr && from(p).saveState(*stream);
    },
    [](const clap_plugin_t* p, const clap_istream_t* stream) {
        return stream != nullptr && from(p).loadState(*stream);
    },
};

// A constant 0: the host has no delay to compensate for.
const clap_plugin_latency_t ClapPlugin::latency = {
    [](const clap_plugin_t*) -> uint32_t { return 0; },
};

// Embedded X11 windows only. Scaling and transient windows are declined with false and a suggested
// title is ignored, as these concern windows or scale factors that the editor does not take from
// the host.
const clap_plugin_gui_t ClapPlugin::gui = {
    [](const clap_plugin_t* p, const char* api, bool isFloating) {
        // Without a timer or watched descriptors JUCE's messages would not be dispatched and an
        // editor would neither paint nor react, so the interface is refused to such hosts.
        return from(p).eventLoop != nullptr && from(p).eventLoop->isDriven() &&
               ClapEditor::isApiSupported(api, isFloating);
    },
    [](const clap_plugin_t*, const char** api, bool* isFloating) {
        if (api == nullptr || isFloating == nullptr)
            return false;
        *api = CLAP_WINDOW_API_X11;
        *isFloating = false;
        // This states a preference and does not look at the event loop; whether the interface can
        // be used is settled by is_api_supported.
        return true;
    },
    [](const clap_plugin_t* p, const char* api, bool isFloating) {
        // The support test is repeated before create, so a host that skipped the question still
        // gets no editor without a driven event loop.
        return from(p).editor != nullptr && gui.is_api_supported(p, api, isFloating) && from(p).editor->create();
    },
    [](const clap_plugin_t* p) {
        if (from(p).editor != nullptr)
            from(p).editor->destroy();
    },
    [](const clap_plugin_t*, double) { return false; },
    [](const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
        return from(p).editor != nullptr && width != nullptr && height != nullptr &&
               from(p).editor->getSize(*width, *height);
    },
    [](const clap_plugin_t* p) { return from(p).editor != nullptr && from(p).editor->canResize(); },
    [](const clap_plugin_t* p, clap_gui_resize_hints_t* hints) {
        return from(p).editor != nullptr && hints != nullptr && from(p).editor->getResizeHints(*hints);
    },
    [](const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
        // Width and height are both input and output: the host's proposal goes in and the nearest
        // size the editor accepts comes back in the same variables.
        return from(p).editor != nullptr && width != nullptr && height != nullptr &&
               from(p).editor->adjustSize(*width, *height);
    },
    [](const clap_plugin_t* p, uint32_t width, uint32_t height) {
        return from(p).editor != nullptr && from(p).editor->setSize(width, height);
    },
    [](const clap_plugin_t* p, const clap_window_t* window) {
        return from(p).editor != nullptr && window != nullptr && from(p).editor->setParent(*window);
    },
    [](const clap_plugin_t*, const clap_window_t*) { return false; },
    [](const clap_plugin_t*, const char*) {},
    [](const clap_plugin_t* p) { return from(p).editor != nullptr && from(p).editor->setVisible(true); },
    [](const clap_plugin_t* p) { return from(p).editor != nullptr && from(p).editor->setVisible(false); },
};

const clap_plugin_timer_support_t ClapPlugin::timerSupport = {
    [](const clap_plugin_t* p, clap_id id) {
        // Only the event loop's own timer leads to a dispatch; a tick with another id is ignored.
        if (from(p).eventLoop != nullptr && from(p).eventLoop->ownsTimer(id))
            from(p).eventLoop->onTimer();
    },
};

const clap_plugin_posix_fd_support_t ClapPlugin::fdSupport = {
    [](const clap_plugin_t* p, int fd, clap_posix_fd_flags_t) {
        // The flags are dropped because JUCE's callback is looked up by descriptor alone.
        if (from(p).eventLoop != nullptr)
            from(p).eventLoop->onFd(fd);
    },
};

const void* ClapPlugin::getExtension(const clap_plugin_t*, const char* id)
{
    struct Extension
    {
        const char* id;
        const void* table;
    };
    // The table pointer loses its type here and the host casts it back by the id, so each id must
    // stand beside the structure CLAP defines for it; the compiler cannot notice a mix-up. A new
    // extension needs its line here to be found.
    static const Extension extensions[] = {
        { CLAP_EXT_AUDIO_PORTS, &audioPorts },
        { CLAP_EXT_NOTE_PORTS, &notePorts },
        { CLAP_EXT_PARAMS, &params },
        { CLAP_EXT_STATE, &state },
        { CLAP_EXT_LATENCY, &latency },
        { CLAP_EXT_GUI, &gui },
        { CLAP_EXT_TIMER_SUPPORT, &timerSupport },
        { CLAP_EXT_POSIX_FD_SUPPORT, &fdSupport },
    };
    if (id == nullptr)
        return nullptr;
    // The text is compared, not the pointer, because the host has its own copy of the id strings.
    for (const Extension& extension : extensions)
        if (std::strcmp(extension.id, id) == 0)
            return extension.table;
    // Null is CLAP's answer for an extension that the plug-in does not offer.
    return nullptr;
}
