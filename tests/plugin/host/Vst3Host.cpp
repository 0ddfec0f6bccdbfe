/*
 * Hosts one VST3 plug-in directly through its interfaces, keeping the component, which makes the
 * sound, and the edit controller, which holds the parameters, as the two separate parties they
 * are. `setParameter` tells the controller at once and leaves the value in `queued` for the
 * processor's next block. In the other direction, what a block reports enters `shadow`, the host's
 * own copy, at once and waits in `reported` until `serviceRequests` gives it to the controller.
 * Calls from other threads wait under `requestLock` for that same method. `load` must come first;
 * it makes and connects the pair.
 */
#include "Vst3Host.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace q8m_test
{
namespace
{
// Reference counting of the host's own objects; they live as long as the host holds them.
template <typename Interface>
class HostObject : public Interface
{
public:
    virtual ~HostObject() = default;

    tresult PLUGIN_API queryInterface(const TUID wanted, void** object) override
    {
        if (FUnknownPrivate::iidEqual(wanted, FUnknown::iid) || FUnknownPrivate::iidEqual(wanted, Interface::iid))
        {
            // The caller receives a reference of its own and has to release it, as for any
            // interface obtained by a query.
            addRef();
            *object = static_cast<Interface*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override
    {
        // The new count is kept in a local because the member is gone once the object has deleted
        // itself.
        const uint32 left = --references;
        if (left == 0)
            delete this;
        return left;
    }

private:
    // Starts at 1 for whoever called `new`, so a single `release` by the creator deletes an object
    // nobody else has kept. Atomic, since the plug-in may count from another thread.
    std::atomic<uint32> references { 1 };
};

class ValueQueue : public HostObject<Vst::IParamValueQueue>
{
public:
    explicit ValueQueue(Vst::ParamID parameterId) : id(parameterId) {}

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        sampleOffset = points[static_cast<std::size_t>(index)].first;
        value = points[static_cast<std::size_t>(index)].second;
        return kResultTrue;
    }
    tresult PLUGIN_API addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        // The index handed back is that of the new point: the size before the append. Points keep
        // the order in which they were added and are not sorted by offset.
        index = getPointCount();
        points.emplace_back(sampleOffset, value);
        return kResultTrue;
    }

    Vst::ParamID id;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

class ParameterChanges : public HostObject<Vst::IParameterChanges>
{
public:
    ~ParameterChanges() override { clear(); }

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues.size()); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        // The queue is lent without adding a reference; a caller that wants to keep it beyond this
        // list must add one.
        return index >= 0 && index < getParameterCount() ? queues[static_cast<std::size_t>(index)] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, int32& index) override
    {
        // One queue per parameter: asking again for the same id gives back the existing queue, so
        // its points gather in one place and `lastValues` finds one last value.
        for (std::size_t i = 0; i < queues.size(); ++i)
            if (queues[i]->id == id)
            {
                index = static_cast<int32>(i);
                return queues[i];
            }
        index = getParameterCount();
        queues.push_back(new ValueQueue(id));
        return queues.back();
    }

    void clear()
    {
        // Gives up the list's own reference, the one each queue was created with. A queue the
        // plug-in has kept a reference to lives on.
        for (ValueQueue* queue : queues)
            queue->release();
        queues.clear();
    }

    // The last value of every parameter reported.
    std::map<Vst::ParamID, double> lastValues() const
    {
        std::map<Vst::ParamID, double> values;
        for (const ValueQueue* queue : queues)
            if (!queue->points.empty())
                values[queue->id] = queue->points.back().second;
        // A parameter whose queue was added but never given a point is left out. With points 0.2
        // and then 0.6, the result is 0.6.
        return values;
    }

    std::vector<ValueQueue*> queues;
};

class EventList : public HostObject<Vst::IEventList>
{
public:
    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(events.size()); }
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& e) override
    {
        if (index < 0 || index >= getEventCount())
            return kResultFalse;
        e = events[static_cast<std::size_t>(index)];
        return kResultTrue;
    }
    tresult PLUGIN_API addEvent(Vst::Event& e) override
    {
        events.push_back(e);
        return kResultTrue;
    }

    std::vector<Vst::Event> events;
};

