/*
 * Exercises the text commands that reach the synth as MIDI user events and end up as calls on a
 * handler. A table runs short command sequences, each on a new command object, and compares the
 * recorded calls and error lines. The sequence matters because the object remembers a block number
 * and the two names of a move between events. Further tests cover where an event's text ends and
 * what happens while no handler is set.
 */
#include "support/CapturedLog.h"
#include "cMidiEvent.h"
#include "cSynthCmd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Every handler call as one text.
class RecordingHandler : public cSynthCmdHandler
{
public:
    // Arguments are put in brackets, so that leading, trailing and missing characters show up in a
    // comparison.
    std::vector<std::string> calls;

    void loadFont(std::string name, std::uint32_t block) override
    {
        calls.push_back("load [" + name + "] " + std::to_string(block));
    }
    void unloadFont(std::string_view name) override { calls.push_back("unload [" + std::string(name) + "]"); }
    void requestPresets(std::string name) override { calls.push_back("presets [" + name + "]"); }
    void moveFont(std::string source, std::string destination, std::uint32_t block) override
    {
        calls.push_back("move [" + source + "] [" + destination + "] " + std::to_string(block));
    }
    void requestSpace() override { calls.push_back("space"); }
    void requestStatus() override { calls.push_back("status"); }
};

// A sequence of texts sent in order to one command object, with the handler calls and error lines
// expected from the whole sequence.
struct CommandCase
{
    const char* name;
    std::vector<const char*> texts;
    std::vector<std::string> calls;
    std::vector<std::string> errors;
};

// Keywords match as prefixes, and the one character after them is dropped whatever it is: "LOADER
// x" is LOAD, a dropped "E" and the name "R x". Of two spaces the second therefore stays in the
// name. A rejected SETBLOCK keeps the former block, while text without digits counts as 0 and
// replaces it. MOVEEXEC uses up both names even when it fails, which is why a destination sent
// before an early MOVEEXEC is missing later.
const CommandCase kCommandCases[] = {
    { "load at block 0", { "LOAD bank.qvs" }, { "load [bank.qvs] 0" }, {} },
    { "set block then load", { "SETBLOCK 5", "LOAD x" }, { "load [x] 5" }, {} },
    { "block stays for later loads", { "SETBLOCK 9", "LOAD a", "LOAD b" }, { "load [a] 9", "load [b] 9" }, {} },
    { "prefix match, then one separator", { "LOADER x" }, { "load [R x] 0" }, {} },
    { "file name taken unchanged", { "LOAD  C:\\Sounds\\a b.qvs " }, { "load [ C:\\Sounds\\a b.qvs ] 0" }, {} },
    { "keyword alone gives an empty argument",
      { "LOAD", "UNLOAD", "REQPRESET" },
      { "load [] 0", "unload []", "presets []" },
      {} },
    { "unload", { "UNLOAD bank.qvs" }, { "unload [bank.qvs]" }, {} },
    { "preset request", { "REQPRESET bank.qvs" }, { "presets [bank.qvs]" }, {} },
    { "move sequence",
      { "MOVESOURCE old.qvs", "MOVEDEST new.qvs", "MOVEEXEC 7" },
      { "move [old.qvs] [new.qvs] 7" },
      {} },
    { "move without source clears the destination",
      { "MOVEDEST new.qvs", "MOVEEXEC 2", "MOVESOURCE old.qvs", "MOVEEXEC 3" },
      {},
      {} },
    { "move names are used up",
      { "MOVESOURCE a", "MOVEDEST b", "MOVEEXEC 1", "MOVEEXEC 2" },
      { "move [a] [b] 1" },
      {} },
    { "space and status", { "REQSPACE", "REQSTAT", "REQSTATUS please" }, { "space", "status", "status" }, {} },
    { "keywords are case-sensitive", { "load x", "Reqstat", "", " LOAD x" }, {}, {} },
    { "numbers follow the text-to-integer rule",
      { "SETBLOCK   12abc", "LOAD a", "SETBLOCK x", "LOAD b" },
      { "load [a] 12", "load [b] 0" },
      {} },
    { "block 127 is the highest", { "SETBLOCK 127", "LOAD a" }, { "load [a] 127" }, {} },
    { "block out of range is rejected",
      { "SETBLOCK 4", "SETBLOCK 128", "SETBLOCK -1", "LOAD a" },
      { "load [a] 4" },
      { "ERROR Invalid block number in SETBLOCK: 128", "ERROR Invalid block number in SETBLOCK: -1" } },
    { "huge block is rejected",
      { "SETBLOCK 99999999999999999999999", "LOAD a" },
      { "load [a] 0" },
      { "ERROR Invalid block number in SETBLOCK: 99999999999999999999999" } },
    { "move to a block out of range is rejected and used up",
      { "MOVESOURCE a", "MOVEDEST b", "MOVEEXEC 200", "MOVEEXEC 5" },
      {},
      { "ERROR Invalid block number in MOVEEXEC: 200" } },
};

