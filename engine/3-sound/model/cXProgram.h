#pragma once

#include <cstdint>

// A program address: MIDI program number, bank select MSB (controller 0) and LSB
// (controller 32, the block number of the font).
class cXProgram
{
public:
    cXProgram() = default;
    cXProgram(std::uint16_t programNumber, std::uint16_t bankMsb, std::uint16_t bankLsb)
        : m_programNumber(programNumber), m_bankMsb(bankMsb), m_bankLsb(bankLsb)
    {}

    bool operator==(const cXProgram& other) const
    {
        return m_programNumber == other.m_programNumber && m_bankMsb == other.m_bankMsb && m_bankLsb == other.m_bankLsb;
    }
    bool operator!=(const cXProgram& other) const { return !(*this == other); }

    std::uint16_t m_programNumber = 0;
    std::uint16_t m_bankMsb = 0;
    std::uint16_t m_bankLsb = 0;
};
