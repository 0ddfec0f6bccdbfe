/*
 * Assembles SysEx messages in a growing buffer and prints them as hex. The call order is begin,
 * then the payload, then end, then getExc, which hands out a view and copies no bytes.
 */
#include "cExcBuilder.h"

#include "cSystemSysex.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr std::size_t kHexTextLimit = 232;
constexpr const char* kCutMark = "...0xF7";
// Bytes of the longest dump the store sends (128 key tunings): no dump grows the buffer.
constexpr std::size_t kTypicalDumpSize = 392;
} // namespace

cExcText cExc::toString() const
{
    cExcText text {};
    std::size_t length = 0;
    for (std::uint32_t i = 0; i < m_count; ++i)
    {
        std::snprintf(text.data() + length, text.size() - length, "%02X ", m_bytes[i]);
        length += 3;
        if (length > kHexTextLimit)
        {
            // 77 bytes take 231 characters and pass; the 78th makes 234, and the mark with its
            // zero ends at 242, inside the 256.
            std::memcpy(text.data() + length, kCutMark, std::strlen(kCutMark) + 1);
            break;
        }
    }
    return text;
}

void cExcBuilder::begin(std::uint8_t command)
{
    m_buffer.clear();
    m_buffer.reserve(kTypicalDumpSize);
    for (std::uint8_t byte : { cExc::kStart, cExc::kMaker, cExc::kModel, command })
        m_buffer.push_back(byte);
}

void cExcBuilder::addValue(std::uint32_t n)
{
    // The room must exist before writeSysex21 writes into it.
    m_buffer.resize(m_buffer.size() + 3);
    writeSysex21(m_buffer.data() + m_buffer.size() - 3, n);
}

cExc& cExcBuilder::getExc(cExc& exc) const
{
    exc = cExc(m_buffer.data(), static_cast<std::uint32_t>(m_buffer.size()));
    return exc;
}
