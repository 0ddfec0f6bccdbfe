/*
 * Drives one synth channel through its MIDI handlers and checks which preset and model it picks,
 * what it stores and which parameters it records. The channel works against a fake container
 * holding a real renderer, voice factory, tuning and parameter store, so results are read there as
 * well as from the channel. Fonts go into the container first; attachPreset or a program change
 * then looks for a preset and puts a model into the channel's pipe. Tests that count voices also
 * render blocks, because a released voice needs some audio time to end.
 */
#include "cSynthChannel.h"

#include "EngineRateGuard.h"
#include "SynthTestSupport.h"
#include "cPluginBase.h"
#include "cPluginInterface.h"
#include "cPluginMute.h"
#include "cXPreset.h"
#include "support/CapturedLog.h"
#include "support/TestBank.h"
#include "cAudioProcessorThread.h"
#include "cPrmItem.h"
#include "cPrmMap.h"
#include "cPrmSynth.h"
#include "cPrmSynthTuning.h"
#include "cSynthSharedMap.h"
#include "cSynthVoiceFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using synthtest::linesStartingWith;

// What a channel asks of its synth, without a synth: a renderer, voices, tuning, parameters.
class FakeSynth : public cSynthChannelContainer
{
public:
    FakeSynth()
    {
        // Participation is settled before the workers start, and both happen before the fixture
        // builds the channel that uses this renderer.
        m_renderer.setMasterParticipates(true);
        m_renderer.startWorkers();
    }

    cAudioProcessorThread* getAudioProcessor() override { return &m_renderer; }
    const std::vector<cXfont*>* getFontList() override { return &m_fonts; }
    cSynthVoiceFactory* getVoiceFactory() override { return m_factory.get(); }
    cPrmSynthTuning* getTuning() override { return &m_tuning; }
    cPrmSynth* getPrmSynth() override { return &m_parameters; }
    cSynthSharedObject* getSharedObject(std::string_view name) override { return m_shared.getSharedObject(name); }

    // Moves the renderer on by whole blocks. The samples land in stack buffers and are dropped,
    // since these tests look at note and voice counts and not at the sound.
    void render(int blocks)
    {
        float left[kDspBlockSize];
        float right[kDspBlockSize];
        float* outputs[] = { left, right };
        for (int b = 0; b < blocks; ++b)
            m_renderer.process(outputs, kDspBlockSize);
    }

    // The renderer may still reach the voices while it goes: they outlive it.
    std::unique_ptr<cSynthVoiceFactory> m_factory = std::make_unique<cSynthVoiceFactory>();
    cAudioProcessorThread m_renderer;
    // Borrowed pointers in the order the fonts were added. The order matters: when two fonts hold
    // the same program, the later one is chosen.
    std::vector<cXfont*> m_fonts;
    cPrmSynthTuning m_tuning;
    cPrmSynth m_parameters;
    cSynthSharedMap m_shared;
};

// A bank of one looping sine over every key, under the program and bank MSB given.
std::unique_ptr<cXfont> bankWith(const std::string& presetName, int program, int bankMsb = 0, int pluginType = 0)
{
    TestBank bank(presetName + " Bank");
    const int tone = bank.addSine("Tone");
    bank.addPreset(presetName, program, bankMsb).pluginType(pluginType).addZone(tone);
    return bank.load();
}

// Holds the synth side and one channel, numbered 3 so that a mix-up with channel 0 would show in
// the parameter maps and log lines. No font is present and no preset attached until a test asks
// for it.
class SynthChannelTest : public testing::Test
{
protected:
    static constexpr std::uint32_t kChannelNumber = 3;

    SynthChannelTest()
    {
        // The container is set after construction, so the channel's constructor has to manage
        // without one. The first test relies on the same thing.
        m_channel = std::make_unique<cSynthChannel>();
        m_channel->setChannelNumber(kChannelNumber);
        m_channel->setContainer(&m_synth);
    }

