/*
 * Runs the master reverb alone on its own mixer, without the renderer, and checks its tuning,
 * parameter mapping, tail and sleep behaviour. ReverbRig sets the engine rate, builds and wires
 * the reverb, then feeds it block by block through the input line and collects both main lines.
 * The engine rate is shared by the whole process, so it has to be set before a reverb is built.
 * Many checks demand exact zeros or equal samples, and whether denormals are flushed decides if a
 * tail can reach zero at all.
 */
#include "cDspEffectReverb.h"

#include "support/FlushDenormals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int kLeftLine = 0;
constexpr int kRightLine = 1;
constexpr int kSpareLine = 5;
constexpr int kInputLine = 8;

// A master reverb wired to a mixer as the renderer wires it, at a chosen engine rate.
struct ReverbRig
{
    explicit ReverbRig(float engineRate) : rate(engineRate)
    {
        // Comes before make_unique because the reverb sizes its filters from the engine rate when
        // it is built. That is also why the reverb is a pointer filled in here and not a plain
        // member.
        setEngineSampleRate(rate);
        reverb = std::make_unique<cDspEffectReverb>();
        cDspBusLine output;
        output.setLine(0, kLeftLine);
        output.setLine(1, kRightLine);
        output.setLine(2, kSpareLine);
        cDspBusLine input;
        input.setLine(0, kInputLine);
        input.setLine(1, kSpareLine);
        input.setLine(2, kSpareLine);
        reverb->setMixerBuffer(&mixer);
        reverb->setOutputBus(output);
        reverb->setInputBus(input);
        // Starts each rig with empty filters and the current wet gain at 0, from where it glides
        // up to its target.
        reverb->reset();
    }

    // Puts the shared rate back for the tests that follow. Rigs that live at the same time need
    // the same rate, since each constructor and destructor changes it for both.
    ~ReverbRig() { setEngineSampleRate(48000.0f); }

    // Renders input (a multiple of 64 samples; empty blocks are not written) into left and right.
    void run(const std::vector<float>& input, std::vector<float>& left, std::vector<float>& right)
    {
        left.assign(input.size(), 0.0f);
        right.assign(input.size(), 0.0f);
        // The length has to be a whole number of blocks; with a shorter last one the iterators
        // below would run past the end of the input.
        for (size_t start = 0; start < input.size(); start += kDspBlockSize)
        {
            const bool written = std::any_of(input.begin() + static_cast<std::ptrdiff_t>(start),
                                             input.begin() + static_cast<std::ptrdiff_t>(start + kDspBlockSize),
                                             [](float x) { return x != 0.0f; });
            if (written)
            {
                // Input goes into the block of thread 0, the same thread number that process gets
                // below. For a block of zeros this is skipped, so the reverb meets an unwritten
                // line, as when no unit sends.
                float* in = mixer.getThreadBlock(kInputLine, 0, 0)->beginWrite();
                std::copy(input.begin() + static_cast<std::ptrdiff_t>(start),
                          input.begin() + static_cast<std::ptrdiff_t>(start + kDspBlockSize), in);
            }
            EXPECT_EQ(reverb->process(0), 0);
            for (auto [line, out] : { std::pair<int, std::vector<float>*>(kLeftLine, &left),
                                      std::pair<int, std::vector<float>*>(kRightLine, &right) })
            {
                // The reverb adds to the main lines, so each block is mixed and taken before the
                // next process call; otherwise new output would pile up on old. Both lines have to
                // be valid even when the reverb is silent.
                mixer.mixLine(line);
                cBlockBuffer* block = mixer.getBlock(line, 0);
                EXPECT_TRUE(block->isValid());
                const float* samples = block->takeRead();
                std::copy(samples, samples + kDspBlockSize, out->begin() + static_cast<std::ptrdiff_t>(start));
            }
        }
    }

