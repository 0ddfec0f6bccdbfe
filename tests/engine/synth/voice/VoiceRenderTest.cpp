#include "cAudioProcessorThread.h"
#include "cDspVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define Q8M_HAVE_GUARD_PAGES 1
#endif

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr int kBlock = kDspBlockSize;
constexpr double kRate = 48000.0;
constexpr std::uint32_t kInfinite = cDspVoiceEnvBase::kInfinite;
// A 16-bit word w comes out as w × 256 × 2^-23 at gain 1.
constexpr double kWordToOutput = 1.0 / 32768.0;

std::vector<std::int16_t> sineWords(int points, int period, double amplitude = 20000.0)
{
    std::vector<std::int16_t> words(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i)
        words[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::lround(amplitude * std::sin(2.0 * kPi * i / period)));
    return words;
}

// One voice rendering into mixer lines 0, 1 and optionally 2, driven block by block
// as the renderer's "Polyphony" list does. Envelopes sustain at 1 unless a test sets them.
class VoiceRig
{
public:
    explicit VoiceRig(bool thirdLine = false)
        : m_mixer(std::make_unique<cDspMixerBuffer>()), m_voice(std::make_unique<cDspVoice>())
    {
        cDspBusLine bus;
        bus.setLine(0, 0);
        bus.setLine(1, 1);
        if (thirdLine)
            bus.setLine(2, 2);
        m_voice->setBusLine(bus);
        m_voice->setMixerBuffer(m_mixer.get());

        cDspVoiceWg& g = wg();
        g.setGain(1.0f);
        g.setNoteOnGain(1.0f);
        g.setFilter(cDspVoiceBiquad::kThru, 13824.0f, 0.707f, 0.0f);
        sustainAt(1.0f, 10);

        cDspVoiceModEnvADSR& mod = g.getModEnvelope();
        mod.getAttackStage().setLength(0);
        mod.getAttackStage().setTarget(0.0f);
        mod.getDecayStage().setLength(0);
        mod.getDecayStage().setTarget(0.0f);
        mod.getSustainStage().setLength(kInfinite);
        mod.getReleaseStage().setLength(0);
        mod.getReleaseStage().setTarget(0.0f);
        mod.getEndStage().setFixedValue(0.0f);
        mod.getEndStage().setLength(kInfinite);

        cDspVoicePortEnvADSR& port = g.getPortEnvelope();
        port.getHoldStage().setFixedValue(0.0f);
        port.getGlideStage().setLength(0);
        port.getGlideStage().setTarget(0.0f);
        port.getRestStage().setFixedValue(0.0f);
        port.getRestStage().setLength(kInfinite);
    }

    cDspVoice& voice() { return *m_voice; }
    cDspVoiceWg& wg() { return m_voice->getGenerator(); }
    cDspMixerBuffer& mixer() { return *m_mixer; }

    // Amplitude envelope: no delay or attack, sustain at level, release over releaseSteps.
    void sustainAt(float level, std::uint32_t releaseSteps, std::uint32_t attackSteps = 0)
    {
        cDspVoiceEnvADSR& amp = wg().getAmpEnvelope();
        amp.getDelayStage().setLength(0);
        amp.getAttackStage().setLength(attackSteps);
        amp.getAttackStage().setTarget(1.0f);
        amp.getHoldStage().setLength(0);
        amp.getDecayStage().setSteps(0);
        amp.getDecayStage().setTarget(level);
        amp.getSustainStage().setLength(kInfinite);
        amp.getPreReleaseStage().setLength(0);
        amp.getReleaseStage().setRange(100.0f);
        amp.getReleaseStage().setSteps(releaseSteps);
        amp.getReleaseStage().setTarget(0.0f);
        amp.getEndStage().setFixedValue(0.0f);
        amp.getEndStage().setLength(kInfinite);
    }

    void setSample(std::vector<std::int16_t> words, int offset, int end, int loopStart, int loopEnd, bool loop,
                   bool untilRelease = false, std::vector<std::uint8_t> extension = {})
    {
        m_words = std::move(words);
        m_extension = std::move(extension);
        cDspVoiceSample& s = wg().getSample();
        s.setData(m_words.data(), m_extension.empty() ? nullptr : m_extension.data(),
                  static_cast<std::uint32_t>(m_words.size()), 0);
        s.setPoints(offset, end, loopStart, loopEnd);
        s.setLoop(loop, untilRelease);
    }

    // What the renderer does for a new job: reset when added, start in its first cycle.
    int startVoice()
    {
        m_voice->reset();
        return m_voice->start(0);
    }

    // One cycle; the lines' blocks are appended to left, right and third.
    int processBlock()
    {
        const int result = m_voice->process(0);
        takeBlocks();
        return result;
    }

    // The lines' blocks of a cycle run outside, appended to left, right and third.
    void takeBlocks()
    {
        takeLine(0, left);
        takeLine(1, right);
        takeLine(2, third);
    }

    // Blocks until the voice reports finished (at most limit); how many were rendered.
    int renderUntilFinished(int limit)
    {
        for (int n = 1; n <= limit; ++n)
            if (processBlock() == 1)
                return n;
        return limit + 1;
    }

    std::vector<float> left, right, third;

private:
    void takeLine(int line, std::vector<float>& out)
    {
        const float* samples = m_mixer->getThreadBlock(line, 0, 0)->takeRead();
        out.insert(out.end(), samples, samples + kBlock);
    }

    std::unique_ptr<cDspMixerBuffer> m_mixer;
    std::unique_ptr<cDspVoice> m_voice;
    std::vector<std::int16_t> m_words;
    std::vector<std::uint8_t> m_extension;
};

// The reader of the voice's bus: 8-tap sinc for two lines, cubic with a third line.
struct Reader
{
    const char* name;
    bool thirdLine;
};
const Reader kReaders[] = { { "sinc", false }, { "cubic", true } };

// Frequency in Hz from the rising zero crossings (linearly interpolated) of a signal.
double measureFrequency(const std::vector<float>& x, size_t from)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t n = from + 1; n < x.size(); ++n)
        if (x[n - 1] < 0.0f && x[n] >= 0.0f)
        {
            const double t = (n - 1) + x[n - 1] / (double(x[n - 1]) - double(x[n]));
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    return (crossings - 1) / (last - first) * kRate;
}

TEST(VoiceRender, LoopsAreSeamlessWithBothReaders)
{
    // The whole sample is one sine of period 97, so a seamless loop of one period plays
    // exactly that sine: any seam at the wrap shows as a jump away from it.
    constexpr int kPeriod = 97;
    constexpr int kLoopStart = 41;
    for (const Reader& r : kReaders)
        for (const double ratio : { 0.37, 1.0, 1.618, 2.9, 7.3 })
        {
            VoiceRig rig(r.thirdLine);
            rig.setSample(sineWords(kLoopStart + kPeriod + 30, kPeriod), 5, kLoopStart + kPeriod + 30, kLoopStart,
                          kLoopStart + kPeriod, true);
            rig.wg().setPitchRatio(ratio);
            ASSERT_EQ(rig.startVoice(), 0);
            for (int b = 0; b < 40; ++b)
                ASSERT_EQ(rig.processBlock(), 0);

            const std::uint64_t increment = rig.wg().getPhase().increment;
            double worst = 0.0;
            // From the second block (the first fades in) and past the start offset's history.
            for (size_t n = kBlock; n < rig.left.size(); ++n)
            {
                const double position = 5.0 + double(n * increment) / 4294967296.0;
                const double ideal = 20000.0 * kWordToOutput * std::sin(2.0 * kPi * position / kPeriod);
                worst = std::max(worst, std::fabs(rig.left[n] - ideal));
            }
            // A seam would be of the order of the sine's step per point (0.04).
            EXPECT_LT(worst, r.thirdLine ? 4e-4 : 1e-3) << r.name << " at ratio " << ratio;
        }
}

TEST(VoiceRender, LoopedOnePeriodSineHasTheExactPitch)
{
    constexpr int kPeriod = 100;
    for (const Reader& r : kReaders)
        for (const double ratio : { 0.5, 1.0, 1.25, 2.0, 3.3 })
        {
            VoiceRig rig(r.thirdLine);
            rig.setSample(sineWords(kPeriod, kPeriod), 0, kPeriod, 0, kPeriod, true);
            rig.wg().setPitchRatio(ratio);
            rig.startVoice();
            for (int b = 0; b < 750; ++b) // one second
                rig.processBlock();
            const double expected = double(rig.wg().getPhase().increment) / 4294967296.0 * kRate / kPeriod;
            const double cents = 1200.0 * std::log2(measureFrequency(rig.left, kBlock) / expected);
            EXPECT_LT(std::fabs(cents), 0.01) << r.name << " at ratio " << ratio;
            EXPECT_NEAR(expected, ratio * kRate / kPeriod, 1e-6);
        }
}

TEST(VoiceRender, StartDelayShiftsTheOnsetToTheNextBlockBoundary)
{
    // An attack over 3 blocks: the envelope must start with the sound, not with the note.
    auto render = [](double delaySamples) {
        VoiceRig rig;
        rig.sustainAt(1.0f, 10, 3);
        rig.setSample(sineWords(100, 100), 0, 100, 0, 100, true);
        rig.wg().setStartDelay(static_cast<float>(delaySamples / kRate));
        rig.startVoice();
        for (int b = 0; b < 12; ++b)
            rig.processBlock();
        return rig.left;
    };
    const std::vector<float> undelayed = render(0.0);
    struct Case
    {
        double samples;
        int onsetFrames;
    };
    for (const Case c : { Case { 0.5, 0 }, Case { 1.5, 64 }, Case { 64.5, 64 }, Case { 65.5, 128 }, Case { 100.5, 128 },
                          Case { 200.5, 256 } })
    {
        const std::vector<float> delayed = render(c.samples);
        for (int n = 0; n < c.onsetFrames; ++n)
            ASSERT_EQ(delayed[static_cast<std::size_t>(n)], 0.0f) << c.samples << " samples, frame " << n;
        for (size_t n = static_cast<std::size_t>(c.onsetFrames); n < delayed.size(); ++n)
            ASSERT_EQ(delayed[n], undelayed[n - static_cast<std::size_t>(c.onsetFrames)])
                << c.samples << " samples, frame " << n;
    }
}

