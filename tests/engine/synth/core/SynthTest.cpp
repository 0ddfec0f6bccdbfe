/*
 * Drives a synth through MIDI events, sysex messages and text commands, then checks what arrives
 * in its channels, tuning, renderer, font list, log and replies. Fonts enter in two ways: LOAD
 * reads a bank file and leaves the synth as the owner, while addFont lends it a font that the test
 * keeps. That difference decides how unloading treats sounding voices, which are removed at once
 * with an owned font and fade out with a borrowed one. Note events queue work for the renderer, so
 * tests render before they count jobs. A test that lends a local font must clear the list before
 * it returns, because the fixture's synth outlives the test body.
 */
#include "cSynth.h"

#include "EngineRateGuard.h"
#include "SynthTestSupport.h"
#include "cPluginBase.h"
#include "cPluginMute.h"
#include "cXPreset.h"
#include "support/AllocationCounter.h"
#include "support/CapturedLog.h"
#include "support/TestBank.h"
#include "cPrmItem.h"
#include "cPrmMap.h"
#include "cPrmSynth.h"
#include "cPrmSynthTuning.h"
#include "cSystemSysex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using synthtest::linesStartingWith;
using synthtest::SynthRig;
using Bytes = std::vector<std::uint8_t>;

// A font whose deletion the test can see.
class TrackedFont : public cXfont
{
public:
    // Fills in the name and size directly, with no file or sample data behind them. UNLOAD can
    // then find the font by file name, and a claimed size of 2000000000 costs no memory.
    TrackedFont(const std::string& fileName, bool* deleted, std::int32_t size = 0) : m_deleted(deleted)
    {
        m_fileName = fileName;
        m_name = fileName;
        m_size = size;
    }
    ~TrackedFont() override { *m_deleted = true; }

private:
    // Not owned. The destructor writes through it, so the flag has to be declared before the font
    // and outlive it.
    bool* m_deleted;
};

// Puts the first preset at program 0 with plugin type 0, which a channel in its default state
// selects, and the second at program 3, bank MSB 2 with plugin type 2. The bank LSB is missing
// here because it comes from the block the font is loaded at.
TestBank twoPresetBank(const std::string& first = "Alpha", const std::string& second = "Beta")
{
    TestBank bank("Two Presets");
    const int tone = bank.addSine("Tone");
    bank.addPreset(first, 0).pluginType(0).addZone(tone);
    bank.addPreset(second, 3, 2).pluginType(2).addZone(tone);
    return bank;
}

// Encodes one system parameter change as the bytes a device would send. The bytes are copied out
// because the buffer they are built in ends with this function.
Bytes systemChange(int id, int value)
{
    cSysexData data;
    cSystemSysex().build(data, id, value);
    return Bytes(data.getBytes(), data.getBytes() + data.getCount());
}

// Same as systemChange(), but through the effect sysex, which also carries the channel the
// parameter belongs to.
Bytes channelChange(int channel, int id, int value)
{
    cSysexData data;
    cEfxSysex().build(data, channel, id, value);
    return Bytes(data.getBytes(), data.getBytes() + data.getCount());
}

