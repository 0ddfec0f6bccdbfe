// One NaN sample reaching an instrument's effect slot, run through the renderer with its
// master reverb, for every effect type, with the send closed and open: the output is finite
// again within two blocks, a note played afterwards is heard at the level it has in an engine
// that never saw the NaN, each stage that cleared its state logs it once, and nothing is
// taken from the heap from the bad block on.

#include "EfxTypeRows.h"
#include "cAudioProcessorThread.h"
#include "cDspEffectEfx.h"
#include "cDspEffectReverb.h"
#include "cLog.h"
#include "support/AllocationCounter.h"
#include "support/CapturedLog.h"
#include "support/EfxSlotRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kWarmBlocks = 20;
constexpr int kQuietBlocks = 30;
constexpr float kNoteSeconds = 0.5f;
constexpr int kBadSample = 10;
// Blocks after the bad one from which every sample must be finite again.
constexpr int kRecoveryBlocks = 2;
constexpr double kLevelToleranceDb = 1.0;
constexpr const char* kWarningText = "NaN or infinity in the signal, state cleared";

struct RecoveryCase
{
    const EfxTypeRow* row;
    int sendValue;
};

// What one engine gave from the bad block on.
struct RecoveryRun
{
    std::vector<bool> finiteBlocks;
    std::vector<float> note;
    int warnings = 0;
    int allocations = -1;
    std::uint32_t slotEvents = 0;
    std::uint32_t reverbEvents = 0;
};

// One instrument part: an effect slot fed by its voices' lines, in a renderer whose calling
// thread runs every job.
class PartRig
{
public:
    explicit PartRig(const RecoveryCase& c) : m_renderer(std::make_unique<cAudioProcessorThread>())
    {
        m_renderer->setMasterParticipates(true);
        m_renderer->startWorkers();
        auto host = std::make_unique<cDspEffectEfx>();
        cEfxBlock& slot = host->getBlock();
        slot.setType(c.row->type);
        for (int i = 0; i < cEfxType::getPrmCount(c.row->type); ++i)
        {
            if (const cEfxPrm* prm = cEfxType::getPrm(c.row->type, i))
                slot.setEfxParameter(prm->getIndex(), prm->getDefault());
        }
        for (const auto& [index, value] : c.row->parameters)
            slot.setEfxParameter(index, value);
        m_host = host.get();
        if (m_renderer->addEffect(host.get()) == 0)
            host.release();
        m_renderer->setParameter(m_host, 3, c.sendValue);
        m_renderer->commit();
    }

    // One block with the given input on both of the part's lines; whether the output was finite.
    bool render(const float* input)
    {
        const cDspBusLine& bus = m_host->getSourceBus(0);
        cDspMixerBuffer* mixer = m_host->getMixerBuffer();
        for (int side = 0; side < 2; ++side)
            std::copy(input, input + kDspBlockSize, mixer->getThreadBlock(bus[side], 0, 0)->beginWrite());
        float* outputs[2] = { m_left, m_right };
        m_renderer->process(outputs);
        return dspAllFinite(m_left, kDspBlockSize) && dspAllFinite(m_right, kDspBlockSize);
    }

    const float* left() const { return m_left; }
    const cEfxBlock& slot() { return m_host->getBlock(); }
    const cDspEffectReverb& reverb() const { return *m_renderer->getMasterReverb(); }

private:
    std::unique_ptr<cAudioProcessorThread> m_renderer;
    cDspEffectEfx* m_host = nullptr;
    float m_left[kDspBlockSize] = {};
    float m_right[kDspBlockSize] = {};
};

int countWarnings(const std::vector<std::string>& lines)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find(kWarningText) != std::string::npos;
    }));
}

