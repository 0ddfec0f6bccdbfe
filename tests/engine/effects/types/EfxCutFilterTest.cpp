/*
 * Checks how the cut filter turns its manual value into a sweep position, and the position into
 * frequency and Q between a low and a high end. Most tests run the effect in an EfxSlotRig and let
 * it settle, since the position glides, then compare its coefficients with those of a separately
 * configured filter. Others measure sine levels for the slope setting, follow the glide itself, or
 * read the log lines that parameter changes write.
 */
#include "cEfxCutFilter.h"

#include "cEfxType.h"
#include "support/CapturedLog.h"
#include "support/EfxSlotRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The rig must have been built with kCutFilter. The reference points into the slot's effect, so it
// must not outlive the rig.
const cEfxCutFilter& filterOf(EfxSlotRig& rig)
{
    return *dynamic_cast<const cEfxCutFilter*>(rig.slot().getEfx());
}

// Gives the coefficient a lone filter computes for this setting, so the tests can compare exactly
// without repeating its formula.
float coefficientAt(float hz, float q)
{
    cDspStateVarFilter filter;
    filter.setFrequency(hz, q);
    return filter.getFrequencyCoefficient();
}

// Output level in dB for a sine at hz, after 0.2 s of settling.
double levelAt(EfxSlotRig& rig, float hz)
{
    const StereoSignal out = rig.process(sineWave(hz, 0.4f, rig.rate(), 0.5f));
    // Dividing by the input amplitude of 0.5 makes 0 dB mean unity gain. Skipping the first half
    // also lets a previous tone on the same rig die away.
    return decibels(amplitudeAt(slice(out.left, out.size() / 2, out.size() / 2), hz, rig.rate()) / 0.5);
}
} // namespace

TEST(EfxCutFilter, IsWhatTheFactoryMakesForTypeSixteen)
{
    std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kCutFilter);
    ASSERT_NE(dynamic_cast<cEfxCutFilter*>(efx.get()), nullptr);
    EXPECT_EQ(efx->getName(), "CUT FILTER");
    EXPECT_EQ(cEfxCutFilter::getPrm(6), cEfxType::getPrm(cEfxType::kCutFilter, 6));
    EXPECT_EQ(cEfxCutFilter::getPrm(7), nullptr);
}

// The position is (manual / 127)⁴. For 64 that is about 0.0645, which gives roughly 629 Hz and a Q
// of 1.26. Q parameters are in tenths, so 10 and 50 mean 1 and 5.
TEST(EfxCutFilter, TheManualValueToTheFourthPlacesTheFilter)
{
    struct Case
    {
        int manual;
        float position;
    };
    // Kept as a float and multiplied in float below, because the position is compared for exact
    // equality.
    const float half = static_cast<float>(64.0 / 127.0);
    // Low 500 Hz, Q 1; high 2500 Hz, Q 5.
    for (const Case& c : { Case { 0, 0.0f }, Case { 64, half * half * half * half }, Case { 127, 1.0f } })
    {
        SCOPED_TRACE(testing::Message() << "manual " << c.manual);
        EfxSlotRig rig(
            cEfxType::kCutFilter,
            { { cEfxCutFilter::kManual, c.manual }, { cEfxCutFilter::kLowQ, 10 }, { cEfxCutFilter::kHighQ, 50 } });
        rig.settle(0.05f);
        const cEfxCutFilter& filter = filterOf(rig);
        EXPECT_EQ(filter.getPosition().getCurrent(), c.position);
        const float hz = 500.0f + c.position * 2000.0f;
        const float q = 1.0f + c.position * 4.0f;
        for (int stage = 0; stage < 2; ++stage)
        {
            for (int side = 0; side < 2; ++side)
                EXPECT_EQ(filter.getFilter(stage, side).getFrequencyCoefficient(), coefficientAt(hz, q));
        }
    }
    EXPECT_NEAR(half * half * half * half, 0.0645f, 1e-4f);
}

