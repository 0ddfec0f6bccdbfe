/*
 * Joins the fixed families and the single temperament family into one constant set, handed out by
 * reference.
 */
#include "ParameterTable.h"

#include "ParameterRows.h"

namespace
{
constexpr ParameterFamilies kFamilies = { ParameterRows::kFixedFamilies, std::size(ParameterRows::kFixedFamilies),
                                          ParameterRows::kTemperamentFamilies[0] };
} // namespace

const ParameterFamilies& getParameterFamilies()
{
    return kFamilies;
}
