// The built VST3 and VST2 plug-ins under a host's load, through JUCE's hosting classes: every
// rate and block size, random MIDI and automation, the state restored and the editor opened
// while the audio thread plays, bypass and reset. The output stays finite, the audio thread
// allocates nothing after warm-up, and repeated sessions do not make the process grow.

#include "../TestDataFolder.h"
#include "../VirtualDisplay.h"

#include "support/AllocationCounter.h"
#include "support/MessagePump.h"
#include "support/PluginStress.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

#include <cstdlib>
#include <memory>

Q8M_COUNTING_OPERATOR_NEW

namespace
{
using q8m_test::StressBlock;
using q8m_test::StressCase;

constexpr uint32_t kSeed = 20261228;
// VST2's opcodes for bypass, which JUCE's hosting does not send of its own, and for the state.
constexpr int kVst2GetChunk = 23;
constexpr int kVst2SetBypass = 44;
constexpr std::size_t kStateRoom = 1u << 20;
constexpr int kMidiBytes = 4096;

struct StressFormat
{
    const char* name;
    const char* pathVariable; // set by the test's ctest entry
    bool vst2;
    juce::AudioPluginFormat* (*makeFormat)();
};

std::ostream& operator<<(std::ostream& out, const StressFormat& format)
{
    return out << format.name;
}

// The VST3 component of a hosted instance.
struct ComponentFinder : juce::ExtensionsVisitor
{
    explicit ComponentFinder(Steinberg::Vst::IComponent*& foundIn) : found(foundIn) {}
    void visitVST3Client(const VST3Client& client) override { found = client.getIComponentPtr(); }
    Steinberg::Vst::IComponent*& found;
};

// One hosted instance per prepare, made from the format's description of the built plug-in.
class JuceStressTarget : public q8m_test::StressTarget
{
public:
    JuceStressTarget(juce::AudioPluginFormat& formatIn, const juce::PluginDescription& descriptionIn, bool isVst2)
        : format(formatIn), description(descriptionIn), vst2(isVst2)
    {
        midi.ensureSize(kMidiBytes);
    }

    ~JuceStressTarget() override { release(); }

    bool prepare(double sampleRate, int maxBlockSize) override
    {
        juce::String error;
        instance = format.createInstanceFromDescription(description, sampleRate, maxBlockSize, error);
        if (instance == nullptr)
            return false;
        instance->enableAllBuses();
        instance->setPlayConfigDetails(0, 2, sampleRate, maxBlockSize);
        instance->prepareToPlay(sampleRate, maxBlockSize);
        collectParameters();
        return true;
    }

    void release() override
    {
        closeEditor();
        if (instance != nullptr)
            instance->releaseResources();
        instance.reset();
        automated.clear();
        bypass = nullptr;
    }

    std::string saveState() override
    {
        juce::MemoryBlock state;
        instance->getStateInformation(state);
        return { static_cast<const char*>(state.getData()), state.getSize() };
    }

    bool restoreState(const std::string& state) override
    {
        instance->setStateInformation(state.data(), static_cast<int>(state.size()));
        return true;
    }

    bool openEditor() override
    {
        if (editor != nullptr || !instance->hasEditor())
            return false;
        editor.reset(instance->createEditorIfNeeded());
        if (editor == nullptr)
            return false;
        editor->addToDesktop(0);
        editor->setVisible(true);
        return true;
    }

    void closeEditor() override
    {
        if (editor == nullptr)
            return;
        editor->removeFromDesktop();
        instance->editorBeingDeleted(editor.get());
        editor.reset();
    }

    void runMessages(std::chrono::milliseconds duration) override { q8m_test::runMessagesFor(duration); }

    int parameterCount() const override { return static_cast<int>(automated.size()); }
    void automate(int index, double normalised) override
    {
        automated[static_cast<std::size_t>(index)]->setValue(static_cast<float>(normalised));
    }

    bool hasBypass() const override { return vst2 || bypass != nullptr; }
    void setBypass(bool bypassed) override
    {
        if (vst2)
            juce::VSTPluginFormat::dispatcher(instance.get(), kVst2SetBypass, 0, bypassed ? 1 : 0, nullptr, 0.0f);
        else
            bypass->setValue(bypassed ? 1.0f : 0.0f);
    }

    void reset() override { instance->reset(); }