TEST(SynthCmd, TableOfTextCommands)
{
    for (const CommandCase& row : kCommandCases)
    {
        SCOPED_TRACE(row.name);
        // Handler and command are made anew for each row, so no block number or move name leaks
        // into the next.
        RecordingHandler handler;
        cSynthCmd command;
        command.setHandler(&handler);

        // Captures errors alone, as the INFO line logged for each event would otherwise be mixed
        // in.
        CapturedLog capture({ 3 });
        for (const char* text : row.texts)
            cMidiEventUserVar0(text).sendTo(command);
        EXPECT_EQ(capture.lines(), row.errors);
        EXPECT_EQ(handler.calls, row.calls);
    }
}

TEST(SynthCmd, EventTextIsLoggedAndBoundedByTheByteCount)
{
    RecordingHandler handler;
    cSynthCmd command;
    command.setHandler(&handler);

    // No terminating zero inside the count: the text ends with the count.
    const char text[] = "LOAD abcdef";
    // Six bytes cover "LOAD a", so the rest of the literal must not appear in the name.
    const std::uint32_t count = 6;
    // The buffer is exactly as long as the count and holds no zero, so the reader has to stop by
    // the count.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[count]);
    std::memcpy(exact.get(), text, count);

    CapturedLog capture({ 1, 3 });
    command.onUserVar0(cMidiEventUserVar0(exact.get(), count));
    // A zero before the count ends the text there.
    const std::uint8_t withZero[] = { 'R', 'E', 'Q', 'S', 'T', 'A', 'T', 0, 'X' };
    command.onUserVar0(cMidiEventUserVar0(withZero, sizeof(withZero)));
    // A null pointer with a count of 0 is an empty text: it is logged, matches no keyword and
    // calls nothing.
    command.onUserVar0(cMidiEventUserVar0(nullptr, 0));
    EXPECT_EQ(capture.lines(), (std::vector<std::string> {
                                   "INFO cMidiEventUserVar0: LOAD a",
                                   "INFO cMidiEventUserVar0: REQSTAT",
                                   "INFO cMidiEventUserVar0: ",
                               }));
    EXPECT_EQ(handler.calls, (std::vector<std::string> { "load [a] 0", "status" }));
}

TEST(SynthCmd, WithoutHandlerEveryCommandIsRefused)
{
    cSynthCmd command;
    CapturedLog capture({ 1, 3 });
    command.onUserVar0(cMidiEventUserVar0("REQSTAT"));
    command.onUserVar0(cMidiEventUserVar0("SETBLOCK 3"));
    // The event text is logged before the handler is checked, so each refusal follows its INFO
    // line. SETBLOCK is refused too, although it would call no handler method.
    EXPECT_EQ(capture.lines(), (std::vector<std::string> {
                                   "INFO cMidiEventUserVar0: REQSTAT",
                                   "ERROR Synth Commands are Not Enabled!!!",
                                   "INFO cMidiEventUserVar0: SETBLOCK 3",
                                   "ERROR Synth Commands are Not Enabled!!!",
                               }));

    // The refused block was not kept.
    RecordingHandler handler;
    // Setting a handler later enables the commands. The load then uses block 0, not the 3 sent
    // earlier.
    command.setHandler(&handler);
    command.onUserVar0(cMidiEventUserVar0("LOAD x"));
    EXPECT_EQ(handler.calls, std::vector<std::string> { "load [x] 0" });
}
} // namespace