TEST(VoiceRender, FadeInAndKillAreLinearOver64Frames)
{
    // A constant sample: the output is the line gain itself.
    VoiceRig rig;
    rig.setSample(std::vector<std::int16_t>(50, 16384), 0, 50, 0, 50, true);
    rig.wg().setLeftGain(0.8f);
    rig.wg().setRightGain(0.25f);
    rig.startVoice();
    for (int b = 0; b < 3; ++b)
        ASSERT_EQ(rig.processBlock(), 0);
    const float left = 0.5f * 0.8f;
    const float right = 0.5f * 0.25f;
    for (int n = 0; n < kBlock; ++n)
    {
        EXPECT_NEAR(rig.left[static_cast<std::size_t>(n)], left * n / 64.0f, 1e-6f) << n;
        EXPECT_NEAR(rig.right[static_cast<std::size_t>(n)], right * n / 64.0f, 1e-6f) << n;
    }
    for (int n = kBlock; n < 3 * kBlock; ++n)
        EXPECT_NEAR(rig.left[static_cast<std::size_t>(n)], left, 1e-6f) << n;

    rig.wg().setAliveGain(0.0f);
    EXPECT_EQ(rig.processBlock(), 1);
    EXPECT_TRUE(rig.voice().isFinished());
    EXPECT_EQ(rig.wg().getLevel(), 0.0f);
    for (int n = 0; n < kBlock; ++n)
    {
        EXPECT_NEAR(rig.left[static_cast<std::size_t>(3 * kBlock + n)], left * (64 - n) / 64.0f, 1e-6f) << n;
        EXPECT_NEAR(rig.right[static_cast<std::size_t>(3 * kBlock + n)], right * (64 - n) / 64.0f, 1e-6f) << n;
    }
}

TEST(VoiceRender, AVoiceFinishedBeforeItStartedIsSilent)
{
    // The renderer marks a voice released before its first cycle finished: start drops it.
    VoiceRig rig;
    rig.setSample(sineWords(100, 100), 0, 100, 0, 100, true);
    rig.voice().reset();
    rig.voice().setFinished();
    EXPECT_EQ(rig.voice().start(0), 1);
    for (int line = 0; line < 3; ++line)
        EXPECT_FALSE(rig.mixer().getThreadBlock(line, 0, 0)->isValid()) << line;
}

TEST(VoiceRender, ThroughTheRendererAReleaseBeforeTheFirstBlockIsSilent)
{
    auto renderer = std::make_unique<cAudioProcessorThread>();
    renderer->setMasterParticipates(true);
    float left[kBlock];
    float right[kBlock];
    float* outputs[] = { left, right };

    struct Case
    {
        const char* name;
        bool releaseFirst;
    };
    for (const Case c : { Case { "released before start", true }, Case { "played", false } })
    {
        VoiceRig rig;
        rig.setSample(sineWords(100, 100), 0, 100, 0, 100, true);
        renderer->addVoice(&rig.voice());
        if (c.releaseFirst)
            renderer->releaseVoice(&rig.voice());
        renderer->commit();

        float loudest = 0.0f;
        for (int b = 0; b < 4; ++b)
        {
            renderer->process(outputs);
            for (int n = 0; n < kBlock; ++n)
                loudest = std::max({ loudest, std::fabs(left[n]), std::fabs(right[n]) });
        }
        if (c.releaseFirst)
        {
            EXPECT_EQ(loudest, 0.0f) << c.name;
            EXPECT_EQ(renderer->getPolyphonyJobCount(), 0) << c.name;
        }
        else
        {
            EXPECT_NEAR(loudest, 20000.0 * kWordToOutput, 0.01) << c.name;
            EXPECT_EQ(renderer->getPolyphonyJobCount(), 1) << c.name;
            renderer->removeVoice(&rig.voice());
            renderer->commit();
            renderer->process(outputs);
        }
    }
}

TEST(VoiceRender, ReleasePendingIsTakenUpAtTheNextBlock)
{
    VoiceRig rig;
    rig.sustainAt(1.0f, 20);
    rig.setSample(sineWords(100, 100), 0, 100, 0, 100, true);
    rig.startVoice();
    rig.processBlock();
    rig.voice().requestRelease();
    EXPECT_EQ(rig.wg().getAmpEnvelope().getCurrentStageIndex(), cDspVoiceEnvADSR::kSustain);
    rig.processBlock();
    EXPECT_FALSE(rig.voice().isReleasePending());
    EXPECT_EQ(rig.wg().getAmpEnvelope().getCurrentStageIndex(), cDspVoiceEnvADSR::kRelease);
    // Release over 20 steps, then the handover block into the end stage finishes the voice.
    EXPECT_EQ(rig.renderUntilFinished(100), 20);
    EXPECT_EQ(rig.voice().getAge(), 22u * kBlock);
}

TEST(VoiceRender, FinishRules)
{
    // The end of a sample that does not loop: 200 points at increment 1 end in the 4th block.
    {
        VoiceRig rig;
        rig.setSample(sineWords(200, 50), 0, 200, 0, 0, false);
        rig.startVoice();
        EXPECT_EQ(rig.renderUntilFinished(10), 4);
        EXPECT_TRUE(rig.wg().hasEnded());
        // Frames 200.. of the last block stay silent.
        for (size_t n = 200; n < rig.left.size(); ++n)
            EXPECT_EQ(rig.left[n], 0.0f);
    }
    // The amplitude envelope's end stage.
    {
        VoiceRig rig;
        rig.sustainAt(1.0f, 0);
        rig.setSample(sineWords(100, 100), 0, 100, 0, 100, true);
        rig.startVoice();
        EXPECT_EQ(rig.processBlock(), 0);
        rig.voice().requestRelease();
        EXPECT_EQ(rig.processBlock(), 1);
        EXPECT_EQ(rig.wg().getAmpEnvelope().getCurrentStageIndex(), cDspVoiceEnvADSR::kEnd);
    }
    // Silence after the attack: the level follower falls below -103.9 dB and ends the voice.
    {
        VoiceRig rig;
        rig.setSample(std::vector<std::int16_t>(64, 0), 0, 64, 0, 64, true);
        rig.startVoice();
        const int blocks = rig.renderUntilFinished(2000);
        EXPECT_LT(blocks, 2000);
        EXPECT_LT(rig.wg().getLevel(), cDspVoice::kSilenceLevel);
        EXPECT_GT(rig.wg().getLevel(), 0.0f);
    }
    // The same silence in the attack (or the delay) does not end it.
    {
        VoiceRig rig;
        rig.sustainAt(1.0f, 10, 3000);
        rig.setSample(std::vector<std::int16_t>(64, 0), 0, 64, 0, 64, true);
        rig.startVoice();
        EXPECT_EQ(rig.renderUntilFinished(2000), 2001);
        EXPECT_LT(rig.wg().getLevel(), cDspVoice::kSilenceLevel);
        EXPECT_EQ(rig.wg().getAmpEnvelope().getCurrentStageIndex(), cDspVoiceEnvADSR::kAttack);
    }
    {
        VoiceRig rig;
        rig.wg().getAmpEnvelope().getDelayStage().setLength(3000);
        rig.setSample(std::vector<std::int16_t>(64, 0), 0, 64, 0, 64, true);
        rig.startVoice();
        EXPECT_EQ(rig.renderUntilFinished(2000), 2001);
    }
    // A level of exactly 0 ends it in any stage, here the attack.
    {
        VoiceRig rig;
        rig.sustainAt(1.0f, 10, 3000);
        rig.setSample(sineWords(100, 100), 0, 100, 0, 100, true);
        rig.startVoice();
        EXPECT_EQ(rig.processBlock(), 0);
        rig.wg().setAliveGain(0.0f);
        EXPECT_EQ(rig.processBlock(), 1);
    }
    // No mixer buffer, or no left or right line: finished at once, nothing written.
    {
        VoiceRig rig;
        rig.setSample(sineWords(100, 100), 0, 100, 0, 100, true);
        rig.voice().setMixerBuffer(nullptr);
        rig.startVoice();
        EXPECT_EQ(rig.voice().process(0), 1);
        EXPECT_TRUE(rig.voice().isFinished());
    }
    for (const int missing : { 0, 1 })
    {
        VoiceRig rig;
        rig.setSample(sineWords(100, 100), 0, 100, 0, 100, true);
        cDspBusLine bus = rig.voice().getBusLine();
        bus.setLine(missing, -1);
        rig.voice().setBusLine(bus);
        rig.startVoice();
        EXPECT_EQ(rig.processBlock(), 1) << "line " << missing;
        for (const float v : rig.left)
            EXPECT_EQ(v, 0.0f);
    }
}

TEST(VoiceRender, TheLevelFollowsTheLargestPositiveSwingWhereverItIsRead)
{
    // At the original pitch each frame plays one point as it is. Of 66 points, frames 0..2
    // and 62, 63 are read one by one at the sample's edges, 3..58 four at a time and 59..61
    // one by one after them.
    constexpr std::int16_t kSpike = 12000;
    for (const int at : { 0, 33, 60, 63 })
        for (const std::int16_t spike : { kSpike, static_cast<std::int16_t>(-kSpike) })
        {
            SCOPED_TRACE(testing::Message() << "spike " << spike << " at " << at);
            std::vector<std::int16_t> words(66, 0);
            words[static_cast<std::size_t>(at)] = spike;
            VoiceRig rig;
            rig.setSample(words, 0, 66, 0, 66, false);
            rig.startVoice();
            rig.processBlock();
            // The first block's gain ramps up from 0, so frame 0 is silent in the line.
            const auto loudest = std::max_element(rig.left.begin(), rig.left.end(),
                                                  [](float a, float b) { return std::fabs(a) < std::fabs(b); });
            if (at > 0)
            {
                ASSERT_EQ(loudest - rig.left.begin(), at);
            }

            cDspVoiceIntp follower;
            follower.setSampleRate(getEngineSampleRate() / static_cast<float>(kBlock));
            follower.setTime(0.1f);
            follower.setTarget(1.0f);
            follower.reset();
            const float swing = std::max(0.0f, static_cast<float>(spike) * 256.0f);
            EXPECT_FLOAT_EQ(rig.wg().getLevel(), follower.stepTowards(swing / 8388608.0f));
        }
}

TEST(VoiceRender, LoopUntilReleaseHoldsItsLevelThenPlaysToTheSampleEnd)
{
    // A quiet loop (level far below 1) at 50..99, then 300 points ten times louder.
    constexpr double kQuiet = 200.0;
    constexpr double kLoud = 2000.0;
    std::vector<std::int16_t> words = sineWords(400, 50, kQuiet);
    const std::vector<std::int16_t> loud = sineWords(400, 50, kLoud);
    std::copy(loud.begin() + 100, loud.end(), words.begin() + 100);
    VoiceRig rig;
    rig.setSample(words, 0, 400, 50, 100, true, true);
    rig.startVoice();
    for (int b = 0; b < 50; ++b)
        ASSERT_EQ(rig.processBlock(), 0);
    EXPECT_EQ(rig.wg().getLevel(), 1.0f);
    const float held = *std::max_element(rig.left.begin(), rig.left.end());
    EXPECT_NEAR(held, kQuiet * kWordToOutput, 0.05 * kQuiet * kWordToOutput);

    // A release that keeps the envelope at 1, so only the sample decides the end.
    rig.voice().requestRelease();
    cDspVoiceEnvExponetial& release = rig.wg().getAmpEnvelope().getReleaseStage();
    release.setLength(kInfinite);
    release.setCoefficient(0.0f);
    const size_t releasedAt = rig.left.size();
    const int blocks = rig.renderUntilFinished(20);
    EXPECT_TRUE(rig.wg().hasEnded());
    EXPECT_LE(blocks, 6); // at most 350 points from inside the loop to the end
    EXPECT_LT(rig.wg().getLevel(), 0.8f);
    const float tail = *std::max_element(rig.left.begin() + static_cast<std::ptrdiff_t>(releasedAt), rig.left.end());
    EXPECT_NEAR(tail, kLoud * kWordToOutput, 0.05 * kLoud * kWordToOutput);
}

TEST(VoiceRender, ModulationIsClampedToTheTables)
{
    VoiceRig rig;
    rig.setSample(sineWords(100, 100), 0, 100, 0, 100, true);
    cDspVoiceModEnvADSR& mod = rig.wg().getModEnvelope();
    mod.getAttackStage().setTarget(1.0f);
    mod.getDecayStage().setTarget(1.0f);
    rig.wg().setPitchRatio(0.5);
    rig.wg().setModEnvToPitch(13000.0f);
    rig.wg().setFilter(cDspVoiceBiquad::kLowPass, 0.0f, 0.707f, 0.0f);
    rig.wg().setModEnvToFilterCutoff(-100.0f);
    rig.startVoice();
    rig.processBlock();
    // +13000 cents acts as +12000: ten octaves up.
    EXPECT_EQ(rig.wg().getPhase().increment, static_cast<std::uint64_t>(0.5 * 1024.0 * 4294967296.0));

    // -100 cents reads entry 0 (8.18 Hz), 14000 entry 13824 (24 kHz).
    cDspVoiceBiquad reference;
    reference.setCoefficients(cDspVoiceBiquad::kLowPass, 8.1758f, 0.707f, 0.0f);
    EXPECT_EQ(rig.wg().getFilter().getTargetCoefficients().b0, reference.getTargetCoefficients().b0);

    VoiceRig high;
    high.setSample(sineWords(100, 100), 0, 100, 0, 100, true);
    high.wg().setFilter(cDspVoiceBiquad::kHighPass, 14000.0f, 0.707f, 0.0f);
    high.startVoice();
    high.processBlock();
    reference.setCoefficients(cDspVoiceBiquad::kHighPass, 24000.0f, 0.707f, 0.0f);
    EXPECT_EQ(high.wg().getFilter().getTargetCoefficients().b0, reference.getTargetCoefficients().b0);
}

// Voices run as one batch sound as each run alone, bit for bit, whatever their filters do:
// gliding on a moving cutoff, holding still, starting late or ending inside a block.
TEST(VoiceRender, VoicesInABatchSoundAsEachAlone)
{
    constexpr int kVoices = 7;
    auto setUp = [](VoiceRig& rig, int i) {
        const bool ends = i == 3;
        rig.setSample(sineWords(2000, 37 + 11 * i), 0, ends ? 700 : 2000, 100, 2000, !ends);
        rig.wg().setPitchRatio(0.75 + 0.2 * i);
        rig.wg().setFilter(i % 2 == 0 ? cDspVoiceBiquad::kLowPass : cDspVoiceBiquad::kBandPass,
                           6000.0f + 500.0f * static_cast<float>(i), 2.0f, 0.0f);
        if (i % 3 == 0)
        {
            // The cutoff moves for a few blocks, so the filter glides and then lands.
            cDspVoiceModEnvADSR& mod = rig.wg().getModEnvelope();
            mod.getAttackStage().setLength(static_cast<std::uint32_t>(3 + i));
            mod.getAttackStage().setTarget(1.0f);
            rig.wg().setModEnvToFilterCutoff(-2400.0f);
        }
        if (i == 5)
            rig.wg().setStartDelay(200.0f / static_cast<float>(kRate));
        return rig.startVoice();
    };
    std::vector<std::unique_ptr<VoiceRig>> alone;
    std::vector<std::unique_ptr<VoiceRig>> batched;
    cMcJob* jobs[kVoices];
    for (int i = 0; i < kVoices; ++i)
    {
        alone.push_back(std::make_unique<VoiceRig>());
        batched.push_back(std::make_unique<VoiceRig>());
        ASSERT_EQ(setUp(*alone.back(), i), 0);
        ASSERT_EQ(setUp(*batched.back(), i), 0);
        jobs[i] = &batched.back()->voice();
    }
    cMcJobBatch* batch = batched[0]->voice().getBatch();
    ASSERT_NE(batch, nullptr);
    bool endedOne = false;
    for (int block = 0; block < 24; ++block)
    {
        bool finished[kVoices] = {};
        batch->process(jobs, kVoices, 0, finished);
        for (int i = 0; i < kVoices; ++i)
        {
            VoiceRig& one = *alone[static_cast<std::size_t>(i)];
            VoiceRig& other = *batched[static_cast<std::size_t>(i)];
            EXPECT_EQ(finished[i], one.processBlock() == 1) << "voice " << i << ", block " << block;
            other.takeBlocks();
            ASSERT_EQ(other.left, one.left) << "voice " << i << ", block " << block;
            ASSERT_EQ(other.right, one.right) << "voice " << i << ", block " << block;
            endedOne = endedOne || finished[i];
        }
    }
    EXPECT_TRUE(endedOne);
    EXPECT_GT(*std::max_element(alone[0]->left.begin(), alone[0]->left.end()), 0.01f);

    // A voice with a third line runs alone.
    VoiceRig three(true);
    EXPECT_EQ(three.voice().getBatch(), nullptr);
}

TEST(VoiceRender, AThirdLineSelectsTheFourPointReader)
{
    // One impulse, read at half-point steps: the sinc reaches it from 8 positions a side
    // of each half point, the cubic from 4; both read it exactly on the point itself.
    for (const Reader& r : kReaders)
    {
        VoiceRig rig(r.thirdLine);
        std::vector<std::int16_t> words(100, 0);
        words[50] = 10000;
        rig.setSample(words, 0, 100, 0, 100, true);
        rig.wg().setPitchRatio(0.5);
        rig.startVoice();
        for (int b = 0; b < 4; ++b)
            rig.processBlock();
        // (The sinc's zeros at whole points are ~1e-17, not exactly 0.)
        const int nonZero = static_cast<int>(
            std::count_if(rig.left.begin(), rig.left.end(), [](float v) { return std::fabs(v) > 1e-9f; }));
        EXPECT_EQ(nonZero, r.thirdLine ? 5 : 9) << r.name;
        EXPECT_NEAR(rig.left[100], 10000.0 * kWordToOutput, 1e-6) << r.name;
        if (r.thirdLine)
        {
            for (size_t n = 0; n < rig.left.size(); ++n)
                ASSERT_EQ(rig.third[n], rig.left[n]) << n;
        }
    }
}

TEST(VoiceRender, TheExtensionByteIsTheLowByteOfEveryPoint)
{
    // Read on whole points after the fade-in, each reader gives the points themselves: one
    // inside the sample, one in the loop's wrap, where neighbours are looked up one by one.
    for (const Reader& r : kReaders)
    {
        VoiceRig rig(r.thirdLine);
        std::vector<std::int16_t> words(200, 0);
        std::vector<std::uint8_t> extension(200, 0);
        words[150] = 100;
        extension[150] = 128;
        extension[198] = 64;
        rig.setSample(words, 0, 200, 0, 200, true, false, extension);
        rig.wg().setPitchRatio(1.0);
        rig.startVoice();
        for (int b = 0; b < 4; ++b)
            rig.processBlock();
        EXPECT_NEAR(rig.left[150], 100.5 * kWordToOutput, 1e-9) << r.name;
        EXPECT_NEAR(rig.left[198], 0.25 * kWordToOutput, 1e-9) << r.name;
    }
}

TEST(VoiceRender, EmptyOrUnsetSampleRendersSilenceAndEnds)
{
    for (const bool loop : { false, true })
    {
        VoiceRig rig;
        rig.setSample({}, 0, 100, 10, 50, loop);
        rig.startVoice();
        EXPECT_EQ(rig.processBlock(), 1);
        EXPECT_TRUE(rig.wg().hasEnded());
        for (const float v : rig.left)
            EXPECT_EQ(v, 0.0f);
    }
    VoiceRig rig;
    rig.startVoice();
    EXPECT_EQ(rig.processBlock(), 1);
}

#if Q8M_HAVE_GUARD_PAGES
// Sample memory with inaccessible pages around it, so any read outside faults at once
// (in every build, not only under the sanitizer). Either the first point of the sample
// or the point after the last one sits on a page boundary.
template <class T>
class GuardedArray
{
public:
    GuardedArray(const std::vector<T>& values, std::uint32_t sampleStart, bool guardEnd)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t bytes = values.size() * sizeof(T);
        const size_t before = sampleStart * sizeof(T);
        const size_t dataPages = (bytes + page - 1) / page + 1;
        const size_t leadPages = (before + page - 1) / page + 1;
        m_size = (leadPages + dataPages + 1) * page;
        void* base = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(base, MAP_FAILED);
        m_base = static_cast<char*>(base);
        char* const dataBegin = m_base + leadPages * page;
        char* const dataEnd = dataBegin + dataPages * page;
        char* const start = guardEnd ? dataEnd - bytes : dataBegin - before;
        std::copy(values.begin(), values.end(), reinterpret_cast<T*>(start));
        mprotect(m_base, leadPages * page, PROT_NONE);
        mprotect(dataEnd, page, PROT_NONE);
        m_data = reinterpret_cast<const T*>(start);
    }
    ~GuardedArray() { munmap(m_base, m_size); }
    GuardedArray(const GuardedArray&) = delete;
    GuardedArray& operator=(const GuardedArray&) = delete;

    const T* data() const { return m_data; }

private:
    char* m_base = nullptr;
    size_t m_size = 0;
    const T* m_data = nullptr;
};

TEST(VoiceRender, RandomPointsNeverReadOutsideTheSample)
{
    std::mt19937 random(20240601);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 1500; ++round)
    {
        const int points = uniform(0, 300);
        const auto start = static_cast<std::uint32_t>(uniform(0, 40));
        std::vector<std::int16_t> words(static_cast<std::size_t>(static_cast<unsigned>(points) + start));
        std::vector<std::uint8_t> extension(words.size());
        for (auto& w : words)
            w = static_cast<std::int16_t>(uniform(-32768, 32767));
        for (auto& e : extension)
            e = static_cast<std::uint8_t>(uniform(0, 255));
        const bool guardEnd = uniform(0, 1) == 1;
        GuardedArray<std::int16_t> guardedWords(words, start, guardEnd);
        GuardedArray<std::uint8_t> guardedExtension(extension, start, guardEnd);

        VoiceRig rig(uniform(0, 1) == 1);
        cDspVoiceSample& s = rig.wg().getSample();
        s.setData(guardedWords.data(), uniform(0, 1) ? guardedExtension.data() : nullptr,
                  static_cast<std::uint32_t>(words.size()), start);
        s.setPoints(uniform(-50, points + 100), uniform(-50, points + 100), uniform(-50, points + 100),
                    uniform(-50, points + 100));
        s.setLoop(uniform(0, 2) != 0, uniform(0, 1) == 1);
        // Increments from 1/64 to 1024 points a frame, plus a random start delay.
        rig.wg().setPitchRatio(std::pow(2.0, std::uniform_real_distribution<double>(-6.0, 10.0)(random)));
        rig.wg().setStartDelay(static_cast<float>(uniform(0, 200) / kRate));
        rig.wg().setFilter(cDspVoiceBiquad::kLowPass, 12000.0f, 0.707f, 0.0f);
        rig.startVoice();
        const int releaseAt = uniform(0, 12);
        for (int b = 0; b < 16; ++b)
        {
            if (b == releaseAt)
                rig.voice().requestRelease();
            if (rig.processBlock() == 1)
                break;
        }
        for (const float v : rig.left)
            ASSERT_TRUE(std::isfinite(v)) << "round " << round;
    }
}
#endif
} // namespace

