// Loads the built VST3 and VST2 plug-ins the way a host does, through JUCE's own hosting classes.

#include "../TestDataFolder.h"
#include "../VirtualDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
// Runs each test once per entry in the list at the end, so both formats meet the same
// expectations. The fixture starts JUCE, fills a data folder and makes the format; `load` then
// scans the binary named by an environment variable and creates an instance from the description
// it finds. The tests cover what the plug-in says of itself, sound and saved state, and the
// editor's opening and closing.
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kBlocks = 40; // about 0.43 s

struct Deliverable
{
    const char* name;
    const char* pathVariable; // set by the test's ctest entry
    const char* version;      // VST2 carries the version as a number, which hosts show in four parts
    // The test parameters exist before a fixture has started JUCE, so they carry a way to make the
    // format, not the format itself.
    juce::AudioPluginFormat* (*makeFormat)();
};

// GoogleTest prints a parameter through this operator; without it a failure would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const Deliverable& deliverable)
{
    return out << deliverable.name;
}

// The name must match exactly. The pointer belongs to the processor and dies with it; null means
// no such parameter.
juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const juce::String& name)
{
    for (juce::AudioProcessorParameter* parameter : processor.getParameters())
        if (parameter->getName(64) == name)
            return parameter;
    return nullptr;
}

class PluginHostTest : public testing::TestWithParam<Deliverable>
{
protected:
    PluginHostTest()
    {
        // EXPECT, because the ASSERT macros return from the function and so cannot be used in a
        // constructor.
        EXPECT_TRUE(install.writeStandardInstallation());
        q8m_test::tolerateMissingWindowManager();
        format.reset(GetParam().makeFormat());
    }

    // An unset variable becomes an empty path, so that no null pointer reaches the string
    // conversion.
    juce::String pluginPath() const
    {
        const char* path = std::getenv(GetParam().pathVariable);
        return path != nullptr ? juce::String::fromUTF8(path) : juce::String();
    }

    // Fills `description` for the caller, who can check it or load again with it. On failure it
    // records a test failure and returns null, which callers must check before going on.
    std::unique_ptr<juce::AudioPluginInstance> load(juce::PluginDescription& description)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile(found, pluginPath());
        if (found.size() != 1)
        {
            ADD_FAILURE() << found.size() << " plug-ins found in " << pluginPath();
            return nullptr;
        }
        description = *found[0];
        juce::String error;
        std::unique_ptr<juce::AudioPluginInstance> instance =
            format->createInstanceFromDescription(description, kSampleRate, kBlockSize, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    // Declared first, so it is built before the format and destroyed after it: the format needs
    // JUCE running for its whole life.
    juce::ScopedJuceInitialiser_GUI juce;
    q8m_test::TestDataFolder install;
    std::unique_ptr<juce::AudioPluginFormat> format;
};

TEST_P(PluginHostTest, AnnouncesItsIdentity)
{
    // `exists` accepts a directory too, which a VST3 bundle is.
    ASSERT_TRUE(juce::File(pluginPath()).exists()) << pluginPath();
    juce::PluginDescription description;
    const std::unique_ptr<juce::AudioPluginInstance> instance = load(description);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(description.name, "Q8M Electric Piano");
    EXPECT_EQ(description.manufacturerName, "Corvane");
    EXPECT_EQ(description.version, GetParam().version);
    EXPECT_TRUE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, 0);
    EXPECT_EQ(description.numOutputChannels, 2);
    if (juce::String(GetParam().name) == "VST3")
    {
        EXPECT_EQ(description.category, "Instrument|Synth");
    }
    EXPECT_TRUE(instance->acceptsMidi());
}

TEST_P(PluginHostTest, PlaysANoteAndRestoresItsState)
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance = load(description);
    ASSERT_NE(instance, nullptr);

    instance->enableAllBuses();
    // No inputs and two outputs, settled before `prepareToPlay` so that the plug-in prepares for
    // the layout the buffer below has.
    instance->setPlayConfigDetails(0, 2, kSampleRate, kBlockSize);
    instance->prepareToPlay(kSampleRate, kBlockSize);

    float peak = 0.0f;
    bool finite = true;
    juce::AudioBuffer<float> buffer(2, kBlockSize);
    for (int block = 0; block < kBlocks; ++block)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        // The note starts in the first block and no note-off follows, so the key stays down for
        // all 40 blocks.
        if (block == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
        instance->processBlock(buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < kBlockSize; ++i)
            {
                const float sample = buffer.getSample(channel, i);
                // Tracked apart from the peak because `std::max(peak, NaN)` returns `peak`: a NaN
                // would leave no trace there.
                finite = finite && std::isfinite(sample);
                peak = std::max(peak, std::abs(sample));
            }
    }
    EXPECT_TRUE(finite);
    EXPECT_GT(peak, 0.01f) << "the note sounds";
    EXPECT_LT(peak, 4.0f);

    // The state carries the parameters: a change made after saving is undone by restoring.
    juce::AudioProcessorParameter* send = findParameter(*instance, "Reverb Send");
    ASSERT_NE(send, nullptr);
    // Saved at 0.25, then moved to 0.75: a restore that did nothing would be off by 0.5, a hundred
    // times the tolerance.
    send->setValueNotifyingHost(0.25f);
    juce::MemoryBlock state;
    instance->getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);
    send->setValueNotifyingHost(0.75f);
    instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_NEAR(send->getValue(), 0.25f, 0.005f);

    instance->releaseResources();
    // `send` points into this instance and must not be used from here on. Only `state` and
    // `description` outlive it.
    instance.reset();

    // A new instance takes the state too.
    std::unique_ptr<juce::AudioPluginInstance> second = load(description);
    ASSERT_NE(second, nullptr);
    second->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    juce::AudioProcessorParameter* secondSend = findParameter(*second, "Reverb Send");
    ASSERT_NE(secondSend, nullptr);
    EXPECT_NEAR(secondSend->getValue(), 0.25f, 0.005f);
}

// Shows the editor in a window of its own, as a host does, and closes it; the second opening
// dispatches the window's messages for a while first.
TEST_P(PluginHostTest, OpensAndClosesTheEditor)
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance = load(description);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->hasEditor());
    // Both rounds use the same instance, so the second also shows that an editor can be made again
    // after one was closed.
    for (const bool dispatch : { false, true })
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        editor->addToDesktop(0);
        editor->setVisible(true);
        if (dispatch)
        {
            auto* manager = juce::MessageManager::getInstance();
            // Set up before the loop starts, since `runDispatchLoop` returns only once something
            // has asked it to stop.
            juce::Timer::callAfterDelay(300, [manager] { manager->stopDispatchLoop(); });
            manager->runDispatchLoop();
        }
        // The product's own editor, not the generic list: the window takes its logical size.
        EXPECT_EQ(editor->getWidth(), 800) << dispatch;
        EXPECT_EQ(editor->getHeight(), 550) << dispatch;
        editor->removeFromDesktop();
        // The processor must forget the editor before the pointer deletes it at the end of the
        // round; otherwise the next `createEditorIfNeeded` could hand back the old one.
        instance->editorBeingDeleted(editor.get());
    }
}

// The casts give both lambdas the exact return type of `makeFormat`, without which they would not
// convert to that function pointer.
INSTANTIATE_TEST_SUITE_P(
    Deliverables, PluginHostTest,
    testing::Values(Deliverable { "VST3", "Q8M_VST3_PLUGIN", "2.0.0",
                                  [] { return static_cast<juce::AudioPluginFormat*>(new juce::VST3PluginFormat()); } },
                    Deliverable { "VST2", "Q8M_VST2_PLUGIN", "2.0.0.0",
                                  [] { return static_cast<juce::AudioPluginFormat*>(new juce::VSTPluginFormat()); } }),
    [](const testing::TestParamInfo<Deliverable>& tested) { return std::string(tested.param.name); });
} // namespace
