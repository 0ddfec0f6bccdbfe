/*
 * Follows processors from construction through prepare, blocks and state restore to destruction,
 * and checks when the engine and its fonts are built, kept or torn down. Much of this is read from
 * captured log lines: lifecycleLines filters them, and where the CapturedLog is created decides
 * which events a test sees. The engine sample rate is shared by the whole process, so the fixture
 * and one of the loops set it back to a known value. Other tests cover presets, saved state, bus
 * layouts and the standalone form, which loads its fonts on a thread and filters MIDI by a receive
 * channel.
 */
#include "ProcessorTestSupport.h"

#include "support/CapturedLog.h"
#include "cDspBase.h"
#include "cSynth.h"

#include <gtest/gtest.h>

#include <memory>

namespace q8m_test
{
namespace
{
using Lines = std::vector<std::string>;

// The loader's line per bank (it also writes one ending in "!!!").
bool isLoaderSummary(const std::string& line)
{
    // The space matters: a line ending in "!!!" has "!!" as its last two characters and so is not
    // taken for a summary.
    const std::string ending = " !";
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // prefix test. The length check comes before the subtraction, whose unsigned result would
    // otherwise wrap around for a very short line.
    return line.rfind("INFO Success Loading Font ", 0) == 0 && line.size() > ending.size() &&
           line.compare(line.size() - ending.size(), ending.size(), ending) == 0;
}

// The engine's life as the log tells it.
Lines lifecycleLines(const Lines& lines)
{
    // Keeps the order of the log and drops all other lines, so the tests can compare whole
    // sequences without depending on unrelated messages.
    Lines kept;
    for (const std::string& line : lines)
        if (line == "INFO Synth Engine Initialized!" || line == "INFO Synth Engine Term!" ||
            line.rfind("INFO Add font ", 0) == 0 || isLoaderSummary(line))
            kept.push_back(line);
    return kept;
}

class ProcessorLifecycleTest : public ProcessorTest
{
protected:
    // GoogleTest builds a new fixture for every test, so this runs before each one.
    ProcessorLifecycleTest()
    {
        // Every instance of the process shares the engine rate; start each test from the default.
        setEngineSampleRate(48000.0f);
    }

    std::string bankPath() const
    {
        // The fixture's installation folder decides this path, so expected log lines have to be
        // put together at run time.
        return install.getSoundFolder().getChildFile(TestDataFolder::kStandardBankName).getFullPathName().toStdString();
    }

    std::string fontLoadedLine() const { return "INFO Success Loading Font " + bankPath() + " !"; }
};

// One step of an engine's life: prepare at a rate, or run a block.
struct Step
{
    double rate; // 0 runs a block
};

TEST_F(ProcessorLifecycleTest, EngineIsBuiltOnceAndRebuiltOnlyForAnotherRate)
{
    // The font's file name is the full path it was loaded from.
    const std::string added = "INFO Add font " + bankPath() + " to synth.";
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> expected; // "LOADED" stands for the loader's success line
    };
    // The "Add font" line appears once a block has run, so each case ends with one. In the last
    // case both rates become the same 32-bit float: near 44100 neighbouring floats lie about 0.004
    // apart, far more than 1e-9, and the engine is not rebuilt.
    const Case cases[] = {
        { "first prepare at the default rate",
          { { 48000.0 }, { 0 } },
          { "LOADED", "INFO Synth Engine Initialized!", added } },
        { "same rate twice",
          { { 44100.0 }, { 0 }, { 44100.0 }, { 0 } },
          { "LOADED", "INFO Synth Engine Initialized!", added } },
        { "rate change: torn down, fonts handed over again, not reloaded",
          { { 44100.0 }, { 0 }, { 96000.0 }, { 0 } },
          { "LOADED", "INFO Synth Engine Initialized!", added, "INFO Synth Engine Term!",
            "INFO Synth Engine Initialized!", added } },
        { "rates equal as 32-bit floats",
          { { 44100.0 }, { 44100.0 + 1e-9 }, { 0 } },
          { "LOADED", "INFO Synth Engine Initialized!", added } },
    };

