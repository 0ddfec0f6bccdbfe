#pragma once

#include <cstdint>

// The 24 named reverb types: each sets the five ambience values (level, damping, room size,
// width, pre-delay, all 0..127) at once.
class cReverbMacro
{
public:
    static constexpr int kMacroCount = 24;

    struct Macro
    {
        const char* name;
        std::uint16_t level;
        std::uint16_t damping;
        std::uint16_t size;
        std::uint16_t width;
        int predelay;
    };

    virtual ~cReverbMacro() = default;

    // The index is clamped to 0..23 first.
    const Macro& getMacro(int index) const;
};
