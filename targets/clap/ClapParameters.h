#pragma once

#include <clap/events.h>
#include <clap/ext/params.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The processor's parameters as CLAP parameters: every parameter of the processor's list, in its
// order, with a stable id made from its parameter id, its plain range, default and texts.
// Host values are applied on the thread that brings them (the audio thread in process, or
// flush); changes made elsewhere (editor, presets, state) are marked per parameter without lock
// or allocation and reported to the host as output events by the next process or flush.
class ClapParameters : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ClapParameters(juce::AudioProcessor& processor);
    ~ClapParameters() override;

    // A stable id from a parameter id (FNV-1a, 31 bits).
    static clap_id hashId(const juce::String& parameterId);

    uint32_t count() const { return static_cast<uint32_t>(entries.size()); }
    bool getInfo(uint32_t index, clap_param_info_t& info) const;
    bool getValue(clap_id id, double& value) const;
    bool valueToText(clap_id id, double value, char* text, uint32_t size) const;
    bool textToValue(clap_id id, const char* text, double& value) const;

    // A parameter value event of the host: the value is set and the processor's listeners hear it.
    void applyHostValue(const clap_event_param_value_t& event);
    // The changes made since the last call as gesture and value events, at the given time.
    void reportChanges(const clap_output_events_t& out, uint32_t time);
    // Whether a change waits to be reported.
    bool hasPendingChanges() const { return anyPending.load(std::memory_order_acquire); }

    // Changes made on this thread while the scope lives are not reported (the host knows them).
    struct SilentScope
    {
        SilentScope();
        ~SilentScope();
        bool previous;
    };

    // Called on the thread of a reportable change, after it was marked.
    std::function<void()> onPendingChange;

private:
    struct Entry
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        juce::RangedAudioParameter* ranged = nullptr;
        clap_id id = CLAP_INVALID_ID;
        juce::String name;
    };
    // Marks per parameter, set by any thread, cleared by the reporting one.
    struct Pending
    {
        std::atomic<bool> value { false };
        std::atomic<bool> gestureBegin { false };
        std::atomic<bool> gestureEnd { false };
    };

    const Entry* find(clap_id id) const;
    double toPlain(const Entry& entry, float normalised) const;
    float toNormalised(const Entry& entry, double plain) const;
    void parameterValueChanged(int index, float newValue) override;
    void parameterGestureChanged(int index, bool gestureIsStarting) override;
    void markPending();

    std::vector<Entry> entries;
    // (id, index) sorted by id.
    std::vector<std::pair<clap_id, uint32_t>> byId;
    std::unique_ptr<Pending[]> pending;
    std::atomic<bool> anyPending { false };
};