    for (const Case& test : cases)
    {
        // The case before may have left another rate behind, such as 96000, and the cases are
        // meant to start alike.
        setEngineSampleRate(48000.0f);
        Lines lines;
        {
            // Created before the log, so lines written during construction are not captured.
            auto processor = std::make_unique<AudioPluginAudioProcessor>();
            CapturedLog log;
            for (const Step& step : test.steps)
            {
                if (step.rate > 0.0)
                    processor->prepareToPlay(step.rate, 512);
                else
                    runBlock(*processor, 512);
            }
            // Read while the processor still lives; its destructor writes one more "Term" line,
            // which the expected lists leave out.
            lines = lifecycleLines(log.lines());
        }
        Lines expected;
        // Swaps the placeholder for the full line, which contains the bank's path.
        for (const std::string& line : test.expected)
            expected.push_back(line == "LOADED" ? fontLoadedLine() : line);
        EXPECT_EQ(lines, expected) << test.name;
    }
}

TEST_F(ProcessorLifecycleTest, DestructorTearsDownThePreparedEngineOnly)
{
    {
        auto unprepared = std::make_unique<AudioPluginAudioProcessor>();
        CapturedLog log;
        unprepared.reset();
        // Without a prepare there is no engine, so destruction leaves no lifecycle line.
        EXPECT_EQ(lifecycleLines(log.lines()), Lines());
    }
    auto prepared = std::make_unique<AudioPluginAudioProcessor>();
    prepared->prepareToPlay(48000.0, 256);
    // Starts after prepareToPlay, so the loading and "Initialized" lines stay out and only the
    // teardown remains.
    CapturedLog log;
    prepared.reset();
    EXPECT_EQ(lifecycleLines(log.lines()), Lines({ "INFO Synth Engine Term!" }));
}

TEST_F(ProcessorLifecycleTest, EngineFollowsItsOwnRateWhateverAnotherInstanceSetMeanwhile)
{
    AudioPluginAudioProcessor first;
    AudioPluginAudioProcessor second;
    first.prepareToPlay(44100.0, 512);
    // Kept to compare addresses: the same pointer after the next prepare means that the engine was
    // not replaced.
    cSynth* const firstEngine = first.getSynth();
    second.prepareToPlay(48000.0, 512);
    // The free function reads the rate shared by the process, while the member of the same name
    // used below reports the processor's own engine. The test depends on the two being different
    // here, hence the ASSERT.
    ASSERT_EQ(getEngineSampleRate(), 48000.0f);

    // The shared rate says 48000, but this engine was built for 44100: it stays.
    first.prepareToPlay(44100.0, 512);
    EXPECT_EQ(first.getSynth(), firstEngine);
    EXPECT_EQ(first.getEngineSampleRate(), 44100.0);

    // The shared rate already is 48000, yet this engine runs at 44100: it is rebuilt.
    CapturedLog log;
    first.prepareToPlay(48000.0, 512);
    // The fonts are neither loaded again nor added yet: no summary line appears, and "Add font"
    // would need a block.
    EXPECT_EQ(lifecycleLines(log.lines()), Lines({ "INFO Synth Engine Term!", "INFO Synth Engine Initialized!" }));
    EXPECT_EQ(first.getEngineSampleRate(), 48000.0);
}

TEST_F(ProcessorLifecycleTest, PrepareRecordsHostAndEngineFigures)
{
    AudioPluginAudioProcessor processor;
    EXPECT_EQ(processor.getSynth(), nullptr);
    // Stays at -1 until a channel count is known; after the block below it is 2.
    EXPECT_EQ(processor.getHostChannelCount(), -1);
    processor.prepareToPlay(44100.0, 300);
    EXPECT_EQ(processor.getHostSampleRate(), 44100.0);
    EXPECT_EQ(processor.getHostBlockSize(), 300);
    EXPECT_EQ(processor.getEngineSampleRate(), 44100.0);
    // The engine works in blocks of 64 frames even though the host asked for 300.
    EXPECT_EQ(processor.getEngineBlockSize(), 64);
    runBlock(processor, 300);
    EXPECT_EQ(processor.getHostChannelCount(), 2);
    // The processor's figure has to agree with what its engine reports after the block.
    EXPECT_EQ(processor.getNumEffectsInUse(), processor.getSynth()->getEffectsJobCount());
}

TEST_F(ProcessorLifecycleTest, BeforeTheFirstPrepareBlocksAreSilentAndMidiIsLeftAlone)
{
    AudioPluginAudioProcessor processor;
    juce::AudioBuffer<float> buffer(2, 128);
    // Filled with a non-zero value, so that silence afterwards proves the processor cleared the
    // buffer instead of leaving it untouched.
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), 0.5f, 128);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 10);
    processor.processBlock(buffer, midi);
    EXPECT_EQ(buffer.getMagnitude(0, 128), 0.0f);
    EXPECT_EQ(midi.getNumEvents(), 1);
    EXPECT_EQ(processor.getCpuLoad(), 0.0);
    EXPECT_EQ(processor.getNumVoicesInUse(), 0);
    EXPECT_EQ(processor.getControlNames(), juce::StringArray({ "None", "None", "None", "None", "None", "None" }));
}

