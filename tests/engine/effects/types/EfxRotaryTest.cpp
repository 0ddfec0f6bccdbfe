/*
 * Checks the rotary speaker through the state of its two rotors, horn and bass, and through the
 * sound they make. A change of speed or brake only sets a target and a number of ramp blocks; the
 * speed itself moves while the rig processes audio, one step per block. The tests therefore count
 * blocks to the edge of a ramp and look just before and just after it. Vibrato and log lines are
 * tested on a bare effect, where init() comes before setParameter().
 */
#include "cEfxRotary.h"

#include "cEfxType.h"
#include "support/CapturedLog.h"
#include "support/EfxSlotRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// For rigs built with kRotary only: with another effect type the cast gives null, which is
// dereferenced at once.
const cEfxRotary& rotaryOf(EfxSlotRig& rig)
{
    return *dynamic_cast<const cEfxRotary*>(rig.slot().getEfx());
}

// Moves the rotors on by an exact number of steps. Silence will do, because the ramps advance with
// the blocks and not with the signal.
void runBlocks(EfxSlotRig& rig, int blocks)
{
    rig.process(std::vector<float>(static_cast<size_t>(blocks) * kDspBlockSize, 0.0f));
}

// Rotations per second of the rotor whose band carries hz: the strongest period, from 4 to
// 10 Hz, of the block-peak envelope of the left output.
double rotationHz(EfxSlotRig& rig, float hz)
{
    const StereoSignal out = rig.process(sineWave(hz, 3.0f, rig.rate(), 0.5f));
    // One peak per block: at 48 kHz and 64 samples a block that is 750 values per second, plenty
    // for a rotor turning at about 6 Hz.
    std::vector<double> envelope;
    for (size_t start = 0; start + kDspBlockSize <= out.size(); start += kDspBlockSize)
    {
        float peak = 0.0f;
        for (size_t i = start; i < start + kDspBlockSize; ++i)
            peak = std::max(peak, std::fabs(out.left[i]));
        envelope.push_back(peak);
    }
    // The mean is taken off before correlating; otherwise the steady part of the level would swamp
    // the score at every lag.
    double mean = 0.0;
    for (double e : envelope)
        mean += e / static_cast<double>(envelope.size());
    const double blockRate = rig.rate() / kDspBlockSize;
    // At 48 kHz the lags run from 75 to 187 blocks. Twice the period of 6.4 Hz would be 234
    // blocks, so the search cannot settle on half the true speed.
    const auto shortest = static_cast<size_t>(blockRate / 10.0);
    const auto longest = static_cast<size_t>(blockRate / 4.0);
    size_t best = 0;
    double bestScore = -1e30;
    for (size_t lag = shortest; lag <= longest; ++lag)
    {
        double score = 0.0;
        for (size_t i = 0; i + lag < envelope.size(); ++i)
            score += (envelope[i] - mean) * (envelope[i + lag] - mean);
        // Longer lags have fewer pairs to add up, so the sum is divided by their number to keep
        // the scores comparable.
        score /= static_cast<double>(envelope.size() - lag);
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    // Lags are whole blocks: 6.4 Hz is 117.2 blocks, read as 117 or 6.41 Hz. The callers' 3 %
    // tolerance covers this.
    return blockRate / static_cast<double>(best);
}
} // namespace

TEST(EfxRotary, IsWhatTheFactoryMakesForTypeEleven)
{
    std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kRotary);
    ASSERT_NE(dynamic_cast<cEfxRotary*>(efx.get()), nullptr);
    EXPECT_EQ(efx->getName(), "ROTARY");
    EXPECT_EQ(efx->getTailTime(), 0.0f);
    EXPECT_EQ(cEfxRotary::getPrm(3), cEfxType::getPrm(cEfxType::kRotary, 3));
    EXPECT_EQ(cEfxRotary::getPrm(4), nullptr);
}

