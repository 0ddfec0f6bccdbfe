#pragma once

#include "cPluginKeyboard.h"
#include "cRtMemory.h"

class cPluginContainer;
class cPluginInterface;

// One model of a pipe with what it still holds. Entries are recycled by their pipe.
class cPluginPipeKeyboard
    : public cPluginKeyboard
    , public cRtObject
{
public:
    cPluginInterface* m_plugin = nullptr; // owned by the pipe
};

// The instrument models of one synth channel, oldest first. The newest takes new keys; older
// ones, replaced by a sound change, keep their held keys and pedals until everything they hold
// is released, and are then disconnected and deleted. A key-off reaches the model, and the
// key, that its key-on reached. Audio thread only.
class cPluginPipe
{
public:
    // Entries kept ready, so that sound changes take no memory while playing.
    static constexpr int kReservedEntries = 8;

    cPluginPipe();
    // Disconnects and deletes every model.
    virtual ~cPluginPipe();

    cPluginPipe(const cPluginPipe&) = delete;
    cPluginPipe& operator=(const cPluginPipe&) = delete;

    void setContainer(cPluginContainer* container) { m_container = container; }
    cPluginContainer* getContainer() const { return m_container; }

    // Takes ownership. Closes the models already in the pipe, retires those that hold nothing,
    // then connects the new one; a null model only closes and retires.
    void push(cPluginInterface* plugin);
    void keyOn(int key, int velocity);
    void keyOff(int key, int velocity);
    void controlChange(int cc, int value);
    // These three reach the models that are still open.
    void effectParameterChange(int id, int value);
    void parameterChange(int id, int value);
    void tuningChange();
    // The newest model only.
    void programChange();
    // Disconnects and deletes every model at once.
    void clear();
    void reset() { clear(); }
    // Clears and forgets the container, when it is this pipe's.
    void detach(cPluginContainer* container);

    int getCount() const { return static_cast<int>(m_entries.size()); }
    int getSpareCount() const { return static_cast<int>(m_spare.size()); }
    // Oldest first; null for an index out of range.
    cPluginInterface* getPlugin(int index) const;
    const cPluginPipeKeyboard* getKeyboard(int index) const;

private:
    // Then retires.
    template <typename Action>
    void forEachOpenPlugin(Action action);
    // Disconnects and deletes the models whose keyboards have finished.
    void removeFinished();
    void deletePlugin(cPluginInterface* plugin);
    // A spare entry made fresh, or a new one when none is left.
    cPluginPipeKeyboard* takeEntry();

    cPluginContainer* m_container = nullptr;
    cRtVector<cPluginPipeKeyboard*> m_entries; // oldest first
    cRtVector<cPluginPipeKeyboard*> m_spare;
};