    std::vector<float> silence(float seconds) const
    {
        // Cut down to whole blocks, as run needs: 4.5 s at 44100 Hz are 198450 samples or 3100.8
        // blocks, which gives 3100 blocks and 198400 samples. The result can thus be up to one
        // block shorter than asked for.
        const auto blocks = static_cast<size_t>(seconds * rate / kDspBlockSize);
        return std::vector<float>(blocks * kDspBlockSize, 0.0f);
    }

    std::vector<float> noise(float seconds) const
    {
        std::vector<float> samples = silence(seconds);
        // A new generator with a fixed seed per call, so equal lengths at one rate give identical
        // noise. Tests that compare two rigs depend on this.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
        for (float& x : samples)
            x = dist(random);
        return samples;
    }

    float rate;
    // Declared before the reverb, which keeps a pointer to it, and so destroyed after it.
    cDspMixerBuffer mixer;
    std::unique_ptr<cDspEffectReverb> reverb;
};

double energy(const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0.0;
    // The second bound is needed: at 44100 Hz the ninth half-second window ends at 198450, 50
    // samples past the end of a 4.5 s signal.
    for (size_t i = from; i < to && i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return sum;
}

// Returns the size of the vector when it holds nothing but zeros, so a silent output fails an
// onset check and does not pass as 0.
size_t firstNonZero(const std::vector<float>& samples)
{
    return static_cast<size_t>(std::find_if(samples.begin(), samples.end(), [](float x) { return x != 0.0f; }) -
                               samples.begin());
}
} // namespace

TEST(DspEffectReverb, FilterLengthsFollowTheEngineRate)
{
    struct Case
    {
        float rate;
        std::uint32_t firstLeftComb, firstLeftBuffer, firstRightComb, lastLeftComb, firstLeftAllPass, lastRightAllPass;
    };
    // The 48000 Hz lengths are the 44100 Hz ones times 48000 / 44100, cut to whole samples: 1116
    // becomes 1214.7 and so 1214, and 248 becomes 269.9 and so 269. Rounding to nearest would give
    // 1215 and 270. A comb's buffer is 10 samples longer than its delay.
    const Case cases[] = {
        { 48000.0f, 1214, 1224, 1239, 1760, 605, 269 },
        { 44100.0f, 1116, 1126, 1139, 1617, 556, 248 },
    };
    for (const Case& c : cases)
    {
        ReverbRig rig(c.rate);
        const cDspReverbNetwork& network = rig.reverb->getNetwork();
        // The first index is the side, 0 for left and 1 for right, the second the filter within
        // it. First and last filters are sampled, which catches a table that is shifted or cut
        // short.
        EXPECT_EQ(network.getComb(0, 0).getDelaySamples(), c.firstLeftComb) << c.rate;
        EXPECT_EQ(network.getComb(0, 0).getSize(), c.firstLeftBuffer) << c.rate;
        EXPECT_EQ(network.getComb(1, 0).getDelaySamples(), c.firstRightComb) << c.rate;
        EXPECT_EQ(network.getComb(0, 7).getDelaySamples(), c.lastLeftComb) << c.rate;
        EXPECT_EQ(network.getAllPass(0, 0).getDelaySamples(), c.firstLeftAllPass) << c.rate;
        EXPECT_EQ(network.getAllPass(1, 3).getDelaySamples(), c.lastRightAllPass) << c.rate;
        EXPECT_FLOAT_EQ(network.getAllPass(1, 3).getFeedback(), 0.5f);
    }
}