    // The allocations the counter sees while the plug-in writes its state into memory the host
    // has set aside: the plug-in's own, none of the host's.
    int countStateAllocations()
    {
        std::vector<char> room(kStateRoom);
        Steinberg::MemoryStream stream(room.data(), static_cast<Steinberg::TSize>(room.size()));
        Steinberg::Vst::IComponent* component = nullptr;
        ComponentFinder finder(component);
        instance->getExtensions(finder);
        void* chunk = nullptr;
        const AllocationCounter counter;
        if (component != nullptr)
            component->getState(&stream);
        else
            juce::VSTPluginFormat::dispatcher(instance.get(), kVst2GetChunk, 0, 0, &chunk, 0.0f);
        return counter.count();
    }

    void process(const StressBlock& block, float* left, float* right, int frames) override
    {
        midi.clear();
        for (int i = 0; i < block.size(); ++i)
            midi.addEvent(block[i].bytes, block[i].size, block[i].frame);
        float* channels[] = { left, right };
        juce::AudioBuffer<float> buffer(channels, 2, frames);
        instance->processBlock(buffer, midi);
    }

    // JUCE's VST2 hosting copies each SysEx message into a new buffer of its event list.
    int hostAllocations(const StressBlock& block) const override
    {
        int sysex = 0;
        for (int i = 0; i < block.size(); ++i)
            sysex += block[i].isSysEx() && block[i].size > 4 ? 1 : 0;
        return vst2 ? sysex : 0;
    }

private:
    // Every parameter a host automates: not bypass, nor the controllers JUCE offers as
    // parameters (those come as MIDI here).
    void collectParameters()
    {
        bypass = instance->getBypassParameter();
        for (juce::AudioProcessorParameter* parameter : instance->getParameters())
            if (parameter != bypass && !parameter->getName(64).startsWith("MIDI CC "))
                automated.push_back(parameter);
    }

    juce::AudioPluginFormat& format;
    const juce::PluginDescription description;
    const bool vst2;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::vector<juce::AudioProcessorParameter*> automated;
    juce::AudioProcessorParameter* bypass = nullptr;
    juce::MidiBuffer midi;
};

class PluginStressTest : public testing::TestWithParam<StressFormat>
{
protected:
    PluginStressTest()
    {
        EXPECT_TRUE(install.writeStandardInstallation());
        q8m_test::tolerateMissingWindowManager();
        format.reset(GetParam().makeFormat());
    }

    bool describe()
    {
        const char* path = std::getenv(GetParam().pathVariable);
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile(found, path != nullptr ? juce::String::fromUTF8(path) : juce::String());
        if (found.size() != 1)
            return false;
        description = *found[0];
        return true;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    q8m_test::TestDataFolder install;
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};

TEST_P(PluginStressTest, HoldsUpAtEveryRateAndBlockSize)
{
    ASSERT_TRUE(describe()) << GetParam().pathVariable;
    JuceStressTarget target(*format, description, GetParam().vst2);
    for (const StressCase& stressCase : q8m_test::stressCases())
    {
        SCOPED_TRACE(testing::Message() << stressCase);
        q8m_test::expectHeldUp(q8m_test::runStressCase(target, stressCase, kSeed), true);
    }
}

// The allocation checks below can see what the plug-in allocates.
TEST_P(PluginStressTest, CounterSeesThePluginsOwnAllocations)
{
    ASSERT_TRUE(describe()) << GetParam().pathVariable;
    JuceStressTarget target(*format, description, GetParam().vst2);
    ASSERT_TRUE(target.prepare(48000.0, 512));
    EXPECT_GT(target.countStateAllocations(), 0);
}

// A host that unloads the module with its last instance (JUCE's VST2 hosting does) loads it
// afresh each session.
TEST_P(PluginStressTest, MemoryHoldsOverRepeatedSessions)
{
    ASSERT_TRUE(describe()) << GetParam().pathVariable;
    JuceStressTarget target(*format, description, GetParam().vst2);
    q8m_test::expectMemoryHoldsOverSessions(target, kSeed, true);
}

INSTANTIATE_TEST_SUITE_P(
    Deliverables, PluginStressTest,
    testing::Values(StressFormat { "VST3", "Q8M_VST3_PLUGIN", false,
                                   [] { return static_cast<juce::AudioPluginFormat*>(new juce::VST3PluginFormat()); } },
                    StressFormat { "VST2", "Q8M_VST2_PLUGIN", true,
                                   [] { return static_cast<juce::AudioPluginFormat*>(new juce::VSTPluginFormat()); } }),
    [](const testing::TestParamInfo<StressFormat>& tested) { return std::string(tested.param.name); });
} // namespace
