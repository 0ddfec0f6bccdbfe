/*
 * Feeds controller sequences into a MIDI channel and checks the state, log lines and delegate
 * calls they lead to. A parameter is first selected by its number, through 101/100 or 99/98, and
 * then written by data entry on 6 and 38 or stepped by 96 and 97, so the order of messages decides
 * the result. The table covers that path; the tests after it cover defaults, clamping and the two
 * resets. Each case starts from a new channel, because the selection persists between messages.
 */
#include "support/CapturedLog.h"
#include "CMidiChannel.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Counts notifications instead of reacting to them, which also reveals calls made when a value was
// applied again without changing.
class CountingDelegate : public cMidiChannelDelegate
{
public:
    int generalChanges = 0;
    int tuningChanges = 0;
    void onGeneralParamChange() override { ++generalChanges; }
    void onTuningChange() override { ++tuningChanges; }
};

using Controllers = std::vector<std::pair<int, int>>;

// One sequence with the complete state expected after it. Fields that the sequence does not touch
// hold the channel's defaults, so a write to the wrong parameter fails as well.
struct DataEntryCase
{
    const char* name;
    // Pairs of controller number and value, sent in this order.
    Controllers controllers;
    // Taken from the data entry MSB alone and limited to 24. The default is 2.
    int bendRange;
    // The 14-bit data entry value minus its centre 8192, which gives -8192 to 8191.
    int fineTuneValue;
    // The same value scaled by 100 / 8192. The upper end stays just below 100: 8191 gives about
    // 99.988.
    double fineTuneCents;
    // Data entry MSB minus 64: 70 gives 6, 0 gives -64 and 127 gives 63.
    int coarseTune;
    // The 14-bit value divided by 16384. It is 1.0 until something is written.
    float general;
    // Counts applications, not changes: a data entry on 6 and another on 38 make two.
    int generalChanges;
    // Fine tune alone is reported here; rows that set the coarse tune or the bend range expect 0.
    int tuningChanges;
    // The exact lines in order, so their number also tells how often data entry was applied.
    std::vector<std::string> log;
};

