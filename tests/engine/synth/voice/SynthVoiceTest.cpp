/*
 * Plays single synth voices and checks them mostly by what they render. A test fills an in-memory
 * bank zone with generators, takes a voice from TestEngine, starts a note, renders blocks, and
 * then measures pitch, level or the number of blocks until the voice ends. Settings that must be
 * in place at note-on go between prepare() and start(); tests without such settings use play() or
 * playNewVoice(). Rendered blocks are appended to the engine's left and right recordings, so block
 * numbers in the expectations count from the first block of that engine. CapturedLog and
 * AllocationCounter cover what cannot be heard.
 */
#include "SynthVoiceTestSupport.h"

#include "cXConveter.h"
#include "support/AllocationCounter.h"
#include "support/CapturedLog.h"
#include "cAudioMessageFifo.h"
#include "cSynthVoiceFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// The synth suite counts heap allocations through this replacement.
Q8M_COUNTING_OPERATOR_NEW

using namespace voicetest;

namespace
{
// The seed after which cXConveter::getRandom returns value: the generator's next state holds
// value in its upper 32 of 48 bits, so one step of the LCG is taken back.
std::uint64_t seedGiving(std::int32_t value)
{
    // Unsigned arithmetic wraps at 2^64, which leaves the low 48 bits right, so masking after each
    // product is enough to work modulo 2^48.
    constexpr std::uint64_t kMask = (std::uint64_t { 1 } << 48) - 1;
    constexpr std::uint64_t kMultiplier = 0x5DEECE66Dull;
    // Inverse of the odd multiplier modulo 2^48 by Newton's iteration (each step doubles the bits).
    std::uint64_t inverse = kMultiplier;
    // An odd number times itself is 1 modulo 8, so the starting value is already right in 3 bits.
    // Doubling gives 6, 12, 24 and 48 bits after four steps; the further two change nothing.
    for (int i = 0; i < 6; ++i)
        inverse = (inverse * (2 - kMultiplier * inverse)) & kMask;
    // The cast through uint32 keeps a negative value from sign-extending into the bits above the
    // 48-bit state. The low 16 bits of the state are not part of the returned value, so they are
    // left at zero.
    const std::uint64_t next = static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)) << 16;
    // For value 0 the subtraction wraps below zero, which is harmless because the result is taken
    // modulo 2^48.
    return ((next - 11) * inverse) & kMask;
}

// Mean pitch in cents against the test sine over blocks [from, to) of the left output.
double centsOver(const TestEngine& engine, int fromBlock, int toBlock, double referenceHz = kSineHz)
{
    // Block numbers become frame indices here, with the end exclusive, so (4, 100) covers 96
    // blocks. The result is an average frequency, so a pitch that moves within the window is
    // averaged as well.
    const double hz = frequencyOf(engine.m_left, static_cast<std::size_t>(fromBlock) * kDspBlockSize,
                                  static_cast<std::size_t>(toBlock) * kDspBlockSize);
    return centsBetween(hz, referenceHz);
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// First block at or after from whose amplitude (relative to full scale) meets the test.
template <typename Test>
int firstBlock(const std::vector<float>& x, int from, Test test)
{
    // The integer division drops an incomplete last block. When no block meets the test the result
    // is -1, which lies outside the tolerance of the block numbers compared with it below.
    const int blocks = static_cast<int>(x.size()) / kDspBlockSize;
    for (int b = from; b < blocks; ++b)
        if (test(blockAmplitude(x, b) / kFullScaleOutput))
            return b;
    return -1;
}
} // namespace

// Guards the allocation test at the end: if the counting operator new were not linked in, its
// counter would stay at 0 and that test would pass without checking anything.
TEST(SynthVoice, CountingOperatorNewIsInstalled)
{
    AllocationCounter counter;
    auto p = std::make_unique<int>(1);
    EXPECT_EQ(counter.count(), 1);
}

// One row of the pitch table. A play key or root key of -1 means no override, so the played note
// and the sample's own root count: in "sampleRoot", note 60 over root 55 gives 500 cents. Extended
// fine tune is in hundredths of a cent, so 5050 adds 50.5.
struct PitchCase
{
    const char* name;
    int key;
    int sampleRoot;
    int sampleRate;
    int correction; // sample's pitch correction, cents
    std::int32_t playKey, rootKey, coarse, fine, extendedFine, rxTuning;
    double keyTuning, masterTuning, channelFineTune, masterKeyTune; // cents
    bool fixedTuning;
    // Traced for "everything": 100 x (64 - 60 - 1) = 300, plus 5 + 10 + 2.5 makes 317.5, plus the
    // tunings 3 + 4 - 6 + 11 makes 329.5. Without Rx tuning it stays at 317.5. Fixed tuning leaves
    // out the key tuning and the channel fine tune but keeps 4 + 11, hence 332.5.
    double expectedCents;
};

class SynthVoicePitch : public testing::TestWithParam<PitchCase>
{};

// Sets each term of the pitch sum at its own source (sample, zone generators, channel) and
// measures only the rendered result, so a term that is dropped, doubled or scaled wrongly shows up
// as a pitch error.
TEST_P(SynthVoicePitch, RendersWithinATwentiethOfACent)
{
    const PitchCase& c = GetParam();
    TestEngine engine;
    cXInstrumentZone* zone = engine.m_bank.addZone(0, c.sampleRoot, c.sampleRate);
    // The correction is stored in a signed byte, so a new table row must stay within -128 to 127.
    zone->m_sample->m_pitchCorrection = static_cast<std::int8_t>(c.correction);
    setGenerator(zone, kXGenPlayKeyNumber, c.playKey);
    setGenerator(zone, kXGenSampleRootKeyNumber, c.rootKey);
    setGenerator(zone, kXGenCoarseTune, c.coarse);
    setGenerator(zone, kXGenFineTune, c.fine);
    setGenerator(zone, kXGenExtendedFineTune, c.extendedFine);
    setGenerator(zone, kXGenRxTuning, c.rxTuning);
    cPrmSynthTuning& tuning = engine.m_channel.m_tuning;
    // Only the played key gets a tuning. In "playKey" the note is 60 and the play key 67, so a
    // lookup by play key would miss the 9 cents and give 700 instead of 709.
    tuning.setKeyTuning(c.key, c.keyTuning);
    tuning.setMasterTuning(c.masterTuning);
    tuning.setMasterKeyTune(c.masterKeyTune);
    engine.m_channel.m_fineTune = c.channelFineTune;

    cSynthVoice* voice = &engine.newVoice();
    engine.prepare(*voice);
    // Set between prepare() and start() so that the flag already holds when the note computes its
    // pitch.
    voice->setFixedTuning(c.fixedTuning);
    engine.start(*voice, c.key);
    engine.render(100);

    // The sine's frequency holds for a sample at the engine's rate. The same points declared at
    // 44100 play proportionally slower, so the reference is scaled too and the expected offset
    // stays 0 cents.
    const double referenceHz = kSineHz * c.sampleRate / kEngineRate;
    // The first four blocks are left out to keep the onset of the note out of the measurement.
    EXPECT_NEAR(centsOver(engine, 4, 100, referenceHz), c.expectedCents, 0.05);
}

