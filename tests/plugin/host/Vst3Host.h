#pragma once

#include <juce_core/juce_core.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace q8m_test
{
// A VST3 host made of the plug-in's own interfaces, as a DAW drives them: it loads the module,
// makes the component and its edit controller, connects them and keeps a copy of every
// parameter value (its "shadow", what it shows and saves). Like a DAW it
//   - sends each change it makes to the controller and queues it for the processor's next block,
//   - takes the values the processor reports after a block as its own and hands them to the
//     controller at its next call (when it refreshes what it shows),
//   - takes the controller's edits (performEdit) and queues them for the processor,
//   - re-reads every controller value when asked to (restartComponent with kParamValuesChanged)
//     and queues those that differ from its copy for the processor.
// Edits and restart requests that arrive on another thread (the plug-in's own message thread)
// are taken up by the test's thread at its next call, before what the call does or, when the
// host is slow to answer, after it. Everything else runs on the test's thread.
class Vst3Host
{
public:
    struct Parameter
    {
        Steinberg::Vst::ParamID id = 0;
        juce::String title;
        bool isProgramChange = false;
        int stepCount = 0;
    };

    // The module inside the .vst3 bundle at bundlePath; null with a message.
    static std::unique_ptr<Vst3Host> load(const juce::File& bundlePath, std::string& error);
    ~Vst3Host();

    Vst3Host(const Vst3Host&) = delete;
    Vst3Host& operator=(const Vst3Host&) = delete;

    const std::vector<Parameter>& getParameters() const { return parameters; }
    const Parameter* findParameter(const juce::String& title) const;
    const Parameter* getProgramParameter() const;

    // The normalised value of a plain text ("31"), as the controller reads it.
    double valueForText(const Parameter& parameter, const juce::String& text) const;
    // What the controller holds for the parameter.
    double getControllerValue(const Parameter& parameter) const;
    // The program the controller's program parameter names, and the value that names program.
    int getControllerProgram() const;
    double programValue(int program) const;
    // The controller's text for a value.
    juce::String textOf(const Parameter& parameter, double value) const;

    // A change made by the host: to the controller now and queued for the processor.
    void setParameter(const Parameter& parameter, double value);
    // Only to the controller, or only queued for the processor's next block.
    void setControllerParameter(const Parameter& parameter, double value);
    void queueParameter(const Parameter& parameter, double value);

    // The component's state and the host's copy of every value, as a DAW saves them.
    struct SavedState
    {
        juce::MemoryBlock component;
        std::map<Steinberg::Vst::ParamID, double> values;
    };
    SavedState save();
    // As a DAW restores: the saved values queued for the processor, then the component's state
    // given to the component and to the controller.
    void restore(const SavedState& state);
    // The component's state as the plug-in writes it.
    juce::MemoryBlock getComponentState();

    // setupProcessing, bus activation, setActive and setProcessing.
    void activate(double sampleRate, int maxBlockSize);
    void deactivate();
    // One block of numFrames stereo frames, with a note on at its start when noteOn > 0; the
    // output is appended to out when given.
    void process(int numFrames, int noteOn = 0, std::vector<float>* out = nullptr);

    // Requests from another thread are answered after the next call rather than before it.
    void setSlowToAnswer(bool slow) { slowToAnswer = slow; }
    // Takes up the edits and restart requests that arrived on another thread, then shows what
    // the processor reported.
    void serviceRequests();

    // One host call: what it does, with the requests taken up before or after it.
    template <typename Call>
    void call(Call&& what)
    {
        if (!slowToAnswer)
            serviceRequests();
        what();
        if (slowToAnswer)
            serviceRequests();
    }

private:
    class Handler;
    class Connection;

    Vst3Host() = default;
    bool open(const juce::File& bundlePath, std::string& error);
    void readParameters();
    void synchroniseShadow();
    void takeControllerValues();
    void onPerformEdit(Steinberg::Vst::ParamID id, double value);
    void onRestart(Steinberg::int32 flags);

    void* library = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::FUnknown* hostContext = nullptr;
    Handler* handler = nullptr;
    bool connected = false;
    bool active = false;

    std::vector<Parameter> parameters;
    std::map<Steinberg::Vst::ParamID, double> shadow;
    std::map<Steinberg::Vst::ParamID, double> queued;   // for the next block
    std::map<Steinberg::Vst::ParamID, double> reported; // by the processor, not yet shown
    bool slowToAnswer = false;
    std::thread::id hostThread;
    std::mutex requestLock;
    Steinberg::int32 pendingRestartFlags = 0;
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> pendingEdits;
};
} // namespace q8m_test