// RPN: 101/100 = MSB/LSB of the number; NRPN: 99/98. Data entry is applied on 6 and again on 38.
const DataEntryCase kDataEntryCases[] = {
    { "nothing selected after construction", { { 6, 64 }, { 38, 10 } }, 2, 0, 0.0, 0, 1.0f, 0, 0, {} },
    { "bend range 12",
      { { 101, 0 }, { 100, 0 }, { 6, 12 } },
      12,
      0,
      0.0,
      0,
      1.0f,
      0,
      0,
      { "INFO Received Pitch Bender Sensitivity: 12" } },
    { "bend range clamped to 24",
      { { 101, 0 }, { 100, 0 }, { 6, 30 } },
      24,
      0,
      0.0,
      0,
      1.0f,
      0,
      0,
      { "INFO Received Pitch Bender Sensitivity: 24" } },
    { "bend range ignores the LSB",
      { { 101, 0 }, { 100, 0 }, { 6, 5 }, { 38, 100 } },
      5,
      0,
      0.0,
      0,
      1.0f,
      0,
      0,
      { "INFO Received Pitch Bender Sensitivity: 5", "INFO Received Pitch Bender Sensitivity: 5" } },
    { "fine tune lowest",
      { { 101, 0 }, { 100, 1 }, { 6, 0 }, { 38, 0 } },
      2,
      -8192,
      -100.0,
      0,
      1.0f,
      0,
      2,
      { "INFO Received Channel Fine Tune: -100.000000", "INFO Received Channel Fine Tune: -100.000000" } },
    { "fine tune centre",
      { { 101, 0 }, { 100, 1 }, { 6, 64 }, { 38, 0 } },
      2,
      0,
      0.0,
      0,
      1.0f,
      0,
      2,
      { "INFO Received Channel Fine Tune: 0.000000", "INFO Received Channel Fine Tune: 0.000000" } },
    // 6 applies 127/0 (old LSB) first, then 38 applies 127/127.
    { "fine tune highest, applied twice",
      { { 101, 0 }, { 100, 1 }, { 6, 127 }, { 38, 127 } },
      2,
      8191,
      8191 * 100.0 / 8192,
      0,
      1.0f,
      0,
      2,
      { "INFO Received Channel Fine Tune: 98.437500", "INFO Received Channel Fine Tune: 99.987793" } },
    { "coarse tune +6",
      { { 101, 0 }, { 100, 2 }, { 6, 70 } },
      2,
      0,
      0.0,
      6,
      1.0f,
      0,
      0,
      { "INFO Received Channel Coarse Tune: 6" } },
    { "coarse tune lowest",
      { { 101, 0 }, { 100, 2 }, { 6, 0 } },
      2,
      0,
      0.0,
      -64,
      1.0f,
      0,
      0,
      { "INFO Received Channel Coarse Tune: -64" } },
    { "NRPN 0x52/0x00 general parameter",
      { { 99, 0x52 }, { 98, 0 }, { 6, 64 }, { 38, 0 } },
      2,
      0,
      0.0,
      0,
      0.5f,
      2,
      0,
      {} },
    { "NRPN general parameter full",
      { { 99, 0x52 }, { 98, 0 }, { 38, 0 }, { 6, 127 } },
      2,
      0,
      0.0,
      0,
      16256.0f / 16384.0f,
      2,
      0,
      {} },
    { "other NRPN does nothing", { { 99, 0x52 }, { 98, 1 }, { 6, 10 } }, 2, 0, 0.0, 0, 1.0f, 0, 0, {} },
    { "other RPN does nothing", { { 101, 0 }, { 100, 5 }, { 6, 10 } }, 2, 0, 0.0, 0, 1.0f, 0, 0, {} },
    { "RPN MSB still 127 does nothing", { { 100, 0 }, { 6, 10 } }, 2, 0, 0.0, 0, 1.0f, 0, 0, {} },
    { "RPN after NRPN addresses the RPN",
      { { 99, 0x52 }, { 98, 0 }, { 101, 0 }, { 100, 0 }, { 6, 7 } },
      7,
      0,
      0.0,
      0,
      1.0f,
      0,
      0,
      { "INFO Received Pitch Bender Sensitivity: 7" } },
    { "NRPN after RPN addresses the NRPN",
      { { 101, 0 }, { 100, 0 }, { 98, 0 }, { 6, 7 } },
      2,
      0,
      0.0,
      0,
      1.0f,
      0,
      0,
      {} },
    { "increment at 127 stays and re-applies",
      { { 101, 0 }, { 100, 2 }, { 6, 127 }, { 96, 0 } },
      2,
      0,
      0.0,
      63,
      1.0f,
      0,
      0,
      { "INFO Received Channel Coarse Tune: 63", "INFO Received Channel Coarse Tune: 63" } },
    { "increment whatever its value",
      { { 101, 0 }, { 100, 0 }, { 6, 3 }, { 96, 100 } },
      4,
      0,
      0.0,
      0,
      1.0f,
      0,
      0,
      { "INFO Received Pitch Bender Sensitivity: 3", "INFO Received Pitch Bender Sensitivity: 4" } },
    { "decrement",
      { { 101, 0 }, { 100, 0 }, { 6, 10 }, { 97, 0 } },
      9,
      0,
      0.0,
      0,
      1.0f,
      0,
      0,
      { "INFO Received Pitch Bender Sensitivity: 10", "INFO Received Pitch Bender Sensitivity: 9" } },
    { "increment reaches 127",
      { { 101, 0 }, { 100, 2 }, { 6, 126 }, { 96, 0 } },
      2,
      0,
      0.0,
      63,
      1.0f,
      0,
      0,
      { "INFO Received Channel Coarse Tune: 62", "INFO Received Channel Coarse Tune: 63" } },
    { "decrement reaches 0",
      { { 101, 0 }, { 100, 0 }, { 6, 1 }, { 97, 0 } },
      0,
      0,
      0.0,
      0,
      1.0f,
      0,
      0,
      { "INFO Received Pitch Bender Sensitivity: 1", "INFO Received Pitch Bender Sensitivity: 0" } },
    { "decrement at 0 stays and re-applies",
      { { 101, 0 }, { 100, 2 }, { 6, 0 }, { 97, 5 } },
      2,
      0,
      0.0,
      -64,
      1.0f,
      0,
      0,
      { "INFO Received Channel Coarse Tune: -64", "INFO Received Channel Coarse Tune: -64" } },
    // 121 deselects the NRPN too: the entry after it reaches no parameter.
    { "reset deselects the NRPN",
      { { 99, 0x52 }, { 98, 0 }, { 6, 64 }, { 38, 0 }, { 121, 0 }, { 6, 127 } },
      2,
      0,
      0.0,
      0,
      0.5f,
      2,
      0,
      {} },
    // 121 deselects the RPN, so the following entry changes nothing; results so far stay.
    { "reset keeps results and deselects",
      { { 101, 0 }, { 100, 0 }, { 6, 12 }, { 121, 0 }, { 6, 3 } },
      12,
      0,
      0.0,
      0,
      1.0f,
      0,
      0,
      { "INFO Received Pitch Bender Sensitivity: 12" } },
};

