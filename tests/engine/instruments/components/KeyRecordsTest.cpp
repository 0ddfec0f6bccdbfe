#include "cPluginStandard.h"

#include "SynthModelFixture.h"
#include "cPluginComponentKeyed.h"
#include "cPluginType.h"
#include "cSynthVoiceFactory.h"
#include "support/AllocationCounter.h"

namespace
{
constexpr int kDamper = 64;
constexpr int kFirstKey = 36;
constexpr int kKeys = 48;

// The standard model through the synth, on one looped sine over every key: the records that a
// long passage with the damper held leaves behind.
class KeyRecords : public SynthModelFixture
{
protected:
    void SetUp() override
    {
        const int tone = m_bank.addSine("Tone");
        m_bank.addPreset("Keys", kProgram).pluginType(kPluginTypeStandard).addZone(tone).keys(0, 127);
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NE(model<cPluginStandard>(), nullptr);
    }

    const cPluginComponentKeyed& main() const
    {
        return *static_cast<const cPluginComponentKeyed*>(model<cPluginStandard>()->getComponent(0));
    }

    // Every key struck and let go, a block rendered after each key-on.
    void passage(int strikes)
    {
        for (int n = 0; n < strikes; ++n)
        {
            on(kFirstKey + n % kKeys);
            render();
            off(kFirstKey + n % kKeys);
        }
    }
};
} // namespace

TEST_F(KeyRecords, WithTheDamperHeldSilentRecordsRetireAndNothingAllocates)
{
    cc(kDamper, 127);
    passage(cSynthVoiceFactory::kVoiceCount + 40); // the engine steals from here on
    ASSERT_EQ(m_processor.getPolyphonyJobCount(), cSynthVoiceFactory::kVoiceCount);

    AllocationCounter counter;
    passage(6 * cSynthVoiceFactory::kVoiceCount);
    EXPECT_EQ(counter.count(), 0);

    // The path ran: every key-on made a record, and those whose voice was stolen went at the
    // next key-on, so only the last key-on's victim is still there.
    EXPECT_EQ(m_processor.getPolyphonyJobCount(), cSynthVoiceFactory::kVoiceCount);
    const std::size_t records = main().getRecords().size();
    EXPECT_EQ(records, static_cast<std::size_t>(cSynthVoiceFactory::kVoiceCount) + 1);
    int silent = 0;
    for (const cPluginAllocatedVoice& record : main().getRecords())
    {
        EXPECT_EQ(record.m_state, KeyStateSustained);
        silent += record.isSilent() ? 1 : 0;
    }
    EXPECT_EQ(silent, 1);

    // The damper lets every held strike go.
    Lines lines;
    {
        CapturedLog log({ 1 });
        cc(kDamper, 0);
        lines = log.lines();
    }
    EXPECT_TRUE(main().getRecords().empty());
    EXPECT_GE(releasedVoices(lines, "Tone"), static_cast<int>(records) - silent);
}

TEST_F(KeyRecords, KeyOffFindsTheOldestHeldStrikeOfItsKeyAmongMany)
{
    // Many strikes of other keys under the damper, then one key struck twice and let go once:
    // only its first strike leaves KeyStateOn.
    cc(kDamper, 127);
    passage(200);
    on(100, 50);
    on(100, 90);
    off(100);
    int held = 0;
    int sustained = 0;
    for (const cPluginAllocatedVoice& record : main().getRecords())
    {
        if (record.m_key != 100)
            continue;
        held += record.m_state == KeyStateOn ? 1 : 0;
        sustained += record.m_state == KeyStateSustained && record.m_velocity == 50 ? 1 : 0;
    }
    EXPECT_EQ(held, 1);
    EXPECT_EQ(sustained, 1);
}