TEST_F(ProcessorLifecycleTest, IdentityAndBuses)
{
    AudioPluginAudioProcessor processor;
    EXPECT_EQ(processor.getName(), "Q8M Electric Piano");
    EXPECT_TRUE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ(processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ(processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");

    // Builds a layout from one output set and an optional input set. An empty {} is a disabled set
    // and adds no input bus at all.
    const auto layout = [](juce::AudioChannelSet output, juce::AudioChannelSet input) {
        juce::AudioProcessor::BusesLayout buses;
        buses.outputBuses.add(output);
        if (!input.isDisabled())
            buses.inputBuses.add(input);
        return buses;
    };
    // The output decides: stereo is accepted with no input and even with a 5.1 input, while mono,
    // 5.1 and a layout without any output are refused.
    EXPECT_TRUE(processor.isBusesLayoutSupported(layout(juce::AudioChannelSet::stereo(), {})));
    EXPECT_TRUE(processor.isBusesLayoutSupported(
        layout(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point1())));
    EXPECT_FALSE(processor.isBusesLayoutSupported(layout(juce::AudioChannelSet::mono(), {})));
    EXPECT_FALSE(processor.isBusesLayoutSupported(layout(juce::AudioChannelSet::create5point1(), {})));
    EXPECT_FALSE(processor.isBusesLayoutSupported(juce::AudioProcessor::BusesLayout()));
}

TEST_F(ProcessorLifecycleTest, WithoutPresetsOneNamedProgramIsAnnounced)
{
    AudioPluginAudioProcessor processor;
    // JUCE expects a processor to report at least one program, even when there are no presets.
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getLastProgramIndex(), 0);
    // The fallback name is the index plus one, without a range check: -1 gives "Program 0" and 5
    // gives "Program 6".
    EXPECT_EQ(processor.getProgramName(-1), "Program 0");
    EXPECT_EQ(processor.getProgramName(5), "Program 6");
    processor.setCurrentProgram(3); // ignored
    EXPECT_EQ(processor.getCurrentProgram(), 0);
}

TEST_F(ProcessorLifecycleTest, ConstructionReportsAMissingPresetFileOnlyInTheLog)
{
    const juce::File presets = install.getDataFolder().getChildFile("Preset");
    presets.createDirectory();
    // Lists a preset whose file is never written, so the database can be read but loading its
    // first entry fails.
    presets.getChildFile("presets.qvdb").replaceWithText(R"({"presets": [{"name": "Gone", "filename": "gone.qvb"}]})");

    // Opened before the processor is made, because the preset is loaded inside the constructor.
    CapturedLog log({ 3 });
    AudioPluginAudioProcessor processor;
    const Lines lines = log.lines();
    // The failed load does not remove the entry: it still counts as a program and keeps its name.
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getProgramName(0), "Gone");
    // An ASSERT, because the lines are indexed next and a shorter list would be read out of range.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "ERROR Couldn't find preset file " + presets.getChildFile("gone.qvb").getFullPathName().toStdString());
    EXPECT_EQ(lines[1], "ERROR Error loading preset Gone");
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 0) << "no alert";
}

