#pragma once

#include "cPluginComponent.h"
#include "cPluginComponentKeyed.h"

#include <cstdint>
#include <vector>

// What the components that play one-shot layers (noises, undersound) share: their model,
// the switch of an assigned control and the start of a key's zones as voices.
class cPluginComponentOneShot : public cPluginComponent
{
public:
    void connect(cPluginBase* plugin) override { m_plugin = plugin; }

protected:
    // Engine time in ms, wrapping as an unsigned 32-bit count.
    static std::uint32_t now();

    // False when a control is assigned to the component's function (controller 106-111; -1
    // none) and stands at 0; a number of 128 or more switches it off as well.
    bool isControlOn(int controller) const;

    // startZoneVoices on the connected model.
    int startZones(int key, int velocity, int tag, bool oneShot, cRtVector<cPluginVoiceRef>* started = nullptr)
    {
        return startZoneVoices(m_plugin, key, velocity, tag, oneShot, started);
    }

    cPluginBase* m_plugin = nullptr;
};