TEST(EfxRotary, TheHornsRampToFastTakes1722BlocksAt44100AndLandsOnTheTarget)
{
    EngineRate rate(44100.0f);
    EfxSlotRig rig(cEfxType::kRotary);
    runBlocks(rig, 2);
    const cEfxRotary& rotary = rotaryOf(rig);
    EXPECT_EQ(rotary.getHorn().speed, 0.43333f);

    rig.slot().setEfxParameter(cEfxRotary::kSpeed, 1);
    // 2.5 s · 44100 / 64 = 1722.7, cut to 1722. The bass takes 9 s, which gives 6201 blocks. Both
    // counts are set at once, before any audio runs.
    EXPECT_EQ(rotary.getHorn().rampBlocks, 1722);
    EXPECT_EQ(rotary.getBass().rampBlocks, static_cast<int>(9.0f * 44100.0f * (1.0f / 64.0f)));
    // One block short of the end: a step is (6.4 - 0.43333) / 1722 = 0.0035, so the horn stands at
    // about 6.3965.
    runBlocks(rig, 1721);
    EXPECT_LT(rotary.getHorn().speed, 6.4f);
    EXPECT_GT(rotary.getHorn().speed, 6.39f);
    runBlocks(rig, 1);
    // Exact equality: the last step has to land on the target itself, without a rounding remainder
    // from 1722 additions.
    EXPECT_EQ(rotary.getHorn().speed, 6.4f);
    EXPECT_EQ(rotary.getHorn().am, 0.3f);
    EXPECT_EQ(rotary.getHorn().doppler, 0.001f);
    // The bass AM depth stays; the bass is still on its way.
    EXPECT_EQ(rotary.getBass().am, 0.4f);
    EXPECT_LT(rotary.getBass().speed, 6.15f);
}

TEST(EfxRotary, FastRotorsTurnAtTheirSpeedsAsHeard)
{
    EfxSlotRig rig(cEfxType::kRotary, { { cEfxRotary::kSpeed, 1 } });
    // Longer than the 9 s bass ramp, so both rotors have reached full speed before they are
    // measured.
    rig.settle(9.5f);
    ASSERT_EQ(rotaryOf(rig).getHorn().speed, 6.4f);
    ASSERT_EQ(rotaryOf(rig).getBass().speed, 6.15f);
    // 6 kHz lives in the horn band, 100 Hz in the bass band.
    EXPECT_NEAR(rotationHz(rig, 6000.0f), 6.4, 6.4 * 0.03);
    EXPECT_NEAR(rotationHz(rig, 100.0f), 6.15, 6.15 * 0.03);
}

TEST(EfxRotary, TheBrakeStopsTheHornIn1Point5SecondsTheBassIn7AndThenNothingMoves)
{
    EfxSlotRig rig(cEfxType::kRotary, { { cEfxRotary::kSpeed, 1 } });
    rig.settle(9.5f);
    const float rate = rig.rate();
    rig.slot().setEfxParameter(cEfxRotary::kBrake, 1);
    const int hornBlocks = static_cast<int>(1.5f * rate * (1.0f / 64.0f));
    // At 48 kHz the horn needs 1.5 · 48000 / 64 = 1125 blocks to stop. After 1124 it must still be
    // turning.
    runBlocks(rig, hornBlocks - 1);
    EXPECT_GT(rotaryOf(rig).getHorn().speed, 0.0f);
    runBlocks(rig, 1);
    EXPECT_EQ(rotaryOf(rig).getHorn().speed, 0.0f);
    EXPECT_EQ(rotaryOf(rig).getHorn().am, 0.6f);
    EXPECT_GT(rotaryOf(rig).getBass().speed, 0.0f);
    // Together with the 1.5 s already run this makes 7.1 s, just past the 7 s the bass needs.
    rig.settle(5.6f);
    EXPECT_EQ(rotaryOf(rig).getBass().speed, 0.0f);

    // With both rotors standing, a steady input gives a steady output.
    const StereoSignal out = rig.process(constant(0.5f, 1.0f, rate));
    // The second half only, so that the response to the sudden start of the input has died away.
    const std::vector<float> tail = slice(out.left, out.size() / 2, out.size() / 2);
    EXPECT_LT(*std::max_element(tail.begin(), tail.end()) - *std::min_element(tail.begin(), tail.end()), 1e-5f);

    // Released with the speed still fast, the horn runs up again over 2.5 s.
    rig.slot().setEfxParameter(cEfxRotary::kBrake, 0);
    // The brake does not touch the speed setting, so releasing it heads for the fast speed again,
    // with the same 2.5 s as the change from slow to fast.
    EXPECT_EQ(rotaryOf(rig).getHorn().rampBlocks, static_cast<int>(2.5f * rate * (1.0f / 64.0f)));
    EXPECT_EQ(rotaryOf(rig).getHorn().targetSpeed, 6.4f);
}