TEST_F(ProcessorLifecycleTest, ConstructionLoadsTheFirstPresetIntoTheParameters)
{
    const juce::File presets = install.getDataFolder().getChildFile("Preset");
    presets.createDirectory();
    presets.getChildFile("presets.qvdb")
        .replaceWithText(
            R"({"presets": [{"name": "Warm", "filename": "warm.qvb"}, {"name": "Bright", "filename": "bright.qvb"}]})");
    {
        // The database already names warm.qvb, but this processor is the one that writes it, from
        // its own parameter tree. Its scope ends before the processor under test is made. No
        // bright.qvb is needed, as construction loads just the first preset.
        AudioPluginAudioProcessor source;
        setParameter(source, "soundId", 2.0f);
        setParameter(source, "revSend", 77.0f);
        source.getParameterTree().copyState().createXml()->writeTo(presets.getChildFile("warm.qvb"));
    }

    RecordingProcessor processor;
    EXPECT_EQ(processor.getNumPrograms(), 2);
    EXPECT_EQ(getParameter(processor, "revSend"), 77.0f);
    EXPECT_EQ(processor.getPresetDatabase().currentPreset.name, "Warm");

    // Its sound is the first thing the engine hears.
    processor.recordRenders = false;
    processor.prepareToPlay(48000.0, 512);
    runBlock(processor, 512);
    const Lines events = processor.take();
    ASSERT_GE(events.size(), 3u);
    // The sound id set to 2 above reaches the engine as program 1, one lower. The two entries
    // before it are not checked; the size check keeps the index in range.
    EXPECT_EQ(events[2], "pc 1");
}

TEST_F(ProcessorLifecycleTest, StateRoundTripsAndTheOlderFormIsRead)
{
    AudioPluginAudioProcessor processor;
    setParameter(processor, "masterCoarse", -5.0f);
    setParameter(processor, "revType", 7.0f);
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    // Decodes the blob with JUCE's own reader to check its form: a "data" root with the parameter
    // tree as a child.
    const std::unique_ptr<juce::XmlElement> xml =
        juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("data"));
    ASSERT_NE(xml->getChildByName("Q8M_Parameters"), nullptr);

    // Restoring into a new processor shows that the values come from the blob and not from what
    // the first one still holds.
    AudioPluginAudioProcessor restored;
    restored.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(getParameter(restored, "masterCoarse"), -5.0f);
    EXPECT_EQ(getParameter(restored, "revType"), 7.0f);

    // The bare parameter tree of older versions.
    juce::MemoryBlock older;
    // Writes the child alone, so the parameter tree itself becomes the root instead of "data".
    juce::AudioProcessor::copyXmlToBinary(*xml->getChildByName("Q8M_Parameters"), older);
    AudioPluginAudioProcessor fromOlder;
    fromOlder.setStateInformation(older.getData(), static_cast<int>(older.getSize()));
    EXPECT_EQ(getParameter(fromOlder, "masterCoarse"), -5.0f);

    // Anything else is ignored.
    const char junk[] = "not a state";
    // The size includes the terminating zero. The value restored just before has to survive, so
    // junk neither changes nor resets the parameters.
    fromOlder.setStateInformation(junk, sizeof(junk));
    EXPECT_EQ(getParameter(fromOlder, "masterCoarse"), -5.0f);
}

