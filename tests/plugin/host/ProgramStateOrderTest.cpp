// Drives the built VST3 plug-in, as a DAW does, through every order of program change, state
// restore, activation (which loads the sound banks; the next block hands them to the engine) and
// first block: whichever of the program change and the restore came last holds, with every
// value it brought, and is heard.

#include "../TestDataFolder.h"

#include "DataFolderMaker.h"
#include "Vst3Host.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kSoundingBlocks = 20;
// Long enough for the plug-in's own message thread to pass on what it was asked to.
constexpr int kSettleMs = 10;

enum class Step
{
    programChange,
    stateRestore,
    activation,
    firstBlock
};

const char* nameOf(Step step)
{
    switch (step)
    {
    case Step::programChange:
        return "program";
    case Step::stateRestore:
        return "state";
    case Step::activation:
        return "activate";
    case Step::firstBlock:
        return "block";
    }
    return "?";
}

std::string describe(const std::vector<Step>& steps)
{
    std::string text;
    for (Step step : steps)
        text += std::string(text.empty() ? "" : ", ") + nameOf(step);
    return text;
}

// Every parameter value of the plug-in's own state, by id, and the current preset's name.
std::map<juce::String, juce::String> parametersOf(const juce::MemoryBlock& component)
{
    std::map<juce::String, juce::String> values;
    const std::unique_ptr<juce::XmlElement> data =
        juce::AudioProcessor::getXmlFromBinary(component.getData(), static_cast<int>(component.getSize()));
    if (data == nullptr)
        return values;
    if (const juce::XmlElement* tree = data->getChildByName("Q8M_Parameters"))
        for (const juce::XmlElement* parameter : tree->getChildIterator())
            values[parameter->getStringAttribute("id")] = parameter->getStringAttribute("value");
    if (const juce::XmlElement* record = data->getChildByName("preset_data"))
        values["preset_data"] = record->getStringAttribute("name");
    return values;
}

// The session the state was saved in, and what the host can do to a new instance.
struct Session
{
    int program = -1; // of the saved state
    int other = -1;   // the one the host's program change chooses
    q8m_test::Vst3Host::SavedState state;
    std::map<juce::String, juce::String> saved;  // the plug-in's values in the saved state
    std::map<juce::String, juce::String> chosen; // its values right after choosing the other program
    std::vector<float> savedSound;
    std::vector<float> chosenSound;
};

// A host slow to answer the plug-in takes up its requests only after its next call.
class ProgramStateOrderTest : public testing::TestWithParam<bool>
{
protected:
    static void SetUpTestSuite()
    {
        const DataFolderMaker::Sources sources = DataFolderMaker::Sources::debian();
        if (!sources.m_fluid.existsAsFile() || !sources.m_timGm.existsAsFile())
            return;
        install = new q8m_test::TestDataFolder();
        std::ostringstream log;
        std::string error;
        made = DataFolderMaker::make(install->getDataFolder(), sources, log, error);
        EXPECT_TRUE(made) << error;
    }

    static void TearDownTestSuite()
    {
        delete install;
        install = nullptr;
    }

    void SetUp() override
    {
        if (install == nullptr)
            GTEST_SKIP() << "fluid-soundfont-gm and timgm6mb-soundfont are not installed";
        ASSERT_TRUE(made);
        const char* path = std::getenv("Q8M_VST3_PLUGIN");
        ASSERT_NE(path, nullptr);
        bundle = juce::File(juce::String::fromUTF8(path));
    }

    std::unique_ptr<q8m_test::Vst3Host> load()
    {
        std::string error;
        std::unique_ptr<q8m_test::Vst3Host> host = q8m_test::Vst3Host::load(bundle, error);
        EXPECT_NE(host, nullptr) << error;
        if (host != nullptr)
            host->setSlowToAnswer(GetParam());
        return host;
    }

    static int programNamed(q8m_test::Vst3Host& host, const juce::String& name)
    {
        const q8m_test::Vst3Host::Parameter* program = host.getProgramParameter();
        for (int i = 0; program != nullptr && i <= program->stepCount; ++i)
            if (host.textOf(*program, host.programValue(i)) == name)
                return i;
        return -1;
    }

    static void settle() { juce::Thread::sleep(kSettleMs); }

    static void chooseProgram(q8m_test::Vst3Host& host, int program)
    {
        host.call([&] { host.setParameter(*host.getProgramParameter(), host.programValue(program)); });
        settle();
    }

