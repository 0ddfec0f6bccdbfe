/*
 * Holds the reverb types as constant rows in the order name, level, damping, size, width,
 * pre-delay and returns one by index. Row 0 has to match the defaults in kReverbParameters (30,
 * 110, 68, 127, 10), so that the default values agree with the default type 0.
 */
#include "cReverbMacro.h"

#include <algorithm>

namespace
{
// Entry 0 holds the defaults of the five reverb parameters.
constexpr cReverbMacro::Macro kMacros[cReverbMacro::kMacroCount] = {
    { "Hall", 30, 110, 68, 127, 10 },        { "Dark Hall", 30, 127, 75, 127, 20 },
    { "Mid Hall", 30, 85, 82, 127, 30 },     { "Concert Hall", 30, 90, 95, 127, 40 },
    { "Large Hall", 30, 88, 112, 127, 60 },  { "Cathedral", 30, 100, 112, 127, 90 },
    { "Arena", 30, 80, 120, 127, 110 },      { "Cave", 30, 127, 122, 127, 127 },
    { "Chamber", 30, 10, 30, 127, 20 },      { "Room", 30, 60, 45, 127, 30 },
    { "Venue", 30, 100, 55, 127, 25 },       { "Ambience", 30, 80, 60, 127, 50 },
    { "Wooden Room", 30, 127, 62, 127, 8 },  { "Brick Room", 30, 0, 65, 127, 12 },
    { "Studio Booth", 50, 60, 0, 127, 10 },  { "Small Room", 45, 80, 10, 127, 15 },
    { "Living Room", 35, 90, 20, 127, 20 },  { "Office", 30, 127, 22, 127, 8 },
    { "Warehouse", 30, 110, 25, 127, 50 },   { "Music Club", 30, 70, 28, 127, 25 },
    { "Plate", 40, 0, 4, 80, 60 },           { "Small Spring", 40, 0, 25, 80, 40 },
    { "Bright Spring", 35, 10, 45, 80, 40 }, { "AmpSpring", 30, 10, 75, 80, 40 },
};
} // namespace

const cReverbMacro::Macro& cReverbMacro::getMacro(int index) const
{
    // An index of -1 gives Hall and 24 gives AmpSpring; the reference is to static data and stays
    // valid.
    return kMacros[std::clamp(index, 0, kMacroCount - 1)];
}