// Cents = 100 x (play key - root + coarse) + correction + fine + extended fine / 100, and with
// Rx tuning the key's tuning (master tuning and channel fine tune included) + master key tune.
INSTANTIATE_TEST_SUITE_P(
    Table, SynthVoicePitch,
    testing::Values(
        //        name                key root rate   corr  play root coarse fine  ext  rx   key    mst  chan  mkt   fixed  cents
        PitchCase { "unison", 60, 60, 48000, 0, -1, -1, 0, 0, 0, 1, 0.0, 0.0, 0.0, 0.0, false, 0.0 },
        PitchCase { "octaveUp", 72, 60, 48000, 0, -1, -1, 0, 0, 0, 1, 0.0, 0.0, 0.0, 0.0, false, 1200.0 },
        PitchCase { "rootGenerator", 60, 60, 48000, 0, -1, 67, 0, 0, 0, 1, 0.0, 0.0, 0.0, 0.0, false, -700.0 },
        PitchCase { "sampleRoot", 60, 55, 48000, 0, -1, -1, 0, 0, 0, 1, 0.0, 0.0, 0.0, 0.0, false, 500.0 },
        PitchCase { "coarseUp", 60, 60, 48000, 0, -1, -1, 5, 0, 0, 1, 0.0, 0.0, 0.0, 0.0, false, 500.0 },
        PitchCase { "coarseDown", 60, 60, 48000, 0, -1, -1, -12, 0, 0, 1, 0.0, 0.0, 0.0, 0.0, false, -1200.0 },
        PitchCase { "fineUp", 60, 60, 48000, 0, -1, -1, 0, 37, 0, 1, 0.0, 0.0, 0.0, 0.0, false, 37.0 },
        PitchCase { "fineDown", 60, 60, 48000, 0, -1, -1, 0, -99, 0, 1, 0.0, 0.0, 0.0, 0.0, false, -99.0 },
        PitchCase { "correction", 60, 60, 48000, -23, -1, -1, 0, 0, 0, 1, 0.0, 0.0, 0.0, 0.0, false, -23.0 },
        PitchCase { "extendedFine", 60, 60, 48000, 0, -1, -1, 0, 0, 5050, 1, 0.0, 0.0, 0.0, 0.0, false, 50.5 },
        PitchCase { "keyTuning", 60, 60, 48000, 0, -1, -1, 0, 0, 0, 1, 13.5, 0.0, 0.0, 0.0, false, 13.5 },
        PitchCase { "masterTuning", 60, 60, 48000, 0, -1, -1, 0, 0, 0, 1, 0.0, 7.0, 0.0, 0.0, false, 7.0 },
        PitchCase { "channelFineTune", 60, 60, 48000, 0, -1, -1, 0, 0, 0, 1, 0.0, 0.0, 25.0, 0.0, false, 25.0 },
        PitchCase { "masterKeyTune", 60, 60, 48000, 0, -1, -1, 0, 0, 0, 1, 0.0, 0.0, 0.0, -40.0, false, -40.0 },
        PitchCase { "everything", 64, 60, 48000, 5, -1, -1, -1, 10, 250, 1, 3.0, 4.0, -6.0, 11.0, false, 329.5 },
        PitchCase { "rxTuningOff", 64, 60, 48000, 5, -1, -1, -1, 10, 250, 0, 3.0, 4.0, -6.0, 11.0, false, 317.5 },
        PitchCase { "fixedTuning", 64, 60, 48000, 5, -1, -1, -1, 10, 250, 1, 3.0, 4.0, -6.0, 11.0, true, 332.5 },
        // The key tuning is the played note's, not the play key's.
        PitchCase { "playKey", 60, 60, 48000, 0, 67, -1, 0, 0, 0, 1, 9.0, 0.0, 0.0, 0.0, false, 709.0 },
        PitchCase { "sampleRate", 60, 60, 44100, 0, -1, -1, 0, 0, 0, 1, 0.0, 0.0, 0.0, 0.0, false, 0.0 }),
    [](const testing::TestParamInfo<PitchCase>& tested) { return std::string(tested.param.name); });

// In C++ the remainder takes the sign of the dividend, so the draw is lopsided: value % 2000 -
// 1000 runs from -2999 to 999, and with a generator value of 100 the detuning runs from -299 to 99
// hundredths of a cent. Making the remainder positive would change how a negative draw sounds.
TEST(SynthVoice, RandomTuneKeepsTheSignOfTheRemainder)
{
    struct Case
    {
        std::int32_t randomValue;
        const char* line;
        // The logged number is in hundredths of a cent and has its fraction cut off: 45.6 is
        // logged as 45 and sounds as 0.45 cents.
        double cents;
    };
    // 123456 % 2000 = 1456 -> +456 -> 100 x 456 / 1000 = 45; -123456 % 2000 = -1456 -> -2456 -> -245.
    const Case cases[] = { { 123456, "INFO RANDOM TUNE: 45", 0.45 }, { -123456, "INFO RANDOM TUNE: -245", -2.45 } };
    for (const Case& c : cases)
    {
        TestEngine engine;
        setGenerator(engine.m_bank.addZone(), kXGenRandomTune, 100);
        cSynthVoice* voice = &engine.newVoice();
        // Seeded as the last step before the note-on, so that the note's draw is the first one
        // taken from this state.
        cXConveter::setRandomSeed(seedGiving(c.randomValue));
        CapturedLog log({ cLog::kInfo });
        engine.play(*voice, 60);
        const std::vector<std::string> lines = log.lines();
        EXPECT_TRUE(hasLine(lines, c.line)) << c.line;

        engine.render(50);
        EXPECT_NEAR(centsOver(engine, 4, 50), c.cents, 0.05) << c.randomValue;
        // A retune keeps the note's draw.
        voice->retune();
        engine.render(50);
        // The second rendering starts at block 50, so this window again skips four blocks. A new
        // draw in retune() would move the pitch away from the first measurement.
        EXPECT_NEAR(centsOver(engine, 54, 100), c.cents, 0.05) << c.randomValue;
    }
}