    ~SynthChannelTest() override
    {
        // The channel's models hand their hosts to the renderer: it goes first.
        m_channel.reset();
    }

    void addFont(std::unique_ptr<cXfont> font)
    {
        // A fatal assertion leaves only this helper, not the calling test. A bank that failed to
        // load therefore adds nothing to either list, and the test goes on without it.
        ASSERT_NE(font, nullptr);
        // The raw pointer is taken before the move. Moving the unique_ptr hands over ownership but
        // leaves the font at the same address, so the borrowed pointer stays good while m_fonts
        // holds it.
        m_synth.m_fonts.push_back(font.get());
        m_fonts.push_back(std::move(font));
    }

    void noteOn(int key, int velocity) { m_channel->onNoteOn(cMidiEventNoteOn(kChannelNumber, key, velocity)); }
    void noteOff(int key, int velocity) { m_channel->onNoteOff(cMidiEventNoteOff(kChannelNumber, key, velocity)); }
    void control(int controller, int value)
    {
        m_channel->onControlChange(cMidiEventControlChange(kChannelNumber, controller, value));
    }
    void program(int number) { m_channel->onProgramChange(cMidiEventProgramChange(kChannelNumber, number)); }

    int channelParameter(int id) const
    {
        // Reads the synth's parameter store and not the channel, so the value shows what the
        // channel has written under its own number.
        return m_synth.m_parameters.getParameter(cPrmMapSel(cPrmItem::kKindChannel, kChannelNumber), id);
    }
    int patchParameter(int id) const
    {
        return m_synth.m_parameters.getParameter(cPrmMapSel(cPrmItem::kKindPatch, kChannelNumber), id);
    }

    // New models go to the end of the pipe, behind older ones that may still have notes to finish,
    // so the last entry is the current one. The pipe must not be empty: with a count of 0 the
    // index would be -1.
    const cPluginInterface* newestModel() const
    {
        const cPluginPipe& pipe = m_channel->getPipe();
        return pipe.getPlugin(pipe.getCount() - 1);
    }
    const cPluginPipeKeyboard* newestKeyboard() const
    {
        const cPluginPipe& pipe = m_channel->getPipe();
        return pipe.getKeyboard(pipe.getCount() - 1);
    }

    // Declared first, so the rate is in force before the renderer and the channel are built and
    // until both are gone.
    EngineRateGuard m_rate { 48000.0f };
    FakeSynth m_synth;
    std::vector<std::unique_ptr<cXfont>> m_fonts;
    std::unique_ptr<cSynthChannel> m_channel;
};

TEST_F(SynthChannelTest, AChannelIsBuiltWithTheMuteModelAndNoPreset)
{
    // The capture has to exist before the channel, because the expected line is logged during
    // construction. That is also why the test builds its own channel: the fixture's was made
    // before the test body began.
    CapturedLog log;
    cSynthChannel channel;
    const std::vector<std::string> lines = log.lines();

    EXPECT_EQ(channel.getPluginType(), cSynthChannel::kNoPresetPluginType);
    EXPECT_EQ(channel.getPreset(), nullptr);
    ASSERT_EQ(channel.getPipe().getCount(), 1);
    EXPECT_NE(dynamic_cast<const cPluginMute*>(channel.getPipe().getPlugin(0)), nullptr);
    EXPECT_EQ(linesStartingWith(lines, "INFO Selected New Plugin"),
              std::vector<std::string> { "INFO Selected New Plugin: Mute" });
}

TEST_F(SynthChannelTest, AttachFindsThePresetOfTheCurrentProgramAndItsModel)
{
    addFont(bankWith("Keys", 0));

    CapturedLog log;
    m_channel->attachPreset();
    const std::vector<std::string> lines = log.lines();

    // Stops here when no preset was found, since the next line reads through the pointer.
    ASSERT_NE(m_channel->getPreset(), nullptr);
    EXPECT_EQ(m_channel->getPreset()->m_name, "Keys");
    EXPECT_EQ(m_channel->getPluginType(), 0);
    EXPECT_NE(dynamic_cast<const cPluginBase*>(newestModel()), nullptr);
    EXPECT_EQ(dynamic_cast<const cPluginMute*>(newestModel()), nullptr);
    EXPECT_EQ(linesStartingWith(lines, "INFO Changed Preset"),
              std::vector<std::string> { "INFO Changed Preset \"Keys\" on Channel 3: (0,0,0)" });
    EXPECT_EQ(linesStartingWith(lines, "INFO Selected New Plugin"),
              std::vector<std::string> { "INFO Selected New Plugin: Standard" });
}

