#pragma once

#include "cXPreset.h"
#include "cXfont.h"
#include "CMidiChannel.h"
#include "cAudioProcessorThread.h"
#include "cPrmSynthTuning.h"
#include "cSynthInterfaces.h"
#include "cSynthSharedMap.h"
#include "cSynthVoice.h"
#include "cSynthVoiceFactory.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct KeyRange
{
    int low;
    int high;
};
constexpr KeyRange kAllKeys = { 0, 127 };

// A one-preset bank in memory whose zones play a looping sine at the key's pitch.
class InstrumentTestBank
{
public:
    InstrumentTestBank();

    // A zone of its own instrument, named so that its voices' log lines tell them apart.
    void addZone(const std::string& instrumentName, KeyRange keys = kAllKeys, KeyRange velocities = kAllKeys,
                 int tag = 0);
    void setPluginType(int type);
    // Preset zones and instruments are final after this.
    cXPreset* finish();

    cXfont m_font;
    cXPreset* m_preset;
};

// A synth channel as the models see it: a real renderer and voice source, MIDI state,
// tuning and shared objects, and a record of what the models ask of it. Its destructor
// renders once more, so the banks its voices play must outlive it, and it must outlive
// the models connected to it.
class FakeChannel
    : public cPluginContainer
    , public cSynthVoiceContainer
{
public:
    // voiceCount 0: the engine's voice factory; otherwise a pool of that many voices handed
    // out in turn, so that a test can make the engine reuse a voice for another note.
    explicit FakeChannel(int voiceCount = 0);
    ~FakeChannel() override;

    cXPreset* getPreset() override;
    cSynthVoice* allocateVoice() override;
    CMidiChannel* getMidiChannel() override { return &m_midi; }
    cAudioProcessorThread* getAudioProcessor() override { return m_processor.get(); }
    int getKeyShift() override { return m_keyShift; }
    cSynthSharedObject* getSharedObject(std::string_view name) override { return m_shared.getSharedObject(name); }
    cPrmSynthTuning* getTuning() override { return &m_tuning; }

    double getMasterTuning() override { return m_tuning.getMasterTuning(); }
    double getKeyTuning(int key) override { return m_tuning.getKeyTuning(key); }
    double getMasterKeyTune() override { return m_tuning.getMasterKeyTune(); }

    // Sets the controller as the channel does before passing it on.
    void setController(int cc, int value) { m_midi.setController(cc, value); }
    // Commits and renders blocks; the peak of the left output over them.
    float render(int blocks = 1);

    cXPreset* m_preset = nullptr;
    int m_keyShift = 0;
    int m_allocations = 0;
    std::vector<cSynthVoice*> m_allocated;

private:
    std::unique_ptr<cAudioProcessorThread> m_processor;
    CMidiChannel m_midi;
    cPrmSynthTuning m_tuning;
    cSynthSharedMap m_shared;
    std::unique_ptr<cSynthVoiceFactory> m_factory;
    std::vector<std::unique_ptr<cSynthVoice>> m_pool;
};

using Journal = std::vector<std::string>;

// Writes "name what" lines into a journal shared with the test, which outlives the writer.
class JournalWriter
{
public:
    JournalWriter(std::string name, std::shared_ptr<Journal> journal)
        : m_name(std::move(name)), m_journal(std::move(journal))
    {}

    void note(const std::string& what) const { m_journal->push_back(m_name + " " + what); }
    static std::string pair(int a, int b) { return std::to_string(a) + " " + std::to_string(b); }

private:
    std::string m_name;
    std::shared_ptr<Journal> m_journal;
};

// The INFO, WARNING and ERROR lines that contain the text.
std::vector<std::string> linesWith(const std::vector<std::string>& lines, const std::string& text);

// Mean frequency in Hz at the engine rate from the rising zero crossings (linearly
// interpolated), first to last; 0 with fewer than two.
double risingCrossingsHz(const std::vector<float>& samples);
