#pragma once

#include "cAudioProcessorThread.h"
#include "cMidiEventHandler.h"
#include "cSynth.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fuzz
{
// Counts what the synth replies, and checks each reply is a complete message.
class ReplyCounter : public cMidiEventHandler
{
public:
    void onUserVar0(const cMidiEventUserVar0& event) override;
    void onSysex(const cMidiEventSysex& event) override;

    int m_replies = 0;
};

// A synth and its renderer on the manual clock, built and torn down in the processor's order:
// one per input, so every input starts from the same state.
class FuzzSynth
{
public:
    // The bank every check plays; written once per process (see writeCheckBank).
    static constexpr const char* kCheckBank = "check.sf2";
    // Key the check plays.
    static constexpr int kCheckKey = 60;

    FuzzSynth();
    ~FuzzSynth();

    FuzzSynth(const FuzzSynth&) = delete;
    FuzzSynth& operator=(const FuzzSynth&) = delete;

    // Writes the check bank into the current folder; false when it could not be written.
    static bool writeCheckBank(const std::string& path = kCheckBank);

    void command(const std::string& text);
    void sysex(const std::uint8_t* bytes, std::uint32_t count);
    // Renders blocks and requires every sample finite; the peak of the output.
    float render(int blocks);
    // Requires the synth still to play: after the reset the check runs, a note on channel 0
    // sounds and the output stays finite.
    void requirePlays(bool loadCheckBank);

    cSynth m_synth;
    ReplyCounter m_replies;
    cAudioProcessorThread m_renderer;
};
} // namespace fuzz