TEST_F(SynthChannelTest, AProgramWithoutPresetSelectsTheMuteModelAndTheDefaultTable)
{
    addFont(bankWith("Keys", 0));
    m_channel->attachPreset();
    // Sent while the old preset is attached. The value 40 has to survive the failed lookup and
    // turn up as the send level in ids 3, 203 and 403.
    control(91, 40);

    CapturedLog log;
    program(9);
    const std::vector<std::string> lines = log.lines();

    EXPECT_EQ(m_channel->getPreset(), nullptr);
    // The number is spelled out here, where the construction test compares with the constant, so a
    // changed constant would be noticed.
    EXPECT_EQ(m_channel->getPluginType(), 17);
    EXPECT_NE(dynamic_cast<const cPluginMute*>(newestModel()), nullptr);
    EXPECT_EQ(linesStartingWith(lines, "INFO Preset Not Found"),
              std::vector<std::string> { "INFO Preset Not Found on Channel 3: (9,0,0)" });

    // Every block Thru, switched on, level 127; the send levels follow controller 91.
    for (int base : { 0, 200, 400 })
    {
        SCOPED_TRACE(base);
        EXPECT_EQ(channelParameter(base + 0), 0);
        EXPECT_EQ(channelParameter(base + 1), 1);
        EXPECT_EQ(channelParameter(base + 2), 127);
        EXPECT_EQ(channelParameter(base + 3), 40);
    }
    for (int id = 0; id <= 6; ++id)
        EXPECT_EQ(patchParameter(id), 0) << id;
}

// The preset asks for send levels 10 and 20, but controller 91 stands at 100 and overrides them in
// all three blocks. The other settings come through: level 90 in id 2, controls 0 and 5 in the
// patch ids of the same number, and the plugin type 2 in patch id 6.
TEST_F(SynthChannelTest, AProgramChangeRecordsThePresetSettingsWithControllerNinetyOneAsSendLevels)
{
    TestBank bank;
    const int tone = bank.addSine("Tone");
    bank.addPreset("Set", 4)
        .pluginType(2)
        .setting(sf2::kEffectCommonA + 2, 90)
        .setting(sf2::kEffectCommonA + 3, 10)
        .setting(sf2::kEffectCommonC + 3, 20)
        .control(0, 5)
        .control(5, 29)
        .addZone(tone);
    addFont(bank.load());
    control(91, 100);

    program(4);

    EXPECT_EQ(channelParameter(2), 90);
    for (int id : { 3, 203, 403 })
        EXPECT_EQ(channelParameter(id), 100) << id;
    EXPECT_EQ(patchParameter(0), 5);
    EXPECT_EQ(patchParameter(5), 29);
    EXPECT_EQ(patchParameter(6), 2);
    EXPECT_EQ(m_channel->getPluginType(), 2);
}

TEST_F(SynthChannelTest, WhenTwoFontsHoldTheProgramTheLaterOneWins)
{
    addFont(bankWith("Earlier", 5));
    addFont(bankWith("Later", 5));

    program(5);

    ASSERT_NE(m_channel->getPreset(), nullptr);
    EXPECT_EQ(m_channel->getPreset()->m_name, "Later");
}