namespace
{
// The readers as defined, point by point in double: the sample points with the history below
// the start offset (after the first wrap: the loop's end), points past the last one continuing
// at the loop start (or repeating the last point without a loop), and the rows the fraction
// selects. Any fast path of the voice has to give the same values.
class ReferenceReader
{
public:
    ReferenceReader(const std::vector<std::int32_t>& points, int offset, int end, int loopStart, int loopEnd, bool loop,
                    bool cubic)
        : m_points(points), m_loopStart(loopStart), m_loopLength(loopEnd - loopStart), m_looping(loop), m_cubic(cubic),
          m_h0(offset), m_history(offset)
    {
        m_lastPoint = loop ? loopEnd - 1 : end - 1;
    }

    // The value at the 32.32 position, which it wraps into the loop as the voice does;
    // false when a sample without loop has ended.
    bool read(std::uint64_t& position, double& value)
    {
        auto point = static_cast<std::int64_t>(position >> 32);
        if (point > m_lastPoint)
        {
            if (!m_looping)
                return false;
            point = loopPoint(point - m_loopStart);
            position = (static_cast<std::uint64_t>(point) << 32) | (position & 0xFFFFFFFFu);
            m_firstWrapDone = true;
            m_h0 = m_loopStart;
        }
        const auto fraction = static_cast<std::uint32_t>(position);
        value = m_cubic ? cubic(point, fraction) : sinc(point, fraction);
        return true;
    }

private:
    std::int64_t loopPoint(std::int64_t offset) const
    {
        const std::int64_t inLoop = offset % m_loopLength;
        return m_loopStart + (inLoop < 0 ? inLoop + m_loopLength : inLoop);
    }

    double at(std::int64_t point) const
    {
        if (point < m_h0)
            point = m_firstWrapDone ? loopPoint(point - m_loopStart) : m_history;
        else if (point > m_lastPoint)
            point = m_looping ? loopPoint(point - m_loopStart) : m_lastPoint;
        return m_points[static_cast<size_t>(point)];
    }

    double sinc(std::int64_t point, std::uint32_t fraction) const
    {
        const double row = static_cast<double>(fraction >> 22) / 1024.0;
        double sum = 0.0;
        for (int k = 0; k < 8; ++k)
        {
            const double x = (k - 3 - row) * kPi;
            const double window = 0.42 + 0.5 * std::cos(x / 4.0) + 0.08 * std::cos(x / 2.0);
            const double weight = static_cast<float>(window * (std::fabs(x) <= 1e-6 ? 1.0 : std::sin(x) / x));
            sum += weight * at(point - 3 + k);
        }
        return sum;
    }

    double cubic(std::int64_t point, std::uint32_t fraction) const
    {
        const double x = static_cast<double>(fraction >> 24) / 256.0;
        const double weights[4] = { ((1.0 - x / 2.0) * x - 0.5) * x, x * x * (1.5 * x - 2.5) + 1.0,
                                    ((2.0 - 1.5 * x) * x + 0.5) * x, 0.5 * x * x * (x - 1.0) };
        double sum = 0.0;
        for (int k = 0; k < 4; ++k)
            sum += static_cast<float>(weights[k]) * at(point - 1 + k);
        return sum;
    }

    const std::vector<std::int32_t>& m_points;
    std::int64_t m_loopStart;
    std::int64_t m_loopLength;
    bool m_looping;
    bool m_cubic;
    std::int64_t m_h0;
    std::int64_t m_history;
    std::int64_t m_lastPoint = 0;
    bool m_firstWrapDone = false;
};
} // namespace

namespace
{
// Loops from one point to longer than a block's reach, and samples without loop.
struct LoopCase
{
    int loopStart;
    int loopLength;
    int offset;
    bool loop;
};
const LoopCase kLoopCases[] = { { 20, 1, 0, true },   { 20, 2, 3, true },     { 20, 3, 25, true },
                                { 30, 5, 0, true },   { 30, 10, 35, true },   { 40, 37, 12, true },
                                { 40, 367, 0, true }, { 60, 600, 100, true }, { 50, 2000, 7, true },
                                { 0, 0, 0, false },   { 0, 0, 300, false } };
// Increments below and far above the loop lengths, up to past 256 points a block.
const double kLoopRatios[] = { 0.3, 1.0, 1.7, 3.9, 9.5 };
constexpr int kNoisePoints = 3000;

// White-noise words and extension bytes, so a single point read from the wrong place shows at once.
struct NoiseSample
{
    explicit NoiseSample(unsigned seed) : words(kNoisePoints), extension(kNoisePoints)
    {
        std::mt19937 random(seed);
        for (auto& w : words)
            w = static_cast<std::int16_t>(std::uniform_int_distribution<int>(-30000, 30000)(random));
        for (auto& e : extension)
            e = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(random));
    }
    std::vector<std::int16_t> words;
    std::vector<std::uint8_t> extension;
};
} // namespace

