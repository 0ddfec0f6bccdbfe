// Feeds text commands, one a line, to a playing synth, then checks that it still loads a bank
// and plays it. Commands run in a scratch folder that holds the bank "check.sf2"; lines that
// name a path with a folder are left out, so no command reaches a file outside it.
#include "FuzzSupport.h"
#include "FuzzSynth.h"

#include "cMidiEvent.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int kMaxLines = 32;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string folder = fuzz::scratchPath("commands", "");
    if (mkdir(folder.c_str(), 0700) != 0 || chdir(folder.c_str()) != 0 || !fuzz::FuzzSynth::writeCheckBank() ||
        !fuzz::FuzzSynth::writeCheckBank("other.sf2"))
        std::abort();
    fuzz::enableAllLogLevels();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzSynth synth;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (int line = 0; line < kMaxLines && start < text.size(); ++line)
    {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end;
        const std::string command(text.substr(start, end - start));
        if (command.find('/') == std::string::npos)
        {
            synth.command(command);
            synth.m_synth.attachChannels();
            synth.m_synth.onNoteOn(cMidiEventNoteOn(0, 62, 90));
            synth.render(1);
            synth.m_synth.deleteRetiredFonts();
        }
        start = end + 1;
    }
    synth.requirePlays(true);
    return 0;
}