TEST_F(SynthChannelTest, BankSelectTakesEffectAtTheNextProgramChange)
{
    addFont(bankWith("Bank0", 5, 0));
    addFont(bankWith("Bank1", 5, 1));
    addFont(bankWith("Lsb7", 5, 1));
    // Until this call the third font answers to the same program and bank as the second, and being
    // later it would win. Its block of 7 makes it reachable only once controller 32 has asked for
    // 7.
    m_fonts.back()->setBlock(7);
    program(5);
    ASSERT_NE(m_channel->getPreset(), nullptr);
    ASSERT_EQ(m_channel->getPreset()->m_name, "Bank0");
    const cPluginInterface* model = newestModel();

    // Changes the requested program only. The current one keeps bank 0, and the unchanged model
    // pointer shows that nothing was rebuilt.
    control(0, 1);
    EXPECT_EQ(m_channel->getPreset()->m_name, "Bank0");
    EXPECT_EQ(newestModel(), model);
    EXPECT_EQ(m_channel->getRequestedProgram().m_bankMsb, 1);
    EXPECT_EQ(m_channel->getCurrentProgram().m_bankMsb, 0);

    // The program number is 5 as before, but the requested bank now differs, and that is enough to
    // count as a change.
    program(5);
    EXPECT_EQ(m_channel->getPreset()->m_name, "Bank1");

    // Bank MSB 1 is still requested from above, so this selects program 5, MSB 1, LSB 7.
    control(32, 7);
    program(5);
    EXPECT_EQ(m_channel->getPreset()->m_name, "Lsb7");
}

TEST_F(SynthChannelTest, TheSameProgramAgainKeepsTheModel)
{
    addFont(bankWith("Zero", 0));
    addFont(bankWith("Five", 5));
    m_channel->attachPreset();
    const cPluginInterface* first = newestModel();

    // The current program starts as 0, 0, 0: a first program change to it changes nothing.
    CapturedLog log;
    program(0);
    EXPECT_TRUE(linesStartingWith(log.lines(), "INFO Selected New Plugin").empty());
    EXPECT_EQ(newestModel(), first);

    program(5);
    const cPluginInterface* five = newestModel();
    EXPECT_NE(five, first);
    // A second capture begins after the switch to program 5, so the line logged by that switch is
    // not counted against the repeat.
    CapturedLog again;
    program(5);
    EXPECT_TRUE(linesStartingWith(again.lines(), "INFO Selected New Plugin").empty());
    EXPECT_EQ(newestModel(), five);
}

TEST_F(SynthChannelTest, AProgramChangeResetsTheSixControlControllersOnlyWhenTheProgramChanges)
{
    addFont(bankWith("Five", 5));
    // Zero is used because it differs from the reset value 64, so a reset cannot be missed.
    for (int controller = 106; controller <= 111; ++controller)
        control(controller, 0);

    program(0); // the current program already
    EXPECT_EQ(m_channel->getMidiChannel()->getController(106), 0);

    program(5);
    for (int controller = 106; controller <= 111; ++controller)
        EXPECT_EQ(m_channel->getMidiChannel()->getController(controller), 64) << controller;
}

// One controller message and the state expected after it. The three results are checked together,
// so a message that lands on the wrong controller shows up as well.
struct ControllerCase
{
    int controller;
    int value;
    int storedDamper; // controller 64 afterwards
    int modelDamper;  // what the newest model's keyboard saw
    int requestedMsb; // bank MSB requested afterwards
};

class SynthChannelControllerTest
    : public SynthChannelTest
    , public testing::WithParamInterface<ControllerCase>
{};

TEST_P(SynthChannelControllerTest, OnlyControllersZeroToOneTwentySevenAreStoredAndForwardedClamped)
{
    const ControllerCase& c = GetParam();
    addFont(bankWith("Keys", 0));
    m_channel->attachPreset();

    // Clamping and cutting off bits give different results here: 300 clamps to 127, while its low
    // byte is 44; 200 clamps to 127, while its low seven bits are 72.
    control(c.controller, c.value);

    EXPECT_EQ(m_channel->getMidiChannel()->getController(64), c.storedDamper);
    EXPECT_EQ(newestKeyboard()->getDamperValue(), c.modelDamper);
    EXPECT_EQ(m_channel->getRequestedProgram().m_bankMsb, c.requestedMsb);
}

