/*
 * Turns a value of a list parameter into its name, and a list into its length or all its names.
 * Both switches pick the source by list: the effect table, the reverb macros or the arrays in the
 * header. Values count from 0, and a value outside its list gives null rather than a neighbouring
 * name.
 */
#include "ParameterChoices.h"

#include "cEfxTable.h"
#include "cReverbMacro.h"

namespace
{
template <std::size_t N>
const char* nameIn(const char* const (&names)[N], int value)
{
    // N comes from the array itself, so adding a name in the header also moves this limit.
    return value >= 0 && value < static_cast<int>(N) ? names[value] : nullptr;
}

bool isWithin(int value, int count)
{
    return value >= 0 && value < count;
}
} // namespace

int getChoiceCount(ParameterChoices list)
{
    switch (list)
    {
    case ParameterChoices::effectTypes:
        return cEfxTable::kTypeCount;
    case ParameterChoices::reverbTypes:
        return cReverbMacro::kMacroCount;
    case ParameterChoices::velocityCurves:
        return static_cast<int>(std::size(ParameterChoiceNames::kVelocityCurves));
    case ParameterChoices::temperaments:
        return static_cast<int>(std::size(ParameterChoiceNames::kTemperaments));
    case ParameterChoices::rootNotes:
        return static_cast<int>(std::size(ParameterChoiceNames::kNotes));
    case ParameterChoices::expressionAssign:
        return static_cast<int>(std::size(ParameterChoiceNames::kExpressionAssign));
    case ParameterChoices::none:
        break;
    }
    return 0;
}

const char* getChoiceName(ParameterChoices list, int value)
{
    switch (list)
    {
    case ParameterChoices::effectTypes:
        return isWithin(value, cEfxTable::kTypeCount) ? cEfxTable().getEfxType(value).name : nullptr;
    case ParameterChoices::reverbTypes:
        return isWithin(value, cReverbMacro::kMacroCount) ? cReverbMacro().getMacro(value).name : nullptr;
    case ParameterChoices::velocityCurves:
        return nameIn(ParameterChoiceNames::kVelocityCurves, value);
    case ParameterChoices::temperaments:
        return nameIn(ParameterChoiceNames::kTemperaments, value);
    case ParameterChoices::rootNotes:
        return nameIn(ParameterChoiceNames::kNotes, value);
    case ParameterChoices::expressionAssign:
        return nameIn(ParameterChoiceNames::kExpressionAssign, value);
    case ParameterChoices::none:
        break;
    }
    return nullptr;
}

std::vector<std::string> getChoiceNames(ParameterChoices list)
{
    std::vector<std::string> names;
    // getChoiceName has to be non-null for every value below getChoiceCount, because a std::string
    // can't be built from null. A list added to one switch needs the same limit in the other.
    for (int value = 0; value < getChoiceCount(list); ++value)
        names.emplace_back(getChoiceName(list, value));
    return names;
}

const char* getNoteName(int note)
{
    constexpr int kNoteCount = static_cast<int>(std::size(ParameterChoiceNames::kNotes));
    // % keeps the sign of a negative note, so 12 is added before the second %: -1 stays -1,
    // becomes 11 and gives "B".
    return ParameterChoiceNames::kNotes[((note % kNoteCount) + kNoteCount) % kNoteCount];
}
