#pragma once

#include "cMidiEventHandler.h"
#include "cSynthInterfaces.h"

#include <cstdint>
#include <string>
#include <string_view>

// Parses the engine's text commands (bank load, unload, move, preset list, memory and load
// status) and calls the synth through its command handler, which performs them and replies.
class cSynthCmd : public cMidiEventHandler
{
public:
    cSynthCmd() = default;

    void setHandler(cSynthCmdHandler* handler) { m_handler = handler; }

    // The text runs to its zero or to the event's byte count, whichever comes first.
    void onUserVar0(const cMidiEventUserVar0& event) override;

    // The first keyword that starts the text is executed; its argument follows after one
    // separator character.
    void parse(std::string_view text);

private:
    // A block number 0-127 (a bank LSB); false with an error line otherwise.
    static bool parseBlock(std::string_view keyword, std::string_view argument, std::uint32_t& block);

    cSynthCmdHandler* m_handler = nullptr;
    std::uint32_t m_block = 0; // for the next "LOAD"
    std::string m_sourceName;
    std::string m_destinationName;
    std::uint32_t m_moveBlock = 0; // last number given to "MOVEEXEC"
};
