/*
 * Resolves the plug-in's parameters once, at construction, into handles that pair a parameter with
 * its instance description. The first pass fills the full list, the lists per sync step, the
 * effect table and the listened parameters; named handles and controller feedback are then derived
 * from the full list. Later lookups only read these containers, and a position or id that matches
 * nothing gives an empty handle.
 */
#include "ParameterHandles.h"

#include <algorithm>

namespace
{
std::size_t stepIndex(SyncStep step)
{
    return static_cast<std::size_t>(step);
}

bool isController(int controller)
{
    return controller >= 0 && controller < ParameterHandles::kControllerCount;
}
} // namespace

// The order matters: handles point into instances, which must be filled first and not resized
// afterwards, and bindNamed and bindFeedback both search the list that bind builds.
ParameterHandles::ParameterHandles(juce::AudioProcessorValueTreeState& tree, const ParameterFamilies& families)
    : instances(ParameterInstances::makeAll(families))
{
    bind(tree);
    bindNamed();
    bindFeedback();
}

void ParameterHandles::bind(juce::AudioProcessorValueTreeState& tree)
{
    all.reserve(instances.size());
    for (const ParameterInstance& instance : instances)
    {
        AnyParameterHandle handle { tree.getParameter(juce::String(instance.id)), &instance };
        jassert(handle); // the tree was made from the same families
        all.push_back(handle);
        steps[stepIndex(instance.step())].push_back(handle);
        // These three indices are not range-checked here, so the families must keep slot, type and
        // index within the table that efx() reads.
        if (instance.efx != nullptr)
            efxHandles[static_cast<std::size_t>(instance.slot)][static_cast<std::size_t>(instance.efxType)]
                      [static_cast<std::size_t>(instance.efxIndex)] = typed<juce::AudioParameterInt>(handle);
        if (instance.row != nullptr && instance.row->reaction != ParameterReaction::none)
            listened.push_back({ handle, instance.row->reaction });
    }
    // Position in a step's list is the index that callers pass, so the order must follow the
    // addresses. Instances with addresses 12, 10 and 11 end up as 10, 11, 12, and position 0 is
    // then address 10. Equal addresses keep their instance order.
    for (std::vector<AnyParameterHandle>& step : steps)
        std::stable_sort(step.begin(), step.end(), [](const AnyParameterHandle& a, const AnyParameterHandle& b) {
            return a.instance->address < b.instance->address;
        });
}

void ParameterHandles::bindNamed()
{
    // The braces fill each group in its field order, so the ids must stay in the order the struct
    // declares.
    system = { named<juce::AudioParameterInt>("soundId"),        named<juce::AudioParameterFloat>("masterTune"),
               named<juce::AudioParameterInt>("masterCoarse"),   named<juce::AudioParameterInt>("masterFine"),
               named<juce::AudioParameterFloat>("masterVolume"), named<juce::AudioParameterInt>("masterPan"),
               named<juce::AudioParameterInt>("modulation") };
    reverb = { named<juce::AudioParameterBool>("revEnable"), named<juce::AudioParameterInt>("revSend"),
               named<juce::AudioParameterInt>("revType") };
    expression = { named<juce::AudioParameterInt>("exprAssign"), named<juce::AudioParameterInt>("dummy") };
    temperament = { named<juce::AudioParameterInt>("temperamentPreset"),
                    named<juce::AudioParameterInt>("temperamentRoot") };
    velocityCurve = { named<juce::AudioParameterInt>("velcompPreset") };
}

void ParameterHandles::bindFeedback()
{
    using Action = ControllerFeedbackBinding::Action;
    for (const AnyParameterHandle& handle : all)
    {
        const ParameterRow* row = handle.row();
        // Rows with nothing to bind are skipped before the conversion below, because typed()
        // asserts on a parameter that is not an integer one.
        if (row == nullptr || (row->feedback == ParameterFeedback::none && !isController(row->resetController)))
            continue;
        const IntParameterHandle target = typed<juce::AudioParameterInt>(handle);
        // One row may add two bindings. If both name the same controller, the reset is stored
        // second and so runs last.
        if (row->feedback != ParameterFeedback::none && isController(row->feedbackController))
            feedback.push_back(
                { row->feedbackController,
                  row->feedback == ParameterFeedback::effectManual ? Action::effectManual : Action::setAsSent,
                  target });
        if (isController(row->resetController))
            feedback.push_back({ row->resetController, Action::resetToZero, target });
    }
    // A flag per controller answers isFedBackController without a search. The index is in range
    // because both kinds of binding passed isController.
    for (const ControllerFeedbackBinding& binding : feedback)
        fedBack[static_cast<std::size_t>(binding.controller)] = true;
}

// A parameter of another type gives a handle with a null parameter but its instance still set; an
// empty handle passes through without the assertion.
template <typename Parameter>
ParameterHandle<Parameter> ParameterHandles::typed(const AnyParameterHandle& handle)
{
    ParameterHandle<Parameter> result { dynamic_cast<Parameter*>(handle.parameter), handle.instance };
    jassert(result || !handle); // the row's kind makes this parameter type
    return result;
}

// Position counts from 0 in address order within the step.
template <typename Parameter>
ParameterHandle<Parameter> ParameterHandles::typedInStep(SyncStep step, int position) const
{
    const std::vector<AnyParameterHandle>& found = inStep(step);
    if (position < 0 || position >= static_cast<int>(found.size()))
        return {};
    return typed<Parameter>(found[static_cast<std::size_t>(position)]);
}

template <typename Parameter>
ParameterHandle<Parameter> ParameterHandles::named(const char* id) const
{
    const ParameterHandle<Parameter> handle = typed<Parameter>(find(id));
    jassert(handle); // a row of the product's families
    return handle;
}

AnyParameterHandle ParameterHandles::at(int index) const
{
    return index >= 0 && index < size() ? all[static_cast<std::size_t>(index)] : AnyParameterHandle {};
}

// A linear search by id; entries whose parameter the tree did not know are passed over.
AnyParameterHandle ParameterHandles::find(const juce::String& id) const
{
    for (const AnyParameterHandle& handle : all)
        if (handle.parameter != nullptr && handle.parameter->paramID == id)
            return handle;
    return {};
}

const std::vector<AnyParameterHandle>& ParameterHandles::inStep(SyncStep step) const
{
    // A step of count or above reads the list of SyncStep::none instead of running past the array.
    return steps[stepIndex(step < SyncStep::count ? step : SyncStep::none)];
}

IntParameterHandle ParameterHandles::control(int i) const
{
    return typedInStep<juce::AudioParameterInt>(SyncStep::assignableControls, i);
}

IntParameterHandle ParameterHandles::reverbValue(int i) const
{
    return typedInStep<juce::AudioParameterInt>(SyncStep::reverbValues, i);
}

IntParameterHandle ParameterHandles::velocityPoint(int i) const
{
    return typedInStep<juce::AudioParameterInt>(SyncStep::velocityPoints, i);
}

IntParameterHandle ParameterHandles::temperamentKey(int key) const
{
    return typedInStep<juce::AudioParameterInt>(SyncStep::keyTunings, key);
}

IntParameterHandle ParameterHandles::efxType(int slot) const
{
    return typedInStep<juce::AudioParameterInt>(SyncStep::efxTypes, slot);
}

BoolParameterHandle ParameterHandles::efxOn(int slot) const
{
    return typedInStep<juce::AudioParameterBool>(SyncStep::efxSwitches, slot);
}

int ParameterHandles::currentEfxType(int slot) const
{
    const IntParameterHandle type = efxType(slot);
    // The clamp keeps the result usable as a type index for efx(), whatever range the parameter
    // has; a slot without a type parameter reads as type 0.
    return type ? std::clamp(type->get(), 0, kEfxTypeCount - 1) : 0;
}

IntParameterHandle ParameterHandles::efx(int slot, int type, int index) const
{
    if (slot < 0 || slot >= kEfxSlotCount || type < 0 || type >= kEfxTypeCount || index < 0 || index >= kEfxParamCount)
        return {};
    return efxHandles[static_cast<std::size_t>(slot)][static_cast<std::size_t>(type)][static_cast<std::size_t>(index)];
}

// The handles come in instance order, not sorted by address as within a step.
std::vector<AnyParameterHandle> ParameterHandles::placedOn(EditorPlace place) const
{
    std::vector<AnyParameterHandle> found;
    for (const AnyParameterHandle& handle : all)
        if (isOn(handle.instance->places, place))
            found.push_back(handle);
    return found;
}

bool ParameterHandles::isFedBackController(int controller) const
{
    return isController(controller) && fedBack[static_cast<std::size_t>(controller)];
}

// Runs every binding of the controller in stored order, so one message can change several
// parameters. The callback must hold a function whenever an effectManual binding can match, since
// calling an empty one throws.
void ParameterHandles::applyControllerFeedback(int controller, int value,
                                               const std::function<void(int slot, int value)>& effectManual) const
{
    using Action = ControllerFeedbackBinding::Action;
    for (const ControllerFeedbackBinding& binding : feedback)
    {
        if (binding.controller != controller || !binding.target)
            continue;
        switch (binding.action)
        {
        // The row is never null here, because bindFeedback skips handles without one. Assigning to
        // the parameter notifies the host if the value changes.
        case Action::setAsSent:
            *binding.target = feedbackValue(*binding.target.row(), value);
            break;
        case Action::resetToZero:
            *binding.target = 0;
            break;
        // The parameter itself is not written here; the callback gets the slot and the controller
        // value as received.
        case Action::effectManual:
            effectManual(binding.target.instance->slot, value);
            break;
        }
    }
}
