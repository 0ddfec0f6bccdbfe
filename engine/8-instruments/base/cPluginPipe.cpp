/*
 * Keeps the channel's current model together with older ones that still hold keys or pedals, and
 * routes events among them. push closes the existing entries and opens one for the new model; new
 * keys and parameters go to the open entry, while key-offs and pedals can still reach closed ones.
 * Key, controller and parameter events end with removeFinished, which deletes models that nothing
 * holds any more. Entries are recycled through m_spare, whereas models are disconnected and
 * deleted.
 */
#include "cPluginPipe.h"

#include "cPluginInterface.h"
#include "CMidiChannel.h"
#include "cLog.h"
#include "cSynthInterfaces.h"

#include <algorithm>

namespace
{
constexpr int kFirstKey = 0;
constexpr int kLastKey = 127;

bool isKey(int key)
{
    return key >= kFirstKey && key <= kLastKey;
}

// What a recycled entry is reset to; its note storage keeps its room.
const cPluginKeyboard& freshKeyboard()
{
    static const cPluginKeyboard fresh;
    return fresh;
}
} // namespace

cPluginPipe::cPluginPipe()
{
    // Builds the function's static here, ahead of the first takeEntry.
    freshKeyboard();
    m_entries.reserve(kReservedEntries);
    m_spare.reserve(kReservedEntries);
    for (int i = 0; i < kReservedEntries; ++i)
        m_spare.push_back(new cPluginPipeKeyboard());
}

cPluginPipe::~cPluginPipe()
{
    // clear needs m_container for the disconnect calls and moves the entries to m_spare, so the
    // loop below deletes them too.
    clear();
    m_container = nullptr;
    for (cPluginPipeKeyboard* entry : m_spare)
        delete entry;
}

cPluginPipeKeyboard* cPluginPipe::takeEntry()
{
    if (m_spare.empty())
        return new cPluginPipeKeyboard();
    cPluginPipeKeyboard* entry = m_spare.back();
    m_spare.pop_back();
    static_cast<cPluginKeyboard&>(*entry) = freshKeyboard();
    return entry;
}

void cPluginPipe::push(cPluginInterface* plugin)
{
    if (m_container == nullptr)
    {
        cLog::getInstance()->print(cLog::kError, "Cannot push plugin, m_container is NULL!!");
        // The pipe takes the model over even when it cannot use it.
        if (plugin != nullptr)
            deletePlugin(plugin);
        return;
    }

    // The old models are retired before the new one connects, so a silent predecessor is gone
    // by then.
    for (cPluginPipeKeyboard* entry : m_entries)
        entry->close();
    removeFinished();

    // A null model only retires the old ones and leaves no entry open.
    if (plugin == nullptr)
        return;
    plugin->connect(m_container);
    cPluginPipeKeyboard& keyboard = *takeEntry();
    keyboard.m_plugin = plugin;
    m_entries.push_back(&keyboard);
    keyboard.open();
    const CMidiChannel* channel = m_container->getMidiChannel();
    // Pedal positions are recorded after open, since a closed keyboard without a latch ignores the
    // damper. Only the keyboard is told, and a sostenuto found down holds nothing because no key
    // is recorded yet.
    keyboard.controlChange(cMidiCC::kDamper, channel->getController(cMidiCC::kDamper));
    keyboard.controlChange(cMidiCC::kSostenuto, channel->getController(cMidiCC::kSostenuto));
}

void cPluginPipe::keyOn(int key, int velocity)
{
    // Key 120 with a shift of 12 gives 132, which is recorded but not played.
    const int shiftedKey = m_container != nullptr ? key + m_container->getKeyShift() : key;
    for (cPluginPipeKeyboard* entry : m_entries)
    {
        if (entry->noteOn(key, velocity, shiftedKey))
        {
            // An out-of-range key is still recorded, so the model is not retired early.
            if (isKey(shiftedKey))
                entry->m_plugin->keyOn(shiftedKey, velocity);
            break;
        }
    }
    removeFinished();
}

void cPluginPipe::keyOff(int key, int velocity)
{
    for (cPluginPipeKeyboard* entry : m_entries)
    {
        int shiftedKey = key;
        // Gives back the key as shifted at key-on: key 60 struck with a shift of 12 releases 72
        // even if the shift has changed since.
        if (entry->noteOff(key, velocity, shiftedKey))
        {
            if (isKey(shiftedKey))
                entry->m_plugin->keyOff(shiftedKey, velocity);
            break;
        }
    }
    removeFinished();
}

void cPluginPipe::controlChange(int cc, int value)
{
    for (cPluginPipeKeyboard* entry : m_entries)
    {
        // The old model hears the value that releases a latched pedal before removeFinished can
        // delete it.
        if (entry->controlChange(cc, value))
            entry->m_plugin->controlChange(cc, value);
    }
    removeFinished();
}

// The action must not add or remove entries, since the loop walks m_entries directly.
template <typename Action>
void cPluginPipe::forEachOpenPlugin(Action action)
{
    for (cPluginPipeKeyboard* entry : m_entries)
    {
        if (entry->isOpen())
            action(*entry->m_plugin);
    }
    removeFinished();
}

void cPluginPipe::effectParameterChange(int id, int value)
{
    forEachOpenPlugin([=](cPluginInterface& plugin) { plugin.effectParameterChange(id, value); });
}

void cPluginPipe::parameterChange(int id, int value)
{
    forEachOpenPlugin([=](cPluginInterface& plugin) { plugin.parameterChange(id, value); });
}

void cPluginPipe::tuningChange()
{
    forEachOpenPlugin([](cPluginInterface& plugin) { plugin.tuningChange(); });
}

void cPluginPipe::programChange()
{
    // The last entry is the newest model, open or not.
    if (!m_entries.empty())
        m_entries.back()->m_plugin->programChange();
}

void cPluginPipe::clear()
{
    for (cPluginPipeKeyboard* entry : m_entries)
    {
        deletePlugin(entry->m_plugin);
        entry->m_plugin = nullptr;
        m_spare.push_back(entry);
    }
    m_entries.clear();
}

void cPluginPipe::detach(cPluginContainer* container)
{
    if (container != m_container)
        return;
    // Cleared first, because each model must be disconnected with the container it was connected
    // to.
    clear();
    m_container = nullptr;
}

cPluginInterface* cPluginPipe::getPlugin(int index) const
{
    const cPluginPipeKeyboard* keyboard = getKeyboard(index);
    return keyboard != nullptr ? keyboard->m_plugin : nullptr;
}

const cPluginPipeKeyboard* cPluginPipe::getKeyboard(int index) const
{
    if (index < 0 || index >= getCount())
        return nullptr;
    return m_entries[static_cast<std::size_t>(index)];
}

// Called after the event loops, not inside them, since erase would invalidate their iterators.
void cPluginPipe::removeFinished()
{
    for (auto entry = m_entries.begin(); entry != m_entries.end();)
    {
        if ((*entry)->isFinished())
        {
            deletePlugin((*entry)->m_plugin);
            (*entry)->m_plugin = nullptr;
            m_spare.push_back(*entry);
            entry = m_entries.erase(entry);
        }
        else
        {
            ++entry;
        }
    }
}

void cPluginPipe::deletePlugin(cPluginInterface* plugin)
{
    plugin->disconnect(m_container);
    delete plugin;
}
