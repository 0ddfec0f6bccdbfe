/*
 * Plays banks through the complete synth and judges the audio that comes out. A test builds a
 * bank, loads it into the rig, sends MIDI and renders blocks; the returned samples are then
 * measured for pitch, peak or RMS. Questions the sound cannot answer, such as which voice or model
 * is alive, are put to the rig's channels and voice factory. Time advances only through render, so
 * each wait for a release is a number of blocks.
 */
#include "EngineRateGuard.h"
#include "SynthTestSupport.h"
#include "support/CapturedLog.h"
#include "support/TestBank.h"
#include "cPrmItem.h"
#include "cPrmMap.h"
#include "cPrmSynth.h"
#include "cSystemSysex.h"
#include "cPluginInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// MIDI in, audio out: cSynth and its renderer with banks written to disk and read back.
namespace
{
using synthtest::centsBetween;
using synthtest::frequencyOf;
using synthtest::linesStartingWith;
using synthtest::peakOf;
using synthtest::rmsOf;
using synthtest::SynthRig;

constexpr int kLowPeriod = 100; // 480 Hz at its root key 60
constexpr int kHighPeriod = 60; // 800 Hz at its root key 72
// Blocks before a measurement, past the attack.
constexpr int kSettleBlocks = 4;
// At 48 kHz and 64 samples a block this is 2560 samples, about 25 periods of the 480 Hz tone.
constexpr int kMeasureBlocks = 40;
// 100 dB below full scale: a released note counts as silent without having to reach exactly zero.
constexpr float kSilence = 1.0e-5f;
constexpr std::size_t kBlock = kDspBlockSize;

// Keys 0-63 play the low sine, keys 64-127 the high one, both looping.
TestBank splitBank()
{
    // The reference from addPreset is kept so that both zones go into the same preset. The ranges
    // meet without overlapping, so a key starts one sample and not two.
    TestBank bank("Split");
    const int low = bank.addSine("Low", kLowPeriod, 60);
    const int high = bank.addSine("High", kHighPeriod, 72);
    TestBank::Preset& preset = bank.addPreset("Split", 0).pluginType(0);
    preset.addZone(low).keys(0, 63);
    preset.addZone(high).keys(64, 127);
    return bank;
}

// One looping sine over all keys under (program, bank MSB); periodWords sets its pitch.
TestBank oneToneBank(const std::string& name, int program, int bankMsb, int periodWords)
{
    TestBank bank(name);
    const int tone = bank.addSine("Tone", periodWords);
    bank.addPreset(name, program, bankMsb).pluginType(0).addZone(tone);
    return bank;
}

// Runs each test on a new rig. Banks are added in order of rising priority, since a later font
// wins when two hold the same program and bank.
class SynthEndToEndTest : public testing::Test
{
protected:
    void addBank(const TestBank& bank)
    {
        m_fonts.push_back(bank.load());
        ASSERT_NE(m_fonts.back(), nullptr);
        m_rig.addFont(m_fonts.back().get());
    }

    // The frequency of the next blocks after settling.
    double measuredHz()
    {
        // The first blocks are thrown away. A call moves the synth on by 44 blocks in total, so
        // the note has to be held throughout.
        m_rig.render(kSettleBlocks);
        const std::vector<float> x = m_rig.render(kMeasureBlocks);
        return frequencyOf(x, 0, x.size());
    }

    // Asks for the voice of a key on a channel, which tells notes apart even when several are
    // mixed in the output.
    bool sounds(int key, int channel = 0) { return m_rig.voiceOf(key, channel) != nullptr; }