// Silence, one block whose sample kBadSample is bad (NaN, or 0 for the reference), silence,
// then a note.
RecoveryRun playThrough(const RecoveryCase& c, float bad)
{
    PartRig rig(c);
    const float silence[kDspBlockSize] = {};
    for (int b = 0; b < kWarmBlocks; ++b)
        rig.render(silence);

    // Broadband, so that the level a sweeping effect gives does not hang on its phase.
    const std::vector<float> note = noise(blockFrames(kNoteSeconds, getEngineSampleRate()), 0.25f);
    RecoveryRun run;
    run.finiteBlocks.reserve(1 + kQuietBlocks + note.size() / kDspBlockSize);
    run.note.reserve(note.size());
    float badBlock[kDspBlockSize] = {};
    badBlock[kBadSample] = bad;
    {
        CapturedLog log({ cLog::kWarning });
        {
            AllocationCounter counter;
            run.finiteBlocks.push_back(rig.render(badBlock));
            for (int b = 0; b < kQuietBlocks; ++b)
                run.finiteBlocks.push_back(rig.render(silence));
            for (std::size_t start = 0; start < note.size(); start += kDspBlockSize)
            {
                run.finiteBlocks.push_back(rig.render(&note[start]));
                run.note.insert(run.note.end(), rig.left(), rig.left() + kDspBlockSize);
            }
            run.allocations = counter.count();
        }
        run.warnings = countWarnings(log.lines());
    }
    run.slotEvents = rig.slot().getNonFiniteEvents();
    run.reverbEvents = rig.reverb().getNonFiniteEvents();
    return run;
}

std::vector<RecoveryCase> everyCase()
{
    std::vector<RecoveryCase> cases;
    for (const EfxTypeRow& row : efxTypeRows())
    {
        for (int send : { 0, 127 })
            cases.push_back({ &row, send });
    }
    return cases;
}

class NonFiniteRecovery : public ::testing::TestWithParam<RecoveryCase>
{};
} // namespace

TEST_P(NonFiniteRecovery, OneNanSampleLeavesTheInstrumentSoundingAndIsLoggedOnce)
{
    const RecoveryCase& c = GetParam();
    const RecoveryRun hit = playThrough(c, std::numeric_limits<float>::quiet_NaN());
    const RecoveryRun clean = playThrough(c, 0.0f);

    ASSERT_EQ(hit.finiteBlocks.size(), clean.finiteBlocks.size());
    for (std::size_t b = kRecoveryBlocks; b < hit.finiteBlocks.size(); ++b)
        ASSERT_TRUE(hit.finiteBlocks[b]) << "block " << b << " after the NaN";

    // The note is heard as in an engine that never saw the NaN.
    const double reference = rms(clean.note);
    ASSERT_GT(reference, 1e-3);
    EXPECT_NEAR(decibels(rms(hit.note) / reference), 0.0, kLevelToleranceDb);

    // A closed send passes nothing to the master reverb, not even the NaN; an open one lets
    // the reverb see it once and clear itself.
    EXPECT_EQ(hit.reverbEvents, c.sendValue == 0 ? 0u : 1u);
    EXPECT_LE(hit.slotEvents, 1u);
    EXPECT_EQ(hit.warnings, static_cast<int>(hit.slotEvents + hit.reverbEvents));
    EXPECT_EQ(clean.warnings, 0);
    EXPECT_EQ(clean.slotEvents + clean.reverbEvents, 0u);

    // Nothing from the heap while clearing or after; the counter saw these blocks run.
    ASSERT_GT(hit.note.size(), 0u);
    EXPECT_EQ(hit.allocations, 0);
}

TEST(NonFiniteRecoveryThru, TheSlotThatPassedTheNanClearsItselfOnce)
{
    const EfxTypeRow* thru = &efxTypeRows()[0];
    ASSERT_EQ(thru->type, cEfxType::kThru);
    for (int send : { 0, 127 })
    {
        SCOPED_TRACE(send);
        const RecoveryRun hit = playThrough({ thru, send }, std::numeric_limits<float>::quiet_NaN());
        EXPECT_FALSE(hit.finiteBlocks[0]);
        EXPECT_EQ(hit.slotEvents, 1u);
        EXPECT_EQ(hit.warnings, send == 0 ? 1 : 2);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryType, NonFiniteRecovery, ::testing::ValuesIn(everyCase()),
                         [](const ::testing::TestParamInfo<RecoveryCase>& param) {
                             std::string name =
                                 efxTypeName(param.param.row->type) + "_send" + std::to_string(param.param.sendValue);
                             std::replace_if(
                                 name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });
