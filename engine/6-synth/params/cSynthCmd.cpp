/*
 * Turns text carried in a MIDI user event into calls on the synth's command handler. onUserVar0
 * cuts the text at the first zero byte, and parse matches its leading keyword, then acts on the
 * rest. Some commands only leave state for later ones: SETBLOCK sets the block used by the LOADs
 * that follow, and MOVESOURCE and MOVEDEST must both come before the MOVEEXEC that uses them.
 * Without a handler nothing is carried out, not even the commands that only store state.
 */
#include "cSynthCmd.h"

#include "cLog.h"
#include "cMidiEvent.h"

#include <algorithm>
#include <cstring>

namespace
{
enum class cCommand
{
    kLoad,
    kUnload,
    kSetBlock,
    kRequestPresets,
    kMoveSource,
    kMoveDestination,
    kMoveExecute,
    kRequestSpace,
    kRequestStatus
};

struct cKeyword
{
    std::string_view text;
    cCommand command;
};

// Tried in this order; the first keyword that starts the text wins.
constexpr cKeyword kKeywords[] = {
    { "LOAD", cCommand::kLoad },
    { "UNLOAD", cCommand::kUnload },
    { "SETBLOCK", cCommand::kSetBlock },
    { "REQPRESET", cCommand::kRequestPresets },
    { "MOVESOURCE", cCommand::kMoveSource },
    { "MOVEDEST", cCommand::kMoveDestination },
    { "MOVEEXEC", cCommand::kMoveExecute },
    { "REQSPACE", cCommand::kRequestSpace },
    { "REQSTAT", cCommand::kRequestStatus },
};

constexpr std::int64_t kMaxBlock = 127;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Leading blanks, optional sign, digits; 0 without digits. Saturates instead of overflowing.
std::int64_t parseNumber(std::string_view text)
{
    // Far above 127, so a capped number is still refused as a block, and far enough below the
    // 64-bit limit that value * 10 + 9 can't overflow.
    constexpr std::int64_t kLimit = 1LL << 40;
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    // Stops at the first other character, so " 12abc" gives 12.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), kLimit);
    return negative ? -value : value;
}
} // namespace

void cSynthCmd::onUserVar0(const cMidiEventUserVar0& event)
{
    const char* bytes = event.getText();
    std::size_t length = 0;
    if (bytes != nullptr)
    {
        // The text may lack a terminator, so the search is bounded by the event's byte count.
        const void* zero = std::memchr(bytes, 0, event.m_count);
        length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : event.m_count;
    }
    const std::string_view text(bytes ? bytes : "", length);

    cLog* log = cLog::getInstance();
    log->print(cLog::kInfo, "cMidiEventUserVar0: %.*s", static_cast<int>(text.size()), text.data());
    if (m_handler)
        parse(text);
    else
        log->print(cLog::kError, "Synth Commands are Not Enabled!!!");
}

void cSynthCmd::parse(std::string_view text)
{
    const auto match = std::find_if(std::begin(kKeywords), std::end(kKeywords), [text](const cKeyword& keyword) {
        // substr shortens itself to what is there, so a text shorter than the keyword just fails
        // to match. Upper and lower case differ.
        return text.substr(0, keyword.text.size()) == keyword.text;
    });
    if (match == std::end(kKeywords) || !m_handler)
        return;

    // Exactly one separator character, whatever it is; an empty argument when the text ends.
    const std::string_view argument = text.substr(std::min(text.size(), match->text.size() + 1));
    // "LOAD piano" gets here with the argument "piano".
    switch (match->command)
    {
    case cCommand::kLoad:
        m_handler->loadFont(std::string(argument), m_block);
        break;
    case cCommand::kUnload:
        m_handler->unloadFont(argument);
        break;
    case cCommand::kSetBlock:
        // The result isn't needed: a refused number is logged and leaves m_block as it was.
        parseBlock(match->text, argument, m_block);
        break;
    case cCommand::kRequestPresets:
        m_handler->requestPresets(std::string(argument));
        break;
    case cCommand::kMoveSource:
        m_sourceName = argument;
        break;
    case cCommand::kMoveDestination:
        m_destinationName = argument;
        break;
    case cCommand::kMoveExecute:
        // The number is parsed first, so a bad one is logged even when a name is missing. A bare
        // "MOVEEXEC" gives block 0.
        if (parseBlock(match->text, argument, m_moveBlock) && !m_sourceName.empty() && !m_destinationName.empty())
            m_handler->moveFont(m_sourceName, m_destinationName, m_moveBlock);
        // A move sequence is used up by its "MOVEEXEC", carried out or not.
        m_sourceName.clear();
        m_destinationName.clear();
        break;
    case cCommand::kRequestSpace:
        m_handler->requestSpace();
        break;
    case cCommand::kRequestStatus:
        m_handler->requestStatus();
        break;
    }
}

bool cSynthCmd::parseBlock(std::string_view keyword, std::string_view argument, std::uint32_t& block)
{
    const std::int64_t number = parseNumber(argument);
    if (number < 0 || number > kMaxBlock)
    {
        cLog::getInstance()->print(cLog::kError, "Invalid block number in %.*s: %.*s", static_cast<int>(keyword.size()),
                                   keyword.data(), static_cast<int>(argument.size()), argument.data());
        return false;
    }
    block = static_cast<std::uint32_t>(number);
    return true;
}