juce::MemoryBlock contentOf(const MemoryStream& stream)
{
    // The block copies the bytes, so the result outlives the stream.
    return { stream.getData(), static_cast<std::size_t>(stream.getSize()) };
}
} // namespace

// What the plug-in calls back; restarts from another thread wait for the test's thread.
class Vst3Host::Handler : public HostObject<Vst::IComponentHandler>
{
public:
    explicit Handler(Vst3Host& owner) : host(owner) {}

    tresult PLUGIN_API beginEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue value) override
    {
        // On the host's thread the edit takes effect before this returns. From any other thread it
        // is only noted, because `shadow` and `queued` are used without a lock and belong to the
        // host's thread.
        if (std::this_thread::get_id() == host.hostThread)
        {
            host.onPerformEdit(id, value);
            return kResultOk;
        }
        const std::lock_guard<std::mutex> lock(host.requestLock);
        host.pendingEdits.emplace_back(id, value);
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        if (std::this_thread::get_id() == host.hostThread)
        {
            host.onRestart(flags);
            return kResultOk;
        }
        const std::lock_guard<std::mutex> lock(host.requestLock);
        // Requests merge until they are serviced: flags 2 and then 4 leave 6, answered by one
        // `onRestart`. Edits, by contrast, are kept one by one in their order.
        host.pendingRestartFlags |= flags;
        return kResultOk;
    }

private:
    Vst3Host& host;
};

std::unique_ptr<Vst3Host> Vst3Host::load(const juce::File& bundlePath, std::string& error)
{
    std::unique_ptr<Vst3Host> host(new Vst3Host());
    // When `open` fails part of the way, the destructor takes down whatever had been made by then,
    // hence its null checks. `error` then says which stage failed.
    if (!host->open(bundlePath, error))
        return nullptr;
    return host;
}

bool Vst3Host::open(const juce::File& bundlePath, std::string& error)
{
    // Set before any plug-in code runs, because the handler compares against it to tell the host's
    // thread from others. The thread that loads the plug-in is thus the one that must go on
    // driving it.
    hostThread = std::this_thread::get_id();
    const juce::File binary =
        bundlePath.getChildFile("Contents/x86_64-linux").getChildFile(bundlePath.getFileNameWithoutExtension() + ".so");
    // `RTLD_NOW` makes an unresolved symbol fail here rather than at its first call; `RTLD_LOCAL`
    // keeps the plug-in's symbols from serving libraries loaded later.
    library = ::dlopen(binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        error = "cannot open " + binary.getFullPathName().toStdString();
        return false;
    }
    using ModuleEntry = bool (*)(void*);
    using GetFactory = IPluginFactory* (*)();
    const auto entry = reinterpret_cast<ModuleEntry>(::dlsym(library, "ModuleEntry"));
    const auto getFactory = reinterpret_cast<GetFactory>(::dlsym(library, "GetPluginFactory"));
    if (entry == nullptr || getFactory == nullptr || !entry(library) || (factory = getFactory()) == nullptr)
    {
        error = "no VST3 module entry in " + binary.getFullPathName().toStdString();
        return false;
    }

    hostContext = new Vst::HostApplication();
    // Takes the first audio effect class that yields a component. If creating one fails, the
    // pointer stays null and the search goes on to the next class.
    for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        PClassInfo info;
        if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
            factory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component));
    }
    if (component == nullptr || component->initialize(hostContext) != kResultOk)
    {
        error = "no audio component";
        return false;
    }
    TUID controllerId;
    // The component names the class of its controller, which is created from the same factory as a
    // separate object. The steps are chained, so the first that fails stops those after it.
    if (component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor)) != kResultOk ||
        component->getControllerClassId(controllerId) != kResultOk ||
        factory->createInstance(controllerId, Vst::IEditController::iid, reinterpret_cast<void**>(&controller)) !=
            kResultOk ||
        controller->initialize(hostContext) != kResultOk)
    {
        error = "no processor or edit controller";
        return false;
    }
    handler = new Handler(*this);
    // In place before the two halves are connected and the state is passed, so that what the
    // controller calls back during those steps already reaches the host.
    controller->setComponentHandler(handler);

    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    component->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&componentPoint));
    controller->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&controllerPoint));
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        // Each side is given the other, since a connection carries messages one way only. If
        // either half lacks the interface, neither call is made and `connected` is left alone.
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);
        connected = true;
    }
    // The queries added these references; the connection does not depend on the host keeping them.
    if (componentPoint != nullptr)
        componentPoint->release();
    if (controllerPoint != nullptr)
        controllerPoint->release();

    readParameters();
    // As every host does after making the pair: the controller learns the component's state.
    MemoryStream stream;
    component->getState(&stream);
    // Writing left the stream's position at the end, where the controller would find nothing to
    // read.
    stream.seek(0, IBStream::kIBSeekSet, nullptr);
    controller->setComponentState(&stream);
    // Comes after the controller has learnt the state, so the host's copy starts out equal to what
    // the controller shows.
    synchroniseShadow();
    return true;
}

