#include "UndoGestures.h"

#include "MessageThreadCheck.h"
#include "ParameterHandles.h"

namespace
{
// How the tree stores a parameter: a child with its id and its plain value.
const juce::Identifier kIdProperty("id");
const juce::Identifier kValueProperty("value");
} // namespace

// The current program before and after a user's choice. The first perform is the choice
// itself, already made; undo and redo put the program back through the target.
class UndoGestures::ProgramChoice : public juce::UndoableAction
{
public:
    ProgramChoice(ProgramTarget& programTarget, int fromIndex, const PresetData& fromRecord, int toIndex,
                  const PresetData& toRecord)
        : target(programTarget), before(fromIndex), beforeRecord(fromRecord), after(toIndex), afterRecord(toRecord)
    {}

    bool perform() override
    {
        if (made)
            target.restoreProgram(after, afterRecord);
        made = true;
        return true;
    }

    bool undo() override
    {
        target.restoreProgram(before, beforeRecord);
        return true;
    }

private:
    ProgramTarget& target;
    int before;
    PresetData beforeRecord;
    int after;
    PresetData afterRecord;
    bool made = false;
};

UndoGestures::UndoGestures(juce::AudioProcessorValueTreeState& tree, juce::UndoManager& manager,
                           const ParameterHandles& parameterHandles, ProgramTarget& programTarget)
    : parameters(tree), undoManager(manager), handles(parameterHandles), target(programTarget)
{
    handles.forEach([this](const AnyParameterHandle& handle) { handle->addListener(this); });
}

UndoGestures::~UndoGestures()
{
    handles.forEach([this](const AnyParameterHandle& handle) { handle->removeListener(this); });
}

void UndoGestures::beginGesture()
{
    writePendingValues();
    undoManager.beginNewTransaction();
}

void UndoGestures::recordProgramChoice(int fromIndex, const PresetData& fromRecord, int toIndex,
                                       const PresetData& toRecord)
{
    copyPendingValues();
    undoManager.perform(new ProgramChoice(target, fromIndex, fromRecord, toIndex, toRecord));
}

bool UndoGestures::undo()
{
    copyPendingValues();
    return undoManager.canUndo() && undoManager.undo();
}

bool UndoGestures::redo()
{
    copyPendingValues();
    return undoManager.canRedo() && undoManager.redo();
}

void UndoGestures::parameterGestureChanged(int, bool gestureIsStarting)
{
    // A host's gestures come on its own threads, maybe the audio thread; the undo manager is
    // the message thread's.
    if (gestureIsStarting && isMessageThread())
        beginGesture();
}

// The tree copies what is pending whenever its state is copied.
void UndoGestures::copyPendingValues()
{
    parameters.copyState();
}

// What copyPendingValues does, without the tree's lock: a gesture begins under the parameter's
// listener lock, which the tree takes inside its own lock when it replaces its state. Message
// thread, where the tree is written.
void UndoGestures::writePendingValues()
{
    handles.forEach([this](const AnyParameterHandle& handle) {
        juce::ValueTree entry = parameters.state.getChildWithProperty(kIdProperty, handle->paramID);
        if (entry.isValid())
            entry.setProperty(kValueProperty, handle->convertFrom0to1(handle->getValue()), &undoManager);
    });
}