TEST(DspEffectReverb, ParametersMapOntoGainsDelayAndFilters)
{
    ReverbRig rig(48000.0f);
    cDspEffectReverb& reverb = *rig.reverb;
    EXPECT_EQ(reverb.getName(), "Reverb");
    // Start values.
    EXPECT_FLOAT_EQ(reverb.getWet(), 2.0f * 30 / 127);
    EXPECT_FLOAT_EQ(reverb.getInputGain(), 4.0f / 127);
    EXPECT_FLOAT_EQ(reverb.getWet2(), 0.0f);
    EXPECT_EQ(reverb.getEnable(), 1.0f);

    // Width 0 splits the wet gain evenly between a side's own signal (wet1) and the opposite one
    // (wet2). At 127 it all goes to the own side and wet2 is exactly 0.
    reverb.setParameter(cDspEffectReverb::kWidth, 0);
    EXPECT_FLOAT_EQ(reverb.getWet1(), reverb.getWet2());
    EXPECT_FLOAT_EQ(reverb.getWet1(), 0.5f * reverb.getWet());
    reverb.setParameter(cDspEffectReverb::kWidth, 500); // clamped to 127
    EXPECT_FLOAT_EQ(reverb.getWet1(), reverb.getWet());
    EXPECT_EQ(reverb.getWet2(), 0.0f);

    reverb.setParameter(cDspEffectReverb::kRoomSize, 127);
    reverb.setParameter(cDspEffectReverb::kDamp, 127);
    // Different combs on both sides are read, as a parameter has to reach the whole network. Room
    // size runs from 0.7 at 0 to 0.98 at 127, and -3 is clamped to 0, while damping ends at 0.5.
    EXPECT_FLOAT_EQ(reverb.getNetwork().getComb(1, 7).getFeedback(), 0.98f);
    EXPECT_FLOAT_EQ(reverb.getNetwork().getComb(0, 3).getDamp(), 0.5f);
    reverb.setParameter(cDspEffectReverb::kRoomSize, -3);
    EXPECT_FLOAT_EQ(reverb.getNetwork().getComb(0, 0).getFeedback(), 0.7f);

    // The block the send waits in the renderer is taken off the pre-delay, never below 0.
    reverb.setParameter(cDspEffectReverb::kPreDelay, 0);
    EXPECT_FLOAT_EQ(reverb.getPreDelay(), 1.0f / 48000); // the shortest tap
    reverb.setParameter(cDspEffectReverb::kPreDelay, 127);
    // 127 stands for 0.1 s, or 4800 samples at 48000 Hz; less one block of 64 this is 4736
    // samples, about 0.0987 s. One sample of tolerance covers the cut to a whole tap.
    EXPECT_NEAR(reverb.getPreDelay(), 0.1 - 64.0 / 48000, 1.0 / 48000);

    for (auto [value, enable] : { std::pair(0, 0.0f), std::pair(-1, 0.0f), std::pair(1, 1.0f), std::pair(127, 1.0f) })
    {
        reverb.setParameter(cDspEffectReverb::kSwitch, value);
        EXPECT_EQ(reverb.getEnable(), enable) << value;
    }
    // Switching off takes both target gains to 0. The gain in use follows by gliding, which a
    // later test covers.
    reverb.setParameter(cDspEffectReverb::kSwitch, 0);
    EXPECT_EQ(reverb.getWet1(), 0.0f);
    EXPECT_EQ(reverb.getWet2(), 0.0f);

    // Ids without a parameter, above or below the range, are ignored and leave the wet gain as it
    // was.
    const float wet = reverb.getWet();
    reverb.setParameter(7, 100);
    reverb.setParameter(-1, 100);
    EXPECT_EQ(reverb.getWet(), wet);
}