Vst3Host::~Vst3Host()
{
    // Takes things down in the reverse of the order `open` and `activate` built them. Every
    // interface of the plug-in has to be released before `dlclose`, since the code behind it lives
    // in the library.
    if (active)
        deactivate();
    if (connected)
    {
        Vst::IConnectionPoint* componentPoint = nullptr;
        Vst::IConnectionPoint* controllerPoint = nullptr;
        // `connected` is set only when both queries succeeded in `open`, so the pointers are used
        // here without a check.
        component->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&componentPoint));
        controller->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&controllerPoint));
        componentPoint->disconnect(controllerPoint);
        controllerPoint->disconnect(componentPoint);
        componentPoint->release();
        controllerPoint->release();
    }
    if (controller != nullptr)
    {
        // The handler refers back to this host, so the controller lets go of it before either is
        // destroyed.
        controller->setComponentHandler(nullptr);
        controller->terminate();
        controller->release();
    }
    if (processor != nullptr)
        processor->release();
    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }
    if (handler != nullptr)
        handler->release();
    if (hostContext != nullptr)
        hostContext->release();
    if (factory != nullptr)
        factory->release();
    if (library != nullptr)
    {
        if (const auto exit = reinterpret_cast<bool (*)()>(::dlsym(library, "ModuleExit")))
            exit();
        ::dlclose(library);
    }
}

void Vst3Host::readParameters()
{
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller->getParameterInfo(i, info) != kResultOk)
            continue;
        Parameter parameter;
        parameter.id = info.id;
        parameter.title = juce::String(
            juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(info.title)));
        // The controllers that JUCE offers as parameters are no part of the session.
        if (parameter.title.startsWith("MIDI CC "))
            continue;
        parameter.isProgramChange = (info.flags & Vst::ParameterInfo::kIsProgramChange) != 0;
        parameter.stepCount = info.stepCount;
        parameters.push_back(parameter);
    }
}

void Vst3Host::synchroniseShadow()
{
    shadow.clear();
    // Only listed parameters get a copy, so those skipped in `readParameters` stay out of saved
    // values too.
    for (const Parameter& parameter : parameters)
        shadow[parameter.id] = controller->getParamNormalized(parameter.id);
}

const Vst3Host::Parameter* Vst3Host::findParameter(const juce::String& title) const
{
    // The first exact match wins. The pointer leads into `parameters`, which `open` has filled
    // before a caller gets the host, and is good only while that list stays unchanged.
    for (const Parameter& parameter : parameters)
        if (parameter.title == title)
            return &parameter;
    return nullptr;
}

const Vst3Host::Parameter* Vst3Host::getProgramParameter() const
{
    for (const Parameter& parameter : parameters)
        if (parameter.isProgramChange)
            return &parameter;
    return nullptr;
}

double Vst3Host::valueForText(const Parameter& parameter, const juce::String& text) const
{
    // Outside the normalised range of 0 to 1, so text for which the controller sets no value can
    // be told from a real result.
    Vst::ParamValue value = -1.0;
    controller->getParamValueByString(
        parameter.id, const_cast<Vst::TChar*>(reinterpret_cast<const Vst::TChar*>(text.toUTF16().getAddress())), value);
    return value;
}

