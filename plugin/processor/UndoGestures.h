#pragma once

#include "PresetData.h"

#include <juce_audio_processors/juce_audio_processors.h>

class ParameterHandles;

// Makes each user gesture one undo transaction: a parameter's change gesture begun on the
// message thread (a knob drag, a menu choice, a typed value) and each program the user selects
// or steps to, so that one undo takes back one gesture. The parameter tree copies parameter
// values into its state, and so into the undo manager, on its own timer: before a transaction
// begins and before an undo or redo, the values it has not copied yet are copied, so that they
// stay with the gesture that made them. Message thread; gesture callbacks from another thread
// (a host's) are ignored.
class UndoGestures : private juce::AudioProcessorParameter::Listener
{
public:
    // Where a program choice puts the current program back, on undo or redo.
    class ProgramTarget
    {
    public:
        virtual ~ProgramTarget() = default;
        virtual void restoreProgram(int index, const PresetData& record) = 0;
    };

    UndoGestures(juce::AudioProcessorValueTreeState& tree, juce::UndoManager& undoManager,
                 const ParameterHandles& handles, ProgramTarget& programTarget);
    ~UndoGestures() override;

    // A new transaction for the gesture that starts now.
    void beginGesture();
    // Records, in the current transaction, that the current program went from one to another;
    // the parameter values the choice loaded are recorded by the tree.
    void recordProgramChoice(int fromIndex, const PresetData& fromRecord, int toIndex, const PresetData& toRecord);

    // Takes back, or restores, the last gesture; false when there was none.
    bool undo();
    bool redo();

private:
    class ProgramChoice;

    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;
    void copyPendingValues();
    void writePendingValues();

    juce::AudioProcessorValueTreeState& parameters;
    juce::UndoManager& undoManager;
    const ParameterHandles& handles;
    ProgramTarget& target;

    JUCE_DECLARE_NON_COPYABLE(UndoGestures)
};
