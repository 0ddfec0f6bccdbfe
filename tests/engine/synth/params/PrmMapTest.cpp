/*
 * Pins the parameter tables, value ranges, text formatting and log messages of the parameter maps.
 * The table tests build rows of expected items and pass them with a fresh map to one helper, which
 * walks both in step. The other tests set values through the plain or the EXC setter, then read
 * back the stored number, its EXC form or its text. Log tests switch a level on, capture stderr
 * around the calls and compare the lines with their prefixes stripped. The level switches belong
 * to the shared logger instance, so a guard object clears them when a test ends.
 */
#include "cLog.h"
#include "cPrmMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Offset that signed items add to a value to get its EXC form, which keeps negative values above
// zero: -3 becomes 0x100000 - 3 = 1048573.
constexpr int kSigned = 0x100000;

// Switches one level on for the test's lifetime; all levels off again afterwards.
class LogLevel
{
public:
    explicit LogLevel(int level) { cLog::getInstance()->enableLevel(level, true); }
    ~LogLevel()
    {
        // Clears levels 0 to 3 whatever was on before, so nothing is restored: a second guard
        // inside the first would leave the outer one's level off when it ends.
        for (int level = 0; level < 4; ++level)
            cLog::getInstance()->enableLevel(level, false);
    }
};

// The messages of the captured lines, without the "q8m_synth: [LEVEL][time] " prefix.
std::vector<std::string> messages(const std::string& captured)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    // A newline at the very end of the text adds no empty last entry, because start then equals
    // the size and the loop stops.
    while (start < captured.size())
    {
        const std::size_t end = captured.find('\n', start);
        // Without a closing newline, end is npos and the oversized length makes substr take the
        // rest of the text. The break below is then needed, as npos + 1 would wrap start back to
        // 0.
        const std::string line = captured.substr(start, end - start);
        // The first "] " is the one after the time, since the level's bracket is followed directly
        // by "[". Later brackets in the message, as in "[-100.00 [cent]]", stay untouched.
        const std::size_t body = line.find("] ");
        result.push_back(body == std::string::npos ? line : line.substr(body + 2));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return result;
}

// One expected item. It has no field for the current value, because a freshly built map must hold
// the default there.
struct Row
{
    int id;
    std::string name;
    std::string unit;
    int defaultValue;
    int minimum;
    int maximum;
    int excOffset;
    std::string valueList;
};

// Compares a map with its expected rows by position, not by looking ids up, so the rows must be in
// the map's iteration order, here ascending ids.
void expectTable(const cPrmMap& map, int kind, const std::vector<Row>& rows)
{
    // A size mismatch leaves this helper at once, so the iterator below is not moved past the end.
    // The calling test itself carries on.
    ASSERT_EQ(map.getItems().size(), rows.size());
    auto it = map.getItems().begin();
    for (const Row& row : rows)
    {
        ASSERT_NE(it, map.getItems().end());
        const cPrmItem& item = it->second;
        SCOPED_TRACE("id " + std::to_string(row.id));
        EXPECT_EQ(it->first, row.id);
        EXPECT_EQ(item.getId(), row.id);
        EXPECT_EQ(item.getKind(), kind);
        EXPECT_EQ(item.getName(), row.name);
        EXPECT_EQ(item.getUnit(), row.unit);
        EXPECT_EQ(item.getDefault(), row.defaultValue);
        EXPECT_EQ(item.getMinimum(), row.minimum);
        EXPECT_EQ(item.getMaximum(), row.maximum);
        EXPECT_EQ(item.getExcOffset(), row.excOffset);
        EXPECT_EQ(item.getValueList(), row.valueList);
        EXPECT_EQ(item.getValue(), row.defaultValue);
        ++it;
    }
}

// Choices for "tbl" items, separated by bars. The last field is the suffix, not a choice: the 12
// frequencies take values 0 to 11, and "Hz" comes after them.
const std::string kListL = "40|60|80|100|120|150|200|250|300|400|500|600|Hz";
const std::string kListH = "400|600|800|1K|1.5K|2K|3K|4K|5K|6K|8K|10K|Hz";
const std::string kListM =
    "100|150|200|250|300|350|400|450|500|550|600|650|700|750|800|850|900|950|1K|1.5K|2K|3K|4K|5K|6K|7K|8K|Hz";
