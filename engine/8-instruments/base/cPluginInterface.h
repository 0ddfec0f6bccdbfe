#pragma once

#include "cRtMemory.h"

class cPluginContainer;

// An instrument model: turns the key, pedal, controller and parameter events of one synth
// channel into voices. The channel's pipe drives every model through this interface, on the
// audio thread.
class cPluginInterface : public cRtObject
{
public:
    virtual ~cPluginInterface() = default;

    virtual void connect(cPluginContainer* container) = 0;
    // Releases the voices and the effect host; container must be the connected one.
    virtual void disconnect(cPluginContainer* container) = 0;
    // (Re)builds the model for the connected channel's current preset.
    virtual void setup() = 0;
    // key 0-127 (already shifted by the pipe), velocity 1-127.
    virtual void keyOn(int key, int velocity) = 0;
    // key as given at key-on; the release velocity.
    virtual void keyOff(int key, int velocity) = 0;
    virtual void controlChange(int cc, int value) = 0;
    // id 0-599: blocks 0-199, 200-399, 400-599.
    virtual void effectParameterChange(int id, int value) = 0;
    // id 0-99.
    virtual void parameterChange(int id, int value) = 0;
    // Master tuning, key shift or temperament changed.
    virtual void tuningChange() = 0;
    // The channel is about to select another sound.
    virtual void programChange() = 0;
};