// Uses a seed that does detune when the generator is set, so the unchanged pitch comes from the
// generator being 0 and not from a draw that happens to be 0.
TEST(SynthVoice, RandomTuneZeroNeitherDetunesNorLogs)
{
    TestEngine engine;
    engine.m_bank.addZone();
    cSynthVoice* voice = &engine.newVoice();
    cXConveter::setRandomSeed(seedGiving(123456));
    CapturedLog log({ cLog::kInfo });
    engine.play(*voice, 60);
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("RANDOM TUNE"), std::string::npos) << line;
    engine.render(50);
    EXPECT_NEAR(centsOver(engine, 4, 50), 0.0, 0.05);
}

// Both pitches are read from one recording: the change falls at block 40, and the second window
// starts two blocks later to leave the transition out.
TEST(SynthVoice, RetuneFollowsATuningChange)
{
    TestEngine engine;
    engine.m_bank.addZone();
    cSynthVoice* voice = engine.playNewVoice(60);
    engine.render(40);
    engine.m_channel.m_tuning.setKeyTuning(60, 30.0);
    voice->retune();
    engine.render(40);
    EXPECT_NEAR(centsOver(engine, 4, 40), 0.0, 0.05);
    EXPECT_NEAR(centsOver(engine, 42, 80), 30.0, 0.05);
}

// Reads modulator sources by number; 128 + n stands for controller n. Neighbouring inputs get
// different values on purpose, so that reading the wrong key or velocity gives a different number:
// the note is 60 at velocity 100, while the generators say 67 and 90.
TEST(SynthVoice, SourceValues)
{
    TestEngine engine;
    cXInstrumentZone* zone = engine.m_bank.addZone();
    setGenerator(zone, kXGenPlayKeyNumber, 67);
    setGenerator(zone, kXGenPlayKeyVelocity, 90);
    CMidiChannel& midi = engine.m_channel.m_midi;
    midi.setController(67, 100); // soft pedal as it stands at init
    midi.setController(7, 80);
    midi.setController(1, 21);
    midi.setKeyPressure(67, 33);
    // A decoy on the played note: source 10 must return 33 from play key 67, not this 11.
    midi.setKeyPressure(60, 11);
    midi.setChannelPressure(44);
    midi.setPitchBend(12345);

    cSynthVoice* voice = &engine.newVoice();
    engine.prepare(*voice);
    // 70000 - 65536 = 4464, which is the value source 19 is expected to return.
    voice->m_componentSource19 = 70000; // only the low 16 bits count
    voice->m_componentSource20 = -1;
    engine.start(*voice, 60, 100);
    // Lifted after the note has started. Source 128 + 67 must still read 100 below, while the
    // volume controller follows its changes until it is latched.
    midi.setController(67, 0);

    EXPECT_EQ(voice->getSourceValue(2), 90);  // play velocity
    EXPECT_EQ(voice->getSourceValue(3), 67);  // play key
    EXPECT_EQ(voice->getSourceValue(10), 33); // pressure of the play key
    EXPECT_EQ(voice->getSourceValue(13), 44);
    EXPECT_EQ(voice->getSourceValue(14), 12345);
    EXPECT_EQ(voice->getSourceValue(16), 2); // bend range with Rx tuning
    EXPECT_EQ(voice->getSourceValue(19), static_cast<std::int16_t>(70000 & 0xFFFF));
    EXPECT_EQ(voice->getSourceValue(20), -1);
    EXPECT_EQ(voice->getSourceValue(128 + 67), 100); // latched at init
    EXPECT_EQ(voice->getSourceValue(128 + 1), 21);
    EXPECT_EQ(voice->getSourceValue(0), 0);
    // 256 is one past the last controller source, 128 + 127, and reads as 0 like source 0.
    EXPECT_EQ(voice->getSourceValue(256), 0);

    // The volume is live until latched, then keeps the latched value.
    EXPECT_EQ(voice->getSourceValue(128 + 7), 80);
    midi.setController(7, 90);
    EXPECT_EQ(voice->getSourceValue(128 + 7), 90);
    voice->latchChannelVolume();
    midi.setController(7, 20);
    // If a second call latched again, the volume would read 20 below instead of 90.
    voice->latchChannelVolume(); // once per voice
    EXPECT_EQ(voice->getSourceValue(128 + 7), 90);
}

TEST(SynthVoice, DefaultOverridesPlayTheNoteAndTheSampleRoot)
{
    TestEngine engine;
    engine.m_bank.addZone(0, 55);
    cSynthVoice* voice = &engine.newVoice();
    engine.play(*voice, 62, 77);
    EXPECT_EQ(voice->getSourceValue(2), 77);
    EXPECT_EQ(voice->getSourceValue(3), 62);
    engine.render(40);
    EXPECT_NEAR(centsOver(engine, 4, 40), 700.0, 0.05); // 62 over the sample's root 55
}

TEST(SynthVoice, RxTuningOffReadsNoBendRange)
{
    TestEngine engine;
    setGenerator(engine.m_bank.addZone(), kXGenRxTuning, 0);
    cSynthVoice* voice = engine.playNewVoice(60);
    EXPECT_EQ(voice->getSourceValue(16), 0);
}

// The velocity is placed by (velocity - low) x 127 / (high - low + 1) with the fraction cut off.
// Because the divisor is the count of velocities, 64 here, the top of the range gives 63 x 127 /
// 64 = 125 and not 127.
TEST(SynthVoice, ZoneVelocityPlacesTheVelocityInTheZoneRange)
{
    struct Case
    {
        // -1 leaves the note-on velocity of 100 in force. 10 lies below the zone's range, which
        // yields 0 and an error line.
        int override;
        int expected;
        const char* line;
    };
    const Case cases[] = {
        { -1, 71, "INFO ZONE: 64, 127, 71" }, // (100 - 64) x 127 / 64
        { 127, 125, "INFO ZONE: 64, 127, 125" },
        { 64, 0, "INFO ZONE: 64, 127, 0" },
        { 10, 0, "ERROR Invalid m_zoneKeyNoteVelocity in getZoneVelocityValue!!!" },
    };
    for (const Case& c : cases)
    {
        TestEngine engine;
        engine.m_bank.addZone()->m_velocityLow = 64;
        // The list is finalised after the velocity range has been narrowed, and before a voice
        // looks for its zone.
        engine.m_bank.m_instrument->m_zoneList.finalise();
        cSynthVoice* voice = &engine.newVoice();
        engine.prepare(*voice);
        voice->m_zoneVelocityOverride = c.override;
        engine.start(*voice, 60, 100);
        // Opened only after the note-on, whose own info lines would otherwise break the comparison
        // with exactly one expected line.
        CapturedLog log({ cLog::kInfo, cLog::kError });
        EXPECT_EQ(voice->getSourceValue(18), c.expected) << c.override;
        EXPECT_EQ(log.lines(), std::vector<std::string> { c.line }) << c.override;
    }
}