// Eight choices and no suffix field, so an item with this list shows the bare number.
const std::string kListQ = "0.5|0.7|1.0|1.5|2.0|4.0|8.0|12.0";
} // namespace

TEST(PrmMap, SystemTable)
{
    std::vector<Row> rows = {
        { 0, "Master Volume", "raw", 511, 0, 511, 0, "" },
        { 1, "Master Tuning", "ccent", 0, -10000, 10000, kSigned, "" },
        { 2, "Master Key Shift", "raw", 0, -12, 12, kSigned, "" },
        { 3, "Master Key Tune", "ccent", 0, -10000, 10000, kSigned, "" },
        { 10, "Reverb Level", "raw", 0, 0, 127, 0, "" },
        { 11, "Reverb Damp", "raw", 0, 0, 127, 0, "" },
        { 12, "Reverb Room Size", "raw", 0, 0, 127, 0, "" },
        { 13, "Reverb Width", "raw", 0, 0, 127, 0, "" },
        { 14, "Reverb Pre Delay", "raw", 0, 0, 127, 0, "" },
        { 15, "Reverb Gain Level", "raw", 0, 0, 127, 0, "" },
        { 16, "Reverb Switch", "raw", 1, 0, 1, 0, "" },
        { 20, "Eq Low Freq", "tbl", 3, 0, 11, 0, kListL },
        { 21, "Eq Low Gain", "db", 0, -12, 12, kSigned, "" },
        { 22, "Eq High Freq", "tbl", 8, 0, 11, 0, kListH },
        { 23, "Eq High Gain", "db", 0, -12, 12, kSigned, "" },
        { 24, "Eq Mid1 Freq", "tbl", 14, 0, 26, 0, kListM },
        { 25, "Eq Mid1 Gain", "db", 0, -12, 12, kSigned, "" },
        { 26, "Eq Mid1 Q", "tbl", 2, 0, 7, 0, kListQ },
    };
    // Adds ids 128 to 255, one for each key. With the 18 rows above that makes 146 items, a total
    // that the missing-id test also relies on.
    for (int key = 0; key < 128; ++key)
        rows.push_back(
            { 128 + key, "Temp Tuning of key " + std::to_string(key), "ccent", 0, -10000, 10000, kSigned, "" });

    expectTable(cPrmMapQ8MSysPrm(), 0, rows);
}

TEST(PrmMap, ChannelTable)
{
    // A block of consecutive ids that share a name prefix. The number in the name restarts at 0 in
    // each block, so id 103 is "EFXA_PRM3".
    struct Run
    {
        int firstId;
        int count;
        std::string prefix;
    };
    const Run runs[] = {
        { 0, 6, "EFXA_COM" },   { 100, 16, "EFXA_PRM" }, { 200, 6, "EFXB_COM" },    { 300, 16, "EFXB_PRM" },
        { 400, 6, "EFXC_COM" }, { 500, 16, "EFXC_PRM" }, { 1000, 100, "PGIN_PRM" },
    };
    // The seven runs expand to 6 + 16 + 6 + 16 + 6 + 16 + 100 = 166 rows, which differ just in id
    // and name.
    std::vector<Row> rows;
    for (const Run& run : runs)
        for (int n = 0; n < run.count; ++n)
            rows.push_back({ run.firstId + n, run.prefix + std::to_string(n), "raw", 0, -32768, 32767, kSigned, "" });

    expectTable(cPrmMapQ8MChlPrm(), 1, rows);
}

