/*
 * A change of a meta parameter ends here as writes to the parameters that depend on it. workOf
 * turns the change into a bit, run takes a word of such bits and calls the matching apply methods,
 * and each of these reads the meta parameter's present value, looks up a table and writes the
 * result through the handles. As the value is read only when the work runs, several changes joined
 * in one word leave the result of the last. Effect values are also marked in sync to be sent
 * again.
 */
#include "MetaParameterRewrites.h"

#include "ParameterHandles.h"
#include "ParameterSync.h"
#include "cEfxTable.h"
#include "cReverbMacro.h"
#include "cTemperament.h"
#include "cVelocityCompander.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr int kKeyCount = 128;
} // namespace

std::uint32_t MetaParameterRewrites::workOf(ParameterReaction reaction, int slot)
{
    switch (reaction)
    {
    case ParameterReaction::reverbMacro:
        return kReverbMacroWork;
    case ParameterReaction::efxTypeDefaults:
        // The slot is checked before the shift, because a slot too high would run into the bits of
        // other work: slot 2 gives 1u << 3, but slot 3 would give 1u << 4, the temperament's bit.
        return slot >= 0 && slot < kEfxSlotCount ? kFirstEfxDefaultsWork << slot : 0u;
    case ParameterReaction::temperament:
        return kTemperamentWork;
    case ParameterReaction::velocityCurve:
        return kVelocityCurveWork;
    case ParameterReaction::selectSound:
    case ParameterReaction::none:
        break;
    }
    return 0;
}

void MetaParameterRewrites::run(std::uint32_t work)
{
    if ((work & kReverbMacroWork) != 0)
        applyReverbMacro();
    for (int slot = 0; slot < kEfxSlotCount; ++slot)
        if ((work & (kFirstEfxDefaultsWork << slot)) != 0)
            applyEfxTypeDefaults(slot);
    if ((work & kTemperamentWork) != 0)
        applyTemperament();
    if ((work & kVelocityCurveWork) != 0)
        applyVelocityCurvePreset();
}

void MetaParameterRewrites::applyReverbMacro()
{
    const cReverbMacro::Macro& macro = cReverbMacro().getMacro(handles.reverb.type->get());
    // The order has to match the index that reverbValue takes, since the loop pairs the two by
    // position alone.
    const int values[] = { macro.level, macro.damping, macro.size, macro.width, macro.predelay };
    for (int i = 0; i < static_cast<int>(std::size(values)); ++i)
        if (const IntParameterHandle value = handles.reverbValue(i))
            *value = values[i];
}

void MetaParameterRewrites::applyEfxManual(int slot, int controllerValue)
{
    if (slot < 0 || slot >= kEfxSlotCount)
        return;
    const int type = handles.currentEfxType(slot);
    int index = 0;
    int value = 0;
    // The table picks both the parameter and its value; when it returns false, nothing is written
    // or sent again.
    if (cEfxTable().getManualValue(type, controllerValue, index, value))
        setEfxParameterForResend(slot, type, index, value);
}

void MetaParameterRewrites::applyEfxTypeDefaults(int slot)
{
    if (slot < 0 || slot >= kEfxSlotCount)
        return;
    const int type = handles.currentEfxType(slot);
    const cEfxTypeInfo& row = cEfxTable().getEfxType(type);
    // The cap keeps index below kMaxParams whatever count the row states.
    for (int index = 0; index < std::min(row.count, cEfxTable::kMaxParams); ++index)
        setEfxParameterForResend(slot, type, index, row.params[index].def);
}

void MetaParameterRewrites::setEfxParameterForResend(int slot, int type, int index, int value)
{
    // A handle that tests false skips only the write; the resend is requested in either case.
    if (const IntParameterHandle parameter = handles.efx(slot, type, index))
        *parameter = value;
    // The engine gets the value at the next block even when it is the one last sent.
    sync.requestEfxResend(slot, type, index);
}

void MetaParameterRewrites::applyTemperament()
{
    cTemperament::Tuning offsets {};
    cTemperament().getTuning(handles.temperament.preset->get(), offsets, handles.temperament.root->get());
    // The key parameters clamp what lies beyond their range.
    for (int key = 0; key < kKeyCount; ++key)
        if (const IntParameterHandle parameter = handles.temperamentKey(key))
            *parameter = offsets[static_cast<std::size_t>(key)];
}

void MetaParameterRewrites::applyVelocityCurvePreset()
{
    const cVelocityCompander::Points points = cVelocityCompander().getCurve(handles.velocityCurve.preset->get());
    for (int i = 0; i < static_cast<int>(points.size()); ++i)
        if (const IntParameterHandle point = handles.velocityPoint(i))
            *point = points[static_cast<std::size_t>(i)];
}