TEST(SynthVoice, NoteOnAndOffLogTheZoneAndTheSample)
{
    TestEngine engine;
    engine.m_bank.addZone();
    cSynthVoice* voice = &engine.newVoice();
    CapturedLog log({ cLog::kInfo });
    engine.play(*voice, 61, 99);
    voice->noteOff();
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(hasLine(lines, "INFO *** On Voice: Sine-->Sine0 (61,99)***"));
    EXPECT_TRUE(hasLine(lines, "INFO *** Off Voice: Sine-->Sine0 ***"));
}

// Serials are compared with the first one read rather than with fixed numbers, so the result does
// not depend on where the count stands when this test begins. Reusing a voice must also give it a
// new serial.
TEST(SynthVoice, SerialNumbersAreNewAtEveryNoteOn)
{
    TestEngine engine;
    engine.m_bank.addZone();
    cSynthVoice* a = &engine.newVoice();
    cSynthVoice* b = &engine.newVoice();
    engine.play(*a, 60);
    const std::uint32_t first = a->getSerial();
    engine.play(*b, 62);
    EXPECT_EQ(b->getSerial(), first + 1);
    engine.play(*a, 64); // the same voice reused for another note
    EXPECT_EQ(a->getSerial(), first + 2);
}

// One row of the level table. The expected sides are 10^(-attenuation / 200) x pan share x line
// level. For attenuation 200 and pan -500 that is 0.1 x sin(pi/2) = 0.1 on the left and 0.1 x
// sin(0) = 0 on the right.
struct LevelCase
{
    std::int32_t attenuation; // centibels
    std::int32_t pan;
    float lineLevelLeft, lineLevelRight;
    double left, right; // expected, relative to the sample's amplitude
};

class SynthVoiceLevel : public testing::TestWithParam<LevelCase>
{};

TEST_P(SynthVoiceLevel, AttenuationPanAndLineLevels)
{
    const LevelCase& c = GetParam();
    TestEngine engine;
    cXInstrumentZone* zone = engine.m_bank.addZone();
    setGenerator(zone, kXGenAttenuation, c.attenuation);
    setGenerator(zone, kXGenPanpot, c.pan);
    cSynthVoice* voice = &engine.newVoice();
    engine.prepare(*voice);
    // The line levels are written before start(), so the first gain computed for the note already
    // includes them. A voice that is already playing needs updateVolume() for this, as a later
    // test shows.
    voice->m_lineLevel[0] = c.lineLevelLeft;
    voice->m_lineLevel[1] = c.lineLevelRight;
    engine.start(*voice, 60);
    engine.render(40);

    const std::size_t from = 10 * kDspBlockSize;
    const std::size_t to = 40 * kDspBlockSize;
    // The RMS of a sine is its amplitude divided by the square root of 2, hence the factor. The
    // window starts at block 10 to leave the onset out.
    const double left = rmsOf(engine.m_left, from, to) * std::sqrt(2.0) / kFullScaleOutput;
    const double right = rmsOf(engine.m_right, from, to) * std::sqrt(2.0) / kFullScaleOutput;
    // A silent side has no finite level in dB, so an expected 0 is checked against a plain bound
    // instead.
    const auto expectLevel = [](double measured, double expected) {
        if (expected == 0.0)
            EXPECT_LT(measured, 1e-6);
        else
            EXPECT_NEAR(toDb(measured), toDb(expected), 0.02);
    };
    expectLevel(left, c.left);
    expectLevel(right, c.right);
}

INSTANTIATE_TEST_SUITE_P(Table, SynthVoiceLevel,
                         testing::Values(
                             // Sine-law pan: left sin((500 - pan) / 1000 x pi/2), right sin((500 + pan) / 1000 x pi/2).
                             LevelCase { 0, 0, 1.0f, 1.0f, 0.707107, 0.707107 },
                             LevelCase { 60, 0, 1.0f, 1.0f, 0.354387, 0.354387 },  // 10^(-60/200)
                             LevelCase { -60, 0, 1.0f, 1.0f, 1.410852, 1.410852 }, // negative attenuation amplifies
                             LevelCase { 200, -500, 1.0f, 1.0f, 0.1, 0.0 }, LevelCase { 0, 500, 1.0f, 1.0f, 0.0, 1.0 },
                             LevelCase { 0, 250, 1.0f, 1.0f, 0.382683, 0.923880 },
                             LevelCase { 0, 0, 0.5f, 2.0f, 0.353553, 1.414214 }));

// Pan is hard left, so a panned line would carry the full share or nothing. The third line must
// instead carry the centre share times its own level, 0.707107 x 0.5 = 0.353553.
TEST(SynthVoice, ThirdLineIsNeverPanned)
{
    TestEngine engine;
    setGenerator(engine.m_bank.addZone(), kXGenPanpot, -500);
    cSynthVoice* voice = &engine.newVoice();
    engine.prepare(*voice);
    cDspBusLine bus = TestEngine::mainLines();
    bus.setLine(2, 20);
    voice->setBusLine(bus);
    voice->m_lineLevel[2] = 0.5f;
    engine.start(*voice, 60);

    // The render job on lines of its own, as the "Polyphony" list would run it.
    cDspMixerBuffer mixer;
    cDspVoice& job = voice->getDspVoice();
    job.setMixerBuffer(&mixer);
    job.reset();
    ASSERT_EQ(job.start(0), 0);
    std::vector<float> third;
    for (int b = 0; b < 20; ++b)
    {
        job.process(0);
        const float* samples = mixer.getThreadBlock(20, 0, 0)->takeRead();
        // The samples are copied out before the next process() call, so the recording does not
        // rely on the mixer block keeping its contents.
        third.insert(third.end(), samples, samples + kDspBlockSize);
        mixer.getThreadBlock(0, 0, 0)->takeRead();
        mixer.getThreadBlock(1, 0, 0)->takeRead();
    }
    const double level = rmsOf(third, 5 * kDspBlockSize, third.size()) * std::sqrt(2.0) / kFullScaleOutput;
    EXPECT_NEAR(toDb(level), toDb(0.707107 * 0.5), 0.05);
}

// Block 15 lies before the change at block 20 and block 90 long after it, so both readings are of
// settled levels and the glide between them is not measured.
TEST(SynthVoice, LineLevelChangesReachAPlayingVoiceThroughUpdateVolume)
{
    TestEngine engine;
    engine.m_bank.addZone();
    cSynthVoice* voice = engine.playNewVoice(60);
    engine.render(20);
    voice->m_lineLevel[0] = 0.25f;
    voice->updateVolume();
    engine.render(80);
    EXPECT_NEAR(blockAmplitude(engine.m_left, 15) / kFullScaleOutput, 0.707107, 0.001);
    EXPECT_NEAR(blockAmplitude(engine.m_left, 90) / kFullScaleOutput, 0.707107 * 0.25, 0.001);
}

// Checks the boundaries of the envelope stages in blocks, one control step to a block. The times
// pass through timecents and stepsOf(), and the expectations are built from the resulting whole
// steps rather than from the seconds.
TEST(SynthVoice, AmplitudeEnvelopeTimings)
{
    TestEngine engine;
    cXInstrumentZone* zone = engine.m_bank.addZone();
    const std::int32_t delay = secondsToTimecents(0.1013);
    const std::int32_t attack = secondsToTimecents(0.2013);
    const std::int32_t hold = secondsToTimecents(0.1013);
    const std::int32_t decay = secondsToTimecents(1.0013);
    const std::int32_t preRelease = secondsToTimecents(0.1013);
    const std::int32_t release = secondsToTimecents(0.3013);
    setGenerator(zone, kXGenAmpEnvelopeDelayTime, delay);
    setGenerator(zone, kXGenAmpEnvelopeAttackTime, attack);
    setGenerator(zone, kXGenAmpEnvelopeHoldTime, hold);
    setGenerator(zone, kXGenAmpEnvelopeDecayTime, decay);
    setGenerator(zone, kXGenAmpEnvelopeSustainAttenuation, 120); // -12 dB
    setGenerator(zone, kXGenAmpEnvelopePreReleaseTime, preRelease);
    setGenerator(zone, kXGenAmpEnvelopeReleaseTime, release);
    const int d = stepsOf(delay);
    const int a = stepsOf(attack);
    const int h = stepsOf(hold);
    const int n = stepsOf(decay);
    const int p = stepsOf(preRelease);
    const int r = stepsOf(release);
    const double sustain = std::pow(10.0, -120.0 / 200.0);

    cSynthVoice* voice = engine.playNewVoice(60);
    engine.render(d + a + h + n + 50);
    // Refers to the vector itself, not to its data, so it stays valid as later renderings append
    // to it and x.size() grows with them.
    const std::vector<float>& x = engine.m_left;
    const double pan = 0.707107; // the centre's share of the left line

    // Block b holds control step b + 1; a stage of n steps hands over in the step after its
    // n-th, which leaves the value as it was, and each block glides to its level.
    EXPECT_NEAR(firstBlock(x, 0, [](double v) { return v > 1e-4; }), d + 1, 1);
    EXPECT_NEAR(firstBlock(x, 0, [&](double v) { return v > 0.995 * pan; }), d + a, 1);
    // The search starts at the end of the attack, because the level is below this threshold during
    // the attack as well.
    EXPECT_NEAR(firstBlock(x, d + a, [&](double v) { return v < 0.99 * pan; }), d + a + h + 3, 1);
    // The decay closes 100 dB of the distance to the sustain level in n steps; 20 dB of it
    // is gone after ln(0.1) / ln(1 - c) steps with c = 1 / (n / (100 / 8.6859) + 1).
    const double c = 1.0 / (n / (100.0 / 8.6859) + 1.0);
    // For n = 751, c is about 0.0151 and the result is 152 steps. The rounding up gives the first
    // whole step at which no more than a tenth of the distance is left.
    const int twentyDb = static_cast<int>(std::ceil(std::log(0.1) / std::log(1.0 - c)));
    // With the sustain level at about 0.2512 this is 0.2512 + 0.1 x 0.7488 = 0.3261 of full level.
    const double tenth = sustain + 0.1 * (1.0 - sustain);
    EXPECT_NEAR(firstBlock(x, d + a + h, [&](double v) { return v < tenth * pan; }), d + a + h + twentyDb + 3, 1);
    EXPECT_NEAR(blockAmplitude(x, d + a + h + n + 10) / kFullScaleOutput, sustain * pan, 0.001);

    // The note-off holds the level for the pre-release, then the release runs.
    voice->noteOff();
    engine.commit();
    // The number of blocks rendered so far is also the index of the first block after the
    // note-off, so it must be taken before rendering goes on.
    const int off = static_cast<int>(x.size()) / kDspBlockSize;
    EXPECT_NEAR(engine.renderUntilFinished(*voice, p + r + 100), p + r + 1, 1);
    // Two blocks before the end of the pre-release the level must still be that of the sustain.
    EXPECT_NEAR(blockAmplitude(x, off + p - 2) / kFullScaleOutput, sustain * pan, 0.001);
    EXPECT_NEAR(firstBlock(x, off, [&](double v) { return v < 0.99 * sustain * pan; }), off + p + 1, 1);
}

TEST(SynthVoice, KeyScalingUsesTheNoteKey)
{
    // Hold 0.1 s, doubled per octave below key 60: key 48 holds 0.2 s.
    TestEngine engine;
    cXInstrumentZone* zone = engine.m_bank.addZone();
    const std::int32_t hold = secondsToTimecents(0.1013);
    setGenerator(zone, kXGenAmpEnvelopeHoldTime, hold);
    // 100 timecents per key over the 12 keys from 60 down to 48 add 1200 timecents, which doubles
    // the hold time.
    setGenerator(zone, kXGenKeyNumberToAmpEnvelopeHoldTime, 100);
    setGenerator(zone, kXGenAmpEnvelopeDecayTime, secondsToTimecents(0.05));
    setGenerator(zone, kXGenAmpEnvelopeSustainAttenuation, 200);
    // If the scaling used this key instead of the note, the hold would stay unscaled and end after
    // half the expected blocks.
    setGenerator(zone, kXGenPlayKeyNumber, 60); // the play key does not scale
    engine.playNewVoice(48);
    engine.render(stepsOf(hold + 1200) + 20);
    // The search skips the first two blocks, where the level may still be rising and would satisfy
    // the test too early.
    EXPECT_NEAR(firstBlock(engine.m_left, 2, [](double v) { return v < 0.99 * 0.707107; }), stepsOf(hold + 1200) + 2,
                1);
}

struct DamperCase
{
    int damper;
    bool enabled;
    double seconds; // expected release time
};

class SynthVoiceDamper : public testing::TestWithParam<DamperCase>
{};

