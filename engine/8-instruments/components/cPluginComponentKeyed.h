#pragma once

#include "cPluginComponent.h"
#include "cRtMemory.h"
#include "cSynthVoiceFactory.h"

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

using cPluginVoiceRefs = cRtVector<cPluginVoiceRef>;

// One sounding key-on of a key-holding component. It never owns its voices.
class cPluginAllocatedVoice
{
public:
    static constexpr int kReservedVoices = 4;
    using cList = cRtList<cPluginAllocatedVoice>;

    cPluginAllocatedVoice();
    virtual ~cPluginAllocatedVoice() = default;

    void addVoice(cSynthVoice* voice);
    // noteOff for every voice that still plays this record's note.
    void releaseVoices() const;
    // It started voices and none of them still plays its note (each was reused for another
    // note or has finished): releasing it would do nothing.
    bool isSilent() const;

    int m_key = 0;
    int m_state = KeyStateOn;
    int m_velocity = 0;
    // 1 for the record of the most recent key-on of its key.
    int m_latest = 1;
    cPluginVoiceRefs m_voices;

    // The component's index: where the record is kept and the next record of its key.
    cList::iterator m_place;
    cPluginAllocatedVoice* m_nextOfKey = nullptr;
};

// What a component gives each voice it starts, set before the voice's note-on unless said.
struct cPluginVoiceSetup
{
    const cXPreset* preset = nullptr;  // whose zones; null: the model's preset
    int zoneVelocity = -1;             // selects the zones and stands for source 18; -1: the velocity
    int bus = 0;                       // source bus of the model's effect host
    int shortening = -1;               // modulator source 19; -1 leaves the voice's value
    int registerVolume = -1;           // modulator source 20; -1 leaves the voice's value
    int portamentoFrom = -1;           // the key a glide starts from; -1 none
    bool oneShot = false;              // after note-on: plays its sample out without a release
    bool clearRelease = false;         // after note-on: a looping sample runs on into its release
    const float* lineLevels = nullptr; // the voice's three line gains; null leaves them
    bool fixedTuning = false;          // master tuning only, no per-key tuning
};

// Starts a voice for every zone of the preset at (key, velocity or the setup's zone velocity,
// tag). Each started voice is appended to started when given. The number of voices started;
// 0 without a model or a preset.
int startVoices(cPluginBase* plugin, int key, int velocity, int tag, const cPluginVoiceSetup& setup,
                cPluginVoiceRefs* started);

// Hands out the voices startVoices plays: tagged and routed to a source bus, not started yet.
class cPluginVoiceSource
{
public:
    virtual cSynthVoice* allocateVoiceOnBus(int tag, int bus) = 0;

protected:
    ~cPluginVoiceSource() = default;
};

// The same with the voices of source; the setup's preset is required.
int startVoices(cPluginVoiceSource& source, int key, int velocity, int tag, const cPluginVoiceSetup& setup,
                cRtVector<cPluginVoiceRef>* started);

// The same with the model's preset; a one-shot voice plays its sample out without waiting for
// a release.
int startZoneVoices(cPluginBase* plugin, int key, int velocity, int tag, bool oneShot, cPluginVoiceRefs* started);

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
    using cRecordList = cPluginAllocatedVoice::cList;
    static constexpr int kKeyCount = 128;
    // Records made with the component, so that playing never makes one: one per voice of the
    // engine (a record that still sounds holds at least one voice of its own; silent ones are
    // retired at the next key-on), one per key for records that hold no voice, and the one
    // being filled.
    static constexpr int kReservedRecords = cSynthVoiceFactory::kVoiceCount + kKeyCount + 1;

    // name: the word in the log lines ("Standard", "EPiano", ...), a literal; null for a
    // component that logs no key states.
    explicit cPluginComponentKeyed(const char* name);

    // Forgets the records without releasing them and takes the pedals from the channel.
    void connect(cPluginBase* plugin) override;
    // Releases every record with velocity 64; the pedals stay as they are.
    void disconnect(cPluginBase* /*plugin*/) override { releaseAll(); }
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
    // Whether ending a record does nothing but release its voices (records that fell silent
    // are then retired early); false for a component whose release does more.
    virtual bool releaseOnlyEndsVoices() const { return true; }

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

    // The per-key index over m_records, in list order; keys outside 0..127 share one chain.
    static int chainOf(int key) { return isKey(key) ? key : kKeyCount; }
    cRecordList::iterator takeRecord();
    void keep(cRecordList::iterator record);
    void unlink(cPluginAllocatedVoice& record);
    void clearIndex();
    // Records whose voices all fell silent go without a sound.
    void retireSilent();
    template <typename Visit>
    void forEachOfKey(int key, Visit visit);

    const char* m_name;
    cPluginAllocatedVoice* m_keyFirst[kKeyCount + 1] = {};
    cPluginAllocatedVoice* m_keyLast[kKeyCount + 1] = {};
    // Recycled records, so that their voice vectors keep their room.
    cRecordList m_spare;
};