double Vst3Host::getControllerValue(const Parameter& parameter) const
{
    return controller->getParamNormalized(parameter.id);
}

int Vst3Host::getControllerProgram() const
{
    const Parameter* program = getProgramParameter();
    if (program == nullptr)
        return -1;
    // Rounded because the way through the normalised value can fall just short: 4.9999 has to
    // become program 5, where truncation would give 4.
    return juce::roundToInt(controller->normalizedParamToPlain(program->id, getControllerValue(*program)));
}

double Vst3Host::programValue(int program) const
{
    const Parameter* parameter = getProgramParameter();
    return parameter != nullptr ? controller->plainParamToNormalized(parameter->id, program) : 0.0;
}

juce::String Vst3Host::textOf(const Parameter& parameter, double value) const
{
    Vst::String128 text {};
    controller->getParamStringByValue(parameter.id, value, text);
    return juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)));
}

void Vst3Host::setParameter(const Parameter& parameter, double value)
{
    // Both halves are told: the controller now, the processor with its next block. The two methods
    // used here can also be called singly, which leaves the other half unaware of the change.
    setControllerParameter(parameter, value);
    queueParameter(parameter, value);
}

void Vst3Host::setControllerParameter(const Parameter& parameter, double value)
{
    shadow[parameter.id] = value;
    controller->setParamNormalized(parameter.id, value);
}

void Vst3Host::queueParameter(const Parameter& parameter, double value)
{
    shadow[parameter.id] = value;
    // A later value for the same parameter replaces one still waiting, so the processor sees only
    // the last one set between two blocks.
    queued[parameter.id] = value;
}

Vst3Host::SavedState Vst3Host::save()
{
    // The values come from the host's copy, not from the controller. If the processor has reported
    // 0.4 and the controller still shows 0.2, it is 0.4 that gets saved.
    return { getComponentState(), shadow };
}

juce::MemoryBlock Vst3Host::getComponentState()
{
    MemoryStream stream;
    component->getState(&stream);
    return contentOf(stream);
}

void Vst3Host::restore(const SavedState& state)
{
    // The saved values are queued as well as the state, replacing changes still waiting for the
    // same parameters. Otherwise an older queued value, such as a program change, would reach the
    // processor in the next block, after the restored state.
    for (const auto& [id, value] : state.values)
    {
        shadow[id] = value;
        queued[id] = value;
    }
    // The stream reads the saved bytes in place, without a copy, so `state` has to outlive both
    // calls below.
    MemoryStream stream(const_cast<void*>(state.component.getData()), static_cast<TSize>(state.component.getSize()));
    component->setState(&stream);
    stream.seek(0, IBStream::kIBSeekSet, nullptr);
    controller->setComponentState(&stream);
}

void Vst3Host::activate(double sampleRate, int maxBlockSize)
{
    Vst::ProcessSetup setup {};
    setup.processMode = Vst::kRealtime;
    setup.symbolicSampleSize = Vst::kSample32;
    setup.maxSamplesPerBlock = maxBlockSize;
    setup.sampleRate = sampleRate;
    // The setup and the buses are settled while the component is inactive, as VST3 requires;
    // processing is switched on last. `deactivate` undoes the last two steps in reverse.
    processor->setupProcessing(setup);
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    processor->setBusArrangements(nullptr, 0, &stereo, 1);
    component->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
    component->activateBus(Vst::kEvent, Vst::kInput, 0, true);
    component->setActive(true);
    processor->setProcessing(true);
    active = true;
}

void Vst3Host::deactivate()
{
    processor->setProcessing(false);
    component->setActive(false);
    active = false;
}

