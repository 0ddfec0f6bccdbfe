#pragma once

#include "cPluginComponent.h"
#include "cRtMemory.h"

#include <cstdint>
#include <iterator>

class cSynthVoice;
class cXPreset;

// A voice a component started, with the serial number it had right after noteOn. The voice
// belongs to the voice factory, which may reuse it for another note at any time; a changed
// serial number tells such a voice apart.
class cPluginVoiceRef
{
public:
    cPluginVoiceRef(cSynthVoice* voice, std::uint32_t serial) : m_voice(voice), m_serial(serial) {}

    // Still playing the note it was started for.
    bool isOwn() const;

    cSynthVoice* m_voice;
    std::uint32_t m_serial;
};

// One sounding key-on of a key-holding component. It never owns its voices.
class cPluginAllocatedVoice
{
public:
    static constexpr int kReservedVoices = 4;

    cPluginAllocatedVoice();
    virtual ~cPluginAllocatedVoice() = default;

    void addVoice(cSynthVoice* voice);
    // noteOff for every voice that still plays this record's note.
    void releaseVoices() const;

    int m_key = 0;
    int m_state = KeyStateOn;
    int m_velocity = 0;
    // 1 for the record of the most recent key-on of its key.
    int m_latest = 1;
    cRtVector<cPluginVoiceRef> m_voices;
};

// What a component gives each voice it starts, set before the voice's note-on unless said.
struct cPluginVoiceSetup
{
    const cXPreset* preset = nullptr; // whose zones; null: the model's preset
    int zoneVelocity = -1;            // selects the zones and stands for source 18; -1: the velocity
    int bus = 0;                      // source bus of the model's effect host
    int shortening = -1;              // modulator source 19; -1 leaves the voice's value
    int registerVolume = -1;          // modulator source 20; -1 leaves the voice's value
    int portamentoFrom = -1;          // the key a glide starts from; -1 none
    bool oneShot = false;             // after note-on: plays its sample out without a release
    bool clearRelease = false;        // after note-on: a looping sample runs on into its release
};

// Starts a voice for every zone of the preset at (key, velocity or the setup's zone velocity,
// tag). Each started voice is appended to started when given. The number of voices started;
// 0 without a model or a preset.
int startVoices(cPluginBase* plugin, int key, int velocity, int tag, const cPluginVoiceSetup& setup,
                cRtVector<cPluginVoiceRef>* started);

// The same with the model's preset; a one-shot voice plays its sample out without waiting for
// a release.
int startZoneVoices(cPluginBase* plugin, int key, int velocity, int tag, bool oneShot,
                    cRtVector<cPluginVoiceRef>* started);

// Key-on records are recycled through a spare list, so that their voice vectors keep their room.
// The first spare record, emptied of voices; one is made when none is left.
template <typename Record>
typename cRtList<Record>::iterator takeSpareRecord(cRtList<Record>& spare)
{
    if (spare.empty())
        spare.emplace_back();
    auto record = spare.begin();
    record->m_voices.clear();
    return record;
}

// Ends the record's voices and moves it to the front of spare; returns the record after it.
template <typename Record>
typename cRtList<Record>::iterator releaseToSpare(cRtList<Record>& records, cRtList<Record>& spare,
                                                  typename cRtList<Record>::iterator record)
{
    record->releaseVoices();
    auto next = std::next(record);
    spare.splice(spare.begin(), records, record);
    return next;
}

// The key and pedal state machine of the components that hold notes: one record per key-on,
// released at key-off or handed to the damper (controller 64) or the sostenuto pedal
// (controller 66) until they go up. A pedal is down from 64. Log lines name the component.
class cPluginComponentKeyed : public cPluginComponent
{
public:
    using cRecordList = cRtList<cPluginAllocatedVoice>;
    static constexpr int kKeyCount = 128;
    // Records kept ready so that playing does not allocate.
    static constexpr int kReservedRecords = 32;

    // name: the word in the log lines ("Standard", "EPiano", ...), a literal; null for a
    // component that logs no key states.
    explicit cPluginComponentKeyed(const char* name);

    // Forgets the records without releasing them and takes the pedals from the channel.
    void connect(cPluginBase* plugin) override;
    // Releases every record with velocity 64; the pedals stay as they are.
    void disconnect(cPluginBase* plugin) override { releaseAll(); }
    void allNotesOff() override { releaseAll(); }
    // 64 and 66 move the pedals; every other controller is ignored.
    void controlChange(int cc, int value) override;

    bool isDamperDown() const { return m_damper; }
    bool isSostenutoDown() const { return m_sostenuto; }
    bool isSostenutoMarked(int key) const { return isKey(key) && m_sostenutoMarks[key]; }
    const cRecordList& getRecords() const { return m_records; }

protected:
    // Starts the voices of every zone of the key, velocity and tag into a new record, which is
    // appended (and logged in KeyStateOn) when at least one voice started. Null otherwise,
    // also without a preset.
    cPluginAllocatedVoice* startRecord(int key, int velocity, int tag,
                                       const cPluginVoiceSetup& setup = cPluginVoiceSetup());
    // The first record of the key in KeyStateOn goes by the key-off table.
    void keyOffFirst(int key, int velocity);
    // Every record of the key in KeyStateOn goes by the key-off table, up to the latest one.
    void keyOffToLatest(int key, int velocity);
    // Every released record of the key is held again, as an older strike.
    void restrike(int key, int velocity);
    // With the damper down, sustained records of the key end unless more than 10 louder.
    void checkPolyphonyOnSameNote(int key, int velocity);

    void damperChange(bool down);
    void sostenutoChange(bool down);
    // What ending a record sounds like: noteOff for its own voices here.
    virtual void onRelease(const cPluginAllocatedVoice& record) { record.releaseVoices(); }
    // onRelease, then the record goes. Returns the next record.
    cRecordList::iterator releaseRecord(cRecordList::iterator record);
    void releaseAll();
    // The record goes without a sound. Returns the next record.
    cRecordList::iterator dropRecord(cRecordList::iterator record);
    void dropAll();
    // A record of the key in KeyStateOn that holds no voice.
    void appendRecord(int key, int velocity);

    cPluginBase* getPlugin() const { return m_plugin; }

    bool m_damper = false;
    bool m_sostenuto = false;
    bool m_sostenutoMarks[kKeyCount] = {};
    cPluginBase* m_plugin = nullptr;
    cRecordList m_records;

private:
    static bool isKey(int key) { return key >= 0 && key < kKeyCount; }
    // Applies the key-off table to one record; returns the next record.
    cRecordList::iterator keyOffRecord(cRecordList::iterator record, int velocity);
    // Records the pedal alone held end; those both pedals held are left to the other one.
    void pedalUp(int heldState, int otherPedalState, const char* otherPedalName);
    void logState(const char* state, int key, int velocity) const;

    const char* m_name;
    // Recycled records, so that their voice vectors keep their room.
    cRecordList m_spare;
};