TEST(VoiceRender, ReadersPlayTheirDefinitionAtEveryLoopBoundary)
{
    constexpr int kSamplePoints = kNoisePoints;
    constexpr int kBlocks = 40;
    constexpr double kPointToOutput = 1.0 / 8388608.0;
    const NoiseSample noise(7);
    const std::vector<std::int16_t>& words = noise.words;
    const std::vector<std::uint8_t>& extension = noise.extension;

    for (const Reader& r : kReaders)
        for (const bool withExtension : { false, true })
            for (const LoopCase& c : kLoopCases)
                for (const double ratio : kLoopRatios)
                {
                    std::vector<std::int32_t> points(kSamplePoints);
                    for (int i = 0; i < kSamplePoints; ++i)
                        points[static_cast<std::size_t>(i)] =
                            words[static_cast<std::size_t>(i)] * 256 +
                            (withExtension ? extension[static_cast<std::size_t>(i)] : 0);
                    const int end = c.loop ? c.loopStart + c.loopLength + 50 : 1500;
                    const int loopEnd = c.loopStart + c.loopLength;

                    VoiceRig rig(r.thirdLine);
                    cDspVoiceSample& s = rig.wg().getSample();
                    s.setData(words.data(), withExtension ? extension.data() : nullptr, kSamplePoints, 0);
                    s.setPoints(c.offset, end, c.loopStart, loopEnd);
                    s.setLoop(c.loop, false);
                    rig.wg().setPitchRatio(ratio);
                    ASSERT_EQ(rig.startVoice(), 0);
                    for (int b = 0; b < kBlocks && rig.processBlock() == 0; ++b)
                    {}

                    ReferenceReader reference(points, c.offset, end, c.loopStart, loopEnd, c.loop, r.thirdLine);
                    std::uint64_t position = static_cast<std::uint64_t>(c.offset) << 32;
                    const std::uint64_t increment = rig.wg().getPhase().increment;
                    bool ended = false;
                    int wrong = 0;
                    for (size_t n = 0; n < rig.left.size(); ++n)
                    {
                        double value = 0.0;
                        ended = ended || !reference.read(position, value);
                        // The first block fades in from 0.
                        const double gain = n < kBlock ? static_cast<double>(n) / kBlock : 1.0;
                        const double expected = ended ? 0.0 : value * kPointToOutput * gain;
                        wrong += std::fabs(rig.left[n] - expected) > 2e-6 ? 1 : 0;
                        position += increment;
                    }
                    EXPECT_EQ(wrong, 0) << r.name << (withExtension ? " 24-bit" : " 16-bit") << ", loop " << c.loopStart
                                        << "+" << c.loopLength << (c.loop ? "" : " (off)") << ", offset " << c.offset
                                        << ", ratio " << ratio;
                }
}

TEST(VoiceRender, ReadersAndMixGiveTheSameSamplesInEitherRegisters)
{
    using Registers = cDspVoiceWg::Registers;
    if (!cDspVoiceBiquadLanes::isWide(Registers::kWidest))
        GTEST_SKIP() << "this CPU has no 256-bit registers: both are the same path";
    // Loops that the window holds many times, seams of long loops, long loops read straight
    // from the sample, samples without loop that end; pitches up to past 256 points a block.
    constexpr int kBlocks = 40;
    const NoiseSample noise(11);
    for (const Reader& r : kReaders)
        for (const bool withExtension : { false, true })
            for (const LoopCase& c : kLoopCases)
                for (const double ratio : kLoopRatios)
                {
                    const int end = c.loop ? c.loopStart + c.loopLength + 50 : 1500;
                    auto render = [&](Registers registers) {
                        VoiceRig rig(r.thirdLine);
                        rig.setSample(noise.words, c.offset, end, c.loopStart, c.loopStart + c.loopLength, c.loop,
                                      false, withExtension ? noise.extension : std::vector<std::uint8_t>());
                        rig.wg().setPitchRatio(ratio);
                        rig.wg().setFilter(cDspVoiceBiquad::kLowPass, 11000.0f, 1.5f, 0.0f);
                        EXPECT_EQ(rig.startVoice(), 0);
                        std::vector<float> out;
                        for (int b = 0; b < kBlocks && !rig.wg().hasEnded(); ++b)
                        {
                            float left[kBlock] = {};
                            float right[kBlock] = {};
                            float third[kBlock] = {};
                            if (r.thirdLine)
                                rig.wg().renderThreeLines(left, right, third, registers);
                            else
                                rig.wg().renderTwoLines(left, right, registers);
                            for (const float* line : { left, right, third })
                                out.insert(out.end(), line, line + kBlock);
                        }
                        return out;
                    };
                    const std::vector<float> wide = render(Registers::kWidest);
                    const std::vector<float> narrow = render(Registers::kNarrow);
                    const std::string name = std::string(r.name) + (withExtension ? " 24-bit" : " 16-bit") + ", loop " +
                                             std::to_string(c.loopStart) + "+" + std::to_string(c.loopLength) +
                                             (c.loop ? "" : " (off)") + ", ratio " + std::to_string(ratio);
                    ASSERT_GT(*std::max_element(wide.begin(), wide.end()), 0.01f) << name;
                    ASSERT_EQ(wide.size(), narrow.size()) << name;
                    int differing = 0;
                    for (std::size_t n = 0; n < wide.size(); ++n)
                        differing += wide[n] != narrow[n] ? 1 : 0;
                    EXPECT_EQ(differing, 0) << name;
                }
}
