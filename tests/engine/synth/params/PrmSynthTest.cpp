/*
 * Checks how the parameter store reacts to changes and requests, what it tells its delegate and
 * which sysex dumps it sends back. Incoming values carry the EXC offset; the store removes it,
 * clamps, keeps the result in the map that kind and channel select, and reports the plain value.
 * Requests produce dumps, which a recording delegate copies so that tests can decode their
 * seven-bit numbers. A round trip sends the dumps of one store through the parser into a second
 * one and compares the two. The tuning object is tested on its own.
 */
#include "support/CapturedLog.h"
#include "cExcParser.h"
#include "cPrmSynth.h"
#include "cPrmSynthTuning.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;
// Offset carried by signed values inside messages; the stored and reported values are without it.
constexpr int kSigned = 0x100000;

// Stands in for the receiver of changes and dumps and keeps both in arrival order.
class RecordingDelegate : public cPrmSynthDelegate
{
public:
    struct Change
    {
        std::uint32_t kind;
        std::uint32_t channel;
        int id;
        int value;
        // Needed so that whole vectors of changes can be compared in one expectation.
        bool operator==(const Change& o) const
        {
            return kind == o.kind && channel == o.channel && id == o.id && value == o.value;
        }
    };
    std::vector<Change> changes;
    std::vector<Bytes> sent;

    void onParameterChange(const cPrmMapSel& selector, int id, int value) override
    {
        changes.push_back({ selector.getKind(), selector.getChannel(), id, value });
    }
    void sendSysex(const cExc& message) override
    {
        // Copies the bytes, so a record stays valid after the message passed in is gone.
        sent.emplace_back(message.getBytes(), message.getBytes() + message.getCount());
    }
};

// The test library finds this by its name and namespace and uses it in failure messages, which
// would otherwise show a change as raw bytes.
void PrintTo(const RecordingDelegate::Change& c, std::ostream* os)
{
    *os << "{kind " << c.kind << ", ch " << c.channel << ", id " << c.id << ", value " << c.value << "}";
}

// Reads three seven-bit bytes, highest first: 00 03 7F gives 3 * 128 + 127 = 511. The caller must
// make sure that at + 2 is inside the message.
int number(const Bytes& bytes, std::size_t at)
{
    return bytes[at] * 16384 + bytes[at + 1] * 128 + bytes[at + 2];
}

// The values of a dump whose first id starts at byte idAt.
std::vector<int> dumpValues(const Bytes& dump, std::size_t idAt)
{
    std::vector<int> values;
    // Skips the three bytes of the first id, and the strict bound leaves the closing F7 out. In a
    // 20-byte dump with idAt 4 the values start at 7, 10, 13 and 16; a dump without values gives
    // an empty vector.
    for (std::size_t at = idAt + 3; at + 3 < dump.size(); at += 3)
        values.push_back(number(dump, at));
    return values;
}

const cPrmMapSel kSystem(cPrmItem::kKindSystem);

cPrmMapSel channelMap(std::uint32_t channel)
{
    return cPrmMapSel(cPrmItem::kKindChannel, channel);
}

cPrmMapSel patchMap(std::uint32_t channel)
{
    return cPrmMapSel(cPrmItem::kKindPatch, channel);
}

// Gives each test a new store already connected to a recording delegate.
class PrmSynthTest : public ::testing::Test
{
protected:
    // Runs once both members are built, so the address handed over is that of a finished delegate.
    PrmSynthTest() { store.setDelegate(&delegate); }

    cPrmSynth store;
    RecordingDelegate delegate;
};

TEST_F(PrmSynthTest, SystemChangeStoresTheClampedValueAndTellsTheDelegate)
{
    CapturedLog capture;
    // The first log line shows the number as received, 1048596. Without the offset it is 20, which
    // is clamped to 12, and 12 is what the store keeps and the delegate hears.
    store.onSystemParameterChange(2, kSigned + 20);
    EXPECT_EQ(capture.lines(), (std::vector<std::string> {
                                   "INFO Received Q8m System Parameter Change: Id=2, Value=1048596",
                                   "INFO Set EXC parameter \"Master Key Shift\": 12 (ID=2) [12]",
                               }));
    EXPECT_EQ(store.getParameter(kSystem, 2), 12);
    EXPECT_EQ(delegate.changes, (std::vector<RecordingDelegate::Change> { { 0, 0, 2, 12 } }));
}

TEST_F(PrmSynthTest, ChangesForIdsTheMapLacksAreNotForwarded)
{
    CapturedLog capture;
    // The change is logged as received before the map refuses the id, so each call leaves two
    // lines. The delegate must not hear of a value that was not stored.
    store.onSystemParameterChange(5, 7);
    store.onChannelParameterChange(4, 700, kSigned + 1);
    EXPECT_EQ(capture.lines(), (std::vector<std::string> {
                                   "INFO Received Q8m System Parameter Change: Id=5, Value=7",
                                   "ERROR Cannot set EXC parameter ID=5 !!!",
                                   "INFO Received Q8m Channel Parameter Change: Ch=4, Id=700, Value=1048577",
                                   "ERROR Cannot set EXC parameter ID=700 !!!",
                               }));
    EXPECT_TRUE(delegate.changes.empty());
}

TEST_F(PrmSynthTest, ChannelChangeGoesToThatChannelsMapOnly)
{
    // Channel 2 and the patch map of channel 3 are read as well, to show that neither the
    // neighbour nor the other kind was touched.
    store.onChannelParameterChange(3, 100, kSigned - 5);
    EXPECT_EQ(store.getParameter(channelMap(3), 100), -5);
    EXPECT_EQ(store.getParameter(channelMap(2), 100), 0);
    EXPECT_EQ(store.getParameter(patchMap(3), 0), 0);
    EXPECT_EQ(delegate.changes, (std::vector<RecordingDelegate::Change> { { 1, 3, 100, -5 } }));
}

TEST_F(PrmSynthTest, WrongChannelsAreLoggedAndIgnored)
{
    CapturedLog capture;
    // Channels run from 0 to 15, so 16 is the first wrong one. Such a request gets no reply at
    // all, not even an empty dump.
    store.onChannelParameterChange(16, 100, kSigned + 9);
    store.onChannelParameterRequest(16, 0, 1);
    store.onPatchParameterRequest(20, 0, 7);
    EXPECT_EQ(capture.lines(), (std::vector<std::string> {
                                   "ERROR Wrong channel receiving Q8m Channel Parameter: Ch=16, Id=100, Value=1048585",
                                   "ERROR Wrong channel receiving Q8m Channel Request: Ch=16, Id=0, Size=1",
                                   "ERROR Wrong channel receiving Q8m Patch Request: Ch=20, Id=0, Size=7",
                               }));
    // Looks through all 16 channels, so a write that wrapped from 16 to 0 would be noticed too.
    for (std::uint32_t channel = 0; channel < 16; ++channel)
        EXPECT_EQ(store.getParameter(channelMap(channel), 100), 0);
    EXPECT_TRUE(delegate.changes.empty());
    EXPECT_TRUE(delegate.sent.empty());
}

TEST_F(PrmSynthTest, SystemRequestAnswersWithFourDumps)
{
    store.setParameter(kSystem, 1, -150);
    store.setParameter(kSystem, 128 + 127, 42);
    // Starts after the two setters, whose own INFO lines would otherwise shift the indices checked
    // below.
    CapturedLog capture({ 1 });
    // The id and size of a system request are logged but don't choose the answer: 77 and 0 still
    // bring the full set of dumps.
    store.onSystemParameterRequest(77, 0);
    const std::vector<std::string> lines = capture.lines();

    ASSERT_EQ(delegate.sent.size(), 4u);
    // A system dump takes 4 header bytes, 3 for the first id, 3 for each value and 1 to close, so
    // 8 + 3n: 4 values make 20 bytes, 7 make 29 and 128 make 392.
    const std::size_t lengths[] = { 20, 29, 29, 392 };
    const int firstIds[] = { 0, 10, 20, 128 };
    for (std::size_t i = 0; i < 4; ++i)
    {
        const Bytes& dump = delegate.sent[i];
        SCOPED_TRACE(i);
        ASSERT_EQ(dump.size(), lengths[i]);
        EXPECT_EQ(Bytes(dump.begin(), dump.begin() + 4), (Bytes { 0xF0, 0x21, 0x01, 0x10 }));
        EXPECT_EQ(dump.back(), 0xF7);
        EXPECT_EQ(number(dump, 4), firstIds[i]);
    }
    // Signed items travel with the offset and the others without it. So -150 is sent as 1048426,
    // the bytes 3F 7E 6A in the log line below, and a signed zero as 40 00 00.
    EXPECT_EQ(dumpValues(delegate.sent[0], 4), (std::vector<int> { 511, kSigned - 150, kSigned, kSigned }));
    EXPECT_EQ(dumpValues(delegate.sent[1], 4), (std::vector<int> { 0, 0, 0, 0, 0, 0, 1 }));
    EXPECT_EQ(dumpValues(delegate.sent[2], 4), (std::vector<int> { 3, kSigned, 8, kSigned, 14, kSigned, 2 }));
    const std::vector<int> keys = dumpValues(delegate.sent[3], 4);
    ASSERT_EQ(keys.size(), 128u);
    EXPECT_EQ(keys.front(), kSigned);
    EXPECT_EQ(keys.back(), kSigned + 42);

    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "INFO Received Q8m System Parameter Request: Id=77, Size=0");
    EXPECT_EQ(lines[1], "INFO Send sysex: F0 21 01 10 00 00 00 00 03 7F 3F 7E 6A 40 00 00 40 00 00 F7 ");
    // The 392-byte dump is logged cut after 78 bytes.
    const std::string cut = " ...0xF7";
    // Each logged byte takes three characters, two digits and a space. One is subtracted because
    // the space that opens the cut mark is the one already counted after byte 78.
    EXPECT_EQ(lines[4].size(), std::string("INFO Send sysex: ").size() + 78 * 3 + cut.size() - 1);
    EXPECT_EQ(lines[4].substr(lines[4].size() - cut.size()), cut);
}

TEST_F(PrmSynthTest, ChannelRequestAnswersWithSixDumpsOfThatChannel)
{
    store.setParameter(channelMap(3), 515, 1234);
    store.setParameter(channelMap(3), 1000, 9); // instrument-model ids are not sent
    // The id and size passed here don't narrow the reply: the six effect blocks are sent from
    // their first ids.
    store.onChannelParameterRequest(3, 1000, 99);

    ASSERT_EQ(delegate.sent.size(), 6u);
    const int firstIds[] = { 0, 100, 200, 300, 400, 500 };
    for (std::size_t i = 0; i < 6; ++i)
    {
        const Bytes& dump = delegate.sent[i];
        SCOPED_TRACE(i);
        // The channel byte makes the header one longer than in a system dump, so the length is 9 +
        // 3n: 27 bytes for a block of 6 and 57 for a block of 16.
        ASSERT_EQ(dump.size(), i % 2 == 0 ? 27u : 57u);
        EXPECT_EQ(Bytes(dump.begin(), dump.begin() + 5), (Bytes { 0xF0, 0x21, 0x01, 0x20, 0x03 }));
        EXPECT_EQ(number(dump, 5), firstIds[i]);
        EXPECT_EQ(dump.back(), 0xF7);
    }
    EXPECT_EQ(dumpValues(delegate.sent[5], 5).back(), kSigned + 1234);
}

TEST_F(PrmSynthTest, PatchRequestIsLimitedToTheIdsOfThePatchMap)
{
    // Gives each id a value of its own, so a dump that starts at the wrong id can't pass.
    for (int id = 0; id < 6; ++id)
        store.setParameter(patchMap(5), id, id + 10);
    store.setParameter(patchMap(5), 6, 2);

    struct Case
    {
        int id;
        int size;
        std::vector<int> values;
    };
    // Unlike the other two requests, this one honours id and size. The range is cut at id 6, so id
    // 3 with size 100 yields ids 3 to 6. A size of 0, or a start beyond the map, still gets a dump
    // that holds the id and no values.
    const Case cases[] = {
        { 0, 7, { kSigned + 10, kSigned + 11, kSigned + 12, kSigned + 13, kSigned + 14, kSigned + 15, kSigned + 2 } },
        { 0,
          0x1FFFFF,
          { kSigned + 10, kSigned + 11, kSigned + 12, kSigned + 13, kSigned + 14, kSigned + 15, kSigned + 2 } },
        { 3, 100, { kSigned + 13, kSigned + 14, kSigned + 15, kSigned + 2 } },
        { 6, 1, { kSigned + 2 } },
        { 2, 0, {} },
        { 10, 5, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.size));
        // The delegate serves all the cases, so the previous reply has to go before the count is
        // checked.
        delegate.sent.clear();
        CapturedLog capture({ 3 });
        store.onPatchParameterRequest(5, c.id, c.size);
        // No error line may appear: ids past the end must be cut off before lookup, not looked up
        // and found missing.
        EXPECT_TRUE(capture.lines().empty());
        ASSERT_EQ(delegate.sent.size(), 1u);
        const Bytes& dump = delegate.sent[0];
        EXPECT_EQ(dump.size(), 9 + 3 * c.values.size());
        EXPECT_EQ(Bytes(dump.begin(), dump.begin() + 5), (Bytes { 0xF0, 0x21, 0x01, 0x21, 0x05 }));
        EXPECT_EQ(number(dump, 5), c.id);
        EXPECT_EQ(dumpValues(dump, 5), c.values);
    }
}

TEST(PrmSynth, WithoutDelegateChangesAreStoredAndRepliesDropped)
{
    cPrmSynth store;
    CapturedLog capture({ 1 });
    store.onSystemParameterChange(0, 100);
    // Without a delegate the dump is neither sent nor logged, and the call returns normally.
    store.sendSystemParameters(0, 3);
    const std::vector<std::string> lines = capture.lines();
    EXPECT_EQ(store.getParameter(kSystem, 0), 100);
    EXPECT_EQ(lines.size(), 2u); // the change's two lines, no "Send sysex"
}

TEST(PrmSynth, SelectorsPickTheirMap)
{
    cPrmSynth store;
    store.setParameter(kSystem, 0, 600);
    store.setParameter(channelMap(15), 1099, -40000);
    store.setParameter(patchMap(0), 6, 18);
    // Kinds 0 to 2 have maps. Kind 3 has none, so the write goes nowhere and the read gives 0.
    store.setParameter(cPrmMapSel(3), 0, 5);
    EXPECT_EQ(store.getParameter(kSystem, 0), 511);
    EXPECT_EQ(store.getParameter(channelMap(15), 1099), -32768);
    EXPECT_EQ(store.getParameter(patchMap(0), 6), 18);
    EXPECT_EQ(store.getParameter(patchMap(1), 6), 0);
    EXPECT_EQ(store.getParameter(cPrmMapSel(3), 0), 0);
}

// Values drawn over each item's whole range.
void randomise(cPrmSynth& store, const cPrmMapSel& selector, const cPrmMap& table, std::mt19937& random)
{
    // Both bounds are included and no draw falls outside them, so the store keeps each number
    // unclamped.
    for (const auto& [id, item] : table.getItems())
        store.setParameter(selector, id,
                           std::uniform_int_distribution<int>(item.getMinimum(), item.getMaximum())(random));
}

TEST(PrmSynthDump, DumpsFedBackToTheParserRestoreRandomisedMaps)
{
    const cPrmMapQ8MSysPrm systemTable;
    const cPrmMapQ8MChlPrm channelTable;
    // The fixed seed repeats the same draws on each run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    cPrmSynth source;
    RecordingDelegate sourceDelegate;
    source.setDelegate(&sourceDelegate);
    randomise(source, kSystem, systemTable, random);
    for (std::uint32_t channel = 0; channel < 16; ++channel)
        randomise(source, channelMap(channel), channelTable, random);

    source.onSystemParameterRequest(0, 0);
    for (int channel = 0; channel < 16; ++channel)
        source.onChannelParameterRequest(channel, 0, 0);
    // Four system dumps plus six for each of the 16 channels, 100 in all.
    ASSERT_EQ(sourceDelegate.sent.size(), 4u + 16u * 6u);

    cPrmSynth target;
    RecordingDelegate targetDelegate;
    target.setDelegate(&targetDelegate);
    cExcParser parser;
    // The parser's tree is built before the first message is parsed.
    parser.buildTree();
    parser.setDelegate(&target);
    // The target is the parser's delegate, so each value in a dump reaches it as an ordinary
    // change. That makes 146 system changes and 66 for each channel, from three blocks of 6 and
    // three of 16.
    for (const Bytes& dump : sourceDelegate.sent)
        EXPECT_EQ(parser.parse(cExc(dump.data(), static_cast<std::uint32_t>(dump.size()))), 0);

    for (const auto& [id, item] : systemTable.getItems())
        EXPECT_EQ(target.getParameter(kSystem, id), source.getParameter(kSystem, id)) << "system " << id;
    for (std::uint32_t channel = 0; channel < 16; ++channel)
        for (const auto& [id, item] : channelTable.getItems())
        {
            // Ids from 1000 up are not part of the dumps, so the target still has their defaults.
            if (id >= 1000)
                continue;
            ASSERT_EQ(target.getParameter(channelMap(channel), id), source.getParameter(channelMap(channel), id))
                << "channel " << channel << " id " << id;
        }
    // Every restored value was handed on as a raw value.
    EXPECT_EQ(targetDelegate.changes.size(), 146u + 16u * 66u);
}

TEST(PrmSynthTuning, KeyTuningsShiftAndReset)
{
    cPrmSynthTuning tuning;
    // A key's tuning is the master tuning plus its own offset: key 60 gives -12.5 + 30.0 = 17.5.
    // Keys outside 0 to 127 are ignored when set and return the master tuning alone when read.
    tuning.setMasterTuning(-12.5);
    tuning.setKeyTuning(60, 30.0);
    tuning.setKeyTuning(128, 99.0);
    tuning.setKeyTuning(-1, 99.0);
    EXPECT_DOUBLE_EQ(tuning.getKeyTuning(60), 17.5);
    EXPECT_DOUBLE_EQ(tuning.getKeyTuning(61), -12.5);
    EXPECT_DOUBLE_EQ(tuning.getKeyTuning(127), -12.5);
    EXPECT_DOUBLE_EQ(tuning.getKeyTuning(200), -12.5);
    EXPECT_DOUBLE_EQ(tuning.getKeyTuning(-1), -12.5);
    EXPECT_DOUBLE_EQ(tuning.getKeyTuning(-200), -12.5);

    CapturedLog capture({ 1 });
    // The shift is clamped to -12 to 12, and a line is logged just when the result differs from
    // the current one. So 15 logs 12, the following 12 logs nothing, and -13 logs -12.
    tuning.setMasterKeyShift(15);
    tuning.setMasterKeyShift(12);
    tuning.setMasterKeyShift(-13);
    EXPECT_EQ(capture.lines(), (std::vector<std::string> { "INFO m_masterKeyShift=12", "INFO m_masterKeyShift=-12" }));
    EXPECT_EQ(tuning.getMasterKeyShift(), -12);

    tuning.setMasterKeyTune(3.25);
    EXPECT_DOUBLE_EQ(tuning.getMasterKeyTune(), 3.25);
    tuning.reset();
    EXPECT_EQ(tuning.getMasterTuning(), 0.0);
    EXPECT_EQ(tuning.getKeyTuning(60), 0.0);
    EXPECT_EQ(tuning.getMasterKeyShift(), 0);
    EXPECT_EQ(tuning.getMasterKeyTune(), 0.0);
}

TEST(PrmSynthSysex, MasterTuningExampleKeepsMinus100)
{
    cPrmSynth store;
    cExcParser parser;
    parser.buildTree();
    parser.setDelegate(&store);
    // After the four header bytes come id 1 and the value 3F 7F 1C: 63 * 16384 + 127 * 128 + 28 =
    // 1048476, which is the offset minus 100.
    const Bytes message = { 0xF0, 0x21, 0x01, 0x10, 0x00, 0x00, 0x01, 0x3F, 0x7F, 0x1C, 0xF7 };
    EXPECT_EQ(parser.parse(cExc(message.data(), static_cast<std::uint32_t>(message.size()))), 0);
    EXPECT_EQ(store.getParameter(kSystem, 1), -100);
}
} // namespace
