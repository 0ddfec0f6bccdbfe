#pragma once

#include <cstdint>

// A SysEx message of at most 128 bytes, held by value.
class cSysexData
{
public:
    static constexpr std::uint32_t kCapacity = 128;

    cSysexData() = default;
    // Copies the first min(count, 128) bytes; longer input is cut.
    cSysexData(const std::uint8_t* bytes, std::uint32_t count);
    virtual ~cSysexData() = default;

    cSysexData(const cSysexData&) = default;
    cSysexData& operator=(const cSysexData&) = default;

    const std::uint8_t* getBytes() const { return m_bytes; }
    std::uint32_t getCount() const { return m_count; }

private:
    std::uint8_t m_bytes[kCapacity] = {};
    std::uint32_t m_count = 0;
};

// Writes n as a 21-bit number of the parameter protocol: three 7-bit bytes, most significant first.
inline void writeSysex21(std::uint8_t* out, std::uint32_t n)
{
    out[0] = static_cast<std::uint8_t>((n >> 14) & 0x7F);
    out[1] = static_cast<std::uint8_t>((n >> 7) & 0x7F);
    out[2] = static_cast<std::uint8_t>(n & 0x7F);
}

// Builds the 11-byte system parameter change F0 21 01 10, id, EXC value, F7. The EXC offset
// comes from a process-wide system parameter map.
class cSystemSysex
{
public:
    virtual ~cSystemSysex() = default;

    cSysexData& build(cSysexData& data, int id, int value) const;
};

// Builds the 12-byte channel parameter change F0 21 01 20, part, id, EXC value, F7. The EXC
// offset comes from a process-wide channel parameter map.
class cEfxSysex
{
public:
    virtual ~cEfxSysex() = default;

    cSysexData& build(cSysexData& data, int part, int id, int value) const;
};