TEST(DspEffectReverb, ImpulseGivesADelayedFiniteDecayingTail)
{
    struct Case
    {
        float rate;
        int preDelay;
        // The pre-delay tap less the sample it passes through, plus the first comb of each side.
        size_t leftOnset;
        size_t rightOnset;
    };
    // For a pre-delay of 30 at 48000 Hz: 30 / 127 * 4800 = 1133.9, less 64 is 1069.9, cut to a tap
    // of 1069, less one is 1068. At 44100 Hz the same steps give 1041.7, 977 and 976. A pre-delay
    // of 0 uses the shortest tap, 1, and adds nothing to the comb.
    const Case cases[] = {
        { 48000.0f, 0, 1214, 1239 },
        { 48000.0f, 30, 1068 + 1214, 1068 + 1239 },
        { 44100.0f, 30, 976 + 1116, 976 + 1139 },
    };
    for (const Case& c : cases)
    {
        ReverbRig rig(c.rate);
        rig.reverb->setParameter(cDspEffectReverb::kPreDelay, c.preDelay);
        rig.reverb->reset();
        std::vector<float> input = rig.silence(4.5f);
        input[0] = 1.0f;
        std::vector<float> left;
        std::vector<float> right;
        rig.run(input, left, right);

        EXPECT_EQ(firstNonZero(left), c.leftOnset) << c.rate << " " << c.preDelay;
        EXPECT_EQ(firstNonZero(right), c.rightOnset) << c.rate << " " << c.preDelay;
        EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float x) { return std::isfinite(x); }));

        // Energy per half second falls steadily once the tail has built up.
        const auto window = static_cast<size_t>(c.rate / 2);
        // The comparison starts with the second half second, because in the first one the echoes
        // are still building up and the energy need not fall.
        double previous = energy(left, window, 2 * window);
        EXPECT_GT(previous, 0.0);
        for (size_t w = 2; w < 9; ++w)
        {
            const double current = energy(left, w * window, (w + 1) * window);
            EXPECT_LT(current, previous) << c.rate << " window " << w;
            previous = current;
        }
        // From the second window to the ninth, 3.5 s later, the energy drops by more than a factor
        // of 1000, that is 30 dB.
        EXPECT_LT(energy(left, 8 * window, 9 * window), energy(left, window, 2 * window) * 1e-3);
    }
}

TEST(DspEffectReverb, WidthZeroGivesTheSameReverbOnBothSides)
{
    ReverbRig rig(48000.0f);
    rig.reverb->setParameter(cDspEffectReverb::kWidth, 0);
    std::vector<float> left;
    std::vector<float> right;
    rig.run(rig.noise(0.5f), left, right);
    // Exact equality is possible because wet1 and wet2 are the same number at width 0, so both
    // sides are the same weighted sum of the two networks.
    EXPECT_EQ(left, right);
    EXPECT_GT(energy(left, 0, left.size()), 0.0);

    // Full width keeps the two sides apart.
    ReverbRig wide(48000.0f);
    // The noise is the same as in the first rig, so a difference between the sides comes from the
    // reverb's separate left and right filters and not from the input.
    wide.run(wide.noise(0.5f), left, right);
    EXPECT_NE(left, right);
}

TEST(DspEffectReverb, SwitchOffGlidesTheWetOutputToExactlyZeroWhileTheCombsRun)
{
    ReverbRig rig(48000.0f);
    std::vector<float> left;
    std::vector<float> right;
    rig.run(rig.noise(0.5f), left, right);
    const float full = rig.reverb->getCurrentWet1();

    rig.reverb->setParameter(cDspEffectReverb::kSwitch, 0);
    // Noise goes on while the switch is off, so the combs stay filled. After 0.02 s the gain has
    // to lie strictly between full and 0, which rules out a hard cut.
    rig.run(rig.noise(0.02f), left, right);
    const float gliding = rig.reverb->getCurrentWet1();
    EXPECT_GT(gliding, 0.0f);
    EXPECT_LT(gliding, full);

    rig.run(rig.noise(0.5f), left, right);
    EXPECT_EQ(rig.reverb->getCurrentWet1(), 0.0f);
    // The previous run still contained the end of the glide, so a further half second is rendered
    // and checked. With the gain exactly 0, full combs still give exact zeros.
    rig.run(rig.noise(0.5f), left, right);
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float x) { return x == 0.0f; }));
    EXPECT_TRUE(std::all_of(right.begin(), right.end(), [](float x) { return x == 0.0f; }));

    // Switched on again, the tail that kept building is heard at once, not after the pre-delay.
    rig.reverb->setParameter(cDspEffectReverb::kSwitch, 1);
    // The input is silent now, so energy in the output can only come from what the combs gathered
    // while the switch was off. The 960 samples are also fewer than the shortest comb checked
    // above, 1214.
    rig.run(rig.silence(0.02f), left, right);
    EXPECT_GT(energy(left, 0, left.size()), 0.0);
}

