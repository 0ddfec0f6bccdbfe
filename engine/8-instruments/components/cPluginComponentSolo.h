#pragma once

#include "cPluginComponentOneShot.h"
#include "cPluginShortening.h"
#include "cRtMemory.h"

#include <cstdint>
#include <list>

// A held key of the solo instrument; one with voices sounds, one without is a silent held key.
class cAllocatedSoloKey : public cPluginAllocatedVoice
{
public:
    bool isSounding() const { return !m_voices.empty(); }

    std::uint32_t m_startTime = 0; // ms
};

// The monophonic lead (type 9). A note from silence plays the staccato zones (tag 25); a note
// played while another sounds cuts it and plays the legato zones (tag 24), gliding when the
// two were played alike. Note-start (tag 31) and transition (tag 32) noises at most every
// 50 ms. Releasing the sounding key hands the sound back to a held key by the note-priority
// mode, chosen by an assigned control (function 20) or the mono and poly mode messages.
class cPluginComponentSolo : public cPluginComponentOneShot
{
public:
    enum Mode : int
    {
        kLastNoteLegato = 0,
        kLowNotePriority = 1,
        kHighNotePriority = 2,
        kPolyphonicStaccato = 3
    };
    static constexpr int kLegatoTag = 24;
    static constexpr int kStaccatoTag = 25;
    static constexpr int kNoteNoiseTag = 31;
    static constexpr int kTransitionNoiseTag = 32;
    static constexpr int kModeFunction = 20;
    using cRecordList = std::list<cAllocatedSoloKey, cRtAllocator<cAllocatedSoloKey>>;

    cPluginComponentSolo();

    void connect(cPluginBase* plugin) override;
    void disconnect(cPluginBase* /*plugin*/) override { releaseAll(); }
    void allNotesOff() override { releaseAll(); }
    void keyOn(int key, int velocity) override;
    void keyOff(int key, int velocity) override;
    void controlChange(int cc, int value) override;

    Mode getMode() const { return m_mode; }
    const cRecordList& getRecords() const { return m_records; }

private:
    // What a release leaves for choosing the key that sounds next.
    struct cReleased
    {
        bool sounding = false; // a sounding record was released
        bool lowest = false;   // the lowest sounding record was released
        bool highest = false;  // the highest sounding record was released
        int releasedKey = 0;   // of the released sounding record
        int releasedVelocity = 0;
        int lowestKey = -1; // the sounding records before the release
        int highestKey = -1;
        int lowestVelocity = 0;
        int highestVelocity = 0;
    };

    bool isTransition(int oldKey, int newKey) const;
    void playNoise(int tag, std::uint32_t& lastTime, const char* text, int key, int velocity);
    void playNoteNoise(int key, int velocity);
    void playTransitionNoise(int key, int velocity);
    void startStaccato(int key, int velocity);
    void startLegato(int key, int velocity, int state);
    void appendSilent(int key, int velocity);
    // The sounding record of the lowest or highest key; end() when none sounds.
    cRecordList::iterator findSounding(bool highest);
    // Releases the record with velocity and notes it in released; returns the next record.
    cRecordList::iterator release(cRecordList::iterator record, int velocity, cReleased& released);
    void chooseSuccessor(const cReleased& released, int velocity);
    void noteExtremes(cReleased& released);
    void damperChange(bool down);
    void sostenutoChange(bool down);
    void releaseAll();
    void logSize() const;
    cRecordList::iterator takeSpare();
    cRecordList::iterator remove(cRecordList::iterator record);

    cRecordList m_records; // held keys, in key-on order
    // The note that started last: where a glide starts and how alike the next note is.
    struct
    {
        int key = 0;
        int velocity = 0;
        std::uint32_t startTime = 0; // ms
    } m_lastNote;
    std::uint32_t m_noteNoiseTime = 0;       // ms
    std::uint32_t m_transitionNoiseTime = 0; // ms
    cPluginShortening m_shortening;
    int m_lastKey = -1;
    Mode m_mode = kLastNoteLegato;
    int m_pluginSubType = 0;
    bool m_upwardNoise = false;
    bool m_damper = false;
    bool m_sostenuto = false;
    bool m_sostenutoMarks[128] = {};
    // Recycled records, so that their voice vectors keep their room.
    cRecordList m_spare;
};