TEST(PrmMap, PatchTable)
{
    const std::vector<Row> rows = {
        { 0, "PRM_CONTROL1", "raw", 0, 0, 30, kSigned, "" },     { 1, "PRM_CONTROL2", "raw", 0, 0, 30, kSigned, "" },
        { 2, "PRM_CONTROL3", "raw", 0, 0, 30, kSigned, "" },     { 3, "PRM_CONTROL4", "raw", 0, 0, 30, kSigned, "" },
        { 4, "PRM_CONTROL5", "raw", 0, 0, 30, kSigned, "" },     { 5, "PRM_CONTROL6", "raw", 0, 0, 30, kSigned, "" },
        { 6, "PRM_PLUGIN_TYPE", "raw", 0, 0, 100, kSigned, "" },
    };
    expectTable(cPrmMapQ8MPatPrm(), 2, rows);
}

TEST(PrmMap, FormatsValuesByUnit)
{
    struct Case
    {
        int id;
        int value;
        const char* text;
    };
    // "ccent" values count hundredths and print with two decimals, so -150 gives "-1.50 [cent]".
    // The value -1 shows that the minus sign survives a zero whole part. For "tbl" items the value
    // picks the entry and the suffix is appended: entry 4 of the high list, "1.5K", becomes
    // "1.5KHz".
    const Case cases[] = {
        { 20, 3, "100Hz" },
        { 22, 4, "1.5KHz" },
        { 1, -150, "-1.50 [cent]" },
        { 21, -3, "-3 [dB]" },
        { 26, 2, "1.0" },
        { 26, 7, "12.0" },
        { 24, 26, "8KHz" },
        { 20, 0, "40Hz" },
        { 0, 300, "300" },
        { 3, 10000, "100.00 [cent]" },
        { 129, -1, "-0.01 [cent]" },
        { 2, -12, "-12" },
    };
    cPrmMapQ8MSysPrm map;
    for (const Case& c : cases)
    {
        map.setValue(c.id, c.value);
        const cPrmItem& item = map.getItems().at(c.id);
        EXPECT_STREQ(item.formatValue().data(), c.text) << item.getName() << " at " << c.value;
    }
}

TEST(PrmMap, EveryTableValueHasAnEntryAndTheSuffixFollowsTheLast)
{
    const cPrmMapQ8MSysPrm map;
    struct Suffix
    {
        int id;
        const char* suffix;
    };
    for (const Suffix s : { Suffix { 20, "Hz" }, Suffix { 22, "Hz" }, Suffix { 24, "Hz" }, Suffix { 26, "" } })
    {
        const cPrmItem& item = map.getItems().at(s.id);
        // Walks the item's own range, so a list shorter than the maximum demands would show up as
        // an empty entry.
        for (int n = item.getMinimum(); n <= item.getMaximum(); ++n)
            EXPECT_FALSE(item.getListEntry(n).empty()) << item.getName() << " entry " << n;
        // The field one past the maximum is the suffix: for id 20 the maximum is 11 and entry 12
        // is "Hz". Beyond it the result is empty rather than an error.
        EXPECT_EQ(item.getListEntry(item.getMaximum() + 1), s.suffix) << item.getName();
        EXPECT_TRUE(item.getListEntry(item.getMaximum() + 2).empty()) << item.getName();
    }
}

TEST(PrmItem, ListEntriesAreNumberedFromTheMinimum)
{
    // An entry's position is the value minus the minimum. With a minimum of -1, value -1 reads
    // field 0, "Left", and value 1 reads field 2, "Right". The closing bar leaves an empty field
    // in the suffix place.
    const cPrmItem item(0, 7, 0, -1, 1, kSigned, "tbl", "Pan", "Left|Centre|Right|");
    EXPECT_EQ(item.getListEntry(-2), "");
    EXPECT_EQ(item.getListEntry(-1), "Left");
    EXPECT_EQ(item.getListEntry(0), "Centre");
    EXPECT_EQ(item.getListEntry(1), "Right");
    EXPECT_EQ(item.getListEntry(2), ""); // present but empty suffix
    EXPECT_EQ(item.getListEntry(3), "");
    EXPECT_STREQ(item.formatValue().data(), "Centre");

    // With an empty list a "tbl" item formats as empty text; it does not fall back to the number.
    const cPrmItem noList(0, 8, 0, 0, 3, 0, "tbl", "Bare", "");
    EXPECT_EQ(noList.getListEntry(0), "");
    EXPECT_STREQ(noList.formatValue().data(), "");
}