// Runs one block and does not look at `active`, so a caller can also try a block before
// activation. Once activated, `numFrames` must not exceed the block size given there. A `noteOn`
// of 0 means no note, and no note-off is ever sent, so a key stays down over later blocks.
void Vst3Host::process(int numFrames, int noteOn, std::vector<float>* out)
{
    std::vector<float> left(static_cast<std::size_t>(numFrames)), right(static_cast<std::size_t>(numFrames));
    float* channels[2] = { left.data(), right.data() };
    Vst::AudioBusBuffers output;
    output.numChannels = 2;
    output.channelBuffers32 = channels;

    auto* inputChanges = new ParameterChanges();
    for (const auto& [id, value] : queued)
    {
        int32 index = 0;
        // One point per parameter at offset 0, so the value holds from the first frame of the
        // block.
        inputChanges->addParameterData(id, index)->addPoint(0, value, index);
    }
    // Emptied before the processor runs, so each value is sent once and anything queued during the
    // call waits for the next block.
    queued.clear();
    auto* outputChanges = new ParameterChanges();
    auto* events = new EventList();
    if (noteOn > 0)
    {
        Vst::Event e {};
        e.type = Vst::Event::kNoteOnEvent;
        e.noteOn.pitch = static_cast<int16>(noteOn);
        // MIDI velocity 100 on VST3's scale of 0 to 1, about 0.79.
        e.noteOn.velocity = 100.0f / 127.0f;
        e.noteOn.noteId = -1;
        events->addEvent(e);
    }

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numFrames;
    data.numOutputs = 1;
    data.outputs = &output;
    data.inputParameterChanges = inputChanges;
    data.outputParameterChanges = outputChanges;
    data.inputEvents = events;
    processor->process(data);

    // What the processor reports is the plug-in's news: the host takes it, and shows it (gives
    // it to the controller) when it next refreshes.
    for (const auto& [id, value] : outputChanges->lastValues())
    {
        shadow[id] = value;
        reported[id] = value;
    }
    // The creator's references are given up only after the reported values have been read. The
    // change lists release their queues as they go.
    inputChanges->release();
    outputChanges->release();
    events->release();

    // Appended as the whole left channel followed by the whole right, not interleaved: a block of
    // 512 frames adds 1024 values. Two recordings therefore compare sample by sample only if made
    // with the same block sizes.
    if (out != nullptr)
        for (const std::vector<float>* channel : { &left, &right })
            out->insert(out->end(), channel->begin(), channel->end());
}

void Vst3Host::serviceRequests()
{
    int32 flags = 0;
    std::vector<std::pair<Vst::ParamID, double>> edits;
    {
        // The lock covers just the swap. Answering the requests calls into the plug-in, and
        // another of its threads may be waiting to leave a request meanwhile.
        const std::lock_guard<std::mutex> lock(requestLock);
        std::swap(flags, pendingRestartFlags);
        edits.swap(pendingEdits);
    }
    for (const auto& [id, value] : edits)
        onPerformEdit(id, value);
    // Follows the edits, so a restart compares the controller's values with a copy that already
    // includes them. It also precedes the reported values: with 0.4 reported and 0.2 still in the
    // controller, a restart for changed values puts 0.2 back into the copy and queues it, and the
    // loop below then sends 0.2.
    if (flags != 0)
        onRestart(flags);
    // What the host shows for a reported parameter is its copy, whatever changed it since.
    for (const auto& entry : reported)
        controller->setParamNormalized(entry.first, shadow[entry.first]);
    reported.clear();
}

void Vst3Host::onPerformEdit(Vst::ParamID id, double value)
{
    // The edit came from the controller, so only the host's copy and the processor's queue need
    // it.
    shadow[id] = value;
    queued[id] = value;
}

void Vst3Host::onRestart(int32 flags)
{
    // Other restart flags are accepted and have no effect here.
    if ((flags & Vst::kParamValuesChanged) != 0)
        takeControllerValues();
}

void Vst3Host::takeControllerValues()
{
    for (const Parameter& parameter : parameters)
    {
        const double value = controller->getParamNormalized(parameter.id);
        // Exact comparison is enough, as any difference at all counts as a change. Values that
        // agree are not queued, so the processor hears only of parameters the controller has
        // really moved.
        if (shadow[parameter.id] != value)
        {
            shadow[parameter.id] = value;
            queued[parameter.id] = value;
        }
    }
}
} // namespace q8m_test
