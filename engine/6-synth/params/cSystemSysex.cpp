#include "cSystemSysex.h"

#include "cExcBuilder.h"
#include "cPrmMap.h"

#include <algorithm>
#include <cstring>

namespace
{
// The builders' own maps, separate from the engine's, read only for their EXC offsets.
const cPrmMap& processSystemMap()
{
    static const cPrmMapQ8MSysPrm map;
    return map;
}

const cPrmMap& processChannelMap()
{
    static const cPrmMapQ8MChlPrm map;
    return map;
}

// Built during static initialisation, so no build on the audio thread constructs them.
[[maybe_unused]] const cPrmMap& g_systemMap = processSystemMap();
[[maybe_unused]] const cPrmMap& g_channelMap = processChannelMap();

// Unsigned sum: the 21-bit field keeps the low bits of any id and value.
std::uint32_t excValue(const cPrmMap& map, int id, int value)
{
    return static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(map.getExcOffset(id));
}
} // namespace

cSysexData::cSysexData(const std::uint8_t* bytes, std::uint32_t count) : m_count(std::min(count, kCapacity))
{
    if (m_count > 0)
        std::memcpy(m_bytes, bytes, m_count);
}

cSysexData& cSystemSysex::build(cSysexData& data, int id, int value) const
{
    std::uint8_t bytes[11] = { cExc::kStart, cExc::kMaker, cExc::kModel, cExc::kSystem };
    writeSysex21(bytes + 4, static_cast<std::uint32_t>(id));
    writeSysex21(bytes + 7, excValue(processSystemMap(), id, value));
    bytes[10] = cExc::kEnd;
    data = cSysexData(bytes, sizeof(bytes));
    return data;
}

cSysexData& cEfxSysex::build(cSysexData& data, int part, int id, int value) const
{
    std::uint8_t bytes[12] = { cExc::kStart, cExc::kMaker, cExc::kModel, cExc::kChannel };
    bytes[4] = static_cast<std::uint8_t>(part & 0x0F);
    writeSysex21(bytes + 5, static_cast<std::uint32_t>(id));
    writeSysex21(bytes + 8, excValue(processChannelMap(), id, value));
    bytes[11] = cExc::kEnd;
    data = cSysexData(bytes, sizeof(bytes));
    return data;
}