// The out-of-range numbers carry the value 127 and expect a damper of 0. If the number were
// narrowed to a byte before the range check, 320 - 256 and -192 + 256 would both give 64 and press
// the pedal.
INSTANTIATE_TEST_SUITE_P(Controllers, SynthChannelControllerTest,
                         testing::Values(ControllerCase { 64, 127, 127, 127, 0 },
                                         ControllerCase { 64, 300, 127, 127, 0 }, ControllerCase { 64, 70, 70, 70, 0 },
                                         ControllerCase { 64, -5, 0, 0, 0 },
                                         // 320 and -192 are 64 in their low byte.
                                         ControllerCase { 320, 127, 0, 0, 0 }, ControllerCase { -192, 127, 0, 0, 0 },
                                         ControllerCase { 0, 200, 0, 0, 127 }, ControllerCase { 0, -3, 0, 0, 0 }));

TEST_F(SynthChannelTest, ANoteOnWithVelocityZeroReleasesTheKeyLikeANoteOff)
{
    addFont(bankWith("Keys", 0));
    m_channel->attachPreset();
    noteOn(60, 100);
    noteOn(62, 100);
    // Gives both voices time to become jobs of the renderer, so that the later count of 0 means
    // they ended and not that they never started.
    m_synth.render(2);
    ASSERT_EQ(newestKeyboard()->getNoteCount(), 2);
    ASSERT_EQ(m_synth.m_renderer.getPolyphonyJobCount(), 2);

    noteOn(60, 0);
    noteOff(62, 64);
    // The keyboard forgets both keys at once, before any block is rendered. Only the voices take
    // time to fade, hence the 20 blocks before the job count is read.
    EXPECT_EQ(newestKeyboard()->getNoteCount(), 0);
    m_synth.render(20);
    EXPECT_EQ(m_synth.m_renderer.getPolyphonyJobCount(), 0);
}

TEST_F(SynthChannelTest, PitchBendAndPressuresAreStored)
{
    struct BendCase
    {
        int bend;
        int stored;
    };
    // The event's bend is centred on 0 and stored with 8192 added, then held within 0 to 16383. So
    // 9000 gives 17192 and is stored as 16383, and -9000 gives -808 and is stored as 0.
    for (const BendCase& c : { BendCase { 0, 8192 }, BendCase { -8192, 0 }, BendCase { 8191, 16383 },
                               BendCase { 9000, 16383 }, BendCase { -9000, 0 } })
    {
        m_channel->onPitchBender(cMidiEventPitchBender(kChannelNumber, c.bend));
        EXPECT_EQ(m_channel->getMidiChannel()->getPitchBend(), c.stored) << c.bend;
    }

    // Pressure keeps the low byte: 0x12C is 300 and ends up as 44, where a controller value of 300
    // would be clamped to 127.
    m_channel->onChannelPressure(cMidiEventChannelPressure(kChannelNumber, 0x12C)); // low byte 0x2C
    EXPECT_EQ(m_channel->getMidiChannel()->getChannelPressure(), 0x2C);

    m_channel->onPolyphonicKeyPressure(cMidiEventPolyphonicKeyPressure(kChannelNumber, 60, 90));
    // Key 200 lies outside the MIDI range of 0 to 127, so its pressure reads back as 0 and key 60
    // keeps its 90.
    m_channel->onPolyphonicKeyPressure(cMidiEventPolyphonicKeyPressure(kChannelNumber, 200, 90));
    EXPECT_EQ(m_channel->getMidiChannel()->getKeyPressure(60), 90);
    EXPECT_EQ(m_channel->getMidiChannel()->getKeyPressure(200), 0);
}

