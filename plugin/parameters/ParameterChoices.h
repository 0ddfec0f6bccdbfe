#pragma once

#include "ParameterTable.h"

#include <iterator>
#include <string>
#include <vector>

// The names of the parameters whose values are a list, value 0 first. The effect types come from
// the effect table and the reverb types from the reverb macros; the other lists live here.
namespace ParameterChoiceNames
{
inline constexpr const char* kNotes[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
inline constexpr const char* kExpressionAssign[] = { "Expression", "FX Manual" };
// 21 built-in curves, then the three user curves.
inline constexpr const char* kVelocityCurves[] = {
    "Linear",           "Cap Low",
    "Cap Medium",       "Cap High",
    "Compress Light",   "Compress Low",
    "Compress Medium",  "Compress High",
    "Expand Low",       "Expand Medium",
    "Expand High",      "Lift Expand Light",
    "Lift Expand Low",  "Lift Expand Medium",
    "Lift Expand High", "Lift Low",
    "Lift Medium",      "Lift High",
    "Trig Low",         "Trig Medium",
    "Trig High",        "USER 1",
    "USER 2",           "USER 3",
};
// Equal and stretch tunings, the twenty twelve-note temperaments, then the three user ones.
inline constexpr const char* kTemperaments[] = {
    "Equal Flat",
    "Equal Stretch",
    "Q8M Stretch",
    "Just Major",
    "Phytagorean",
    "Meantone b(-1/4)",
    "Meantone #(-1/4)",
    "Salinas",
    "Werckmeister I (III)",
    "Werckmeister II (IV)",
    "Werckmeister III (V)",
    "Werckmeister IV (VI)",
    "Young I",
    "Young II",
    "Kirnberger I",
    "Kirnberger II",
    "Kirnberger III",
    "Rameau",
    "Bach (Kellner)",
    "Silberman (-1/6)",
    "Silberman (1/6)",
    "Zarlino",
    "Vallotti",
    "USER 1",
    "USER 2",
    "USER 3",
};
} // namespace ParameterChoiceNames

// Entries of a list; 0 for none.
int getChoiceCount(ParameterChoices list);

// The name of a value of the list; null outside the list.
const char* getChoiceName(ParameterChoices list, int value);

// Every name of the list in value order.
std::vector<std::string> getChoiceNames(ParameterChoices list);

// "C", "C#", ... "B" for note % 12.
const char* getNoteName(int note);
