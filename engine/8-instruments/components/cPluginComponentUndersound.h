#pragma once

#include "cPluginComponentOneShot.h"

#include <cstdint>
#include <list>

// One layer note: a key-on record with the time it started.
class cUndersoundAllocatedVoice : public cPluginAllocatedVoice
{
public:
    std::uint32_t m_startTime = 0; // ms
};

// The sound of the undamped instrument sounding along with a struck key (tag 14): while the
// damper is down each key-on adds the key's layer as one-shot voices; letting the damper up
// ends the whole layer. It skips a key close in pitch and time to a layer note it has just
// started, replaces an earlier note of the same key unless that one was much louder, and
// keeps itself near seven notes. An assigned "Damper Reso" control at 0 switches it off.
class cPluginComponentUndersound : public cPluginComponentOneShot
{
public:
    static constexpr int kComponentTag = 14;
    using cRecordList = cRtList<cUndersoundAllocatedVoice>;

    cPluginComponentUndersound();

    void connect(cPluginBase* plugin) override;
    void disconnect(cPluginBase* /*plugin*/) override { releaseAll(); }
    void allNotesOff() override { releaseAll(); }
    void keyOn(int key, int velocity) override;
    // Controller 64 only.
    void controlChange(int cc, int value) override;

    bool isDamperDown() const { return m_damper; }
    const cRecordList& getRecords() const { return m_records; }

private:
    bool isNearRecentNote(int key, std::uint32_t time) const;
    void checkPolyphonyOnSameNote(int key, int velocity);
    void checkPolyphonyMax();
    // Returns the next record.
    cRecordList::iterator releaseRecord(cRecordList::iterator record);
    void releaseAll();

    bool m_damper = false;
    cRecordList m_records; // oldest first
    int m_controller = -1; // assigned to "Damper Reso"; -1 none
    // Recycled records, so that their voice vectors keep their room.
    cRecordList m_spare;
};