TEST_F(SynthChannelTest, KeyShiftAndKeyTuningAddTheChannelsCoarseAndFineTune)
{
    m_synth.m_tuning.setMasterKeyShift(3);
    m_synth.m_tuning.setMasterTuning(10.0);
    m_synth.m_tuning.setKeyTuning(60, 5.0);
    // RPN 2 (coarse tune) to +2 semitones, RPN 1 (fine tune) to 96 * 128 - 8192 = +50 cents.
    for (const auto& [controller, value] :
         std::vector<std::pair<int, int>> { { 101, 0 }, { 100, 2 }, { 6, 66 }, { 100, 1 }, { 6, 96 }, { 38, 0 } })
        control(controller, value);

    EXPECT_EQ(m_channel->getKeyShift(), 5);
    // Compared with the tuning's own answer for key 60, so the check covers just the 50 cents the
    // channel adds and not how master and key tuning combine.
    EXPECT_DOUBLE_EQ(m_channel->getKeyTuning(60), m_synth.m_tuning.getKeyTuning(60) + 50.0);
    EXPECT_DOUBLE_EQ(m_channel->getMasterTuning(), 10.0);
}

TEST_F(SynthChannelTest, TheGeneralParameterSetsTheMasterVolume)
{
    // NRPN 0x52/0x00, data 8192 of 16384.
    for (const auto& [controller, value] :
         std::vector<std::pair<int, int>> { { 99, 0x52 }, { 98, 0 }, { 6, 64 }, { 38, 0 } })
        control(controller, value);

    // The data is 64 * 128 + 0 = 8192, half of 16384. The result is read from the renderer: a
    // message on one channel sets the volume of the whole output.
    EXPECT_FLOAT_EQ(m_synth.m_renderer.getMasterVolume(), 0.5f);
}

TEST_F(SynthChannelTest, ChannelParametersReachTheModelsEffectBlocksOnly)
{
    addFont(bankWith("Keys", 0));
    m_channel->attachPreset();
    const auto* model = dynamic_cast<const cPluginBase*>(newestModel());
    ASSERT_NE(model, nullptr);
    // Searches the model's effect parameters by id; -1 means the model has no entry for it. It
    // keeps the model pointer, so the model must stay in the pipe while it is used.
    auto effectParameter = [model](int id) {
        for (const cXEffectPrm& entry : model->getEffectParameters().getAll())
            if (entry.m_id == id)
                return entry.m_value;
        return -1;
    };
    // Taken before the calls below, as the reference that shows id 2 was left alone.
    const int level = effectParameter(2);

    m_channel->setParameter(cPrmMapSel(cPrmItem::kKindChannel, kChannelNumber), 102, 40);
    m_channel->setParameter(cPrmMapSel(cPrmItem::kKindPatch, kChannelNumber), 103, 41);
    // Id 1002 leaves 2 when divided by 200 or by 1000, so an id folded into range would overwrite
    // the level at id 2.
    m_channel->setParameter(cPrmMapSel(cPrmItem::kKindChannel, kChannelNumber), 1002, 42);
    m_channel->setParameter(cPrmMapSel(cPrmItem::kKindChannel, kChannelNumber), 600, 43);

    EXPECT_EQ(effectParameter(102), 40);
    EXPECT_EQ(effectParameter(103), -1);
    EXPECT_EQ(effectParameter(2), level);
    EXPECT_EQ(effectParameter(600), -1);
}

TEST_F(SynthChannelTest, DetachLetsGoOfThePresetAtOnce)
{
    addFont(bankWith("Keys", 0));
    m_channel->attachPreset();
    noteOn(60, 100);
    ASSERT_GT(newestKeyboard()->getNoteCount(), 0);

    // Called with the note still held and no block rendered in between. The pipe must already be
    // down to the mute model, whereas a program change lets the old model stay until its notes
    // have ended.
    m_channel->detachPreset();

    EXPECT_EQ(m_channel->getPreset(), nullptr);
    EXPECT_EQ(m_channel->getPipe().getCount(), 1);
    EXPECT_NE(dynamic_cast<const cPluginMute*>(newestModel()), nullptr);
    EXPECT_EQ(patchParameter(6), 0);
}
} // namespace