// Blobs in the saved form whose text the XML parser would loop on, read past or expand: each is
// ignored, and the processor keeps its parameters and still restores a good state.
TEST_F(ProcessorLifecycleTest, BrokenStateBlobsAreIgnored)
{
    AudioPluginAudioProcessor processor;
    setParameter(processor, "masterCoarse", -5.0f);
    // Builds a blob by hand: four magic bytes, a four-byte length and the text without a
    // terminating zero. The length is copied in the machine's byte order, so it matches the saved
    // form on little-endian machines.
    const auto blobOf = [](const std::string& text) {
        juce::MemoryBlock blob;
        blob.append("\x56\x43\x32\x21", 4); // the saved form's magic number
        const auto length = static_cast<std::uint32_t>(text.size());
        blob.append(&length, 4);
        blob.append(text.data(), text.size());
        return blob;
    };
    // Left open on purpose, so that each use adds its own ending. Its value 3 differs from the -5
    // set above, so a tree that was read in spite of its broken end would show up.
    const std::string tree = "<Q8M_Parameters><PARAM id=\"masterCoarse\" value=\"3\"/>";
    const std::string texts[] = {
        "<data>\n<?xml version=\"1.0\"?>text</data>",
        "<data>&#x",
        "<!DOCTYPE data [<!ENTITY e \"&e;&e;\">]><data>&e;</data>",
        "<data name=\"\xC1\x8B\xF8\"/>",
        tree + "<?pi?>x</Q8M_Parameters>",
    };
    // The same processor takes all the texts in turn, so each call also shows that the one before
    // left it usable.
    for (const std::string& text : texts)
    {
        const juce::MemoryBlock blob = blobOf(text);
        processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        EXPECT_EQ(getParameter(processor, "masterCoarse"), -5.0f) << text;
    }
    // The counterpart to the loop: the same builder and the same tree, now closed properly, do
    // change the value to 3. This shows that the others were turned down for their text and not
    // for a wrong header.
    const juce::MemoryBlock good = blobOf(tree + "</Q8M_Parameters>");
    processor.setStateInformation(good.getData(), static_cast<int>(good.getSize()));
    EXPECT_EQ(getParameter(processor, "masterCoarse"), 3.0f);
}

// Standalone processors: the wrapper type is the one of the next processor made.
class StandaloneProcessorTest : public ProcessorTest
{
protected:
    StandaloneProcessorTest()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    }
    // Puts the type back, so that processors made by later tests in this process are not
    // standalone ones.
    ~StandaloneProcessorTest() override
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    }

    // Writes the settings file that a processor made afterwards starts from, so the tests call it
    // before they construct one.
    void writeReceiveChannel(int channel)
    {
        const juce::File file = install.getUserFolder().getChildFile("Setting/settings.xml");
        file.getParentDirectory().createDirectory();
        file.replaceWithText("<settings version=\"1.0\"><channel value=\"" + juce::String(channel) +
                             "\"/><updatecheck value=\"1\"/></settings>");
    }
};

TEST_F(ProcessorLifecycleTest, PluginsLoadTheirFontsAtTheFirstPrepare)
{
    AudioPluginAudioProcessor processor;
    EXPECT_FALSE(processor.getSoundfontLoadingThread().isStarted());
    EXPECT_EQ(processor.getWrapperTypeName(), "Undefined");
    processor.prepareToPlay(48000.0, 512);
    // Nothing waits in between, so the loading has to be finished by the time prepareToPlay
    // returns.
    EXPECT_TRUE(processor.getSoundfontLoadingThread().isFinished());
    runBlock(processor, 512);
    EXPECT_EQ(processor.getSynth()->getFontList()->size(), 1u);
}

// The CLAP wrapper sets the build flag before it makes its processors; JUCE has no CLAP wrapper
// type, so only an undefined wrapper type is named after the flag.
TEST_F(ProcessorLifecycleTest, ProcessorsMadeForTheClapBuildNameItAsTheirWrapper)
{
    // The flag is global to the process, so its old value is put back below. The checks in between
    // are EXPECTs, which let the test go on to that line even when they fail.
    const bool saved = clap_juce_extensions::clap_properties::building_clap;
    clap_juce_extensions::clap_properties::building_clap = true;
    {
        AudioPluginAudioProcessor clap;
        EXPECT_TRUE(clap.is_clap);
        EXPECT_EQ(clap.getWrapperTypeName(), "CLAP");
        // With the flag still set, a known wrapper type wins: this processor is named VST3. The
        // type is put back right after construction so that it does not reach the last processor.
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_VST3);
        AudioPluginAudioProcessor vst3;
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        EXPECT_EQ(vst3.getWrapperTypeName(), "VST3");
    }
    clap_juce_extensions::clap_properties::building_clap = saved;
    // Made after the flag is restored; the expected name "Undefined" relies on the flag having
    // been off when the test began.
    AudioPluginAudioProcessor other;
    EXPECT_FALSE(other.is_clap);
    EXPECT_EQ(other.getWrapperTypeName(), "Undefined");
}

