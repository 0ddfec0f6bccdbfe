// Feeds SysEx messages to a playing synth, one block rendered after each, then checks that a
// note still plays. The input is split into messages after each F7 byte.
#include "FuzzSupport.h"
#include "FuzzSynth.h"

#include "cMidiEvent.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr std::uint8_t kEnd = 0xF7;
// Messages of one input; more only repeat what the fuzzer can reach with these.
constexpr int kMaxMessages = 64;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string folder = fuzz::scratchPath("sysex", "");
    if (mkdir(folder.c_str(), 0700) != 0 || chdir(folder.c_str()) != 0 || !fuzz::FuzzSynth::writeCheckBank())
        std::abort();
    fuzz::enableAllLogLevels();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzSynth synth;
    synth.command(std::string("LOAD ") + fuzz::FuzzSynth::kCheckBank);
    synth.m_synth.onNoteOn(cMidiEventNoteOn(0, 64, 90));
    synth.render(1);

    std::size_t start = 0;
    for (int message = 0; message < kMaxMessages && start < size; ++message)
    {
        std::size_t end = start;
        while (end < size && data[end] != kEnd)
            ++end;
        end = end < size ? end + 1 : end;
        synth.sysex(data + start, static_cast<std::uint32_t>(end - start));
        synth.render(1);
        start = end;
    }
    synth.requirePlays(false);
    return 0;
}
