#pragma once

#include <juce_events/juce_events.h>

class PresetDatabase;

// The preset assistant: turns a user's wish into the name of a preset of the database and
// broadcasts a change when an answer has arrived. Listeners read presetName and reason on the
// message thread.
class AIAssistantModel : public juce::ChangeBroadcaster
{
public:
    explicit AIAssistantModel(PresetDatabase* database);

private:
    PresetDatabase* database;

public:
    // The preset of the last answer; empty before the first answer and after a failed one.
    juce::String presetName;
    juce::String reason;

private:
    // One per model, the same for every request of its life.
    juce::Uuid sessionId;

    JUCE_DECLARE_NON_COPYABLE(AIAssistantModel)
};