TEST_F(StandaloneProcessorTest, LoadingThreadStartsAtConstructionAndFontsFollowItsEnd)
{
    AudioPluginAudioProcessor processor;
    EXPECT_TRUE(processor.getSoundfontLoadingThread().isStarted());
    EXPECT_EQ(processor.getWrapperTypeName(), "Standalone");
    // Waits for up to ten seconds. The result is not used; the ASSERT below catches a timeout.
    processor.getSoundfontLoadingThread().waitForThreadToExit(10000);
    ASSERT_TRUE(processor.getSoundfontLoadingThread().isFinished());

    // Finished before any engine existed: the notice finds no engine, prepare marks the fonts.
    runQueuedMessagesOnce();
    processor.prepareToPlay(44100.0, 512);
    runBlock(processor, 512);
    ASSERT_NE(processor.getSynth(), nullptr);
    EXPECT_EQ(processor.getSynth()->getFontList()->size(), 1u);
}

TEST_F(StandaloneProcessorTest, KeyboardChannelFollowsTheReceiveChannel)
{
    {
        AudioPluginAudioProcessor any;
        // With no receive channel stored, the keyboard plays on channel 1 and its mask has all 16
        // channel bits set.
        EXPECT_EQ(any.getKeyboardMidiChannel(), 1);
        EXPECT_EQ(any.getKeyboardMidiChannelMask(), 0xFFFF);
    }
    // Set again so that the second processor is a standalone one as well.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    writeReceiveChannel(5);
    AudioPluginAudioProcessor five;
    EXPECT_EQ(five.getKeyboardMidiChannel(), 5);
    // Channel n has bit n - 1, so channel 5 gives 1 << 4 = 0x0010.
    EXPECT_EQ(five.getKeyboardMidiChannelMask(), 0x0010);
}

TEST_F(StandaloneProcessorTest, ReceiveChannelChangeSendsAllNotesOffOnceAtTheNextBlock)
{
    writeReceiveChannel(3);
    RecordingProcessor processor;
    processor.recordRenders = false;
    // Lets the loader finish first, so the fonts cannot arrive in one of the later blocks whose
    // journals are compared.
    processor.getSoundfontLoadingThread().waitForThreadToExit(10000);
    processor.prepareToPlay(48000.0, 512);
    runBlock(processor, 512);
    processor.take();

    processor.getSettings().setMidiChannel(5);
    processor.getGlobalMessages().postMessage({ GlobalMessages::settingsChanged, 0 });
    runBlock(processor, 512);
    // Notes begun on channel 3 could no longer be ended once its note-offs are filtered out, so
    // the engine gets all notes off at the change. The empty journal of the next block shows that
    // it is sent once.
    EXPECT_EQ(processor.take(), Lines({ "cc 123 0" }));
    runBlock(processor, 512);
    EXPECT_EQ(processor.take(), Lines());

    // Channel 5 from now on.
    runBlock(processor, 64,
             { { 0, juce::MidiMessage::noteOn(3, 60, 1.0f) }, { 1, juce::MidiMessage::noteOn(5, 61, 1.0f) } });
    // The note on channel 3 is dropped. Full velocity 1.0 is 127 in MIDI, which the default curve
    // turns into 126.
    EXPECT_EQ(processor.take(), Lines({ "noteOn 61 126" }));
}

TEST_F(StandaloneProcessorTest, ReceiveChannelFollowsTheSettingWithoutASettingsMessage)
{
    writeReceiveChannel(3);
    RecordingProcessor processor;
    processor.recordRenders = false;
    processor.getSoundfontLoadingThread().waitForThreadToExit(10000);
    processor.prepareToPlay(48000.0, 512);
    runBlock(processor, 512);
    processor.take();

    // Whoever changes the setting, the next block filters by it.
    processor.getSettings().setMidiChannel(5);
    runBlock(processor, 64,
             { { 0, juce::MidiMessage::noteOn(3, 60, 1.0f) }, { 1, juce::MidiMessage::noteOn(5, 61, 1.0f) } });
    // No message was posted, so the block itself notices the new channel. All notes off comes
    // first; after the note it would end key 61 at once.
    EXPECT_EQ(processor.take(), Lines({ "cc 123 0", "noteOn 61 126" }));
}
} // namespace
} // namespace q8m_test
