#pragma once

#include "cEfx.h"
#include "cEfxCatalogue.h"

#include <memory>

// Factory of the effect types by number, over their catalogue (type numbers, getPrmCount and
// getPrm come from cEfxCatalogue). Stateless: call the operations on the class or on a
// temporary instance.
class cEfxType : public cEfxCatalogue
{
public:
    virtual ~cEfxType() = default;

    // A new effect of the type, named but not initialised (call init next); owned by the caller.
    // Any other number, negative ones included, gives a thru effect.
    static std::unique_ptr<cEfx> create(int type);
};