// A second stage applies the same response again, which doubles the attenuation in decibels. From
// 500 Hz to 4000 Hz is three octaves, so one second-order stage cuts by about 36 dB and two by
// about 72 dB. The 50 Hz check makes sure the passband stays level in both cases.
TEST(EfxCutFilter, TwoStagesCutTwiceAsSteeply)
{
    double stopband[2] = {};
    for (int slope : { 0, 1 })
    {
        // Low-pass at 500 Hz, Q 0.7.
        EfxSlotRig rig(
            cEfxType::kCutFilter,
            { { cEfxCutFilter::kManual, 0 }, { cEfxCutFilter::kSlope, slope }, { cEfxCutFilter::kLowQ, 7 } });
        EXPECT_NEAR(levelAt(rig, 50.0f), 0.0, 0.5);
        stopband[slope] = levelAt(rig, 4000.0f);
    }
    EXPECT_LT(stopband[0], -30.0);
    EXPECT_NEAR(stopband[1], 2.0 * stopband[0], 3.0);
}

// Frequencies are in steps of 100 Hz, so the low end is 4000 Hz and the high end 500 Hz. Manual
// 127 must still select the high end, although it is the lower frequency.
TEST(EfxCutFilter, ALowEndAboveTheHighEndSweepsDownwards)
{
    EfxSlotRig rig(
        cEfxType::kCutFilter,
        { { cEfxCutFilter::kLowFreq, 40 }, { cEfxCutFilter::kHighFreq, 5 }, { cEfxCutFilter::kManual, 127 } });
    rig.settle(0.05f);
    EXPECT_EQ(filterOf(rig).getFilter(0, 0).getFrequencyCoefficient(), coefficientAt(500.0f, 3.3f));
    // The controller parameter drives the same manual value, as getManual() confirms below.
    rig.slot().setEfxParameter(cEfxCutFilter::kManualController, 0);
    rig.settle(0.05f);
    EXPECT_EQ(filterOf(rig).getManual(), 0);
    // Falling towards 0 the ramp ends a few float steps away.
    EXPECT_NEAR(filterOf(rig).getFilter(0, 0).getFrequencyCoefficient(), coefficientAt(4000.0f, 3.3f), 1e-5f);
}

TEST(EfxCutFilter, ManualChangesGlideOverEighteenMilliseconds)
{
    EfxSlotRig rig(cEfxType::kCutFilter, { { cEfxCutFilter::kManual, 0 } });
    rig.settle(0.05f);
    rig.slot().setEfxParameter(cEfxCutFilter::kManual, 127);
    // After a single block the position must have left 0 but not yet be near 1, which rules out
    // both a jump and a stuck ramp.
    rig.process(std::vector<float>(kDspBlockSize, 0.0f));
    const float early = filterOf(rig).getPosition().getCurrent();
    EXPECT_GT(early, 0.0f);
    EXPECT_LT(early, 0.5f);
    rig.settle(0.018f);
    EXPECT_GT(filterOf(rig).getPosition().getCurrent(), 0.99f);
}

TEST(EfxCutFilter, ParametersAreClampedConvertedAndLogged)
{
    struct Case
    {
        int index;
        int value;
        const char* line; // null: ignored
    };
    const Case cases[] = {
        { 0, 200, "INFO EFX_PRM_MANUAL: (127) 127" },
        { 1, 2, "INFO EFX_PRM_FILTER_SLOPE: (1) 1" },
        { 2, -1, "INFO EFX_PRM_FILTER_TYPE: (0) 0" },
        { 3, 5, "INFO EFX_PRM_FILTER_LOW_FREQ: (5) 500.00 Hz" },
        { 4, 101, "INFO EFX_PRM_FILTER_HIGH_FREQ: (100) 10000.00 Hz" },
        { 5, 33, "INFO EFX_PRM_FILTER_LOW_Q: (33) 3.30" },
        { 6, 200, "INFO EFX_PRM_FILTER_HIGH_Q: (100) 10.00" },
        { 99, -5, "INFO EFX_PRM_MANUALCC: (0) 0" },
        { 7, 1, nullptr },
        { 98, 1, nullptr },
        { -1, 1, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.index << " = " << c.value);
        // A fresh filter for each case keeps one value from affecting the next. The log capture
        // begins after init(), so only lines from setParameter() are compared. Index 99 is
        // accepted although 7 and 98 are ignored.
        cEfxCutFilter filter;
        filter.init();
        CapturedLog log;
        filter.setParameter(c.index, c.value);
        const std::vector<std::string> lines = log.lines();
        if (c.line == nullptr)
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines, std::vector<std::string> { c.line });
    }
}