    static void runBlocks(q8m_test::Vst3Host& host, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            host.call([&] { host.process(kBlockSize); });
            settle();
        }
    }

    // Key 60 held for a while.
    static std::vector<float> render(q8m_test::Vst3Host& host)
    {
        std::vector<float> samples;
        host.call([&] { host.process(kBlockSize, 60, &samples); });
        for (int i = 1; i < kSoundingBlocks; ++i)
            host.call([&] { host.process(kBlockSize, 0, &samples); });
        return samples;
    }

    static double residualDb(const std::vector<float>& a, const std::vector<float>& b)
    {
        double signal = 0.0;
        double difference = 0.0;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        {
            signal += static_cast<double>(a[i]) * a[i];
            difference += static_cast<double>(a[i] - b[i]) * (a[i] - b[i]);
        }
        return 10.0 * std::log10((difference + 1e-30) / (signal + 1e-30));
    }

    // Classic Organ with its first control moved to 31, saved; and Church Organ, as choosing it
    // leaves a new instance.
    void makeSession(Session& session)
    {
        std::unique_ptr<q8m_test::Vst3Host> saving = load();
        ASSERT_NE(saving, nullptr);
        session.program = programNamed(*saving, "Classic Organ");
        session.other = programNamed(*saving, "Church Organ");
        ASSERT_GT(session.program, 0);
        ASSERT_GT(session.other, 0);
        const q8m_test::Vst3Host::Parameter* control = saving->findParameter("Q8M Control 1");
        ASSERT_NE(control, nullptr);
        saving->call([&] { saving->activate(kSampleRate, kBlockSize); });
        runBlocks(*saving, 1);
        chooseProgram(*saving, session.program);
        runBlocks(*saving, 1);
        saving->call([&] { saving->setParameter(*control, saving->valueForText(*control, "31")); });
        runBlocks(*saving, 2);
        saving->call([&] { session.state = saving->save(); });
        session.saved = parametersOf(session.state.component);
        ASSERT_EQ(session.saved["q8mcontrol1"], "31.0");
        ASSERT_EQ(session.saved["preset_data"], "Classic Organ");
        session.savedSound = render(*saving);
        saving.reset();

        std::unique_ptr<q8m_test::Vst3Host> choosing = load();
        ASSERT_NE(choosing, nullptr);
        chooseProgram(*choosing, session.other);
        choosing->call([&] { choosing->activate(kSampleRate, kBlockSize); });
        runBlocks(*choosing, 2);
        session.chosen = parametersOf(choosing->getComponentState());
        ASSERT_EQ(session.chosen["preset_data"], "Church Organ");
        session.chosenSound = render(*choosing);
        // The two are told apart by ear.
        ASSERT_GT(residualDb(session.savedSound, session.chosenSound), -6.0);
    }

    static void run(q8m_test::Vst3Host& host, Step step, const Session& session)
    {
        host.call([&] {
            switch (step)
            {
            case Step::programChange:
                host.setParameter(*host.getProgramParameter(), host.programValue(session.other));
                break;
            case Step::stateRestore:
                host.restore(session.state);
                break;
            case Step::activation:
                host.activate(kSampleRate, kBlockSize);
                break;
            case Step::firstBlock:
                host.process(kBlockSize);
                break;
            }
        });
        settle();
    }

    juce::File bundle;
    static q8m_test::TestDataFolder* install;
    static bool made;
};

q8m_test::TestDataFolder* ProgramStateOrderTest::install = nullptr;
bool ProgramStateOrderTest::made = false;

TEST_P(ProgramStateOrderTest, TheLastOfProgramChangeAndRestoreHoldsWithEveryValueInEveryOrder)
{
    Session session;
    makeSession(session);
    ASSERT_FALSE(HasFatalFailure());

    std::vector<Step> steps = { Step::programChange, Step::stateRestore, Step::activation, Step::firstBlock };
    int orders = 0;
    do
    {
        SCOPED_TRACE(describe(steps));
        ++orders;
        std::unique_ptr<q8m_test::Vst3Host> host = load();
        ASSERT_NE(host, nullptr);
        for (Step step : steps)
            run(*host, step, session);
        // A few blocks for whatever the host and the plug-in still had to tell each other.
        runBlocks(*host, 3);

        const bool restoredLast = std::find(steps.begin(), steps.end(), Step::stateRestore) >
                                  std::find(steps.begin(), steps.end(), Step::programChange);
        EXPECT_EQ(host->getControllerProgram(), restoredLast ? session.program : session.other);
        const std::map<juce::String, juce::String>& expected = restoredLast ? session.saved : session.chosen;
        const std::map<juce::String, juce::String> values = parametersOf(host->getComponentState());
        ASSERT_EQ(values.size(), expected.size());
        int differing = 0;
        for (const auto& [id, value] : expected)
            if (values.at(id) != value && ++differing <= 3)
                ADD_FAILURE() << id << " is " << values.at(id) << ", not " << value;
        EXPECT_EQ(differing, 0);

        const std::vector<float> sound = render(*host);
        const std::vector<float>& wanted = restoredLast ? session.savedSound : session.chosenSound;
        const std::vector<float>& unwanted = restoredLast ? session.chosenSound : session.savedSound;
        EXPECT_LT(residualDb(sound, wanted), -40.0);
        EXPECT_GT(residualDb(sound, unwanted), -6.0);
    } while (std::next_permutation(steps.begin(), steps.end()));
    EXPECT_EQ(orders, 24);
}

INSTANTIATE_TEST_SUITE_P(Host, ProgramStateOrderTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& tested) {
                             return std::string(tested.param ? "SlowToAnswer" : "QuickToAnswer");
                         });
} // namespace