TEST(DspEffectReverb, SilenceStaysExactlySilentWithoutDenormals)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        ReverbRig rig(rate);
        std::vector<float> left;
        std::vector<float> right;
        // No denormal flushing is set up here: with nothing fed in, the zeros have to come from
        // the reverb's own arithmetic, which may not add an offset or noise of its own.
        rig.run(rig.silence(5.0f), left, right);
        EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float x) { return x == 0.0f; })) << rate;
        EXPECT_TRUE(std::all_of(right.begin(), right.end(), [](float x) { return x == 0.0f; })) << rate;
    }
}

TEST(DspEffectReverb, TailDiesAwayIntoExactSilence)
{
    // As in the processor's audio callback, denormals are flushed for the whole render.
    FlushDenormals flush;
    ReverbRig rig(48000.0f);
    std::vector<float> left;
    std::vector<float> right;
    rig.run(rig.noise(0.5f), left, right);
    // run overwrites left and right, so from here on they hold the 20 s of silence and the noise
    // part is gone.
    rig.run(rig.silence(20.0f), left, right);
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float x) { return std::isfinite(x); }));
    EXPECT_GT(energy(left, 0, 4800), 0.0);
    // The last 96000 samples are the final 2 s. The check above, on the first 0.1 s, makes sure
    // that there was a tail to die away.
    EXPECT_TRUE(std::all_of(left.end() - 96000, left.end(), [](float x) { return x == 0.0f; }));
    EXPECT_TRUE(std::all_of(right.end() - 96000, right.end(), [](float x) { return x == 0.0f; }));
}

TEST(DspEffectReverb, ResetSilencesTheTailAndTheWetGlidesInAgain)
{
    ReverbRig rig(48000.0f);
    std::vector<float> left;
    std::vector<float> right;
    rig.run(rig.noise(0.5f), left, right);
    rig.reverb->reset();
    // reset clears the gain in use along with the filters, while the target from getWet1 stays.
    // Starting at 0 avoids a jump in level when sound comes back.
    EXPECT_EQ(rig.reverb->getCurrentWet1(), 0.0f);

    // About 0.05 s to come close to full level.
    const float full = rig.reverb->getWet1();
    // 0.01 s is cut to 7 blocks or 448 samples, after which the gain is between half and three
    // quarters of its target. With the 37 blocks of the next run it comes within 1 percent.
    rig.run(rig.silence(0.01f), left, right);
    EXPECT_GT(rig.reverb->getCurrentWet1(), 0.5f * full);
    EXPECT_LT(rig.reverb->getCurrentWet1(), 0.75f * full);
    rig.run(rig.silence(0.05f), left, right);
    EXPECT_NEAR(rig.reverb->getCurrentWet1(), full, 0.01f * full);
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float x) { return x == 0.0f; }));
}

TEST(DspEffectReverb, OutputAddsToWhatTheMainLinesAlreadyHold)
{
    ReverbRig rig(48000.0f);
    // Writes to the left line first, as a voice would have done. The reverb has no input and adds
    // zeros, so each sample has to stay exactly 0.25; a reverb that assigned its output would wipe
    // it out.
    float* left = rig.mixer.getThreadBlock(kLeftLine, 0, 0)->beginWrite();
    std::fill(left, left + kDspBlockSize, 0.25f);
    rig.reverb->process(0);
    cBlockBuffer* block = rig.mixer.getBlock(kLeftLine, 0);
    const float* samples = block->takeRead();
    EXPECT_TRUE(std::all_of(samples, samples + kDspBlockSize, [](float x) { return x == 0.25f; }));
}

