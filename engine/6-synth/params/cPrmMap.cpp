/*
 * Builds the parameter tables and gives access to them by id. The derived constructors expand
 * constant rows and numbered runs into items through addParameter; afterwards the getters and
 * setters go through find. A setter lets the item clamp the value, then logs what was stored.
 * Missing ids are logged as errors and the getters return 0 for them, so a caller that must tell a
 * missing id from a stored 0 has to look in getItems.
 */
#include "cPrmMap.h"

#include "cLog.h"

#include <cstdio>
#include <utility>

namespace
{
constexpr int kSigned = cPrmItem::kExcOffsetSigned;

// Names with a number are formatted into 32 characters.
std::string numberedName(const char* format, int number)
{
    // The longest name built below, "Temp Tuning of key 127", needs 22 characters plus the
    // terminator; snprintf would cut one that doesn't fit.
    char name[32];
    std::snprintf(name, sizeof(name), format, number);
    return name;
}

struct cSysPrmRow
{
    int id;
    const char* name;
    const char* unit;
    int defaultValue;
    int minimum;
    int maximum;
    int excOffset;
    const char* valueList;
};

constexpr const char* kEqLowFreqs = "40|60|80|100|120|150|200|250|300|400|500|600|Hz";
constexpr const char* kEqHighFreqs = "400|600|800|1K|1.5K|2K|3K|4K|5K|6K|8K|10K|Hz";
constexpr const char* kEqMidFreqs =
    "100|150|200|250|300|350|400|450|500|550|600|650|700|750|800|850|900|950|1K|1.5K|2K|3K|4K|5K|6K|7K|8K|Hz";
// No suffix entry: Q values format without a unit.
constexpr const char* kEqQs = "0.5|0.7|1.0|1.5|2.0|4.0|8.0|12.0";

// In a "tbl" row the maximum must be the number of values minus one, since the entry after it is
// shown as the unit. kEqMidFreqs has 27 values, so its maximum is 26 and entry 27 is "Hz". Ids
// must be unique, as addParameter drops a repeat.
constexpr cSysPrmRow kSystemParameters[] = {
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
    { 20, "Eq Low Freq", "tbl", 3, 0, 11, 0, kEqLowFreqs },
    { 21, "Eq Low Gain", "db", 0, -12, 12, kSigned, "" },
    { 22, "Eq High Freq", "tbl", 8, 0, 11, 0, kEqHighFreqs },
    { 23, "Eq High Gain", "db", 0, -12, 12, kSigned, "" },
    { 24, "Eq Mid1 Freq", "tbl", 14, 0, 26, 0, kEqMidFreqs },
    { 25, "Eq Mid1 Gain", "db", 0, -12, 12, kSigned, "" },
    { 26, "Eq Mid1 Q", "tbl", 2, 0, 7, 0, kEqQs },
};

// Starts above the highest table id, 26, so key 0 is id 128 and key 127 is id 255.
constexpr int kKeyTuningFirstId = 128;
constexpr int kKeyCount = 128;

// Channel parameters come in numbered runs of one name pattern.
struct cPrmRun
{
    int firstId;
    int count;
    const char* nameFormat;
};

// The run { 200, 6, "EFXB_COM%d" } gives ids 200 to 205, named EFXB_COM0 to EFXB_COM5. Runs must
// not overlap.
constexpr cPrmRun kChannelParameters[] = {
    { 0, 6, "EFXA_COM%d" },   { 100, 16, "EFXA_PRM%d" }, { 200, 6, "EFXB_COM%d" },    { 300, 16, "EFXB_PRM%d" },
    { 400, 6, "EFXC_COM%d" }, { 500, 16, "EFXC_PRM%d" }, { 1000, 100, "PGIN_PRM%d" },
};

// The lowest EXC value is 1048576 - 32768 = 1015808, so the offset keeps the whole range
// non-negative.
constexpr int kChannelMinimum = -32768;
constexpr int kChannelMaximum = 32767;

constexpr int kPatchControlCount = 6;
constexpr int kPatchMaxPart = 30;
constexpr int kPatchPluginTypeId = 6;
constexpr int kPatchMaxPluginType = 100;

// The value text is built only when INFO is on.
void logStored(const cPrmItem& item, bool fromExc)
{
    cLog* log = cLog::getInstance();
    // Arguments of print are evaluated before the call, so this test is what spares the
    // formatting.
    if (!log->isEnabled(cLog::kInfo))
        return;
    log->print(cLog::kInfo,
               fromExc ? "Set EXC parameter \"%s\": %d (ID=%d) [%s]" : "Set parameter \"%s\": %d (ID=%d) [%s]",
               item.getName().c_str(), item.getValue(), item.getId(), item.formatValue().data());
}
} // namespace