TEST(MidiChannelDataEntry, TableOfRpnAndNrpnSequences)
{
    for (const DataEntryCase& row : kDataEntryCases)
    {
        SCOPED_TRACE(row.name);
        // Every row gets its own channel, since a selection left over from the row before would
        // redirect its first data entry.
        CMidiChannel channel;
        CountingDelegate delegate;
        channel.setDelegate(&delegate);

        // Opened after the setup, so it holds what the controllers cause.
        CapturedLog capture({ 1 });
        for (const auto& [controller, value] : row.controllers)
            channel.setController(controller, value);

        EXPECT_EQ(capture.lines(), row.log);
        EXPECT_EQ(channel.getPitchBendRange(), row.bendRange);
        // For the highest fine tune, 6 = 127 applies first with the LSB still 0: 127 * 128 - 8192
        // = 8064, logged as 98.4375. Then 38 = 127 adds 127 and gives 8191.
        EXPECT_EQ(channel.getFineTuneValue(), row.fineTuneValue);
        EXPECT_DOUBLE_EQ(channel.getFineTune(), row.fineTuneCents);
        EXPECT_EQ(channel.getCoarseTune(), row.coarseTune);
        // With 6 = 64 and 38 = 0 the value is 64 * 128 = 8192, and 8192 / 16384 is 0.5.
        EXPECT_FLOAT_EQ(channel.getValue(), row.general);
        EXPECT_EQ(delegate.generalChanges, row.generalChanges);
        EXPECT_EQ(delegate.tuningChanges, row.tuningChanges);
    }
}

TEST(MidiChannelDataEntry, WorksWithoutDelegate)
{
    // No delegate is set. The sequence goes through fine tune and the general parameter, the two
    // that notify one, so a call without a null check would crash here.
    CMidiChannel channel;
    for (const auto& [controller, value] :
         Controllers { { 101, 0 }, { 100, 1 }, { 6, 0 }, { 99, 0x52 }, { 98, 0 }, { 6, 32 } })
        channel.setController(controller, value);
    // Data entry 0 with LSB 0 gives 0 - 8192.
    EXPECT_EQ(channel.getFineTuneValue(), -8192);
    // 32 * 128 = 4096, a quarter of 16384. The LSB is still 0 because 38 was never sent.
    EXPECT_FLOAT_EQ(channel.getValue(), 0.25f);
}

TEST(MidiChannelState, DefaultsAfterConstruction)
{
    const CMidiChannel channel;
    for (int c = 0; c < 128; ++c)
    {
        SCOPED_TRACE(c);
        int expected = 0;
        // Volume and expression start full, and the controllers that work around a centre start at
        // 64. Parameter numbers 98 to 101 start at 127, which selects nothing, so a data entry on
        // a new channel has no target.
        if (c == 7 || c == 11)
            expected = 127;
        else if (c == 10 || (c >= 70 && c <= 79) || (c >= 106 && c <= 111))
            expected = 64;
        else if (c >= 98 && c <= 101)
            expected = 127;
        EXPECT_EQ(channel.getController(c), expected);
    }
    EXPECT_EQ(channel.getValue14(6), 0);
    EXPECT_EQ(channel.getProgram(), 0);
    EXPECT_EQ(channel.getChannelPressure(), 0);
    EXPECT_EQ(channel.getKeyPressure(60), 0);
    EXPECT_EQ(channel.getPitchBend(), 8192);
    EXPECT_EQ(channel.getPitchBendRange(), 2);
    EXPECT_EQ(channel.getFineTuneValue(), 0);
    EXPECT_EQ(channel.getCoarseTune(), 0);
    EXPECT_EQ(channel.getFineTune(), 0.0);
    EXPECT_FALSE(channel.isNrpnSelected());
    // Full scale, although the data entry controllers start at 0: the parameter has its own
    // default and is not derived from them until one is received.
    EXPECT_FLOAT_EQ(channel.getValue(), 1.0f);
}

