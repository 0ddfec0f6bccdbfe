#pragma once

#include "cPluginComponentOneShot.h"

#include <list>

// A one-shot layer played at key-on (hammer noise, staccato): its voices play out by
// themselves; a record per key-on is kept only so that a new strike of the same key can cut
// the previous one, unless that one was more than 20 louder. Log lines name the layer.
class cPluginComponentStrikeLayer : public cPluginComponentOneShot
{
public:
    using cRecordList = cRtList<cPluginAllocatedVoice>;

    void disconnect(cPluginBase* /*plugin*/) override { releaseAll(); }
    void allNotesOff() override { releaseAll(); }

    const cRecordList& getRecords() const { return m_records; }

protected:
    // name: "Hammer" or "Staccato" as the cut line says it; onName: the word of the start line.
    cPluginComponentStrikeLayer(int tag, const char* name, const char* onName);

    // Ends the records of the key unless more than 20 louder than velocity.
    void checkPolyphonyOnSameNote(int key, int velocity);
    // The zones of the layer's tag as one-shot voices, recorded when one started.
    void startStrike(int key, int velocity);
    void forgetAll();
    void releaseAll();

private:
    const int m_tag;
    const char* m_name;
    const char* m_onName;
    cRecordList m_records; // oldest first
    // Recycled records, so that their voice vectors keep their room.
    cRecordList m_spare;
};
