// Invariants every effect type keeps in an effect slot, one row per type, at 44.1 and 48 kHz:
// finite output at full scale, a switch-off that fades back to the dry input without a click,
// the output under -120 dB once the tail has passed and, with denormals flushed, exact zeros
// not long after, nothing allocated per block, and nothing taken from the heap when the type
// is made in a running slot. A new type adds its row to efxTypeRows.

#include "EfxTypeRows.h"
#include "cEfxType.h"
#include "cRtMemory.h"
#include "support/AllocationCounter.h"
#include "support/EfxSlotRig.h"
#include "support/FlushDenormals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

// The counting operator new of the effects suite; no other file of the suite may define it.
Q8M_COUNTING_OPERATOR_NEW

namespace
{
constexpr float kRates[] = { 44100.0f, 48000.0f };
// -120 dB.
constexpr float kSilentLevel = 1e-6f;
// Beyond the silent level, the longest a decay may take to reach exact zeros.
constexpr float kZeroSeconds = 60.0f;

std::unique_ptr<EfxSlotRig> makeRig(const EfxTypeRow& row)
{
    auto rig = std::make_unique<EfxSlotRig>(row.type);
    rig->applyDefaults(row.type);
    for (const auto& [index, value] : row.parameters)
        rig->slot().setEfxParameter(index, value);
    return rig;
}

float largestStep(const std::vector<float>& s)
{
    float step = 0.0f;
    for (std::size_t i = 1; i < s.size(); ++i)
        step = std::max(step, std::fabs(s[i] - s[i - 1]));
    return step;
}

float largestDistance(const std::vector<float>& a, const std::vector<float>& b)
{
    float d = 0.0f;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

struct InvariantCase
{
    const EfxTypeRow* row;
    float rate;
};

std::vector<InvariantCase> everyCase()
{
    std::vector<InvariantCase> cases;
    for (const EfxTypeRow& row : efxTypeRows())
    {
        for (float rate : kRates)
            cases.push_back({ &row, rate });
    }
    return cases;
}

// Each case builds its effects at its own engine rate.
class EfxInvariants : public ::testing::TestWithParam<InvariantCase>
{
protected:
    void SetUp() override { setEngineSampleRate(GetParam().rate); }
    void TearDown() override { setEngineSampleRate(48000.0f); }
};
} // namespace

TEST_P(EfxInvariants, FullScaleInputGivesFiniteBoundedOutput)
{
    const EfxTypeRow& row = *GetParam().row;
    const float rate = GetParam().rate;
    std::unique_ptr<EfxSlotRig> rig = makeRig(row);
    for (const std::vector<float>& in :
         { noise(static_cast<std::size_t>(rate), 1.0f, 5), squareWave(110.0f, 1.0f, rate, 1.0f) })
    {
        const StereoSignal out = rig->process(StereoSignal { in, noise(in.size(), 1.0f, 6) });
        ASSERT_TRUE(allFinite(out.left));
        ASSERT_TRUE(allFinite(out.right));
        EXPECT_LT(peak(out.left), 16.0f);
        EXPECT_LT(peak(out.right), 16.0f);
        EXPECT_GT(peak(out.left) + peak(out.right), 0.01f);
    }
}

TEST_P(EfxInvariants, SwitchingOffFadesBackToTheDryInputWithoutAClick)
{
    const EfxTypeRow& row = *GetParam().row;
    const float rate = GetParam().rate;
    std::unique_ptr<EfxSlotRig> rig = makeRig(row);
    const std::vector<float> in = sineWave(220.0f, 1.5f, rate, 0.5f);
    const std::size_t onFrames = static_cast<std::size_t>(0.8f * rate) / kDspBlockSize * kDspBlockSize;
    const StereoSignal on = rig->process(slice(in, 0, onFrames));
    const std::vector<float> wet = slice(on.left, onFrames - 4800, 4800);

    rig->slot().setSwitch(false);
    const StereoSignal off = rig->process(slice(in, onFrames, in.size() - onFrames));
    const std::vector<float> dry = slice(in, onFrames, off.size());

    // The switch fade: every step stays within what the wet and the dry signal do on their own.
    const std::size_t fadeFrames = static_cast<std::size_t>(0.1f * rate);
    const float bound = 1.5f * std::max(largestStep(wet), largestStep(dry)) + 0.005f;
    EXPECT_LE(largestStep(slice(off.left, 0, fadeFrames)), bound);
    EXPECT_LE(std::fabs(off.left.front() - on.left.back()), bound);
    // Then the dry input alone.
    const std::size_t settled = static_cast<std::size_t>(0.2f * rate);
    EXPECT_LT(largestDistance(slice(off.left, settled, off.size()), slice(dry, settled, dry.size())), 1e-4f);
    EXPECT_LT(largestDistance(slice(off.right, settled, off.size()), slice(dry, settled, dry.size())), 1e-4f);
}

TEST_P(EfxInvariants, OutputFallsSilentOnceTheTailHasPassed)
{
    const EfxTypeRow& row = *GetParam().row;
    const float rate = GetParam().rate;
    FlushDenormals flush;
    std::unique_ptr<EfxSlotRig> rig = makeRig(row);
    const StereoSignal loud = rig->process(StereoSignal { noise(static_cast<std::size_t>(rate), 0.8f, 7),
                                                          noise(static_cast<std::size_t>(rate), 0.8f, 8) });
    ASSERT_GT(peak(loud.left), 0.1f);
    const float tail = rig->slot().getTailTime() + row.ringSeconds;
    rig->settle(tail + 0.1f);
    const StereoSignal after = rig->process(std::vector<float>(static_cast<std::size_t>(0.1f * rate), 0.0f));
    EXPECT_LT(peak(after.left), kSilentLevel) << "after " << tail << " s";
    EXPECT_LT(peak(after.right), kSilentLevel) << "after " << tail << " s";

    // Then the decay reaches exact zeros: nothing is left running on denormals.
    const std::size_t second = static_cast<std::size_t>(rate);
    float zeroAfter = -1.0f;
    for (int s = 0; s < static_cast<int>(kZeroSeconds) && zeroAfter < 0.0f; ++s)
    {
        const StereoSignal quiet = rig->process(std::vector<float>(second, 0.0f));
        if (peak(quiet.left) == 0.0f && peak(quiet.right) == 0.0f)
            zeroAfter = static_cast<float>(s);
    }
    EXPECT_GE(zeroAfter, 0.0f) << "no exact zeros " << kZeroSeconds << " s after " << tail << " s";
}

TEST_P(EfxInvariants, BlocksAllocateNothing)
{
    const EfxTypeRow& row = *GetParam().row;
    std::unique_ptr<EfxSlotRig> rig = makeRig(row);
    rig->process(noise(4096, 0.5f, 9));
    const std::vector<float> in = noise(kDspBlockSize, 0.5f, 10);
    float outL[kDspBlockSize];
    float outR[kDspBlockSize];
    float heard = 0.0f;
    const std::size_t arenaBytes = cRtMemory::getInstance().getBytesInUse();
    AllocationCounter counter;
    for (int b = 0; b < 200; ++b)
    {
        rig->renderBlock(in.data(), in.data(), outL, outR);
        heard = std::max({ heard, std::fabs(outL[0]), std::fabs(outR[kDspBlockSize - 1]) });
    }
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(cRtMemory::getInstance().getBytesInUse(), arenaBytes);
    EXPECT_GT(heard, 0.0f);
}

TEST_P(EfxInvariants, MakingTheTypeInARunningSlotTakesNothingFromTheHeap)
{
    const EfxTypeRow& row = *GetParam().row;
    EfxSlotRig rig(cEfxType::kThru);
    rig.process(noise(1024, 0.5f, 11));
    const std::vector<float> in = noise(kDspBlockSize, 0.5f, 12);
    float outL[kDspBlockSize];
    float outR[kDspBlockSize];
    rig.slot().setType(row.type == cEfxType::kThru ? cEfxType::kEpTremolo : row.type);
    int blocks = 0;
    AllocationCounter counter;
    while (rig.slot().isChangingType() && blocks < 1000)
    {
        rig.renderBlock(in.data(), in.data(), outL, outR);
        ++blocks;
    }
    EXPECT_FALSE(rig.slot().isChangingType());
    EXPECT_GT(blocks, 1);
    EXPECT_EQ(counter.count(), 0);
}

TEST_P(EfxInvariants, NoFramesRenderNothing)
{
    const EfxTypeRow& row = *GetParam().row;
    std::unique_ptr<cEfx> efx = cEfxType::create(row.type);
    efx->init();
    efx->reset();
    const std::vector<float> in = noise(kDspBlockSize, 0.5f, 13);
    for (int frames : { 0, -1, -kDspBlockSize })
    {
        std::vector<float> outL(kDspBlockSize, 7.0f);
        std::vector<float> outR(kDspBlockSize, 7.0f);
        efx->process(in.data(), in.data(), outL.data(), outR.data(), frames);
        EXPECT_EQ(outL, std::vector<float>(kDspBlockSize, 7.0f)) << frames;
        EXPECT_EQ(outR, std::vector<float>(kDspBlockSize, 7.0f)) << frames;
    }
    // The same effect still renders a real block.
    std::vector<float> outL(kDspBlockSize, 7.0f);
    std::vector<float> outR(kDspBlockSize, 7.0f);
    efx->process(in.data(), in.data(), outL.data(), outR.data(), kDspBlockSize);
    EXPECT_NE(outL, std::vector<float>(kDspBlockSize, 7.0f));
}

TEST(EfxInvariantsCounter, SeesTheHeapAllocationsOfThisThread)
{
    AllocationCounter counter;
    std::vector<int> allocated(16, 1);
    EXPECT_EQ(counter.count(), 1);
    EXPECT_EQ(allocated.size(), 16u);
}

INSTANTIATE_TEST_SUITE_P(EveryType, EfxInvariants, ::testing::ValuesIn(everyCase()),
                         [](const ::testing::TestParamInfo<InvariantCase>& tested) {
                             std::string name = efxTypeName(tested.param.row->type) + " " +
                                                std::to_string(static_cast<int>(tested.param.rate));
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });
