/*
 * Checks building, printing and parsing of system exclusive messages, with the parser fed
 * complete, malformed and truncated input. The fixture builds the parser tree, attaches a delegate
 * that turns each report into a line of text, and parses from blocks of exact size. Tests then
 * compare the lines in order, along with the return code and any log output. A separate probe
 * class records the calls a map makes on its children, which pins down ownership, replacement and
 * dispatch. The sample messages are shared between the builder and parser tests, so both sides
 * must agree on the same bytes.
 */
#include "support/CapturedLog.h"
#include "cExcBuilder.h"
#include "cExcParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Every report as one text, in order.
class RecordingDelegate : public cExcParserDelegate
{
public:
    std::vector<std::string> calls;

    void onSystemParameterChange(int id, int value) override { add("system", { id, value }); }
    void onChannelParameterChange(int channel, int id, int value) override { add("channel", { channel, id, value }); }
    void onSystemParameterRequest(int id, int size) override { add("request system", { id, size }); }
    void onChannelParameterRequest(int channel, int id, int size) override
    {
        add("request channel", { channel, id, size });
    }
    void onPatchParameterRequest(int channel, int id, int size) override
    {
        add("request patch", { channel, id, size });
    }

private:
    // Joins the name and the numbers with single spaces, so a system change of id 10 to 64 becomes
    // "system 10 64". The expected lists rely on this exact form.
    void add(const char* what, std::initializer_list<int> values)
    {
        std::string text = what;
        for (int v : values)
            text += " " + std::to_string(v);
        calls.push_back(text);
    }
};

// The message in a heap block of exactly its size, so that a read past the end is caught by
// the address sanitizer.
class ExactMessage
{
public:
    // An empty message gets a null pointer and a count of 0, and the copy then has nothing to do.
    explicit ExactMessage(const Bytes& bytes)
        : m_count(static_cast<std::uint32_t>(bytes.size())), m_bytes(m_count ? new std::uint8_t[m_count] : nullptr)
    {
        std::copy(bytes.begin(), bytes.end(), m_bytes.get());
    }
    cExc exc() const { return cExc(m_bytes.get(), m_count); }

private:
    // Must stay declared before m_bytes: members are initialised in declaration order, and the
    // allocation reads this count.
    std::uint32_t m_count;
    std::unique_ptr<std::uint8_t[]> m_bytes;
};

class ExcParserTest : public ::testing::Test
{
protected:
    // The tree is built before the delegate is handed over. As the map test below shows,
    // setDelegate() is passed on to the children present at that moment.
    ExcParserTest()
    {
        parser.buildTree();
        parser.setDelegate(&delegate);
    }

    int parse(const Bytes& bytes)
    {
        // A named local keeps the block alive until parse() has returned.
        const ExactMessage message(bytes);
        return parser.parse(message.exc());
    }

    cExcParser parser;
    RecordingDelegate delegate;
};

// Offset that marks signed values, the middle of the 21-bit range. 5 is sent as 0x100005, or 40 00
// 05, and -100 as 0xFFF9C, or 3F 7F 1C. The parser reports the number with the offset still in it.
constexpr int kSigned = 0x100000;

// The messages of the protocol's own examples.
const Bytes kSystemChangeTwoValues = { 0xF0, 0x21, 0x01, 0x10, 0x00, 0x00, 0x0A,
                                       0x00, 0x00, 0x40, 0x00, 0x00, 0x20, 0xF7 };
const Bytes kChannelChange = { 0xF0, 0x21, 0x01, 0x20, 0x02, 0x00, 0x00, 0x64, 0x40, 0x00, 0x05, 0xF7 };
// The request byte 0x21 is followed by one channel byte, a three-byte id and a three-byte size,
// here 0, 0 and 7. A system request has no channel byte and is one byte shorter.
const Bytes kPatchRequest = { 0xF0, 0x21, 0x01, 0x30, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0xF7 };
const Bytes kMasterTuningChange = { 0xF0, 0x21, 0x01, 0x10, 0x00, 0x00, 0x01, 0x3F, 0x7F, 0x1C, 0xF7 };
const Bytes kSystemRequest = { 0xF0, 0x21, 0x01, 0x30, 0x10, 0x00, 0x00, 0x05, 0x00, 0x01, 0x00, 0xF7 };
const Bytes kChannelRequest = { 0xF0, 0x21, 0x01, 0x30, 0x20, 0x03, 0x00, 0x00, 0x64, 0x00, 0x00, 0x10, 0xF7 };

Bytes bytesOf(const cExc& exc)
{
    return Bytes(exc.getBytes(), exc.getBytes() + exc.getCount());
}

TEST(ExcBuilder, BuildsTheExampleMessagesByteForByte)
{
    cExcBuilder builder;
    cExc exc;

    // begin() writes F0 21 01 and the command, and end() adds the closing F7. Each begin() also
    // discards the previous message, so one builder serves all four examples, and every result is
    // copied out by bytesOf() before the next one starts.
    builder.begin(cExc::kSystem);
    builder.addValue(10);
    builder.addValue(64);
    builder.addValue(32);
    builder.end();
    EXPECT_EQ(bytesOf(builder.getExc(exc)), kSystemChangeTwoValues);

    builder.begin(cExc::kChannel);
    // The channel is a single raw byte, while ids and values go through addValue() and take three
    // bytes each.
    builder.addByte(2);
    builder.addValue(100);
    builder.addValue(kSigned + 5);
    builder.end();
    EXPECT_EQ(bytesOf(builder.getExc(exc)), kChannelChange);

    builder.begin(cExc::kRequest);
    builder.addByte(cExc::kPatch);
    builder.addByte(0);
    builder.addValue(0);
    builder.addValue(7);
    builder.end();
    EXPECT_EQ(bytesOf(builder.getExc(exc)), kPatchRequest);

    builder.begin(cExc::kSystem);
    builder.addValue(1);
    builder.addValue(kSigned - 100);
    builder.end();
    EXPECT_EQ(bytesOf(builder.getExc(exc)), kMasterTuningChange);
}

TEST(ExcBuilder, ValuesKeepTheirLow21Bits)
{
    cExcBuilder builder;
    builder.begin(cExc::kSystem);
    builder.addValue(0x1FFFFF);
    // Bit 21 does not fit into three 7-bit groups and is dropped, so 0x200001 arrives as 1.
    // 0x1FFFFF is the largest value that survives whole.
    builder.addValue(0x200001);
    builder.end();
    cExc exc;
    EXPECT_EQ(bytesOf(builder.getExc(exc)),
              (Bytes { 0xF0, 0x21, 0x01, 0x10, 0x7F, 0x7F, 0x7F, 0x00, 0x00, 0x01, 0xF7 }));
}

TEST(ExcText, HexDumpIsCutAfter78Bytes)
{
    const Bytes shortMessage = { 0xF0, 0x21, 0x0A, 0xF7 };
    EXPECT_STREQ(cExc(shortMessage.data(), 4).toString().data(), "F0 21 0A F7 ");
    EXPECT_STREQ(cExc().toString().data(), "");

    // The markers sit on both sides of the cut: index 77 is the last byte shown, and index 78 must
    // not appear.
    Bytes longMessage(80, 0x11);
    longMessage[77] = 0xAB;
    longMessage[78] = 0xCD;
    std::string expected;
    for (int i = 0; i < 77; ++i)
        expected += "11 ";
    // The tail is fixed text and not the real last byte, which is 0x11 here. The whole dump has 78
    // * 3 + 7 = 241 characters.
    expected += "AB ...0xF7";
    EXPECT_EQ(std::string(cExc(longMessage.data(), 80).toString().data()), expected);

    // 77 bytes stay below the limit and are shown whole.
    EXPECT_EQ(std::string(cExc(longMessage.data(), 77).toString().data()).size(), 77u * 3u);
    // A long message never passes 255 characters.
    const Bytes huge(5000, 0x7F);
    EXPECT_LE(std::string(cExc(huge.data(), 5000).toString().data()).size(), 255u);
}

TEST_F(ExcParserTest, ExampleMessagesReachTheDelegate)
{
    EXPECT_EQ(parse(kSystemChangeTwoValues), 0);
    EXPECT_EQ(parse(kChannelChange), 0);
    EXPECT_EQ(parse(kPatchRequest), 0);
    EXPECT_EQ(parse(kMasterTuningChange), 0);
    EXPECT_EQ(parse(kSystemRequest), 0);
    EXPECT_EQ(parse(kChannelRequest), 0);
    // Two values after one id go to consecutive ids: the first message sets 10 to 64 and 11 to 32.
    // The size 00 01 00 in the system request reads as 1 * 128 = 128.
    const std::vector<std::string> expected = {
        "system 10 64",
        "system 11 32",
        "channel 2 100 " + std::to_string(kSigned + 5),
        "request patch 0 0 7",
        "system 1 " + std::to_string(kSigned - 100),
        "request system 5 128",
        "request channel 3 100 16",
    };
    EXPECT_EQ(delegate.calls, expected);
}

TEST_F(ExcParserTest, FramingErrorsAreTheOnlyReportedFailures)
{
    struct Case
    {
        Bytes bytes;
        int result;
        std::vector<std::string> log;
    };
    // The start is checked before the end, and a message needs at least two bytes: a lone F0
    // counts as a bad start, while F0 F7 is well framed and just empty. From there on, content
    // that cannot be used gives 0 and no log line. That includes an F7 in the middle, which is
    // itself a byte of 0x80 or more, and a channel byte of 0x90.
    const Case cases[] = {
        { {}, -1, { "ERROR Invalid Sysex start." } },
        { { 0xF0 }, -1, { "ERROR Invalid Sysex start." } },
        { { 0xF7 }, -1, { "ERROR Invalid Sysex start." } },
        { { 0x21, 0x01, 0x10, 0xF7 }, -1, { "ERROR Invalid Sysex start." } },
        { { 0xF0, 0x21, 0x01, 0x10, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x40 }, -1, { "ERROR Invalid Sysex end." } },
        { { 0xF0, 0xF0 }, -1, { "ERROR Invalid Sysex end." } },
        { { 0xF0, 0xF7 }, 0, {} },
        // Another maker or model, an unknown command or request kind: ignored silently.
        { { 0xF0, 0x43, 0x01, 0x10, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x40, 0xF7 }, 0, {} },
        { { 0xF0, 0x21, 0x02, 0x10, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x40, 0xF7 }, 0, {} },
        { { 0xF0, 0x21, 0x01, 0x40, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x40, 0xF7 }, 0, {} },
        { { 0xF0, 0x21, 0x01, 0x30, 0x22, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0xF7 }, 0, {} },
        // Patch dumps are sent only.
        { { 0xF0, 0x21, 0x01, 0x21, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x01, 0xF7 }, 0, {} },
        // A data byte of 0x80 or more makes the whole message void.
        { { 0xF0, 0x21, 0x01, 0x10, 0x00, 0x00, 0x0A, 0x80, 0x00, 0x40, 0xF7 }, 0, {} },
        { { 0xF0, 0x21, 0x01, 0x10, 0x00, 0x00, 0x0A, 0x00, 0x00, 0xC0, 0xF7 }, 0, {} }, // the last one before F7
        { { 0xF0, 0x21, 0x01, 0x10, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x40, 0xF7, 0x00, 0x00, 0x01, 0xF7 }, 0, {} },
        { { 0xF0, 0x21, 0x01, 0x20, 0x90, 0x00, 0x00, 0x64, 0x40, 0x00, 0x05, 0xF7 }, 0, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        // Created anew for each case, so its lines belong to this one parse.
        CapturedLog capture;
        EXPECT_EQ(parse(c.bytes), c.result);
        EXPECT_EQ(capture.lines(), c.log);
    }
    // Checked once after the loop, since no case may report anything, not even the values that
    // precede a bad byte.
    EXPECT_TRUE(delegate.calls.empty());
}

TEST_F(ExcParserTest, ChangesReportOnlyWholeValuesBeforeTheFinalF7)
{
    // No value after the id.
    parse({ 0xF0, 0x21, 0x01, 0x10, 0x00, 0x00, 0x0A, 0xF7 });
    parse({ 0xF0, 0x21, 0x01, 0x20, 0x05, 0x00, 0x00, 0x64, 0xF7 });
    EXPECT_TRUE(delegate.calls.empty());

    // An incomplete last group is dropped.
    parse({ 0xF0, 0x21, 0x01, 0x10, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x40, 0x00, 0x00, 0xF7 });
    parse({ 0xF0, 0x21, 0x01, 0x20, 0x05, 0x00, 0x00, 0x64, 0x00, 0xF7 });
    // The channel byte is passed on unchanged; the store rejects it.
    parse({ 0xF0, 0x21, 0x01, 0x20, 0x7F, 0x00, 0x00, 0x64, 0x00, 0x00, 0x01, 0xF7 });
    // One line for each message that held a whole value. The first had 00 00 40 and two spare
    // bytes, so 64 is reported and the rest dropped. The channel message with a single value byte
    // adds nothing.
    const std::vector<std::string> expected = { "system 10 64", "channel 127 100 1" };
    EXPECT_EQ(delegate.calls, expected);
}

TEST_F(ExcParserTest, ExtraBytesAfterARequestAreIgnored)
{
    Bytes request = kPatchRequest;
    // Inserted before the final F7, so the framing stays valid and the two bytes land behind the
    // size field.
    request.insert(request.end() - 1, { 0x01, 0x02 });
    parse(request);
    EXPECT_EQ(delegate.calls, std::vector<std::string> { "request patch 0 0 7" });
}

TEST(ExcParserTree, WithoutDelegateNothingIsReported)
{
    // setDelegate() is deliberately not called. Both a change and a request must be parsed to the
    // end and return 0 with nobody to report to.
    cExcParser parser;
    parser.buildTree();
    EXPECT_EQ(
        parser.parse(cExc(kSystemChangeTwoValues.data(), static_cast<std::uint32_t>(kSystemChangeTwoValues.size()))),
        0);
    EXPECT_EQ(parser.parse(cExc(kPatchRequest.data(), static_cast<std::uint32_t>(kPatchRequest.size()))), 0);
}

// Counts the calls the map makes on its children.
class ProbeParser : public cExcParserBase
{
public:
    // The log is held by reference and must outlive the probe, because the destructor still writes
    // to it.
    explicit ProbeParser(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~ProbeParser() override { m_log.push_back(m_name + " deleted"); }
    void setDelegate(cExcParserDelegate* delegate) override
    {
        m_log.push_back(m_name + (delegate ? " delegate" : " no delegate"));
        // Forwards to the base after logging, so the probe keeps the normal delegate handling.
        cExcParserBase::setDelegate(delegate);
    }
    int parse(const cExc&, std::uint32_t position) override
    {
        m_log.push_back(m_name + " parse at " + std::to_string(position));
        return 0;
    }
    void createChildren() override { m_log.push_back(m_name + " create"); }
    void destroyChildren() override { m_log.push_back(m_name + " destroy"); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

TEST(ExcParserTree, MapOwnsReplacesAndDispatchesToItsChildren)
{
    // Declared outside the inner block, so the entries written while the map is destroyed can
    // still be checked.
    std::vector<std::string> log;
    RecordingDelegate delegate;
    {
        cExcParserMap map;
        map.addChild(0x05, new ProbeParser(log, "a"));
        // The same key again: the map destroys and deletes "a" before it calls createChildren() on
        // "b".
        map.addChild(0x05, new ProbeParser(log, "b"));
        map.addChild(0x06, new ProbeParser(log, "c"));
        map.setDelegate(&delegate);

        const Bytes bytes = { 0x00, 0x05, 0x06 };
        const cExc message(bytes.data(), 3);
        // The map looks up the byte at the given position and passes the next position to the
        // child. Position 1 holds 0x05, so "b" is called with 2.
        EXPECT_EQ(map.parse(message, 1), 0);
        // The child receives 3, which equals the message length, so a child must check the
        // position before it reads.
        EXPECT_EQ(map.parse(message, 2), 0);
        EXPECT_EQ(map.parse(message, 0), 0); // no child for 0x00
        EXPECT_EQ(map.parse(message, 3), 0); // past the end
    }
    // The destroy and deleted pairs at the end come from the map's destructor, which shows that it
    // owns children passed in as raw pointers.
    const std::vector<std::string> expected = {
        "a create",     "a destroy",    "a deleted", "b create",  "c create",  "b delegate", "c delegate",
        "b parse at 2", "c parse at 3", "b destroy", "b deleted", "c destroy", "c deleted",
    };
    EXPECT_EQ(log, expected);
}

// Every prefix of each valid message, as it is (the F7 is missing) and closed again with F7
// (the fields are cut): nothing is read past the end, and whatever is reported is a prefix of
// what the whole message reports.
TEST_F(ExcParserTest, EveryTruncationOfValidMessagesIsSafe)
{
    std::vector<Bytes> messages = { kSystemChangeTwoValues, kChannelChange, kPatchRequest,
                                    kMasterTuningChange,    kSystemRequest, kChannelRequest };
    cExcBuilder builder;
    builder.begin(cExc::kSystem);
    builder.addValue(128);
    // 128 consecutive values starting at id 128 give a message of 4 + 3 + 384 + 1 = 392 bytes, far
    // longer than the examples.
    for (std::uint32_t k = 0; k < 128; ++k)
        builder.addValue(kSigned + k);
    builder.end();
    cExc dump;
    messages.push_back(bytesOf(builder.getExc(dump)));

    for (const Bytes& whole : messages)
    {
        delegate.calls.clear();
        parse(whole);
        const std::vector<std::string> full = delegate.calls;
        // With an empty full report the prefix comparison below would prove nothing.
        ASSERT_FALSE(full.empty());

        for (std::size_t length = 0; length < whole.size(); ++length)
        {
            SCOPED_TRACE("length " + std::to_string(length) + " of " + ::testing::PrintToString(whole));
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            delegate.calls.clear();
            // A cut message lacks its F7, and no earlier byte in these messages is an F7 that
            // could pass for the end.
            EXPECT_EQ(parse(cut), -1);
            EXPECT_TRUE(delegate.calls.empty());

            // Closing an empty prefix would leave a lone F7, which is a framing error and not the
            // expected 0.
            if (length == 0)
                continue;
            Bytes closed = cut;
            closed.push_back(0xF7);
            delegate.calls.clear();
            EXPECT_EQ(parse(closed), 0);
            // Must come before the comparison: std::equal reads as many entries from full as there
            // are calls and would run past its end if there were more.
            ASSERT_LE(delegate.calls.size(), full.size());
            EXPECT_TRUE(std::equal(delegate.calls.begin(), delegate.calls.end(), full.begin()));
            // A change message keeps one value per whole 3-byte group that still fits.
            if (whole[3] == cExc::kSystem && length >= 7)
            {
                // The first seven bytes are the four-byte header and the id. At length 12 of the
                // two-value message, (12 - 7) / 3 gives 1, and at length 13 both values fit. Below
                // 7 the subtraction would wrap around, as length is unsigned, hence the guard.
                EXPECT_EQ(delegate.calls.size(), (length - 7) / 3);
            }
        }
    }
}
} // namespace
