#pragma once

#include "cRtMemory.h"

class cPluginBase;

// Key states shared by every key-holding component.
enum : int
{
    KeyStateOn = 1,                // the key is held down
    KeyStateSustained = 2,         // released, held by the damper
    KeyStateSostenuto = 3,         // released, held by the sostenuto pedal
    KeyStateSostenutoSustained = 4 // released, held by both pedals
};

// One sound layer of an instrument model. Every operation is empty here. A component keeps
// the model it is connected to and reaches the channel, the preset and new voices through it.
class cPluginComponent : public cRtObject
{
public:
    cPluginComponent() = default;
    virtual ~cPluginComponent() = default;

    cPluginComponent(const cPluginComponent&) = delete;
    cPluginComponent& operator=(const cPluginComponent&) = delete;

    virtual void connect(cPluginBase* /*plugin*/) {}
    // Right before the component is deleted; it releases its voices here.
    virtual void disconnect(cPluginBase* /*plugin*/) {}
    virtual void keyOn(int /*key*/, int /*velocity*/) {}
    virtual void keyOff(int /*key*/, int /*velocity*/) {}
    virtual void controlChange(int /*cc*/, int /*value*/) {}
    virtual void parameterChange(int /*id*/, int /*value*/) {}
    // Controllers 120 and 123.
    virtual void allNotesOff() {}
};
