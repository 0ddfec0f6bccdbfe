#pragma once

#include "ParameterTable.h"

#include <cstdint>

class ParameterHandles;
class ParameterSync;

// What a change of a meta parameter rewrites in the others: the five reverb values of the
// reverb type's macro, a slot's effect parameters from its type's defaults or from the effect
// manual controller, the 128 key offsets of the temperament and the nine points of the
// velocity curve. The rewrites notify the host of every parameter they change, so they run
// on the message thread; the follow-ups a change asks for are bits of one work word, which
// the processor keeps for the message thread when the change came from another thread.
class MetaParameterRewrites
{
public:
    enum Work : std::uint32_t
    {
        kReverbMacroWork = 1u << 0,
        kFirstEfxDefaultsWork = 1u << 1, // one bit per slot from here
        kTemperamentWork = 1u << 4,
        kVelocityCurveWork = 1u << 5
    };

    MetaParameterRewrites(const ParameterHandles& parameterHandles, ParameterSync& parameterSync)
        : handles(parameterHandles), sync(parameterSync)
    {}

    // The follow-ups of a reaction; 0 for none.
    static std::uint32_t workOf(ParameterReaction reaction, int slot);
    void run(std::uint32_t work);

    // The manual parameter of the slot's effect type from controller 95 (0..127).
    void applyEfxManual(int slot, int controllerValue);
    void applyEfxTypeDefaults(int slot);
    void applyTemperament();
    void applyReverbMacro();
    void applyVelocityCurvePreset();

private:
    void setEfxParameterForResend(int slot, int type, int index, int value);

    const ParameterHandles& handles;
    ParameterSync& sync;
};