void cPrmMap::addParameter(const cPrmItem& item)
{
    // emplace leaves an existing entry alone and reports false, which is how the first item
    // survives a repeat.
    if (!m_items.emplace(item.getId(), item).second)
        cLog::getInstance()->print(cLog::kError, "Cannot add same parameter ID=%d !!!", item.getId());
}

const cPrmItem* cPrmMap::find(int id) const
{
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : &it->second;
}

cPrmItem* cPrmMap::find(int id)
{
    // Dropping const is allowed because this overload runs on a non-const map.
    return const_cast<cPrmItem*>(std::as_const(*this).find(id));
}

int cPrmMap::getValue(int id) const
{
    if (const cPrmItem* item = find(id))
        return item->getValue();
    cLog::getInstance()->print(cLog::kError, "Cannot get parameter ID=%d !!!", id);
    return 0;
}

int cPrmMap::getExcValue(int id) const
{
    if (const cPrmItem* item = find(id))
        return item->getExcValue();
    cLog::getInstance()->print(cLog::kError, "Cannot get EXC parameter ID=%d !!!", id);
    return 0;
}

int cPrmMap::getExcOffset(int id) const
{
    if (const cPrmItem* item = find(id))
        return item->getExcOffset();
    cLog::getInstance()->print(cLog::kError, "Cannot get parameter ID=%d !!!", id);
    return 0;
}

void cPrmMap::setValue(int id, int value)
{
    cPrmItem* item = find(id);
    if (!item)
    {
        cLog::getInstance()->print(cLog::kError, "Cannot set parameter ID=%d !!!", id);
        return;
    }
    // The item may clamp, so the log line reads the value back from it.
    item->setValue(value);
    logStored(*item, false);
}

void cPrmMap::setExcValue(int id, int exc)
{
    cPrmItem* item = find(id);
    if (!item)
    {
        cLog::getInstance()->print(cLog::kError, "Cannot set EXC parameter ID=%d !!!", id);
        return;
    }
    // Removes the offset in 64 bits so that a very negative exc can't overflow int. For Master
    // Tuning, 1048476 - 1048576 stores -100, and an exc of 0 is clamped to -10000.
    item->setValue(static_cast<std::int64_t>(exc) - item->getExcOffset());
    logStored(*item, true);
}

cPrmMapQ8MSysPrm::cPrmMapQ8MSysPrm()
{
    for (const cSysPrmRow& row : kSystemParameters)
        addParameter(cPrmItem(cPrmItem::kKindSystem, row.id, row.defaultValue, row.minimum, row.maximum, row.excOffset,
                              row.unit, row.name, row.valueList));

    // Per-key tuning in hundredths of a cent.
    for (int key = 0; key < kKeyCount; ++key)
        addParameter(cPrmItem(cPrmItem::kKindSystem, kKeyTuningFirstId + key, 0, -10000, 10000, kSigned, "ccent",
                              numberedName("Temp Tuning of key %d", key), ""));
}

cPrmMapQ8MChlPrm::cPrmMapQ8MChlPrm()
{
    for (const cPrmRun& run : kChannelParameters)
        for (int n = 0; n < run.count; ++n)
            addParameter(cPrmItem(cPrmItem::kKindChannel, run.firstId + n, 0, kChannelMinimum, kChannelMaximum, kSigned,
                                  "raw", numberedName(run.nameFormat, n), ""));
}

cPrmMapQ8MPatPrm::cPrmMapQ8MPatPrm()
{
    // The sound part assigned to control 1-6 (0 = none).
    for (int id = 0; id < kPatchControlCount; ++id)
        addParameter(cPrmItem(cPrmItem::kKindPatch, id, 0, 0, kPatchMaxPart, kSigned, "raw",
                              numberedName("PRM_CONTROL%d", id + 1), ""));

    // Id 6 follows the control ids 0 to 5. The signed offset applies although the minimum is 0, so
    // type 3 has the EXC value 1048579.
    addParameter(cPrmItem(cPrmItem::kKindPatch, kPatchPluginTypeId, 0, 0, kPatchMaxPluginType, kSigned, "raw",
                          "PRM_PLUGIN_TYPE", ""));
}