TEST(PrmItem, OtherUnitsFormatAsIntegersAndLongTextsAreCut)
{
    // A unit with no format of its own prints the plain integer, without naming the unit.
    EXPECT_STREQ(cPrmItem(0, 1, -42, -100, 100, kSigned, "percent", "Odd", "").formatValue().data(), "-42");

    // Entry and suffix together come to 200 characters, and the formatted text keeps the first 63.
    const std::string longEntry(100, 'x');
    const cPrmItem wide(0, 2, 0, 0, 0, 0, "tbl", "Wide", longEntry + "|" + longEntry);
    EXPECT_EQ(std::string(wide.formatValue().data()), std::string(63, 'x'));
}

TEST(PrmItem, EmptyItemAndFullConstructor)
{
    // A default-built item has -1 as kind and id, so it can't be mistaken for the system item with
    // id 0.
    const cPrmItem empty;
    EXPECT_EQ(empty.getKind(), -1);
    EXPECT_EQ(empty.getId(), -1);
    EXPECT_EQ(empty.getDefault(), 0);
    EXPECT_EQ(empty.getMinimum(), 0);
    EXPECT_EQ(empty.getMaximum(), 0);
    EXPECT_EQ(empty.getExcOffset(), 0);
    EXPECT_EQ(empty.getValue(), 0);
    EXPECT_TRUE(empty.getName().empty());
    EXPECT_TRUE(empty.getUnit().empty());
    EXPECT_TRUE(empty.getValueList().empty());

    // The value starts at the default, 5, and the EXC value is that plus the item's offset.
    const cPrmItem full(2, 9, 5, 0, 10, kSigned, "raw", "Nine", "");
    EXPECT_EQ(full.getValue(), 5);
    EXPECT_EQ(full.getExcValue(), kSigned + 5);
}

TEST(PrmMap, SettersClampIntoTheRange)
{
    // One call on a new map: exc selects the setter, and both readable forms of the result are
    // then checked.
    struct Case
    {
        bool exc;
        int id;
        int input;
        int stored;
        int excValue;
    };
    // The EXC setter takes the offset off before it clamps. Input 0 for id 1 therefore means
    // -1048576 and ends at the minimum, -10000, while kSigned + 20 for id 2 means 20 and ends at
    // 12. Id 10 has offset 0, so 64 stays 64. In the last case the smallest int less the offset is
    // below the int range, and the minimum is still expected.
    const Case cases[] = {
        { false, 0, 600, 511, 511 },
        { false, 0, -5, 0, 0 },
        { false, 2, -20, -12, kSigned - 12 },
        { true, 1, 0, -10000, kSigned - 10000 },
        { true, 2, kSigned + 20, 12, kSigned + 12 },
        { true, 2, kSigned - 3, -3, kSigned - 3 },
        { true, 10, 64, 64, 64 },
        { true, 10, 0x1FFFFF, 127, 127 },
        { true, 1, -2147483647 - 1, -10000, kSigned - 10000 },
    };
    for (const Case& c : cases)
    {
        cPrmMapQ8MSysPrm map;
        if (c.exc)
            map.setExcValue(c.id, c.input);
        else
            map.setValue(c.id, c.input);
        EXPECT_EQ(map.getValue(c.id), c.stored) << "id " << c.id << " input " << c.input;
        EXPECT_EQ(map.getExcValue(c.id), c.excValue) << "id " << c.id << " input " << c.input;
    }

    cPrmMapQ8MChlPrm channel;
    // Clamping follows the limits of each map's own items: 40000 stops at 32767 here, and the
    // patch item below turns 101 into its maximum of 100.
    channel.setValue(1000, 40000);
    EXPECT_EQ(channel.getValue(1000), 32767);
    cPrmMapQ8MPatPrm patch;
    patch.setExcValue(6, kSigned + 101);
    EXPECT_EQ(patch.getValue(6), 100);
}