// Decay 2 s towards a sustain at full level, release 0.2 s: the release follows the pedal.
TEST_P(SynthVoiceDamper, ReleaseTimeFollowsThePedal)
{
    const DamperCase& c = GetParam();
    TestEngine engine;
    cXInstrumentZone* zone = engine.m_bank.addZone();
    setGenerator(zone, kXGenAmpEnvelopeDecayTime, 1200);
    setGenerator(zone, kXGenAmpEnvelopeReleaseTime, -2786); // 0.20004 s
    cSynthVoice* voice = engine.playNewVoice(60);
    if (c.enabled)
        voice->enableDamperRelease();
    // The voice must have sounded before the note-off: one released before its first block ends at
    // once, without a release to measure.
    engine.render(10);
    engine.m_channel.m_midi.setController(64, c.damper);
    voice->noteOff();
    engine.commit();
    // The cast truncates: 0.20004 s at 750 steps per second is 150.03, so 150 steps.
    const int steps = static_cast<int>(c.seconds * kControlRate);
    EXPECT_NEAR(engine.renderUntilFinished(*voice, steps + 100), steps + 1, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, SynthVoiceDamper,
                         testing::Values(
                             // Between 10 and 64 the release grows by up to 0.125 x the decay time.
                             DamperCase { 0, true, 0.20004 }, DamperCase { 10, true, 0.20004 },
                             DamperCase { 37, true, 2.0 * 0.0625 + 0.20004 },
                             DamperCase { 63, true, 2.0 * (53.0 / 54.0) * 0.125 + 0.20004 },
                             DamperCase { 64, true, 2.0 }, DamperCase { 127, true, 2.0 },
                             DamperCase { 127, false, 0.20004 }));

// With the pedal down the release would take 2 s, or 1500 steps. After 50 of them 1450 would
// remain, far beyond the limit of 400, so a voice that ignored the lifted pedal would fail here.
// The steps already run are not deducted from the new 150.
TEST(SynthVoice, DamperLiftedDuringTheReleaseShortensIt)
{
    TestEngine engine;
    cXInstrumentZone* zone = engine.m_bank.addZone();
    setGenerator(zone, kXGenAmpEnvelopeDecayTime, 1200);    // 2 s
    setGenerator(zone, kXGenAmpEnvelopeReleaseTime, -2786); // 0.20004 s, 150 steps
    cSynthVoice* voice = engine.playNewVoice(60);
    voice->enableDamperRelease();
    engine.render(10);
    CMidiChannel& midi = engine.m_channel.m_midi;
    midi.setController(64, 127);
    voice->noteOff();
    engine.commit();
    engine.render(50);
    ASSERT_FALSE(voice->isFinished());
    // From the current step on the release needs 150 more steps.
    midi.setController(64, 0);
    // Names controller 64 as the changed source, which is how a voice already in its release takes
    // up the new pedal position.
    voice->updateModulators(128 + 64);
    EXPECT_NEAR(engine.renderUntilFinished(*voice, 400), 150, 1);
}

TEST(SynthVoice, PortamentoGlidesToTheNote)
{
    struct Case
    {
        int from;
        int to;
        double startCents; // the glide's full offset
    };
    // (from - to) x 100 cents, held to 200 either way.
    const Case cases[] = { { 60, 62, -200.0 }, { 60, 64, -200.0 }, { 64, 60, 200.0 }, { 61, 62, -100.0 } };
    for (const Case& c : cases)
    {
        TestEngine engine;
        setGenerator(engine.m_bank.addZone(), kXGenPortamentoTime, -1200); // 0.5 s: 375 steps
        cSynthVoice* voice = &engine.newVoice();
        engine.prepare(*voice);
        CapturedLog log({ cLog::kInfo });
        // Called between prepare() and start(), so that the note begins with the offset already
        // applied.
        voice->setPortamento(c.from, c.to);
        EXPECT_EQ(log.lines(), std::vector<std::string> { "INFO Portamento: " + std::to_string(c.from) + "->" +
                                                          std::to_string(c.to) });
        // The note is 60 whatever the pair says, so the offset comes from the pair alone and the
        // pitch always ends at the sample's own.
        engine.start(*voice, 60);
        engine.render(420);
        // Block b plays the offset x (1 - (b - 1) / 375) (one held step first), in whole cents
        // truncated towards 0 as the render takes pitch modulation.
        const auto expected = [&](int fromBlock, int toBlock) {
            // The measurement averages frequency, not cents, so the expected value averages the
            // frequency ratios of the blocks and converts the mean back. For a start of -200,
            // block 4 contributes -200 x (1 - 3 / 375) = -198.4, cut to -198 cents.
            double ratio = 0.0;
            for (int b = fromBlock; b < toBlock; ++b)
                ratio += std::exp2(std::trunc(c.startCents * (1.0 - (b - 1) / 375.0)) / 1200.0);
            return 1200.0 * std::log2(ratio / (toBlock - fromBlock));
        };
        EXPECT_NEAR(centsOver(engine, 4, 12), expected(4, 12), 0.2) << c.from << "->" << c.to;
        EXPECT_NEAR(centsOver(engine, 186, 194), expected(186, 194), 0.2) << c.from << "->" << c.to;
        // The glide's 375 steps are over by block 380, and nothing of the offset may remain.
        EXPECT_NEAR(centsOver(engine, 380, 420), 0.0, 0.05) << c.from << "->" << c.to;
    }
}

// The zone sets no portamento time. The pair 60 and 62 would otherwise start the note 200 cents
// low, so any glide would show in this early window.
TEST(SynthVoice, PortamentoWithoutATimeStartsOnTheNote)
{
    TestEngine engine;
    engine.m_bank.addZone();
    cSynthVoice* voice = &engine.newVoice();
    engine.prepare(*voice);
    voice->setPortamento(60, 62);
    engine.start(*voice, 60);
    engine.render(20);
    EXPECT_NEAR(centsOver(engine, 2, 20), 0.0, 0.05);
}

// Checks that naming a source recomputes just what that source drives. Both controllers move
// before the first phase, and the phases then name one source at a time, so each expectation
// builds on the phase before it and their order matters.
TEST(SynthVoice, ModulatorSourcesRecomputeTheirGroups)
{
    TestEngine engine;
    cXInstrumentZone* zone = engine.m_bank.addZone();
    const cXModulatorSource none;
    // Controller 21 lowers the level by up to 60 cB, controller 22 raises the pitch by up to 50 cents.
    zone->set(cXModulator(cXModulatorSource(0, 0, 0, 128 + 21), none, 60, 0, kXGenAttenuation));
    zone->set(cXModulator(cXModulatorSource(0, 0, 0, 128 + 22), none, 50, 0, kXGenFineTune));
    cSynthVoice* voice = engine.playNewVoice(60);
    engine.render(20);
    CMidiChannel& midi = engine.m_channel.m_midi;
    // Level and pitch over the last 60 blocks, once the gain has glided to its value (off
    // the sample's pitch the window holds no whole number of periods, hence 0.05 dB).
    const auto phase = [&](int source, double level, double cents) {
        voice->updateModulators(source);
        // 100 blocks are rendered and the last 60 measured, which leaves 40 for the gain to
        // settle.
        engine.render(100);
        const std::size_t to = engine.m_left.size();
        const std::size_t from = to - 60 * kDspBlockSize;
        EXPECT_NEAR(toDb(rmsOf(engine.m_left, from, to) * std::sqrt(2.0) / kFullScaleOutput), toDb(level), 0.05)
            << source;
        EXPECT_NEAR(centsBetween(frequencyOf(engine.m_left, from, to), kSineHz), cents, 0.05) << source;
    };
    const double centre = 0.707107;
    const double attenuated = centre * std::pow(10.0, -60.0 / 200.0);

    midi.setController(21, 127);
    midi.setController(22, 127);
    phase(128 + 23, centre, 0.0);      // drives nothing here
    phase(128 + 22, centre, 50.0);     // the pitch only
    phase(128 + 21, attenuated, 50.0); // the volume only
    midi.setController(21, 0);
    midi.setController(22, 0);
    // Both controllers were reset just before, so naming all sources must undo the level and the
    // pitch change in one call.
    phase(cSynthVoice::kSourceAll, centre, 0.0); // volume, filter and pitch
}

TEST(SynthVoice, KillFadesOutWithinOneBlock)
{
    TestEngine engine;
    engine.m_bank.addZone();
    cSynthVoice* voice = engine.playNewVoice(60);
    engine.render(10);
    voice->kill();
    // The gain target drops to 0 within kill() itself, before anything is rendered; the audible
    // fade follows in the next block.
    EXPECT_EQ(voice->getAliveGain(), 0.0f);
    engine.render(1);
    EXPECT_TRUE(voice->isFinished());
    const std::vector<float>& x = engine.m_left;
    // The kill falls after ten blocks, so the fade is the block that ends at 11 x kDspBlockSize.
    // Its last four frames must be nearly silent, and everything after them exactly 0.
    const double lastFrames = rmsOf(x, 11 * kDspBlockSize - 4, 11 * kDspBlockSize) / kFullScaleOutput;
    EXPECT_LT(lastFrames, 0.05);
    engine.render(2);
    EXPECT_EQ(rmsOf(x, 11 * kDspBlockSize, x.size()), 0.0);
}

// No block is rendered between the note-on and the kill or note-off, so the voice must end without
// leaving a single non-zero sample on the left line.
TEST(SynthVoice, VoiceKilledOrReleasedBeforeItsFirstBlockNeverSounds)
{
    for (bool kill : { true, false })
    {
        TestEngine engine;
        engine.m_bank.addZone();
        cSynthVoice* voice = engine.playNewVoice(60);
        if (kill)
            voice->kill();
        else
            voice->noteOff();
        engine.commit();
        engine.render(5);
        EXPECT_TRUE(voice->isFinished()) << kill;
        EXPECT_EQ(rmsOf(engine.m_left, 0, engine.m_left.size()), 0.0) << kill;
    }
}

TEST(SynthVoice, NoteOffOfAFinishedVoiceOnlyLogs)
{
    TestEngine engine;
    engine.m_bank.addZone();
    cSynthVoice* voice = engine.playNewVoice(60);
    engine.render(2);
    voice->kill();
    engine.render(1);
    ASSERT_TRUE(voice->isFinished());
    // Opened once the voice has finished, and listening for errors too: the note-off, the commit
    // and the next block together may log nothing but the one off line.
    CapturedLog log({ cLog::kInfo, cLog::kError });
    voice->noteOff();
    engine.commit();
    engine.render(1);
    EXPECT_EQ(log.lines(), std::vector<std::string> { "INFO *** Off Voice: Sine-->Sine0 ***" });
}

TEST(SynthVoice, ImmediateReleaseAndClearedReleaseStateActOnLoopingSamplesOnly)
{
    const std::int32_t decay = secondsToTimecents(0.0513);
    const std::int32_t preRelease = secondsToTimecents(0.0213);
    const std::int32_t release = secondsToTimecents(0.0313);
    const int n = stepsOf(decay);
    const int m = stepsOf(preRelease);
    const int r = stepsOf(release);
    // The added block is the partly filled one in which the sample runs out.
    const int sampleBlocks = kSamplePoints / kDspBlockSize + 1; // played out without a loop

    struct Case
    {
        bool loop;
        bool immediate; // setImmediateRelease, else clearReleaseState
        int blocks;
    };
    // With a loop: decay, pre-release and (unless immediate) release run without a note-off.
    const Case cases[] = { { true, true, n + m + 2 },
                           { true, false, n + m + r + 2 },
                           { false, true, sampleBlocks },
                           { false, false, sampleBlocks } };
    for (const Case& c : cases)
    {
        TestEngine engine;
        cXInstrumentZone* zone = engine.m_bank.addZone();
        setGenerator(zone, kXGenSamplePlayMode, c.loop ? 1 : 0);
        setGenerator(zone, kXGenAmpEnvelopeDecayTime, decay);
        setGenerator(zone, kXGenAmpEnvelopeSustainAttenuation, 60);
        setGenerator(zone, kXGenAmpEnvelopePreReleaseTime, preRelease);
        setGenerator(zone, kXGenAmpEnvelopeReleaseTime, release);
        cSynthVoice* voice = engine.playNewVoice(60);
        if (c.immediate)
            voice->setImmediateRelease();
        else
            voice->clearReleaseState();
        // A failure prints the two flags side by side: 10 means looping with the release state
        // cleared. The limit of 400 blocks makes a voice that never ends fail instead of hanging.
        EXPECT_NEAR(engine.renderUntilFinished(*voice, 400), c.blocks, 1) << c.loop << c.immediate;
    }
}

// Offsets are held to the sample's bounds. A start before the beginning or an end past the last
// point plays the whole sample, a start past the end or an end before the start finishes within
// about a block, and 1200 points off each side shorten the sample by 2400.
TEST(SynthVoice, SampleOffsetsStayInsideTheSample)
{
    struct Case
    {
        const char* name;
        int mode;
        std::int32_t start, end, loopStart, loopEnd;
        int blocks; // until finished; 0: still playing after 300 blocks
    };
    const int whole = kSamplePoints / kDspBlockSize + 1;
    const Case cases[] = {
        { "beyondEnd", 0, -500, 1000000, 0, 0, whole },
        { "loopBeyondBothEnds", 1, 0, 0, -100000, 100000, 0 },
        { "loopEndBeyondEnd", 2, 0, 0, 0, 3000, 0 },
        { "startAfterEnd", 0, 1000000, 0, 0, 0, 1 },
        { "endBeforeStart", 0, 0, -1000000, 0, 0, 1 },
        { "withinTheSample", 0, 1200, -1200, 0, 0, (kSamplePoints - 2400) / kDspBlockSize + 1 },
    };
    for (const Case& c : cases)
    {
        TestEngine engine;
        cXInstrumentZone* zone = engine.m_bank.addZone();
        setGenerator(zone, kXGenSamplePlayMode, c.mode);
        setGenerator(zone, kXGenStartAddressOffset, c.start);
        setGenerator(zone, kXGenEndAddressOffset, c.end);
        setGenerator(zone, kXGenStartLoopAddress, c.loopStart);
        setGenerator(zone, kXGenEndLoopAddress, c.loopEnd);
        cSynthVoice* voice = engine.playNewVoice(60);
        const int blocks = engine.renderUntilFinished(*voice, 300);
        if (c.blocks == 0)
        {
            // renderUntilFinished() returns -1 when the voice is still playing at the limit. The
            // pitch check then makes sure that the corrected loop still joins the sine without
            // shifting its frequency.
            EXPECT_EQ(blocks, -1) << c.name;
            EXPECT_NEAR(centsOver(engine, 4, 300), 0.0, 0.05) << c.name;
        }
        else
        {
            EXPECT_NEAR(blocks, c.blocks, 1) << c.name;
        }
        // The marker outside the sample is louder than the sine's peaks.
        const auto loudest = std::max_element(engine.m_left.begin(), engine.m_left.end(),
                                              [](float p, float q) { return std::fabs(p) < std::fabs(q); });
        // The loudest sample may be negative, so its magnitude is taken again here. 0.7072 is the
        // centre share of the left line, and the 1% on top is tolerance.
        EXPECT_LT(std::fabs(*loudest), 0.7072 * kFullScaleOutput * 1.01) << c.name;
    }
}

TEST(SynthVoice, ZoneWithoutASampleLeavesTheVoiceFree)
{
    TestEngine engine;
    engine.m_bank.addZone()->m_sample = nullptr;
    cSynthVoice* voice = engine.playNewVoice(60);
    EXPECT_TRUE(voice->isFinished());
    EXPECT_FALSE(voice->isActive());

    // An iterator that found nothing neither keeps a sample from the voice's last note.
    engine.m_bank.addZone(1);
    engine.play(*voice, 60, 127, 1);
    ASSERT_FALSE(voice->isFinished());
    engine.render(1);
    engine.play(*voice, 60, 127, 5); // no zone has tag 5
    // The note before this one did find a sample, so a null pointer here shows that the failed
    // search cleared it.
    EXPECT_EQ(voice->getZone().m_sample, nullptr);
}

TEST(SynthVoice, NoteOnWithAFullQueueLeavesTheVoiceFree)
{
    TestEngine engine;
    engine.m_bank.addZone();
    cSynthVoice* voice = &engine.newVoice();
    CapturedLog log({ cLog::kError });
    int queued = 0;
    // Fills the queue with releases that name no voice until one is refused. The processor is not
    // run meanwhile, so nothing drains the queue. The bound ends the loop after kSize + 1 accepted
    // messages even if it never reports being full, and the assertion below then fails.
    while (queued <= static_cast<int>(cAudioMessageFifo::kSize) && engine.m_processor->releaseVoice(nullptr) == 0)
        ++queued;
    ASSERT_LE(queued, static_cast<int>(cAudioMessageFifo::kSize));
    engine.play(*voice, 60);
    EXPECT_TRUE(voice->isFinished());
    EXPECT_FALSE(voice->isActive());
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(hasLine(lines, "ERROR AudioMessageFifo is full!!!"));
}

// Everything that may allocate is built before the counter starts: the zone, the output arrays and
// the list of voices. Blocks are rendered through the processor directly, because engine.render()
// appends to growing recordings.
TEST(SynthVoice, NoteOnAndRenderingAllocateNothing)
{
    auto factory = std::make_unique<cSynthVoiceFactory>(); // outlives the renderer
    TestEngine engine;
    cXInstrumentZone* zone = engine.m_bank.addZone();
    setGenerator(zone, kXGenRandomTune, 50);
    setGenerator(zone, kXGenPortamentoTime, -1200);
    setGenerator(zone, kXGenAmpEnvelopeReleaseTime, -2400);
    const cXModulatorSource none;
    zone->set(cXModulator(cXModulatorSource(0, 0, 0, 128 + 21), none, 60, 0, kXGenAttenuation));
    float left[kDspBlockSize];
    float right[kDspBlockSize];
    float* outputs[] = { left, right };
    std::vector<cSynthVoice*> voices(400);

    AllocationCounter counter;
    // The second round starts notes on voices that have already been played and released, so reuse
    // is covered as well as first use.
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < 400; ++i) // more than the factory holds: the last ones steal
        {
            cSynthVoice* voice = factory->allocateVoice();
            engine.prepare(*voice);
            voice->setPortamento(60, 61);
            voice->enableDamperRelease();
            cXZoneIterator it(engine.m_bank.m_preset, 40 + i % 40, 100, 0);
            it.begin();
            voice->noteOn(40 + i % 40, 100, it);
            engine.commit();
            // Since the last allocations steal, the same voice can stand in this list more than
            // once and then gets several updates and note-offs below.
            voices[static_cast<std::size_t>(i)] = voice;
        }
        for (int b = 0; b < 20; ++b)
            engine.m_processor->process(outputs, kDspBlockSize);
        // Moves the controller behind the attenuation modulator, so that recomputing the volume of
        // sounding voices is counted too.
        engine.m_channel.m_midi.setController(21, 90);
        for (cSynthVoice* voice : voices)
        {
            voice->updateModulators(128 + 21);
            voice->noteOff();
        }
        engine.commit();
        for (int b = 0; b < 20; ++b)
            engine.m_processor->process(outputs, kDspBlockSize);
    }
    // Read once after both rounds; no expectation stands inside the loops, where gtest's own
    // messages could add to the count.
    EXPECT_EQ(counter.count(), 0);
}
