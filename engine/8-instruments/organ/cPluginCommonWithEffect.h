#pragma once

#include "cPluginCommonBase.h"
#include "cPluginComponentKeyed.h"

#include <algorithm>
#include <cstddef>
#include <limits>

class cAudioProcessorThread;
class cDspEffect;
class cPluginContainer;

// Instrument parameters first..last that reach the effect unit as effectFirst on, clamped.
struct cOrganEffectForward
{
    int first;
    int last;
    int effectFirst;
    int minimum = std::numeric_limits<int>::min();
    int maximum = std::numeric_limits<int>::max();
};

// An organ object that owns one effect unit: made and handed to the engine when the organ is
// set up, released to the engine (which finishes and deletes it) when the organ goes. The
// organ reaches the channel through its current manual. Audio thread only.
class cPluginCommonWithEffect
    : public cPluginCommonOrgan
    , public cPluginVoiceSource
{
public:
    cDspEffect* getEffect() const { return m_effect; }

    // A voice of the current manual's channel, tagged and routed to that source bus of the
    // effect unit. Only while a manual with a container is current.
    cSynthVoice* allocateVoiceOnBus(int tag, int bus) override;

protected:
    // The current manual's channel; null without one.
    cPluginContainer* getContainer() const;
    cAudioProcessorThread* getAudioProcessor() const;
    // The current manual's channel's controller; 0 without a channel.
    int getController(int cc) const;
    // That manual's channel's controller; 0 without a channel.
    static int getController(const cPluginManualBase* manual, int cc);
    // Makes the effect unit of that host id unless one exists, and hands it to the engine.
    void startEffect(int hostId);
    // From here on the engine finishes the unit; the organ forgets it.
    void releaseEffect();
    // Only while the unit exists.
    void sendEffect(int id, int value);
    // Sends the parameter through the rows that hold its id; false when none does.
    template <std::size_t tCount>
    bool forwardEffect(const cOrganEffectForward (&rows)[tCount], int id, int value)
    {
        bool found = false;
        for (const cOrganEffectForward& row : rows)
        {
            if (id < row.first || id > row.last)
                continue;
            sendEffect(row.effectFirst + id - row.first, std::clamp(value, row.minimum, row.maximum));
            found = true;
        }
        return found;
    }

private:
    cDspEffect* m_effect = nullptr;
};