TEST(PrmMap, SettersLogTheStoredValueAtInfo)
{
    LogLevel info(1);
    cPrmMapQ8MSysPrm map;

    testing::internal::CaptureStderr();
    map.setValue(0, 600);
    map.setExcValue(1, 0);
    map.setValue(20, 3);
    const std::vector<std::string> lines = messages(testing::internal::GetCapturedStderr());
    // The number logged is the one stored after clamping, so 600 appears as 511. The EXC setter
    // also logs the plain value, without the offset, and the brackets hold the formatted text.
    const std::vector<std::string> expected = {
        "Set parameter \"Master Volume\": 511 (ID=0) [511]",
        "Set EXC parameter \"Master Tuning\": -10000 (ID=1) [-100.00 [cent]]",
        "Set parameter \"Eq Low Freq\": 3 (ID=20) [100Hz]",
    };
    EXPECT_EQ(lines, expected);
}

TEST(PrmMap, MissingIdsLogAnErrorAndGiveNeutralResults)
{
    LogLevel error(3);
    cPrmMapQ8MSysPrm map;

    testing::internal::CaptureStderr();
    // The ids used here fall in the gaps of the system table: 5, 17, 27 and 127 between its
    // groups, and 256 just past the last key.
    const int value = map.getValue(5);
    const int excValue = map.getExcValue(17);
    const int offset = map.getExcOffset(27);
    map.setValue(127, 1);
    map.setExcValue(256, kSigned);
    const std::string captured = testing::internal::GetCapturedStderr();

    EXPECT_EQ(value, 0);
    EXPECT_EQ(excValue, 0);
    EXPECT_EQ(offset, 0);
    // Asking for a missing item's offset logs the same text as a plain read, without "EXC".
    const std::vector<std::string> expected = {
        "Cannot get parameter ID=5 !!!",   "Cannot get EXC parameter ID=17 !!!",  "Cannot get parameter ID=27 !!!",
        "Cannot set parameter ID=127 !!!", "Cannot set EXC parameter ID=256 !!!",
    };
    EXPECT_EQ(messages(captured), expected);
    // The helper has stripped the prefixes, so the raw text is checked for one here. Searching
    // backwards from position 0 can match at the very start only.
    EXPECT_EQ(captured.rfind("q8m_synth: [ERROR][", 0), 0u) << captured;
    // Setting or reading an unknown id must not create an entry, so the count is still 18 + 128.
    EXPECT_EQ(map.getItems().size(), 146u);
    EXPECT_EQ(map.getItems().count(127), 0u);
}

TEST(PrmMap, AddingAnIdTwiceKeepsTheFirstAndLogsOnce)
{
    LogLevel error(3);
    cPrmMap map;
    map.addParameter(cPrmItem(0, 4, 1, 0, 9, 0, "raw", "First", ""));

    // Capturing starts after the first add, so the one expected line belongs to the duplicate.
    testing::internal::CaptureStderr();
    map.addParameter(cPrmItem(0, 4, 2, 0, 9, 0, "raw", "Second", ""));
    const std::vector<std::string> lines = messages(testing::internal::GetCapturedStderr());

    EXPECT_EQ(lines, std::vector<std::string> { "Cannot add same parameter ID=4 !!!" });
    ASSERT_EQ(map.getItems().size(), 1u);
    EXPECT_EQ(map.getItems().at(4).getName(), "First");
    EXPECT_EQ(map.getValue(4), 1);
}

TEST(PrmMap, BuildingTheMapsLogsNothing)
{
    // A repeated id in a built-in table would be logged as an error while the map is built.
    // Capturing therefore has to start before the constructors run.
    LogLevel error(3);
    testing::internal::CaptureStderr();
    {
        cPrmMapQ8MSysPrm system;
        cPrmMapQ8MChlPrm channel;
        cPrmMapQ8MPatPrm patch;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(PrmMapSel, KindAndChannel)
{
    // The channel may be left out and is then 0.
    const cPrmMapSel system(0);
    EXPECT_EQ(system.getKind(), 0u);
    EXPECT_EQ(system.getChannel(), 0u);
    const cPrmMapSel patch(2, 15);
    EXPECT_EQ(patch.getKind(), 2u);
    EXPECT_EQ(patch.getChannel(), 15u);
}