// Throws when the file does not exist. The cast to a signed 64-bit type lets the result enter the
// limit sums, including "one byte less".
std::int64_t fileSize(const std::string& path)
{
    return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

// Gives each test its own rig with the reply handler already connected; tests of the unconnected
// case have to take it off again with setReplyHandler(nullptr).
class SynthTest : public testing::Test
{
protected:
    SynthTest() { m_rig.m_synth.setReplyHandler(&m_rig.m_replies); }

    cSynth& synth() { return m_rig.m_synth; }
    const std::vector<std::string>& replies() const { return m_rig.m_replies.m_texts; }
    // Sends LOAD and returns the newest reply. This works without waiting because the answer is
    // sent before the command call returns. The result is empty if nothing has been replied so
    // far.
    std::string load(const std::string& path)
    {
        m_rig.command(("LOAD " + path).c_str());
        return replies().empty() ? "" : replies().back();
    }
    // Reads the stored parameter, not its effect, so a test can tell a value that was kept from
    // one that was also applied.
    int systemParameter(int id) { return synth().getPrmSynth()->getParameter(cPrmMapSel(cPrmItem::kKindSystem), id); }

    // Declared before m_rig so that it is constructed first and destroyed last; the synth's whole
    // life falls within it.
    EngineRateGuard m_rate { 48000.0f };
    SynthRig m_rig;
};

TEST_F(SynthTest, ASynthStartsWithSixteenNumberedMuteChannelsAndNoFonts)
{
    for (int i = 0; i < cSynth::kChannelCount; ++i)
    {
        cSynthChannel& channel = m_rig.channel(i);
        EXPECT_EQ(channel.getChannelNumber(), static_cast<std::uint32_t>(i));
        // Plugin type 17 is the mute model, the same one a channel returns to when its font is
        // unloaded.
        EXPECT_EQ(channel.getPluginType(), 17);
        EXPECT_EQ(channel.getTuning(), synth().getTuning());
        EXPECT_EQ(channel.getAudioProcessor(), &m_rig.m_renderer);
    }
    // Channel numbers run from 0 to 15, so 16 is the first one past the end and answers null.
    EXPECT_EQ(synth().getChannel(16), nullptr);
    EXPECT_TRUE(synth().getFontList()->empty());
    // A limit of 0 means no limit: the memory test below loads a font under it with 4000000000
    // bytes already listed.
    EXPECT_EQ(synth().getMaxFontMemory(), 0);
}

TEST_F(SynthTest, ChannelEventsAreLoggedAndReachTheirChannelOnly)
{
    struct EventCase
    {
        std::unique_ptr<cMidiEvent> event;
        std::string line;
    };
    // Filled by push_back because the unique_ptr makes a case move-only, and an initializer list
    // would have to copy it.
    std::vector<EventCase> cases;
    cases.push_back({ std::make_unique<cMidiEventNoteOn>(2, 60, 100), "INFO note on: 60, 100, on channel 2" });
    cases.push_back({ std::make_unique<cMidiEventNoteOff>(2, 60, 30), "INFO note off: 60, 30, on channel 2" });
    cases.push_back(
        { std::make_unique<cMidiEventPolyphonicKeyPressure>(4, 61, 70), "INFO key pressure: 61, 70, on channel 4" });
    cases.push_back(
        { std::make_unique<cMidiEventControlChange>(5, 7, 50), "INFO control change: 7, 50, on channel 5" });
    cases.push_back({ std::make_unique<cMidiEventProgramChange>(6, 9), "INFO program change: 9, on channel 6" });
    cases.push_back({ std::make_unique<cMidiEventChannelPressure>(7, 33), "INFO channel pressure: 33, on channel 7" });
    cases.push_back({ std::make_unique<cMidiEventPitchBender>(8, -100), "INFO pitch bender: -100, on channel 8" });
    // One past the last channel: the event is still logged, but the loop below finds no channel
    // whose bend moved by 500.
    cases.push_back({ std::make_unique<cMidiEventPitchBender>(16, 500), "INFO pitch bender: 500, on channel 16" });
    for (const EventCase& c : cases)
    {
        // A new capture for each event, so that the first line belongs to this event and not to an
        // earlier one.
        CapturedLog log;
        c.event->sendTo(synth());
        const std::vector<std::string> lines = log.lines();
        ASSERT_FALSE(lines.empty());
        // Just the first line is compared, which leaves the channel free to log more while it
        // handles the event.
        EXPECT_EQ(lines.front(), c.line);
    }

    for (int i = 0; i < cSynth::kChannelCount; ++i)
    {
        // Each expectation names the one channel that was addressed and the untouched default for
        // the other fifteen, so an event that leaks to a neighbour fails here.
        const CMidiChannel& midi = *m_rig.channel(i).getMidiChannel();
        EXPECT_EQ(midi.getKeyPressure(61), i == 4 ? 70 : 0) << i;
        EXPECT_EQ(midi.getController(7), i == 5 ? 50 : 127) << i;
        EXPECT_EQ(midi.getProgram(), i == 6 ? 9 : 0) << i;
        EXPECT_EQ(midi.getChannelPressure(), i == 7 ? 33 : 0) << i;
        // The event carries a signed bend, while the channel stores it around the centre 8192:
        // -100 becomes 8092.
        EXPECT_EQ(midi.getPitchBend(), i == 8 ? 8092 : 8192) << i;
    }
}

TEST_F(SynthTest, TheMasterVolumeParameterIsAGainWith511AsUnity)
{
    struct VolumeCase
    {
        int value;
        float gain;
    };
    for (const VolumeCase& c :
         { VolumeCase { 511, 1.0f }, VolumeCase { 0, 0.0f }, VolumeCase { 255, 255.0f / 511.0f } })
    {
        // System parameter 0 is divided by 511, so the top value gives exactly 1.0 and 255 gives
        // about 0.499.
        m_rig.sysex(systemChange(0, c.value));
        EXPECT_FLOAT_EQ(m_rig.m_renderer.getMasterVolume(), c.gain) << c.value;
    }
}

TEST_F(SynthTest, SystemParametersSetTheTuning)
{
    // Tuning values arrive in hundredths: 1234 is read back as 12.34, and 250 below as 2.5. The
    // key shift is a plain integer.
    m_rig.sysex(systemChange(1, 1234));
    m_rig.sysex(systemChange(2, -5));
    m_rig.sysex(systemChange(3, 250));
    // Ids from 128 on address single keys, so 128 + 62 is key 62. Its value is in hundredths too:
    // -5000 is -50.
    m_rig.sysex(systemChange(128 + 62, -5000));

    const cPrmSynthTuning& tuning = *synth().getTuning();
    EXPECT_DOUBLE_EQ(tuning.getMasterTuning(), 12.34);
    EXPECT_EQ(tuning.getMasterKeyShift(), -5);
    EXPECT_DOUBLE_EQ(tuning.getMasterKeyTune(), 2.5);
    // A key's tuning is the master tuning plus its own offset, here 12.34 - 50 = -37.66. The key
    // shift of -5 and the key tune of 2.5 do not enter into it.
    EXPECT_DOUBLE_EQ(tuning.getKeyTuning(62), 12.34 - 50.0);
    // The channel was sent nothing itself; it sees the shift through the tuning object it shares
    // with the synth.
    EXPECT_EQ(m_rig.channel(0).getKeyShift(), -5);
}

TEST_F(SynthTest, AnEqualiserParameterIsOnlyStored)
{
    m_rig.sysex(systemChange(22, 5));

    // The value must be found in the parameter map, while volume and tuning keep their defaults. A
    // wrongly routed id would show in one of the three checks that follow.
    EXPECT_EQ(systemParameter(22), 5);
    EXPECT_FLOAT_EQ(m_rig.m_renderer.getMasterVolume(), 1.0f);
    EXPECT_DOUBLE_EQ(synth().getTuning()->getMasterTuning(), 0.0);
    EXPECT_EQ(synth().getTuning()->getMasterKeyShift(), 0);
}

TEST_F(SynthTest, ReverbParametersGoToTheMasterReverb)
{
    m_rig.sysex(systemChange(12, 90));

    // Capturing starts after the sysex, so the line found below was written during rendering: that
    // is when the reverb takes the change.
    CapturedLog log;
    m_rig.render(1);
    // System id 12 reaches the reverb under the effect's own id 2, with the value unchanged. The
    // whole list is compared, so a second delivery would fail as well.
    EXPECT_EQ(linesStartingWith(log.lines(), "INFO Set (Reverb)"),
              std::vector<std::string> { "INFO Set (Reverb) Parameter: id=2 value=90" });
}

TEST_F(SynthTest, ChannelParametersReachTheChannelsModel)
{
    TestBankFile file(twoPresetBank());
    // The load gives channel 2 a preset, and with it a model that can take parameters. It is
    // asserted because the rest of the test means nothing without it.
    ASSERT_EQ(load(file.path()), "LOADEND:" + file.path());

    m_rig.sysex(channelChange(2, 102, 40));

    // The model is the last plugin in the channel's pipe. The cast yields null if something else
    // stands there, and the assertion stops the test before the pointer is used.
    const auto* model = dynamic_cast<const cPluginBase*>(
        m_rig.channel(2).getPipe().getPlugin(m_rig.channel(2).getPipe().getCount() - 1));
    ASSERT_NE(model, nullptr);
    // Both ends of the range are included, so 102 to 102 returns the single parameter with that
    // id.
    const std::vector<cXEffectPrm> parameters = model->getEffectParameters().getRange(102, 102);
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(parameters[0].m_value, 40);
    // The same value is kept in the synth's parameter map under channel 2, beside the copy the
    // model holds.
    EXPECT_EQ(synth().getPrmSynth()->getParameter(cPrmMapSel(cPrmItem::kKindChannel, 2), 102), 40);
}

TEST_F(SynthTest, RequestsAreAnsweredWithDumpsThroughTheReplyHandler)
{
    m_rig.sysex({ 0xF0, 0x21, 0x01, 0x30, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xF7 });

    // One request is answered with four separate messages. Each is a complete sysex from 0xF0 to
    // 0xF7, with 0x10 in byte 3 where the request has 0x30.
    ASSERT_EQ(m_rig.m_replies.m_sysex.size(), 4u);
    for (const Bytes& dump : m_rig.m_replies.m_sysex)
    {
        EXPECT_EQ(dump.front(), 0xF0);
        EXPECT_EQ(dump[3], 0x10);
        EXPECT_EQ(dump.back(), 0xF7);
    }

    // With the handler gone, the same request adds nothing: the count stays at the four dumps
    // collected before.
    synth().setReplyHandler(nullptr);
    m_rig.sysex({ 0xF0, 0x21, 0x01, 0x30, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xF7 });
    EXPECT_EQ(m_rig.m_replies.m_sysex.size(), 4u);
}

TEST_F(SynthTest, ALoadCommandLoadsTheFileAtTheBlockAndAttachesTheChannels)
{
    TestBankFile file(twoPresetBank());
    // The block has to be set before LOAD, which uses the value current at that moment.
    m_rig.command("SETBLOCK 5");

    CapturedLog log;
    EXPECT_EQ(load(file.path()), "LOADEND:" + file.path());
    const std::vector<std::string> lines = log.lines();

    ASSERT_EQ(synth().getFontList()->size(), 1u);
    EXPECT_EQ(synth().findFontBlock(file.path()), 5);
    EXPECT_EQ(synth().findFont(file.path()), synth().getFontList()->front());
    // Each line must occur exactly once; their order is not checked.
    for (const std::string& line :
         { "INFO Loading new sound font: " + file.path() + " at block 5",
           "INFO Success Loading Font " + file.path() + " !!!", std::string("INFO Added Two Presets Font to Synth"),
           "INFO Replay Message: LOADEND:" + file.path() })
        EXPECT_EQ(linesStartingWith(lines, line).size(), 1u) << line;

    // The presets have bank LSB 5 now: channels find them after bank select.
    m_rig.control(32, 5);
    // Alpha has bank MSB 0, the channel's default, so the LSB was all that had to be sent before
    // this program change.
    m_rig.program(0);
    ASSERT_NE(m_rig.channel(0).getPreset(), nullptr);
    EXPECT_EQ(m_rig.channel(0).getPreset()->m_name, "Alpha");
}

TEST_F(SynthTest, ReloadingAListedFontReplacesIt)
{
    TestBankFile file(twoPresetBank());
    load(file.path());
    // A different block for the second load shows which load the listed font comes from: one entry
    // at block 2 means the first was replaced, not kept.
    m_rig.command("SETBLOCK 2");

    EXPECT_EQ(load(file.path()), "LOADEND:" + file.path());

    ASSERT_EQ(synth().getFontList()->size(), 1u);
    EXPECT_EQ(synth().findFontBlock(file.path()), 2);
    // 0 is also a real block, so this answer alone does not tell that a font is missing;
    // findFont() does, with null.
    EXPECT_EQ(synth().findFontBlock("not listed"), 0);
    EXPECT_EQ(synth().findFont("not listed"), nullptr);
}

TEST_F(SynthTest, AMissingFileIsALoadFailureEvenWhenTheLimitIsPassedAlready)
{
    bool deleted = false;
    TrackedFont big("big.sf2", &deleted, 1000);
    synth().addFont(&big);
    // 1000 listed bytes against a limit of 500, so the space check could never pass. Error code 1
    // instead of 2 shows that the unreadable file is reported before space is considered.
    synth().setMaxFontMemory(500);
    const std::string missing = "/nonexistent/q8m/missing.sf2";

    CapturedLog log;
    EXPECT_EQ(load(missing), "LOADERR:1," + missing);
    const std::vector<std::string> lines = log.lines();

    EXPECT_EQ(linesStartingWith(lines, "ERROR Cannot load sound font " + missing + " !!!").size(), 1u);
    EXPECT_TRUE(linesStartingWith(lines, "ERROR Not Enough space").empty());
    EXPECT_EQ(synth().getFontList()->size(), 1u);
    // The borrowed font is a local and dies before the fixture's synth does, so it must leave the
    // list first.
    synth().clearFontList();
}

TEST_F(SynthTest, TheFontMemoryLimitCountsInSixtyFourBits)
{
    TestBankFile file(twoPresetBank());
    // The new font counts with its size on disk, which varies with the bank's content and is
    // therefore measured.
    const std::int64_t size = fileSize(file.path());
    bool deletedA = false;
    bool deletedB = false;
    // 4 000 000 000 bytes together: past 32 bits.
    TrackedFont a("a.sf2", &deletedA, 2000000000);
    TrackedFont b("b.sf2", &deletedB, 2000000000);
    synth().addFont(&a);
    synth().addFont(&b);

    synth().setMaxFontMemory(4500000000LL);
    // The reply gives the limit first and the bytes in use second.
    m_rig.command("REQSPACE");
    EXPECT_EQ(replies().back(), "SPACEINFO:4500000000,4000000000");

    // One byte too small for both borrowed fonts plus the file, which makes the load fail with
    // code 2 and leaves the list at two fonts.
    synth().setMaxFontMemory(4000000000LL + size - 1);
    CapturedLog log;
    EXPECT_EQ(load(file.path()), "LOADERR:2," + file.path());
    const std::vector<std::string> lines = log.lines();
    const std::string sizes = "INFO Current:4000000000,New:" + std::to_string(size) +
                              ",Total:" + std::to_string(4000000000LL + size) +
                              ",Max:" + std::to_string(4000000000LL + size - 1);
    EXPECT_EQ(linesStartingWith(lines, sizes).size(), 1u);
    EXPECT_EQ(linesStartingWith(lines, "ERROR Not Enough space to load new font " + file.path() + " !!!").size(), 1u);
    EXPECT_EQ(synth().getFontList()->size(), 2u);

    // An exact fit is accepted: the total may equal the limit.
    synth().setMaxFontMemory(4000000000LL + size);
    EXPECT_EQ(load(file.path()), "LOADEND:" + file.path());
    EXPECT_EQ(synth().getFontList()->size(), 3u);

    // 0 switches the limit off. The load after it names a listed font again, so it replaces that
    // one.
    synth().setMaxFontMemory(0);
    EXPECT_EQ(load(file.path()), "LOADEND:" + file.path());
    synth().clearFontList();
    // Clearing the list removed both borrowed fonts without deleting them.
    EXPECT_FALSE(deletedA || deletedB);
}

TEST_F(SynthTest, FontsHandedOverStayTheirOwners)
{
    bool deleted = false;
    auto font = std::make_unique<TrackedFont>("borrowed.sf2", &deleted);
    {
        // A separate synth in an inner scope, so that its destructor runs while the font still
        // exists and the flag can be checked afterwards.
        cSynth synth;
        synth.addFont(font.get());
        synth.attachChannels();
        // There is no rig around this synth, so the command text is handed over directly as the
        // event that carries it.
        synth.onUserVar0(cMidiEventUserVar0("UNLOAD borrowed.sf2"));
        EXPECT_TRUE(synth.getFontList()->empty());
        EXPECT_FALSE(deleted);

        // Destroyed with the font still listed: still not the synth's to delete.
        synth.addFont(font.get());
        synth.attachChannels();
    }
    EXPECT_FALSE(deleted);
    // Deleting the font here proves that the flag works; otherwise the checks above would pass
    // with a flag that is never set.
    font.reset();
    EXPECT_TRUE(deleted);
}

TEST_F(SynthTest, HandingOverASoundListsFontsAllocatesNothingAndASixtyFifthIsRefused)
{
    constexpr int kMaxFonts = 64;
    std::vector<std::unique_ptr<cXfont>> fonts;
    // Runs to kMaxFonts inclusive and so makes 65 fonts: 64 that fit and one to be refused. All of
    // them and their names are built before counting starts, since that allocates.
    for (int i = 0; i <= kMaxFonts; ++i)
    {
        fonts.push_back(std::make_unique<cXfont>());
        fonts.back()->m_name = "Bank" + std::to_string(i);
    }
    {
        // At the start of an audio block, again after the list was taken back.
        AllocationCounter counter;
        // The first round shows that an empty list already has room for 64 fonts, the second that
        // clearing does not give that room back.
        for (int round = 0; round < 2; ++round)
        {
            synth().clearFontList();
            for (int i = 0; i < kMaxFonts; ++i)
                synth().addFont(fonts[static_cast<std::size_t>(i)].get());
        }
        EXPECT_EQ(counter.count(), 0);
    }
    ASSERT_EQ(synth().getFontList()->size(), static_cast<std::size_t>(kMaxFonts));

    // Created after the counted scope has ended, so its own memory use cannot disturb the count.
    CapturedLog log;
    synth().addFont(fonts.back().get());
    EXPECT_EQ(log.lines(), (std::vector<std::string> { "ERROR Font list full (64 fonts), Bank64 Font not added" }));
    EXPECT_EQ(synth().getFontList()->size(), static_cast<std::size_t>(kMaxFonts));
    // The last entry is still font 63; the refused one did not push it out.
    EXPECT_EQ(synth().getFontList()->back(), fonts[kMaxFonts - 1].get());
    // The fonts belong to a local vector, which is destroyed before the fixture's synth.
    synth().clearFontList();
}

TEST_F(SynthTest, UnloadTakesTheFontOutAndTheChannelsFallBackToTheMuteModel)
{
    TestBankFile file(twoPresetBank());
    load(file.path());
    // No bank select is needed: with no SETBLOCK the font lands at block 0, and a new channel
    // already asks for program 0 there, which is Alpha.
    ASSERT_EQ(m_rig.channel(0).getPluginType(), 0);

    CapturedLog log;
    m_rig.command(("UNLOAD " + file.path()).c_str());
    const std::vector<std::string> lines = log.lines();

    EXPECT_TRUE(synth().getFontList()->empty());
    EXPECT_EQ(m_rig.channel(0).getPreset(), nullptr);
    // The channel must give up the preset as well as the model, because both come from the font
    // that is being removed.
    EXPECT_EQ(m_rig.channel(0).getPluginType(), 17);
    EXPECT_EQ(linesStartingWith(lines, "INFO Unloading sound font: " + file.path()).size(), 1u);
    EXPECT_EQ(replies().size(), 1u); // the LOADEND only
}

TEST_F(SynthTest, UnloadingAFontRemovesItsVoicesBeforeItIsFreed)
{
    TestBankFile file(twoPresetBank());
    load(file.path());
    m_rig.noteOn(60);
    m_rig.noteOn(64);
    // Rendering carries out the queued note starts, so both voices are really with the renderer
    // when the font goes.
    m_rig.render(4);
    ASSERT_EQ(m_rig.soundingVoices(), 2);

    // The synth owns a loaded font and frees it here. Its voices read their samples from it, so
    // they cannot be left to fade.
    m_rig.command(("UNLOAD " + file.path()).c_str());

    // Free at once, and gone from the renderer before it renders again.
    EXPECT_EQ(m_rig.soundingVoices(), 0);
    m_rig.render(1);
    EXPECT_EQ(synth().getPolyphonyJobCount(), 0);
    EXPECT_EQ(synthtest::peakOf(m_rig.render(1)), 0.0f);
}

TEST_F(SynthTest, AVoiceUnloadedInTheBlockOfItsNoteOnIsFreeAgain)
{
    TestBankFile file(twoPresetBank());
    load(file.path());
    // One voice held, one already released: both adds are still queued when the font goes.
    m_rig.noteOn(60);
    m_rig.noteOn(62);
    // Both voices are looked up while their notes are still held. The pointers stay usable after
    // the unload because voices belong to the factory, not to the font.
    cSynthVoice* held = m_rig.voiceOf(60);
    cSynthVoice* released = m_rig.voiceOf(62);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(released, nullptr);
    m_rig.noteOff(62);

    m_rig.command(("UNLOAD " + file.path()).c_str());
    // Works off what the note starts and the unload left queued. No job may remain for a voice
    // that was started and removed within the same block.
    m_rig.render(1);

    EXPECT_TRUE(held->isFinished());
    EXPECT_TRUE(released->isFinished());
    EXPECT_EQ(synth().getPolyphonyJobCount(), 0);
    EXPECT_EQ(m_rig.soundingVoices(), 0);

    // Every voice of the factory serves a note again: 320 notes, no steal.
    load(file.path());
    // 16 channels with 20 keys each make 320 notes, exactly the factory's voice count. If one
    // voice had been lost, a note would have to steal.
    for (int channel = 0; channel < cSynth::kChannelCount; ++channel)
        for (int key = 0; key < 20; ++key)
            m_rig.noteOn(40 + key, 100, channel);
    EXPECT_FALSE(held->isFinished()) << "handed out again";
    EXPECT_FALSE(released->isFinished()) << "handed out again";
    EXPECT_EQ(m_rig.soundingVoices(), cSynthVoiceFactory::kVoiceCount);
    // A stolen voice fades out in the spare table, so a table with only finished voices proves
    // that nothing was stolen.
    for (int slot = 0; slot < cSynthVoiceFactory::kVoiceCount; ++slot)
        EXPECT_TRUE(m_rig.factory().getSpareVoice(slot)->isFinished()) << slot;
    m_rig.render(1);
    EXPECT_EQ(synth().getPolyphonyJobCount(), cSynthVoiceFactory::kVoiceCount);
}

TEST_F(SynthTest, UnloadingABorrowedFontLetsItsVoicesFadeOut)
{
    TestBank bank = twoPresetBank();
    // Loaded by the test and not by a LOAD command, so the synth merely borrows it. The samples
    // stay valid after the unload, which is what permits a fade.
    std::unique_ptr<cXfont> font = bank.load();
    // UNLOAD looks fonts up by file name, and this one gets its name here.
    font->setFileName("borrowed.sf2");
    m_rig.addFont(font.get());
    m_rig.noteOn(60);
    m_rig.render(4);
    cSynthVoice* voice = m_rig.voiceOf(60);
    ASSERT_NE(voice, nullptr);

    m_rig.command("UNLOAD borrowed.sf2");

    EXPECT_FALSE(voice->isFinished());
    // The gain is set to 0 at once, while the voice goes on until the renders below have completed
    // its fade.
    EXPECT_EQ(voice->getAliveGain(), 0.0f);
    m_rig.render(3);
    EXPECT_TRUE(voice->isFinished());
}

TEST_F(SynthTest, AStolenVoiceFadingInTheSpareTableIsRemovedWithItsFont)
{
    TestBankFile file(twoPresetBank());
    load(file.path());
    // All 320 voices busy, then one more note steals one.
    for (int channel = 0; channel < cSynth::kChannelCount; ++channel)
        for (int key = 0; key < 20; ++key)
            m_rig.noteOn(40 + key, 100, channel);
    m_rig.render(1);
    ASSERT_EQ(m_rig.soundingVoices(), cSynthVoiceFactory::kVoiceCount);
    // Key 100 lies outside the keys 40 to 59 already held on this channel, so it needs a voice of
    // its own and has to steal one.
    m_rig.noteOn(100, 100, 0);
    int fading = 0;
    // Counts the spare voices that are still running. Exactly one means that one voice was stolen
    // and is now fading.
    for (int slot = 0; slot < cSynthVoiceFactory::kVoiceCount; ++slot)
        fading += m_rig.factory().getSpareVoice(slot)->isFinished() ? 0 : 1;
    ASSERT_EQ(fading, 1);

    m_rig.command(("UNLOAD " + file.path()).c_str());

    // Both tables are checked: the fading voice reads the same samples as the active ones, so it
    // may not survive the font either.
    for (int slot = 0; slot < cSynthVoiceFactory::kVoiceCount; ++slot)
    {
        EXPECT_TRUE(m_rig.factory().getActiveVoice(slot)->isFinished()) << slot;
        EXPECT_TRUE(m_rig.factory().getSpareVoice(slot)->isFinished()) << slot;
    }
    m_rig.render(1);
    EXPECT_EQ(synth().getPolyphonyJobCount(), 0);
}

TEST_F(SynthTest, AChangedFontIsReloadedAtItsBlock)
{
    TestBankFile file(twoPresetBank("Old", "Older"));
    m_rig.command("SETBLOCK 4");
    load(file.path());
    m_rig.control(0, 2);
    m_rig.control(32, 4);
    m_rig.program(3);
    // MSB 2, LSB 4 and program 3 select the second preset. It is chosen because a channel does not
    // land on it by default.
    ASSERT_NE(m_rig.channel(0).getPreset(), nullptr);
    ASSERT_EQ(m_rig.channel(0).getPreset()->m_name, "Older");
    ASSERT_TRUE(file.rewrite(twoPresetBank("New", "Newer")));

    // Called directly, in place of whatever reports the changed file.
    synth().onFontChanged(file.path());

    ASSERT_EQ(synth().getFontList()->size(), 1u);
    EXPECT_EQ(synth().findFontBlock(file.path()), 4);
    ASSERT_NE(m_rig.channel(0).getPreset(), nullptr);
    // The channel kept its bank and program, and the new font has a preset at the same address, so
    // the channel now holds that one.
    EXPECT_EQ(m_rig.channel(0).getPreset()->m_name, "Newer");
}

TEST_F(SynthTest, APresetRequestListsThePresetsThenEnds)
{
    TestBankFile file(twoPresetBank());
    m_rig.command("SETBLOCK 6");
    load(file.path());
    // Drops the LOADEND reply so that the lists below can be compared whole.
    m_rig.m_replies.m_texts.clear();

    m_rig.command(("REQPRESET " + file.path()).c_str());
    // A line starts with the block, has the program as its third number and ends with the name.
    // Presets come in the order of the bank, and PRESETEND closes the list.
    EXPECT_EQ(replies(), (std::vector<std::string> { "PRESETINFO:6,0,0,0,Alpha", "PRESETINFO:6,2,3,2,Beta",
                                                     "PRESETEND:" + file.path() }));

    m_rig.m_replies.m_texts.clear();
    // A font that is not listed still gets its end line, so whoever asked is not left waiting.
    m_rig.command("REQPRESET other.sf2");
    EXPECT_EQ(replies(), std::vector<std::string> { "PRESETEND:other.sf2" });
}

TEST_F(SynthTest, MoveRenamesTheFontAndRewritesItsBlock)
{
    TestBankFile file(twoPresetBank());
    load(file.path());
    const std::string moved = file.sibling("moved.sf2");

    m_rig.command(("MOVESOURCE " + file.path()).c_str());
    m_rig.command(("MOVEDEST " + moved).c_str());
    // Source and destination were only noted by the two commands before; this one carries out the
    // move and brings the new block with it.
    m_rig.command("MOVEEXEC 3");

    EXPECT_EQ(synth().findFont(file.path()), nullptr);
    ASSERT_NE(synth().findFont(moved), nullptr);
    EXPECT_EQ(synth().findFontBlock(moved), 3);
    // The block is also written into the presets as their bank LSB. Without that, a bank select of
    // 3 would not find them.
    EXPECT_EQ(synth().findFont(moved)->m_presetList.get(0)->m_program.m_bankLsb, 3);
    // The one reply is the LOADEND from loading; a move sends none.
    EXPECT_EQ(replies().size(), 1u);
}

TEST_F(SynthTest, AStatusRequestReportsTheJobCounts)
{
    m_rig.command("REQSTAT");
    // The master reverb is always an Effects job; the manual clock makes the load 0.
    EXPECT_EQ(replies().back(), "STATINFO:0,1,0");

    TestBankFile file(twoPresetBank());
    load(file.path());
    m_rig.noteOn(60);
    // The voice is counted once its queued start has been carried out, so a render has to come
    // before the request.
    m_rig.render(1);
    m_rig.command("REQSTAT");
    // The note adds one voice job, and a second effects job joins the reverb.
    EXPECT_EQ(replies().back(), "STATINFO:1,2,0");
}

TEST_F(SynthTest, WithoutAReplyHandlerRepliesAreDropped)
{
    synth().setReplyHandler(nullptr);
    CapturedLog log;
    m_rig.command("REQSTAT");
    m_rig.command("REQSPACE");
    // Without a handler the reply is not even logged, so the log cannot suggest that something was
    // sent.
    EXPECT_TRUE(linesStartingWith(log.lines(), "INFO Replay Message").empty());
    EXPECT_TRUE(replies().empty());
}
} // namespace
