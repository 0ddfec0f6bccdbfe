/*
 * Checks the ring modulator by the spectrum of its output in a slot rig. The effect multiplies the
 * input by a sine carrier, so a tone comes out as two sidebands, and a constant input comes out as
 * the carrier itself. The depth scales the product and there is no dry path: intensity 0 means
 * silence, not the plain input. The measuring windows start late enough to leave out the glide of
 * the depth.
 */
#include "cEfxRingModulator.h"

#include "cEfxType.h"
#include "support/EfxParameterLog.h"
#include "support/EfxSlotRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

TEST(EfxRingModulator, FactoryMakesTypeTwenty)
{
    std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kRingModulator);
    ASSERT_NE(dynamic_cast<cEfxRingModulator*>(efx.get()), nullptr);
    EXPECT_EQ(efx->getName(), "RING MODULATOR");
    // Only indices 0 and 1 exist; 2 gives null here and is ignored by the parameter test.
    EXPECT_EQ(cEfxRingModulator::getPrm(1), cEfxType::getPrm(cEfxType::kRingModulator, 1));
    EXPECT_EQ(cEfxRingModulator::getPrm(2), nullptr);
}

TEST(EfxRingModulator, ParametersAreClampedConvertedAndLogged)
{
    // Speed is taken directly in Hz and clamped to 2..250, intensity in percent up to 100.
    expectParameterLogs({
        { cEfxType::kRingModulator, cEfxRingModulator::kSpeed, 33, "INFO EFX_PRM_RATE: (33) 33.00 Hz" },
        { cEfxType::kRingModulator, cEfxRingModulator::kSpeed, 300, "INFO EFX_PRM_RATE: (250) 250.00 Hz" },
        { cEfxType::kRingModulator, cEfxRingModulator::kSpeed, 1, "INFO EFX_PRM_RATE: (2) 2.00 Hz" },
        { cEfxType::kRingModulator, cEfxRingModulator::kIntensity, 50, "INFO EFX_PRM_DEPTH: (50) 50 %" },
        { cEfxType::kRingModulator, cEfxRingModulator::kIntensity, 101, "INFO EFX_PRM_DEPTH: (100) 100 %" },
        { cEfxType::kRingModulator, 2, 1, nullptr },
    });
}

// sin(a)·sin(b) = (cos(a - b) - cos(a + b)) / 2: the sidebands at half the input level each.
TEST(EfxRingModulator, OutputHoldsSumAndDifferenceFrequenciesAndNeitherTheInputNorTheCarrier)
{
    for (float sampleRate : { 48000.0f, 44100.0f })
    {
        SCOPED_TRACE(sampleRate);
        EngineRate rate(sampleRate);
        // Parameter 0 puts the carrier at 170 Hz and parameter 1 sets full depth.
        EfxSlotRig rig(cEfxType::kRingModulator, { { 0, 170 }, { 1, 100 } });
        const float amplitude = 0.5f;
        const StereoSignal out = rig.process(sineWave(1000.0f, 1.0f, sampleRate, amplitude));
        const std::vector<float> window = slice(out.left, 4800, 38400);
        // 1000 - 170 = 830 Hz and 1000 + 170 = 1170 Hz, each at 0.25 for an input of 0.5.
        EXPECT_NEAR(amplitudeAt(window, 830.0f, sampleRate), amplitude / 2, 0.005);
        EXPECT_NEAR(amplitudeAt(window, 1170.0f, sampleRate), amplitude / 2, 0.005);
        // -50 dB below 0.5 is 0.0016, so neither the input tone nor the carrier may leak through
        // beyond that.
        EXPECT_LT(decibels(amplitudeAt(window, 1000.0f, sampleRate) / amplitude), -50.0);
        EXPECT_LT(decibels(amplitudeAt(window, 170.0f, sampleRate) / amplitude), -50.0);
        // Both channels share one carrier phase, so the same input gives identical samples.
        EXPECT_EQ(out.left, out.right);
    }
}

TEST(EfxRingModulator, IntensityZeroFallsSilentAndAFreshOneRisesFromZero)
{
    // The first 4800 samples are left out of the check below, which gives the depth time to fall
    // to 0.
    EfxSlotRig still(cEfxType::kRingModulator, { { 1, 0 } });
    const StereoSignal silent = still.process(noise(24000, 0.5f));
    EXPECT_LT(rms(slice(silent.left, 4800, 19200)), 1e-6);

    // Fresh: 500 Hz at full depth, the depth gliding in over about 12 ms.
    EfxSlotRig fresh(cEfxType::kRingModulator);
    // A steady 1.0 turns the output into the carrier times the depth, so the amplitude at 500 Hz
    // reads the depth directly. This start frequency lies above the 250 Hz that the speed
    // parameter can reach.
    const StereoSignal out = fresh.process(constant(1.0f, 0.1f, 48000.0f));
    EXPECT_LT(std::fabs(out.left[0]), 0.01f);
    // The window begins after 20 ms, past the glide, and its 3840 samples hold exactly 40 periods
    // of 500 Hz.
    EXPECT_NEAR(amplitudeAt(slice(out.left, 960, 3840), 500.0f, 48000.0f), 1.0, 0.02);
}