TEST(EfxRotary, VibratoSettingsOfTheSixTypes)
{
    struct Case
    {
        int type;
        float dry;
        float wet;
        float depth;
    };
    // Even types are fully wet and odd ones mix half dry with half wet. The depth grows with each
    // pair: 0.00045, 0.00067, 0.0009.
    const Case cases[] = {
        { 0, 0.0f, 1.0f, 0.00045f }, { 1, 0.5f, 0.5f, 0.00045f }, { 2, 0.0f, 1.0f, 0.00067f },
        { 3, 0.5f, 0.5f, 0.00067f }, { 4, 0.0f, 1.0f, 0.0009f },  { 5, 0.5f, 0.5f, 0.0009f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        cEfxRotary rotary;
        rotary.init();
        rotary.setParameter(cEfxRotary::kVibratoType, c.type);
        // Off: the line passes the dry signal, the depth still follows the type.
        EXPECT_EQ(rotary.getVibratoDry(), 1.0f);
        EXPECT_EQ(rotary.getVibratoWet(), 0.0f);
        EXPECT_EQ(rotary.getVibratoDepth(), c.depth);
        // Switching on applies the mix of the type chosen earlier, so the type may be set while
        // the vibrato is off.
        rotary.setParameter(cEfxRotary::kVibratoSwitch, 1);
        EXPECT_EQ(rotary.getVibratoDry(), c.dry);
        EXPECT_EQ(rotary.getVibratoWet(), c.wet);
    }
}

TEST(EfxRotary, ParametersAreClampedConvertedAndLogged)
{
    struct Case
    {
        int index;
        int value;
        const char* line; // null: ignored
    };
    // The switches clamp to 0 or 1, so 5 logs BRAKE_ON and -2 logs SPEED_SLOW. The type clamps to
    // 0..5, which makes 9 the last type, C3.
    const Case cases[] = {
        { 0, 1, "INFO EFX_PRM_SPEED: (1) SPEED_FAST" },
        { 0, -2, "INFO EFX_PRM_SPEED: (0) SPEED_SLOW" },
        { 1, 5, "INFO EFX_PRM_BRAKE: (1) BRAKE_ON" },
        { 1, 0, "INFO EFX_PRM_BRAKE: (0) BRAKE_OFF" },
        { 2, 1, "INFO EFX_PRM_VIBRATO_ONOFF: (1) VIBRATO_ON" },
        { 2, 0, "INFO EFX_PRM_VIBRATO_ONOFF: (0) VIBRATO_OFF" },
        { 3, 1, "INFO EFX_PRM_VIBRATO_TYPE: (1) C1" },
        { 3, 9, "INFO EFX_PRM_VIBRATO_TYPE: (5) C3" },
        { 4, 1, nullptr },
        { -1, 1, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.index << " = " << c.value);
        cEfxRotary rotary;
        rotary.init();
        // Starts catching after init(), so that a case sees its own line only, or none for an
        // index outside 0..3.
        CapturedLog log;
        rotary.setParameter(c.index, c.value);
        const std::vector<std::string> lines = log.lines();
        if (c.line == nullptr)
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines, std::vector<std::string> { c.line });
    }
}
