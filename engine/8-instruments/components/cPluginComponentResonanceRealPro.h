#pragma once

#include "cPluginComponentKeyed.h"
#include "cPluginCurve.h"
#include "cRtMemory.h"

#include <cstdint>
#include <list>

// The strings that feed one resonance, as keys; at most one per interval of the table.
class cResoRealSources
{
public:
    static constexpr int kMaxKeys = 11;

    void clear() { m_count = 0; }
    void add(int key);
    bool contains(int key) const;
    // Every key of other is one of these.
    bool containsAll(const cResoRealSources& other) const;
    bool isEmpty() const { return m_count == 0; }
    int getCount() const { return m_count; }
    int get(int index) const { return m_keys[index]; }
    // Each key followed by a comma ("45,52,"), for the log lines.
    const char* format(char* text, int size) const;

private:
    int m_keys[kMaxKeys] = {};
    int m_count = 0;
};

// A held key as the resonance remembers it.
class cResoRealKeyNote
{
public:
    virtual ~cResoRealKeyNote() = default;

    int m_key = 0;
    int m_velocity = 0;
    std::uint32_t m_noteOnTime = 0; // ms
};

// One sounding resonance: the pitch it sounds, the velocity it started with and when.
class cResoRealAllocatedVoice : public cPluginAllocatedVoice
{
public:
    cResoRealSources m_sources;
    std::uint32_t m_startTime = 0; // ms
};

// The piano's sympathetic string resonance (tag 12). A struck key makes the undamped strings
// an interval below it ring its pitch through their harmonics, and those an interval above
// it ring at their own pitch. A string is undamped while its key is held, while the sostenuto
// holds it, or while the damper is deep enough for its register. A resonance ends as soon as
// every string that feeds it is damped again. It yields to the engine's load, sounds no pitch
// above key 91 and merges or replaces overlapping resonances.
class cPluginComponentResonanceRealPro : public cPluginComponent
{
public:
    static constexpr int kComponentTag = 12;
    static constexpr int kKeyCount = 128;
    using cRecordList = std::list<cResoRealAllocatedVoice, cRtAllocator<cResoRealAllocatedVoice>>;

    cPluginComponentResonanceRealPro();

    void connect(cPluginBase* plugin) override;
    void disconnect(cPluginBase* plugin) override;
    void keyOn(int key, int velocity) override;
    void keyOff(int key, int velocity) override;
    // 64 damper depth, 66 sostenuto; others are ignored.
    void controlChange(int cc, int value) override;
    void allNotesOff() override;

    const cRecordList& getRecords() const { return m_records; }
    bool isHeld(int key) const { return isKey(key) && m_held[key]; }
    int getDamperLevel() const { return m_damperLevel; }

private:
    static bool isKey(int key) { return key >= 0 && key < kKeyCount; }
    bool isUndamped(int key) const;
    bool isDamped(const cResoRealAllocatedVoice& record) const;

    void resonate(int key, int velocity);
    void startResonance(const cResoRealSources& sources, int key, int percent, int velocity);
    bool merge(const cResoRealSources& sources, int key);
    bool keepLouder(const cResoRealSources& sources, int key, int velocity);
    void damperChange(int value);
    void sostenutoChange(bool down);

    // Ends every record none of whose strings is undamped.
    void releaseDamped(int velocity);
    void releaseAll();
    cRecordList::iterator releaseRecord(cRecordList::iterator record);
    // A spare record emptied of voices; end() when none is left even after retiring records
    // whose voices have all gone.
    cRecordList::iterator takeSpare();
    void logRecord(const char* format, const cResoRealAllocatedVoice& record, int velocity) const;

    cPluginBase* m_plugin = nullptr;
    std::uint8_t m_keyVelocity[kKeyCount] = {};
    std::uint8_t m_sostenutoKeys[kKeyCount] = {};
    int m_damperValue = 0;
    int m_damperLevel = 0;
    bool m_sostenuto = false;
    cRecordList m_records; // oldest first
    // The held keys by key, in ascending order.
    cResoRealKeyNote m_heldKeys[kKeyCount];
    bool m_held[kKeyCount] = {};
    bool m_merging = false;
    cPluginCurve m_decayCurve; // s by key
    // Recycled records, so that playing takes no memory.
    cRecordList m_spare;
};