TEST(DspEffectReverb, NetworkSleepsOnceItsTailHasDiedAwayAndWakesWithoutADifference)
{
    // Two reverbs on the same input, one never allowed to sleep: every sample equal, also
    // with the switch turned off for the silence and on again before the next sound.
    FlushDenormals flush;
    for (const bool switchOff : { false, true })
    {
        ReverbRig sleeping(48000.0f);
        ReverbRig awake(48000.0f);
        // The reference rig computes each block, including those where the other may skip the
        // network. Sleeping is therefore correct only if it cannot be told apart from this one.
        awake.reverb->setSleepEnabled(false);
        std::vector<float> input = sleeping.noise(0.3f);
        const size_t silenceStart = input.size();
        // 25 s leave the tail time to reach exact zero, which the flushing above makes possible.
        // Sleep depends on that, not on the output being quiet.
        const std::vector<float> silence = sleeping.silence(25.0f);
        input.insert(input.end(), silence.begin(), silence.end());
        const size_t soundAgain = input.size();
        const std::vector<float> noise = sleeping.noise(0.3f);
        input.insert(input.end(), noise.begin(), noise.end());

        std::vector<float> left[2];
        std::vector<float> right[2];
        int rig = 0;
        // The rigs run one after the other on the same input. Each passes through sound, silence
        // and sound again in three runs, so that the switch and the sleep state can be handled at
        // the borders.
        for (ReverbRig* r : { &sleeping, &awake })
        {
            const auto at = [&](size_t from, size_t to) {
                return std::vector<float>(input.begin() + static_cast<std::ptrdiff_t>(from),
                                          input.begin() + static_cast<std::ptrdiff_t>(to));
            };
            std::vector<float> l;
            std::vector<float> rr;
            if (switchOff)
                r->reverb->setParameter(cDspEffectReverb::kSwitch, 1);
            r->run(at(0, silenceStart), l, rr);
            left[rig] = l;
            right[rig] = rr;
            if (switchOff)
                r->reverb->setParameter(cDspEffectReverb::kSwitch, 0);
            r->run(at(silenceStart, soundAgain), l, rr);
            left[rig].insert(left[rig].end(), l.begin(), l.end());
            right[rig].insert(right[rig].end(), rr.begin(), rr.end());
            // Checked at the end of the silence, before new sound arrives. A sleeping network has
            // to be clear, because anything left in its buffers would be missing after waking.
            // With the switch off it has to fall asleep all the same.
            if (r == &sleeping)
            {
                EXPECT_TRUE(r->reverb->isNetworkAsleep()) << switchOff;
                EXPECT_TRUE(r->reverb->getNetwork().isClear()) << switchOff;
            }
            if (switchOff)
                r->reverb->setParameter(cDspEffectReverb::kSwitch, 1);
            r->run(at(soundAgain, input.size()), l, rr);
            left[rig].insert(left[rig].end(), l.begin(), l.end());
            right[rig].insert(right[rig].end(), rr.begin(), rr.end());
            ++rig;
        }
        EXPECT_FALSE(awake.reverb->isNetworkAsleep());
        EXPECT_FALSE(sleeping.reverb->isNetworkAsleep()) << "the sound after the silence wakes it";
        ASSERT_EQ(left[0].size(), input.size());
        EXPECT_GT(energy(left[0], soundAgain, input.size()), 0.0) << switchOff;
        // ASSERT stops at the first frame that differs, which shows whether the fault lies in the
        // first sound, the silence or the waking.
        for (size_t n = 0; n < input.size(); ++n)
        {
            ASSERT_EQ(left[0][n], left[1][n]) << "frame " << n << (switchOff ? ", switched off" : "");
            ASSERT_EQ(right[0][n], right[1][n]) << "frame " << n << (switchOff ? ", switched off" : "");
        }
    }
}

TEST(DspEffectReverb, NetworkStaysAwakeWhileItsTailRings)
{
    // Without flushing, the tail decays into ever smaller numbers and never becomes exactly 0:
    // the network then keeps running, as it must.
    ReverbRig rig(48000.0f);
    std::vector<float> left;
    std::vector<float> right;
    rig.run(rig.noise(0.3f), left, right);
    // Half a second is short against the tail, so the network still holds sound. left now covers
    // just this silent input, and its energy shows that sleeping at this point would cut off
    // something audible.
    rig.run(rig.silence(0.5f), left, right);
    EXPECT_FALSE(rig.reverb->isNetworkAsleep());
    EXPECT_FALSE(rig.reverb->getNetwork().isClear());
    EXPECT_GT(energy(left, 0, left.size()), 0.0);
}
