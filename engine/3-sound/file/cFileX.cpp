/*
 * Presents the scrambled payload of a container as if it were a plain file. open checks the header
 * and records the payload's start, size and phase; seek, tell and read then use these to translate
 * between payload and file positions. read takes the position before it moves the stream, because
 * the table entry for a byte depends on where the byte lies. Reading in pieces therefore gives the
 * same bytes as one large read.
 */
#include "cFileX.h"

#include "cLog.h"

#include <algorithm>
#include <array>
#include <limits>

namespace
{
// The program's own table: a fixed xorshift32 sequence, one byte per step.
constexpr std::array<std::uint8_t, cFileX::kTableSize> makeScrambleTable()
{
    std::array<std::uint8_t, cFileX::kTableSize> table {};
    // Xorshift keeps a zero state at zero, so the start must be nonzero. Changing it or the shifts
    // alters the table, and existing containers would no longer decode.
    std::uint32_t state = 0x51384D45u;
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        table[i] = static_cast<std::uint8_t>(state >> 24);
    }
    return table;
}

constexpr std::array<std::uint8_t, cFileX::kTableSize> kScrambleTable = makeScrambleTable();

constexpr std::int64_t kMaxPosition = std::numeric_limits<std::int32_t>::max();
} // namespace

void cFileXHeader::decode(const std::uint8_t* bytes)
{
    // The array order is the file layout, 8 fields of 4 bytes for the 32 that bytes must hold;
    // encode has to list them in the same order.
    std::uint32_t* fields[] = { &m_magic,      &m_version,       &m_headerSize,  &m_sectionCount,
                                &m_sectionTag, &m_payloadOffset, &m_payloadSize, &m_phase };
    for (std::uint32_t* field : fields)
    {
        *field = readLittleEndian32(bytes);
        bytes += 4;
    }
}

void cFileXHeader::encode(std::uint8_t* bytes) const
{
    const std::uint32_t fields[] = { m_magic,      m_version,       m_headerSize,  m_sectionCount,
                                     m_sectionTag, m_payloadOffset, m_payloadSize, m_phase };
    for (std::uint32_t field : fields)
    {
        writeLittleEndian32(bytes, field);
        bytes += 4;
    }
}

int cFileX::open()
{
    // Cleared first, so a failed open reports size 0 instead of the previous container's.
    m_payloadOffset = 0;
    m_payloadSize = 0;
    m_phase = 0;

    const int opened = cFile::open();
    if (opened < 0)
        return opened;

    cLog* log = cLog::getInstance();
    std::uint8_t bytes[cFileXHeader::kSize];
    // The base read is called directly because the header is not scrambled.
    if (cFile::read(bytes, 1, sizeof(bytes)) < sizeof(bytes))
    {
        log->print(cLog::kError, "Cannot read header!!!");
        return -1;
    }
    cFileXHeader header;
    header.decode(bytes);

    // The first failing check supplies the message. The payload sum is 64-bit because offset
    // 4294967295 with size 32 would wrap to 31 in 32 bits and pass.
    const char* fault = nullptr;
    if (header.m_magic != cFileXHeader::kMagic)
        fault = "Unsupported File!!!";
    else if (header.m_version != cFileXHeader::kVersion)
        fault = "Unsupported Version of File!!!";
    else if (header.m_headerSize != cFileXHeader::kSize)
        fault = "Wrong hedare size!!!";
    else if (header.m_sectionCount != cFileXHeader::kSectionCount)
        fault = "Wrong section number!!!";
    else if (header.m_sectionTag != cFileXHeader::kSectionTag)
        fault = "Unsupported section TAG!!!";
    else if (static_cast<std::uint64_t>(header.m_payloadOffset) + header.m_payloadSize >
             static_cast<std::uint64_t>(cFile::getSize()))
        fault = "Payload out of file size!!!";
    if (fault != nullptr)
    {
        log->print(cLog::kError, "%s", fault);
        return -1;
    }

    // Both values are now at most the file size, itself at most 2147483647, so the later casts to
    // signed 32 bits keep them.
    m_payloadOffset = header.m_payloadOffset;
    m_payloadSize = header.m_payloadSize;
    m_phase = header.m_phase & kPhaseMask;
    return cFile::seek(static_cast<std::int32_t>(m_payloadOffset), kFromStart) == 0 ? 0 : -1;
}

int cFileX::close()
{
    return cFile::close();
}

bool cFileX::isOpen()
{
    return cFile::isOpen();
}

std::int32_t cFileX::getSize()
{
    return static_cast<std::int32_t>(m_payloadSize);
}

std::int32_t cFileX::tell()
{
    const std::int32_t position = cFile::tell();
    if (position < 0)
        return position;
    return position - static_cast<std::int32_t>(m_payloadOffset);
}

int cFileX::seek(std::int32_t offset, int origin)
{
    // Positions are payload-relative for every origin; the payload may end before the file.
    std::int64_t base = 0;
    switch (origin)
    {
    case kFromStart:
        base = 0;
        break;
    case kFromCurrent:
    {
        const std::int32_t position = tell();
        if (position < 0)
            return -1;
        base = position;
        break;
    }
    case kFromEnd:
        base = m_payloadSize;
        break;
    default:
        return -1;
    }
    // With a 100-byte payload at file offset 32, -10 from the end gives target 90 and file
    // position 122. Negative targets are refused, so no seek lands in front of the payload.
    const std::int64_t target = base + offset;
    if (target < 0)
        return -1;
    const std::int64_t filePosition = target + m_payloadOffset;
    if (filePosition > kMaxPosition)
        return -1;
    return cFile::seek(static_cast<std::int32_t>(filePosition), kFromStart);
}

std::size_t cFileX::read(void* buffer, std::size_t itemSize, std::size_t itemCount)
{
    // The division keeps itemSize * itemCount, the length to descramble, from overflowing.
    if (buffer == nullptr || itemSize == 0 || itemCount > std::numeric_limits<std::size_t>::max() / itemSize)
        return 0;
    const std::int32_t position = tell();
    if (position < 0)
        return 0;

    const std::size_t items = cFile::read(buffer, itemSize, itemCount);
    // The requested amount is descrambled; bytes past a short read carry no meaning.
    scramble(static_cast<std::uint8_t*>(buffer), itemSize * itemCount, static_cast<std::uint32_t>(position) + m_phase);
    return items;
}

void cFileX::scramble(std::uint8_t* data, std::size_t length, std::uint32_t position)
{
    const std::uint8_t* table = kScrambleTable.data();
    std::size_t done = 0;
    // For position 4090 and length 5000, the first 6 bytes use entries 4090 to 4095, one full
    // block follows, and the last 898 use entries 0 to 897.
    const std::size_t index = position & kPhaseMask;
    if (index != 0)
    {
        done = std::min(length, kTableSize - index);
        xorBlock(data, table + index, done);
    }
    while (length - done >= kTableSize)
    {
        xorBlock(data + done, table, kTableSize);
        done += kTableSize;
    }
    xorBlock(data + done, table, length - done);
}

void cFileX::xorBlock(std::uint8_t* destination, const std::uint8_t* table, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        destination[i] ^= table[i];
}
