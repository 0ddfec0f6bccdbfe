#pragma once

#include "cFile.h"

#include <cstddef>
#include <cstdint>

// The 32-byte header of a scrambled container; all fields unsigned 32-bit little-endian.
struct cFileXHeader
{
    static constexpr std::size_t kSize = 32;
    static constexpr std::uint32_t kMagic = fourCC("QVSF");
    static constexpr std::uint32_t kVersion = fourCC("1.00");
    static constexpr std::uint32_t kSectionCount = 1;
    static constexpr std::uint32_t kSectionTag = fourCC("XCPX");

    std::uint32_t m_magic = kMagic;
    std::uint32_t m_version = kVersion;
    std::uint32_t m_headerSize = static_cast<std::uint32_t>(kSize);
    std::uint32_t m_sectionCount = kSectionCount;
    std::uint32_t m_sectionTag = kSectionTag;
    std::uint32_t m_payloadOffset = static_cast<std::uint32_t>(kSize); // from the start of the file
    std::uint32_t m_payloadSize = 0;
    std::uint32_t m_phase = 0; // only the low 12 bits count

    void decode(const std::uint8_t* bytes);
    void encode(std::uint8_t* bytes) const;
};

// A scrambled container read through the file interface: after open every read, seek,
// tell and size refers to the payload alone and yields plain bytes.
class cFileX : public cFile
{
public:
    static constexpr std::size_t kTableSize = 4096;
    static constexpr std::uint32_t kPhaseMask = kTableSize - 1;

    cFileX() = default;
    ~cFileX() override = default;

    int open() override;
    int close() override;
    int seek(std::int32_t offset, int origin) override;
    std::int32_t getSize() override;
    bool isOpen() override;
    std::size_t read(void* buffer, std::size_t itemSize, std::size_t itemCount) override;
    std::int32_t tell() override;

    // XORs data in place with the scramble table, data[0] meeting entry position mod 4096
    // (position = payload position + phase). Its own inverse: writers and the reader share it.
    static void scramble(std::uint8_t* data, std::size_t length, std::uint32_t position);

    // destination[i] ^= table[i] for i < n.
    static void xorBlock(std::uint8_t* destination, const std::uint8_t* table, std::size_t n);

private:
    std::uint32_t m_payloadOffset = 0;
    std::uint32_t m_payloadSize = 0;
    std::uint32_t m_phase = 0;
};