    EngineRateGuard m_rate { 48000.0f };
    std::vector<std::unique_ptr<cXfont>> m_fonts; // outlive the rig, which only borrows them
    SynthRig m_rig;
};

TEST_F(SynthEndToEndTest, ANoteOnRendersItsZonesSampleAtTheKeysPitch)
{
    addBank(splitBank());
    struct PitchCase
    {
        int key;
        double hz;
    };
    const double low = TestBank::sineHz(kLowPeriod);
    const double high = TestBank::sineHz(kHighPeriod);
    // Keys 63 and 64 sit on either side of the split. Key 64 is 8 semitones below the high root,
    // so 800 Hz becomes about 504 Hz; played from the low sample it would be about 605 Hz.
    for (const PitchCase& c :
         { PitchCase { 60, low }, PitchCase { 48, low / 2.0 }, PitchCase { 63, low * std::pow(2.0, 3.0 / 12.0) },
           PitchCase { 72, high }, PitchCase { 64, high * std::pow(2.0, -8.0 / 12.0) }, PitchCase { 84, high * 2.0 } })
    {
        SCOPED_TRACE(c.key);
        m_rig.noteOn(c.key, 127);
        EXPECT_NEAR(centsBetween(measuredHz(), c.hz), 0.0, 2.0);
        EXPECT_GT(peakOf(m_rig.render(1)), 0.1f);
        m_rig.noteOff(c.key);
        // Each note must be gone before the next case, or two tones would be mixed and the
        // measured frequency would mean nothing.
        m_rig.render(20);
        ASSERT_EQ(m_rig.soundingVoices(), 0);
    }
}

TEST_F(SynthEndToEndTest, ANoteOffReleasesTheNoteToSilence)
{
    addBank(splitBank());
    m_rig.noteOn(60);
    m_rig.render(10);
    // Without this check the silence asserted below would also pass for a note that never sounded.
    ASSERT_GT(peakOf(m_rig.render(1)), 0.05f);

    m_rig.noteOff(60);
    m_rig.render(10);

    EXPECT_LT(peakOf(m_rig.render(4)), kSilence);
    EXPECT_EQ(m_rig.m_synth.getPolyphonyJobCount(), 0);
}

TEST_F(SynthEndToEndTest, TheDamperHoldsReleasedKeysUntilItGoesUp)
{
    addBank(splitBank());
    // Covers both orders: key 60 is struck before the pedal goes down, key 62 while it is already
    // down.
    m_rig.noteOn(60);
    m_rig.control(64, 127);
    m_rig.noteOff(60);
    m_rig.noteOn(62);
    m_rig.noteOff(62);
    // Released notes end within 10 blocks elsewhere in these tests, so voices still there after 40
    // are being held and not just fading.
    m_rig.render(40);
    EXPECT_TRUE(sounds(60));
    EXPECT_TRUE(sounds(62));

    m_rig.control(64, 0);
    m_rig.render(10);
    EXPECT_EQ(m_rig.soundingVoices(), 0);
    EXPECT_LT(peakOf(m_rig.render(2)), kSilence);
}

TEST_F(SynthEndToEndTest, TheSostenutoHoldsOnlyTheKeysDownWhenItWentDown)
{
    addBank(splitBank());
    m_rig.noteOn(60);
    m_rig.noteOn(62);
    // Key 62 goes up just before the pedal, with no block rendered in between. Its voice has had
    // no time to fade, yet the pedal must not catch it, because the key is no longer down.
    m_rig.noteOff(62);
    m_rig.control(66, 127);
    // Struck after the pedal went down, so it is not among the held keys and its note-off works as
    // usual.
    m_rig.noteOn(64);
    m_rig.noteOff(60);
    m_rig.noteOff(64);
    m_rig.render(40);

    EXPECT_TRUE(sounds(60));
    EXPECT_FALSE(sounds(62));
    EXPECT_FALSE(sounds(64));
    EXPECT_EQ(m_rig.soundingVoices(), 1);

    m_rig.control(66, 0);
    m_rig.render(10);
    EXPECT_EQ(m_rig.soundingVoices(), 0);
}

TEST_F(SynthEndToEndTest, AStolenVoiceIsNotReleasedByItsOldKey)
{
    addBank(splitBank());
    // 16 channels x 20 keys fill the 320 voices.
    for (int channel = 0; channel < cSynth::kChannelCount; ++channel)
        for (int key = 20; key < 40; ++key)
            m_rig.noteOn(key, 100, channel);
    m_rig.render(1);
    ASSERT_EQ(m_rig.soundingVoices(), cSynthVoiceFactory::kVoiceCount);

    // The first steal: its victim fades out in the spare table.
    m_rig.noteOn(40, 100, 0);
    cSynthVoice* victim = nullptr;
    for (int slot = 0; slot < cSynthVoiceFactory::kVoiceCount && victim == nullptr; ++slot)
        if (!m_rig.factory().getSpareVoice(slot)->isFinished())
            victim = m_rig.factory().getSpareVoice(slot);
    ASSERT_NE(victim, nullptr);
    const int oldKey = victim->getNoteKey();
    const auto* oldChannel = victim->getContainer();
    // The serial tells one use of a voice from the next. The voice object itself is reused, so its
    // address alone would not show that it now plays another note.
    const std::uint32_t oldSerial = victim->getSerial();
    int oldChannelNumber = -1;
    // The channel is cast to its voice container base so that both sides of the comparison are
    // pointers to the same type.
    for (int channel = 0; channel < cSynth::kChannelCount; ++channel)
        if (static_cast<cSynthVoiceContainer*>(&m_rig.channel(channel)) == oldChannel)
            oldChannelNumber = channel;
    ASSERT_GE(oldChannelNumber, 0);

    // Further steals, each on a key not held yet, until the victim comes back for another note.
    int newKey = -1;
    int newChannel = -1;
    for (int n = 0; n < 2 * cSynthVoiceFactory::kVoiceCount && newKey < 0; ++n)
    {
        const int channel = n % cSynth::kChannelCount;
        // Sixteen notes share a key, one on each channel, before the key moves up. With n up to
        // 639 the keys run from 41 to 80, clear of the 20 to 40 already held.
        const int key = 41 + n / cSynth::kChannelCount;
        // Now and then a block, in which the stolen voices fade out.
        if (n % 8 == 0)
            m_rig.render(1);
        m_rig.noteOn(key, 100, channel);
        // A changed serial means that the note just sent received the victim, so this key and
        // channel are its new owner.
        if (victim->getSerial() != oldSerial)
        {
            newKey = key;
            newChannel = channel;
        }
    }
    ASSERT_GE(newKey, 0) << "the stolen voice was never reused";
    m_rig.render(2);
    ASSERT_FALSE(victim->isFinished());

    // The old key's note-off arrives late, after the voice has changed hands. The new note loops
    // and its key is still down, so if it ended within the 20 blocks, this note-off would be the
    // cause.
    m_rig.noteOff(oldKey, 64, oldChannelNumber);
    m_rig.render(20);
    EXPECT_FALSE(victim->isFinished());
    EXPECT_EQ(victim->getNoteKey(), newKey);

    // The right note-off must still work, which shows that the voice was playing normally and had
    // not become stuck.
    m_rig.noteOff(newKey, 64, newChannel);
    m_rig.render(20);
    EXPECT_TRUE(victim->isFinished());
}

TEST_F(SynthEndToEndTest, BankSelectAndProgramChangePickThePresetOfTheLaterFont)
{
    // The three tones differ in pitch, 480, 800 and 400 Hz at key 60, so the measured frequency
    // tells which font was picked.
    addBank(oneToneBank("Earlier", 5, 1, kLowPeriod));
    addBank(oneToneBank("Later", 5, 1, kHighPeriod));
    addBank(oneToneBank("Plain", 5, 0, 120));

    m_rig.control(0, 1);
    m_rig.control(32, 0);
    m_rig.program(5);
    m_rig.noteOn(60);
    EXPECT_NEAR(centsBetween(measuredHz(), TestBank::sineHz(kHighPeriod)), 0.0, 2.0);
    m_rig.noteOff(60);

    m_rig.control(0, 0);
    m_rig.program(5);
    // Lets the 800 Hz note fade out before the 400 Hz one is measured.
    m_rig.render(20);
    m_rig.noteOn(60);
    EXPECT_NEAR(centsBetween(measuredHz(), TestBank::sineHz(120)), 0.0, 2.0);
}

TEST_F(SynthEndToEndTest, TheSameProgramTwiceBuildsOneModelAndKeepsTheHeldNote)
{
    addBank(oneToneBank("Five", 5, 0, kLowPeriod));
    m_rig.program(5);
    m_rig.noteOn(60);
    m_rig.render(4);
    const cPluginInterface* model = m_rig.channel(0).getPipe().getPlugin(m_rig.channel(0).getPipe().getCount() - 1);

    CapturedLog log;
    m_rig.program(5);
    EXPECT_TRUE(linesStartingWith(log.lines(), "INFO Selected New Plugin").empty());

    // A single entry that is the same object shows that no second model was built, even one that
    // would soon be dropped.
    EXPECT_EQ(m_rig.channel(0).getPipe().getCount(), 1);
    EXPECT_EQ(m_rig.channel(0).getPipe().getPlugin(0), model);
    m_rig.render(10);
    EXPECT_GT(peakOf(m_rig.render(1)), 0.05f);
    m_rig.noteOff(60);
    m_rig.render(10);
    EXPECT_EQ(m_rig.soundingVoices(), 0);
}

TEST_F(SynthEndToEndTest, ANewProgramLetsTheHeldNoteOfTheOldModelEndNormally)
{
    addBank(oneToneBank("Zero", 0, 0, kLowPeriod));
    addBank(oneToneBank("Five", 5, 0, kHighPeriod));
    // Plays under program 0, the one a channel starts with, so no program change is needed before
    // it.
    m_rig.noteOn(60);
    m_rig.program(5);
    m_rig.noteOn(72);
    m_rig.render(10);
    EXPECT_TRUE(sounds(60));
    EXPECT_TRUE(sounds(72));
    // The old model stays in the pipe because key 60 is still held, while key 72 went to the new
    // one. Once 60 has been released and faded, the count falls back to 1.
    EXPECT_EQ(m_rig.channel(0).getPipe().getCount(), 2);

    m_rig.noteOff(60);
    m_rig.render(10);
    EXPECT_FALSE(sounds(60));
    EXPECT_TRUE(sounds(72));
    EXPECT_EQ(m_rig.channel(0).getPipe().getCount(), 1);
}

TEST_F(SynthEndToEndTest, WithoutAPresetTheChannelIsMuteAndHoldsTheDefaultTable)
{
    addBank(splitBank());
    m_rig.control(91, 30);
    // The split bank has a preset under program 0 only, so program 9 finds none.
    m_rig.program(9);
    m_rig.noteOn(60);
    m_rig.render(4);

    EXPECT_EQ(m_rig.channel(0).getPluginType(), 17);
    EXPECT_EQ(m_rig.m_synth.getPolyphonyJobCount(), 0);
    // Compared with exactly zero and not with kSilence: no voice was started, so there is no
    // fading tail to allow for.
    EXPECT_EQ(peakOf(m_rig.render(2)), 0.0f);
    const cPrmSynth& parameters = *m_rig.m_synth.getPrmSynth();
    const cPrmMapSel channelMap(cPrmItem::kKindChannel, 0);
    const cPrmMapSel patchMap(cPrmItem::kKindPatch, 0);
    for (int base : { 0, 200, 400 })
    {
        EXPECT_EQ(parameters.getParameter(channelMap, base), 0);
        EXPECT_EQ(parameters.getParameter(channelMap, base + 1), 1);
        EXPECT_EQ(parameters.getParameter(channelMap, base + 2), 127);
        EXPECT_EQ(parameters.getParameter(channelMap, base + 3), 30);
    }
    for (int id = 0; id <= 6; ++id)
        EXPECT_EQ(parameters.getParameter(patchMap, id), 0) << id;
}

TEST_F(SynthEndToEndTest, AMasterTuningChangeRetunesTheSoundingNote)
{
    addBank(splitBank());
    m_rig.noteOn(60);
    ASSERT_NEAR(centsBetween(measuredHz(), TestBank::sineHz(kLowPeriod)), 0.0, 2.0);

    cSysexData data;
    cSystemSysex().build(data, 1, 5000); // +50 cents
    // Sent while key 60 is held and not struck again, so the new pitch has to reach a voice that
    // is already playing: 480 Hz rises to about 494 Hz.
    m_rig.sysex(std::vector<std::uint8_t>(data.getBytes(), data.getBytes() + data.getCount()));

    EXPECT_NEAR(centsBetween(measuredHz(), TestBank::sineHz(kLowPeriod)), 50.0, 2.0);
}

TEST_F(SynthEndToEndTest, AChannelFineTuneRetunesItsSoundingNote)
{
    addBank(splitBank());
    m_rig.noteOn(60);
    ASSERT_NEAR(centsBetween(measuredHz(), TestBank::sineHz(kLowPeriod)), 0.0, 2.0);

    // RPN 1 to 32 * 128 - 8192 = -4096: -50 cents.
    m_rig.control(101, 0);
    m_rig.control(100, 1);
    // Controller 38 is not sent, so the upper data byte has to take effect by itself. The held 480
    // Hz tone falls to about 466 Hz.
    m_rig.control(6, 32);

    EXPECT_NEAR(centsBetween(measuredHz(), TestBank::sineHz(kLowPeriod)), -50.0, 2.0);
}

// Debian's General MIDI bank, loaded by the synth itself.
TEST_F(SynthEndToEndTest, TimGM6mbPlaysAPianoNoteThatDecaysAfterNoteOff)
{
    const std::string path = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " is not installed";
    // The handler is set before the command so that the reply to the load is collected and can be
    // checked.
    m_rig.m_synth.setReplyHandler(&m_rig.m_replies);
    m_rig.command(("LOAD " + path).c_str());
    ASSERT_EQ(m_rig.m_replies.m_texts.back(), "LOADEND:" + path);

    m_rig.program(0);
    m_rig.noteOn(60, 100);
    const std::vector<float> held = m_rig.render(150); // 0.2 s
    m_rig.noteOff(60);
    const std::vector<float> released = m_rig.render(750); // 1 s

    EXPECT_TRUE(synthtest::allFinite(held));
    EXPECT_TRUE(synthtest::allFinite(released));
    // Leaves out the first 10 blocks, so the level is that of the sounding note and not of its
    // onset.
    const double heldRms = rmsOf(held, 10 * kBlock);
    EXPECT_GT(heldRms, 1.0e-3);
    // A peak somewhat above 1 is accepted; the limit is there to catch output that runs away.
    EXPECT_LT(peakOf(held), 2.0f);
    // Only the last 50 of the 750 released blocks are measured. They must be below a hundredth of
    // the held level, a drop of at least 40 dB.
    const double tailRms = rmsOf(released, released.size() - 50 * kBlock);
    EXPECT_LT(tailRms, heldRms * 0.01);
}
} // namespace
