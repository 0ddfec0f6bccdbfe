/*
 * Runs a switchable effect that wobbles both level and pitch, and picks the input to suit what is
 * measured. Noise shows the plain delay when switched off, a constant 1.0 shows the gain curve,
 * and a sine shows the pitch swing. The switch works through a slow ramp, so the tests wait
 * between flipping it and measuring the final state. The slot parameters are given by number in
 * the order switch, speed, tremolo, vibrato.
 */
#include "cEfxTremulant.h"

#include "EffectMeasures.h"
#include "cEfxType.h"
#include "support/EfxParameterLog.h"
#include "support/EfxSlotRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

TEST(EfxTremulant, FactoryMakesTypeTwentyTwo)
{
    std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kTremulant);
    ASSERT_NE(dynamic_cast<cEfxTremulant*>(efx.get()), nullptr);
    EXPECT_EQ(efx->getName(), "TREMULANT");
    EXPECT_EQ(cEfxTremulant::getPrm(3), cEfxType::getPrm(cEfxType::kTremulant, 3));
    EXPECT_EQ(cEfxTremulant::getPrm(4), nullptr);
}

TEST(EfxTremulant, ParametersAreClampedConvertedAndLogged)
{
    // The switch is clamped like the others, so 5 becomes 1 and logs ON. Index 4 lies just past
    // the last parameter and logs nothing.
    expectParameterLogs({
        { cEfxType::kTremulant, cEfxTremulant::kSwitch, 1, "INFO EFX_PRM_SWITCH: ON" },
        { cEfxType::kTremulant, cEfxTremulant::kSwitch, 5, "INFO EFX_PRM_SWITCH: ON" },
        { cEfxType::kTremulant, cEfxTremulant::kSwitch, 0, "INFO EFX_PRM_SWITCH: OFF" },
        { cEfxType::kTremulant, cEfxTremulant::kSpeed, 140, "INFO EFX_PRM_SPEED: (140) 7.00 Hz" },
        { cEfxType::kTremulant, cEfxTremulant::kSpeed, 251, "INFO EFX_PRM_SPEED: (250) 12.50 Hz" },
        { cEfxType::kTremulant, cEfxTremulant::kTremoloIntensity, 25, "INFO EFX_PRM_TREMOLO: (25) 25 %" },
        { cEfxType::kTremulant, cEfxTremulant::kVibratoIntensity, -2, "INFO EFX_PRM_VIBRATO: (0) 0 %" },
        { cEfxType::kTremulant, 4, 1, nullptr },
    });
}

TEST(EfxTremulant, SwitchedOffItDelaysByTwoSamplesAtUnityGain)
{
    // Both intensities are at full, so that any modulation leaking past the open switch would show
    // in the comparison.
    EfxSlotRig rig(cEfxType::kTremulant, { { 0, 0 }, { 1, 140 }, { 2, 100 }, { 3, 100 } });
    rig.settle(0.5f);
    const std::vector<float> in = noise(48000, 0.5f);
    const StereoSignal out = rig.process(in);
    for (std::size_t i = 2; i < in.size(); ++i)
        ASSERT_NEAR(out.left[i], in[i - 2], 1e-4f) << i;
}

TEST(EfxTremulant, SwitchedOnTheGainSwingsAroundUnityByTheTremoloIntensityAtEitherRate)
{
    struct Case
    {
        int speed;
        int tremolo; // %
    };
    for (float sampleRate : { 48000.0f, 44100.0f })
    {
        for (const Case& c : { Case { 140, 25 }, Case { 100, 100 } })
        {
            SCOPED_TRACE(testing::Message() << c.speed << ", " << c.tremolo << " at " << sampleRate);
            EngineRate rate(sampleRate);
            // The rig settles with the switch off, so the fade-in starts from zero at the
            // parameter change below and not during settling. Vibrato stays at 0 to leave the gain
            // alone.
            EfxSlotRig rig(cEfxType::kTremulant, { { 0, 0 }, { 1, c.speed }, { 2, c.tremolo }, { 3, 0 } });
            rig.settle(0.5f);
            const float t = c.tremolo * 0.01f;

            // The wobble fades in over the half-second switch ramp: about half of it after 70 ms.
            rig.slot().setEfxParameter(0, 1);
            const StereoSignal rising = rig.process(constant(1.0f, 0.07f, sampleRate));
            // The first two samples still carry the silence before.
            const std::vector<float> wobble = slice(rising.left, 2, rising.size());
            // The bounds scale with the intensity: at 25 % the largest distance from 1 must lie
            // between 0.05 and 0.1375. A switch that jumped to full depth or barely moved would
            // fall outside them.
            EXPECT_LT(maxDistance(wobble, 1.0f), 0.55f * t);
            EXPECT_GT(maxDistance(wobble, 1.0f), 0.2f * t);

            // This output is thrown away; it only lets the rest of the fade-in pass before the
            // extremes are measured.
            rig.process(constant(1.0f, 1.5f, sampleRate));
            const StereoSignal out = rig.process(constant(1.0f, 2.0f, sampleRate));
            const TremoloMeasure m = measureTremolo(out.left);
            // Unlike a gain that only dips, this one goes above the input as well: 25 % swings
            // between 0.75 and 1.25, and 100 % between 0 and 2.
            EXPECT_NEAR(m.maximum, 1.0f + t, 2e-3f);
            EXPECT_NEAR(m.minimum, 1.0f - t, 2e-3f);
            EXPECT_NEAR(m.period, sampleRate / (c.speed * 0.05), 2.0);

            // And out again once switched off.
            rig.slot().setEfxParameter(0, 0);
            rig.process(constant(1.0f, 1.5f, sampleRate));
            EXPECT_LT(maxDistance(rig.process(constant(1.0f, 0.5f, sampleRate)).left, 1.0f), 0.01f * t);
        }
    }
}

TEST(EfxTremulant, VibratoBendsThePitchOnlyWhileSwitchedOn)
{
    // 7 Hz over 10 ms of triangle sweep: ±14 % of pitch; 0 depth or the switch off keep it.
    struct Case
    {
        int on;
        int vibrato;
        double swing;
    };
    // A triangle that moves the delay by 10 ms up and down again 7 times a second has a slope of 2
    // × 7 × 0.01 = 0.14, so the 1000 Hz sine swings between 860 and 1140 Hz. Vibrato 10 sweeps a
    // tenth of that, 1 ms, which gives 0.014.
    for (const Case& c : { Case { 1, 100, 2.0 * 7.0 * 0.01 }, Case { 1, 10, 2.0 * 7.0 * 0.001 }, Case { 1, 0, 0.0 },
                           Case { 0, 100, 0.0 } })
    {
        SCOPED_TRACE(testing::Message() << "switch " << c.on << ", vibrato " << c.vibrato);
        EfxSlotRig rig(cEfxType::kTremulant, { { 0, c.on }, { 1, 140 }, { 2, 0 }, { 3, c.vibrato } });
        rig.settle(0.5f);
        const StereoSignal out = rig.process(sineWave(1000.0f, 1.0f, 48000.0f));
        // Past the first 50 ms, which still read the silence before.
        const std::vector<double> hz = periodFrequencies(slice(out.left, 2400, out.size()), 48000.0f);
        const auto [low, high] = std::minmax_element(hz.begin(), hz.end());
        // Both extremes are checked, since the pitch must bend as far up as down.
        EXPECT_NEAR(*high / 1000.0 - 1.0, c.swing, 0.001);
        EXPECT_NEAR(1.0 - *low / 1000.0, c.swing, 0.001);
    }
}