TEST(MidiChannelState, ControllerValuesAreClampedAndOtherNumbersIgnored)
{
    CMidiChannel channel;
    // Values outside 0 to 127 are moved to the nearest end: 200 becomes 127 and -5 becomes 0.
    channel.setController(20, 200);
    channel.setController(21, -5);
    EXPECT_EQ(channel.getController(20), 127);
    EXPECT_EQ(channel.getController(21), 0);

    // Numbers outside 0 to 127 are dropped and read back as 0. If they wrapped instead, 128 would
    // land on controller 0 and -1 on 127, so those two are checked as well.
    channel.setController(128, 5);
    channel.setController(-1, 5);
    EXPECT_EQ(channel.getController(128), 0);
    EXPECT_EQ(channel.getController(-1), 0);
    EXPECT_EQ(channel.getController(0), 0);
    EXPECT_EQ(channel.getController(127), 0);

    channel.setController(1, 3);
    channel.setController(33, 4);
    // Controller n holds the upper seven bits and n + 32 the lower seven: 3 * 128 + 4 = 388.
    EXPECT_EQ(channel.getValue14(1), 3 * 128 + 4);
}

TEST(MidiChannelState, ResetAllControllersOnlyWithValueZero)
{
    CMidiChannel channel;
    // Moves controllers away from their defaults, including one the reset must leave alone, and
    // sets the bend range to 12 through a selected RPN.
    for (const auto& [controller, value] : Controllers { { 1, 50 },
                                                         { 11, 20 },
                                                         { 64, 127 },
                                                         { 65, 127 },
                                                         { 66, 127 },
                                                         { 67, 127 },
                                                         { 7, 90 },
                                                         { 101, 0 },
                                                         { 100, 0 },
                                                         { 6, 12 } })
        channel.setController(controller, value);
    channel.setChannelPressure(40);
    channel.setPitchBend(100);
    channel.setKeyPressure(60, 33);

    // With any value but 0 the message is stored like an ordinary controller and resets nothing.
    channel.setController(121, 1);
    EXPECT_EQ(channel.getController(121), 1);
    EXPECT_EQ(channel.getController(64), 127);
    EXPECT_EQ(channel.getPitchBend(), 100);

    channel.setController(121, 0);
    EXPECT_EQ(channel.getController(1), 0);
    EXPECT_EQ(channel.getController(11), 127);
    // Controllers 64 to 67 are the pedal and portamento switches; all go off.
    for (int c = 64; c <= 67; ++c)
        EXPECT_EQ(channel.getController(c), 0) << c;
    // Back at 127, the RPN is deselected and a later data entry cannot change the bend range by
    // accident. The range itself stays at 12 below.
    EXPECT_EQ(channel.getController(100), 127);
    EXPECT_EQ(channel.getController(101), 127);
    EXPECT_EQ(channel.getChannelPressure(), 0);
    EXPECT_EQ(channel.getPitchBend(), 8192);
    // Kept:
    EXPECT_EQ(channel.getController(7), 90);
    EXPECT_EQ(channel.getPitchBendRange(), 12);
    EXPECT_EQ(channel.getKeyPressure(60), 33);
}

TEST(MidiChannelState, ControlControllersAndDirectStores)
{
    CMidiChannel channel;
    // Stores 6 to 11, none of which is the reset value 64.
    for (int c = 106; c <= 111; ++c)
        channel.setController(c, c - 100);
    // The neighbours on both sides are set too, so a reset that reaches one controller too far is
    // noticed.
    channel.setController(105, 9);
    channel.setController(112, 9);
    channel.resetControlControllers();
    for (int c = 106; c <= 111; ++c)
        EXPECT_EQ(channel.getController(c), 64) << c;
    EXPECT_EQ(channel.getController(105), 9);
    EXPECT_EQ(channel.getController(112), 9);

    channel.setProgram(12);
    channel.setKeyPressure(127, 5);
    // Keys outside 0 to 127 are ignored, not clamped: key 127 keeps its 5 instead of taking the 6
    // meant for 128.
    channel.setKeyPressure(128, 6);
    channel.setKeyPressure(-1, 7);
    EXPECT_EQ(channel.getProgram(), 12);
    EXPECT_EQ(channel.getKeyPressure(127), 5);
    EXPECT_EQ(channel.getKeyPressure(128), 0);
    EXPECT_EQ(channel.getKeyPressure(-1), 0);
}

TEST(MidiChannelState, GeneralParameterIsClamped)
{
    // Tested directly because two 7-bit controllers reach at most 127 * 128 + 127 = 16383, so a
    // channel cannot deliver either of the out-of-range values.
    cGeneralParam general;
    general.setValue(-1);
    EXPECT_FLOAT_EQ(general.getValue(), 0.0f);
    // Limited to 16384, not 16383, since the result is exactly 1.0.
    general.setValue(20000);
    EXPECT_FLOAT_EQ(general.getValue(), 1.0f);
    general.setValue(4096);
    EXPECT_FLOAT_EQ(general.getValue(), 0.25f);
}
} // namespace
