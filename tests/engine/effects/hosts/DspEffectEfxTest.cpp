/*
 * Runs the effect hosts block by block against a small mixer and checks their lines, parameters,
 * sound and ending. MixerRig.wire gives a host its buffer, line allocator and buses; feed then
 * writes a voice into the host's source lines, and run processes one block and collects what
 * reached the main lines and the reverb send. A host has to be wired before it is fed, and fed
 * again for each block that should sound. After release, a return value of 1 from process tells
 * that the host has finished.
 */
#include "cDspEffectEfx.h"

#include "EffectMeasures.h"
#include "cEfxType.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// feed fills and take copies exactly this many samples, and block counts become seconds through
// it.
constexpr int kBlock = 64;
// What the renderer takes first: main left, right, reverb send ... reverb input.
constexpr int kFixedLines = 9;
constexpr int kFirstFreeLine = kFixedLines;

cDspBusLine busOf(std::initializer_list<int> lines)
{
    cDspBusLine bus;
    int place = 0;
    for (int line : lines)
        bus.setLine(place++, line);
    return bus;
}

// The renderer's mixer as the hosts see it: its fixed lines, the main output bus and the
// auxiliary send bus. Hosts run as jobs on thread 0.
struct MixerRig
{
    // The flags are kept apart from the samples so that a line nobody wrote can be told from one
    // written with zeros.
    struct Output
    {
        std::vector<float> left;
        std::vector<float> right;
        std::vector<float> send;
        bool mainWritten = false;
        bool sendWritten = false;
    };

    std::unique_ptr<cDspMixerBuffer> mixer = std::make_unique<cDspMixerBuffer>();
    cDspMixerLine lines;
    const cDspBusLine outputBus = busOf({ 0, 1, 2 });
    const cDspBusLine sendBus = busOf({ 6, 7, 5 });

    MixerRig()
    {
        for (int i = 0; i < kFixedLines; ++i)
            lines.allocateLine();
    }

    // What the renderer's addEffect and the add message do.
    void wire(cDspEffect& host)
    {
        // The host keeps using the rig's mixer and lines and gives its own lines back when
        // destroyed, so the rig must outlive it; the tests declare the rig first. The allocator
        // has to be set before allocateLines, which draws from it.
        host.setMixerBuffer(mixer.get());
        host.setMixerLine(&lines);
        host.setOutputBus(outputBus);
        host.setSendBus(sendBus);
        host.allocateLines(sendBus);
        host.reset();
    }

    // A voice writing constant samples into the host's source bus 0.
    void feed(const cDspEffect& host, float left, float right)
    {
        // Needs a host that got its lines: without them the bus holds -1, which is no line to
        // write to. The test of hosts without lines therefore never feeds.
        const cDspBusLine& bus = host.getSourceBus(0);
        fillFloatBlock(mixer->getThreadBlock(bus[0], 0, 0)->beginWrite(), left, kBlock);
        fillFloatBlock(mixer->getThreadBlock(bus[1], 0, 0)->beginWrite(), right, kBlock);
    }

    // One block of the host; what reached the main lines and the reverb send.
    int run(cDspEffect& host, Output* out = nullptr)
    {
        const int finished = host.process(0);
        Output o;
        // The flags are read before take touches the blocks, so they show what the host left
        // there.
        o.mainWritten = mixer->getBlock(0, 0)->isValid() || mixer->getBlock(1, 0)->isValid();
        o.sendWritten = mixer->getBlock(2, 0)->isValid();
        o.left = take(0);
        o.right = take(1);
        o.send = take(2);
        if (out != nullptr)
            *out = o;
        return finished;
    }

    // Copies the samples out, so an Output stays valid after later blocks reuse the line.
    std::vector<float> take(int line)
    {
        const float* samples = mixer->getBlock(line, 0)->takeRead();
        return std::vector<float>(samples, samples + kBlock);
    }
};

// One row per host under test: name is the key for makeHost and the trace text, while hostName is
// what getName must return before any parameter is set.
struct HostKind
{
    const char* name;
    std::function<std::unique_ptr<cDspEffect>()> make;
    const char* hostName;
};

const std::vector<HostKind>& hostKinds()
{
    // Built once and kept for the whole program, so the returned reference stays valid.
    static const std::vector<HostKind> kinds = {
        { "thru", [] { return std::make_unique<cDspEffectThru>(); }, "Thru" },
        { "efx", [] { return std::make_unique<cDspEffectEfx>(); }, "EFX:THRU" },
        { "efx-array", [] { return std::make_unique<cDspEffectEfxArray>(); }, "EFX-ARRAY:THRU->THRU->THRU" },
        { "metronome", [] { return std::make_unique<cDspEffectMetronomeV>(); }, "Effect" },
    };
    return kinds;
}

// Gives null for a name not in the table. Callers use the result unchecked, so they must pass one
// of the listed names.
std::unique_ptr<cDspEffect> makeHost(const std::string& name)
{
    for (const HostKind& kind : hostKinds())
    {
        if (name == kind.name)
            return kind.make();
    }
    return nullptr;
}

// Releases the host and feeds silence until it reports itself finished; the blocks it took.
int runUntilFinished(MixerRig& rig, cDspEffect& host, int limit = 5000)
{
    // Some callers pass a host they have already released, so a second release has to do no harm.
    // The default limit of 5000 blocks is 5000 × 64 / 48000, about 6.7 s.
    host.release();
    for (int b = 1; b <= limit; ++b)
    {
        if (rig.run(host) == 1)
            return b;
    }
    return -1;
}

std::string effectName(int type)
{
    // The text is copied into the returned string before the temporaries of this expression go, so
    // it outlives them.
    return cEfxType::create(type)->getName().c_str();
}
} // namespace

TEST(DspEffectHosts, TakeTwoLinesOfTheirOwnForTheirVoicesAndReturnThem)
{
    for (const HostKind& kind : hostKinds())
    {
        SCOPED_TRACE(kind.name);
        MixerRig rig;
        std::unique_ptr<cDspEffect> host = kind.make();
        EXPECT_EQ(host->getName(), kind.hostName);
        rig.wire(*host);
        // Both source buses and the input bus must name the same pair of lines, so that voices
        // written through either source bus land where the host reads.
        for (const cDspBusLine* bus : { &host->getSourceBus(0), &host->getSourceBus(1), &host->getInputBus() })
        {
            EXPECT_EQ((*bus)[0], kFirstFreeLine);
            EXPECT_EQ((*bus)[1], kFirstFreeLine + 1);
            for (int place = 2; place < cDspBusLine::kSize; ++place)
                EXPECT_EQ((*bus)[place], -1);
        }
        // The metronome's voices no longer go to the auxiliary lines, which nobody hears.
        EXPECT_NE(host->getSourceBus(0)[0], rig.sendBus[0]);

        // Capturing starts after the wiring, so the log holds only what the destruction writes.
        CapturedLog log;
        host = nullptr;
        EXPECT_EQ(log.lines(),
                  (std::vector<std::string> { "INFO Release DSP mixer line: 9", "INFO Release DSP mixer line: 10" }));
        EXPECT_EQ(rig.lines.allocateLine(), kFirstFreeLine);
    }
}

TEST(DspEffectHosts, ThruAndMetronomePassTheirVoicesToTheMainLinesAndFinishAfterTheirRelease)
{
    for (const char* name : { "thru", "metronome" })
    {
        SCOPED_TRACE(name);
        MixerRig rig;
        std::unique_ptr<cDspEffect> host = makeHost(name);
        rig.wire(*host);
        // The sides differ in size and sign, so swapped or mixed channels would show.
        rig.feed(*host, 0.25f, -0.5f);
        MixerRig::Output out;
        EXPECT_EQ(rig.run(*host, &out), 0);
        EXPECT_EQ(maxDistance(out.left, 0.25f), 0.0f);
        EXPECT_EQ(maxDistance(out.right, -0.5f), 0.0f);
        EXPECT_FALSE(out.sendWritten);
        // The source lines are empty for the next block.
        EXPECT_FALSE(rig.mixer->getBlock(host->getSourceBus(0)[0], 0)->isValid());

        // Released, they keep passing their voices, then finish once the input is silent.
        host->release();
        for (int b = 0; b < 100; ++b)
        {
            rig.feed(*host, 0.1f, 0.1f);
            ASSERT_EQ(rig.run(*host), 0) << b;
        }
        // Tail 0: the first silent block starts the tail, the second ends it.
        EXPECT_EQ(rig.run(*host), 0);
        EXPECT_EQ(rig.run(*host), 1);
    }
}

TEST(DspEffectHosts, HostWithoutLinesRendersNothingAndFinishesAfterItsRelease)
{
    for (const HostKind& kind : hostKinds())
    {
        SCOPED_TRACE(kind.name);
        MixerRig rig;
        // One free line left: the second allocation fails.
        for (int n = 0; n < cDspMixerLine::kLineCount && !rig.lines.isLineAllocated(cDspMixerLine::kLineCount - 2); ++n)
            rig.lines.allocateLine();
        // The bound on n ends the loop even if allocation never gets that far; this assertion then
        // stops the test before it checks anything on a false footing.
        ASSERT_TRUE(rig.lines.isLineAllocated(cDspMixerLine::kLineCount - 2));
        std::unique_ptr<cDspEffect> host = kind.make();
        {
            // Keeps only the ERROR lines, so INFO lines about returned lines stay out of the
            // comparison.
            CapturedLog log({ 3 });
            rig.wire(*host);
            EXPECT_EQ(log.lines(), std::vector<std::string> { "ERROR Cannot allocate new DSP mixer line!!!" });
        }
        // A half-filled pair must not remain: when the second line is refused, every place reads
        // -1.
        for (const cDspBusLine* bus : { &host->getSourceBus(0), &host->getSourceBus(1), &host->getInputBus() })
        {
            for (int place = 0; place < cDspBusLine::kSize; ++place)
                EXPECT_EQ((*bus)[place], -1);
        }
        // The line it did get went back.
        EXPECT_FALSE(rig.lines.isLineAllocated(cDspMixerLine::kLineCount - 1));

        CapturedLog log({ 3 });
        for (int b = 0; b < 10; ++b)
        {
            MixerRig::Output out;
            // Having nothing to render does not count as finished; that takes a release.
            ASSERT_EQ(rig.run(*host, &out), 0);
            ASSERT_FALSE(out.mainWritten);
            ASSERT_FALSE(out.sendWritten);
        }
        host->setParameter(0, 1);
        host->release();
        // With no input there is no tail to wait for, so the first block after the release already
        // ends it.
        EXPECT_EQ(rig.run(*host), 1);
        host.reset();
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST(DspEffectEfx, SlotParametersFollowTheSubIdTable)
{
    // A level or send out of range is held at its limit, 300 at 127 and -4 at 0, whereas a type
    // such as 18 or -1 ends as type 0. The switch is on for values above 0, so 5 is on and -3 off.
    struct Case
    {
        int id;
        int value;
        int type;
        bool on;
        float level;
        float sendLevel;
    };
    // Levels follow the square of value / 127, so 64 gives about 0.504² = 0.254; a send is half of
    // that, about 0.127.
    constexpr float kHalf = 64.0f / 127.0f;
    // Each case starts from type 1, switch on, level 1, send 0.
    const Case cases[] = {
        { 0, 0, 0, true, 1.0f, 0.0f },    { 0, 17, 17, true, 1.0f, 0.0f },
        { 0, 18, 0, true, 1.0f, 0.0f },   { 0, -1, 0, true, 1.0f, 0.0f },
        { 1, 0, 1, false, 1.0f, 0.0f },   { 1, 5, 1, true, 1.0f, 0.0f },
        { 1, -3, 1, false, 1.0f, 0.0f },  { 2, 64, 1, true, kHalf * kHalf, 0.0f },
        { 2, 300, 1, true, 1.0f, 0.0f },  { 2, -4, 1, true, 0.0f, 0.0f },
        { 3, 127, 1, true, 1.0f, 0.5f },  { 3, 64, 1, true, 1.0f, kHalf * kHalf * 0.5f },
        { 3, 1000, 1, true, 1.0f, 0.5f }, { 4, 127, 1, true, 1.0f, 0.0f },
        { 99, 127, 1, true, 1.0f, 0.0f }, { 200, 127, 1, true, 1.0f, 0.0f },
        { -1, 127, 1, true, 1.0f, 0.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " = " << c.value);
        cDspEffectEfx host;
        // A new slot has type 0, so starting from type 1 tells a fall back to 0 from a type left
        // alone.
        host.setParameter(0, 1);
        host.setParameter(c.id, c.value);
        const cEfxBlock& slot = host.getBlock();
        EXPECT_EQ(slot.getType(), c.type);
        EXPECT_EQ(slot.getSwitch(), c.on);
        EXPECT_FLOAT_EQ(slot.getLevel(), c.level);
        EXPECT_FLOAT_EQ(slot.getSendLevel(), c.sendLevel);
    }

    // 100 to 199 reach the effect's parameters 0 to 99 unchanged.
    cDspEffectEfx host;
    host.setParameter(0, 1);
    CapturedLog log;
    // Id 100 becomes the effect's parameter 0. The host passes 300 on as it is, and the effect
    // holds it at 250, logged as 12.50 Hz.
    host.setParameter(100, 300);
    host.setParameter(101, 50);
    // Parameter 2 must leave no line in the log, so only two are expected.
    host.setParameter(102, 50);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string> { "INFO EFX_PRM_SPEED: (250) 12.50 Hz", "INFO EFX_PRM_INTENSITY: (50) 50 %" }));
    EXPECT_EQ(host.getName(), "EFX:EP.TREMOLO");
}

TEST(DspEffectEfxArray, IdsAddressTheThreeSlotsByHundredsOfTwo)
{
    struct Case
    {
        int id;
        int slot; // -1: no slot changes
        int what; // 0 type, 1 switch, 2 level, 3 send, 4 effect parameter
    };
    // An id splits into id / 200 for the slot and id % 200 for the rest: 0 to 3 set the slot, 100
    // to 199 the effect. So 315 is slot 1, effect parameter 15. Ids whose rest is 4 to 99, ids
    // from 600 up and negative ids change nothing; -1 matters because integer division turns -1 /
    // 200 into 0, the first slot.
    const Case cases[] = {
        { 0, 0, 0 },    { 1, 0, 1 },    { 2, 0, 2 },     { 3, 0, 3 },   { 115, 0, 4 },   { 199, 0, 4 }, { 200, 1, 0 },
        { 201, 1, 1 },  { 202, 1, 2 },  { 203, 1, 3 },   { 300, 1, 4 }, { 315, 1, 4 },   { 400, 2, 0 }, { 401, 2, 1 },
        { 402, 2, 2 },  { 403, 2, 3 },  { 500, 2, 4 },   { 599, 2, 4 }, { 4, -1, 0 },    { 99, -1, 0 }, { 250, -1, 0 },
        { 299, -1, 0 }, { 600, -1, 0 }, { 1000, -1, 0 }, { -1, -1, 0 }, { -200, -1, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "id " << c.id);
        MixerRig rig;
        cDspEffectEfxArray host;
        rig.wire(host);
        // On a host that has never rendered, a new type takes effect at once, as the log check of
        // the single host shows. After one block the type change is still under way, and effect
        // parameters wait in the slot's cache.
        rig.run(host);
        // Every slot in the middle of a type change, so effect parameters show in its cache.
        for (int slot = 0; slot < 3; ++slot)
            host.setBlockParameter(slot, 0, 1);
        // The values stand out from the starting state: type 5 against 1, switch off against on,
        // and 127 for a send of 0.5. Rows without a slot send 5 as well, so a stray type change
        // would show.
        host.setParameter(c.id, c.what == 0 ? 5 : (c.what == 1 ? 0 : 127));

        for (int slot = 0; slot < 3; ++slot)
        {
            const cEfxBlock& block = host.getBlock(slot);
            const bool hit = slot == c.slot;
            EXPECT_EQ(block.getType(), hit && c.what == 0 ? 5 : 1) << slot;
            EXPECT_EQ(block.getSwitch(), !(hit && c.what == 1)) << slot;
            EXPECT_EQ(block.getLevel(), 1.0f) << slot;
            EXPECT_EQ(block.getSendLevel(), hit && c.what == 3 ? 0.5f : 0.0f) << slot;
            EXPECT_EQ(block.getCacheCount(), hit && c.what == 4 ? 1 : 0) << slot;
        }
    }

    cDspEffectEfxArray host;
    // Slot numbers outside 0 to 2 must be ignored, leaving the three slots at type 0.
    host.setBlockParameter(3, 0, 5);
    host.setBlockParameter(-1, 0, 5);
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(host.getBlock(slot).getType(), 0);
}

TEST(DspEffectEfxArray, SlotsRunInSeriesAndOnlyTheLastFeedsTheReverb)
{
    MixerRig rig;
    cDspEffectEfxArray host;
    host.setParameter(2, 64);  // slot 0 level
    host.setParameter(3, 127); // slot 0 send: no send output
    host.setParameter(203, 127);
    host.setParameter(402, 100);
    host.setParameter(403, 90);
    // Wired after the parameters are set, so they have to survive the reset, and the very first
    // block must already carry the final levels.
    rig.wire(host);
    EXPECT_EQ(host.getBlock(0).getBlockIndex(), 0);
    EXPECT_EQ(host.getBlock(2).getBlockIndex(), 2);
    // A chained slot hands its sound to the next one and has no send of its own, which is why the
    // sends set on slots 0 and 1 do not count below.
    EXPECT_TRUE(host.getBlock(0).isChained());
    EXPECT_TRUE(host.getBlock(1).isChained());
    EXPECT_FALSE(host.getBlock(2).isChained());

    rig.feed(host, 0.5f, 0.25f);
    MixerRig::Output out;
    rig.run(host, &out);
    // Slot 1 stays at level 1 and drops out of the product. The left side comes to 0.5 × 0.254 ×
    // 0.620, about 0.079.
    const float first = (64.0f / 127.0f) * (64.0f / 127.0f);
    const float last = (100.0f / 127.0f) * (100.0f / 127.0f);
    // The send takes the sum of both sides, 0.5 + 0.25 = 0.75, so the line carries about 0.75 ×
    // 0.254 × 0.251 = 0.048.
    const float send = (90.0f / 127.0f) * (90.0f / 127.0f) * 0.5f;
    EXPECT_LT(maxDistance(out.left, 0.5f * first * last), 1e-6f);
    EXPECT_LT(maxDistance(out.right, 0.25f * first * last), 1e-6f);
    // The last slot's send takes what it receives, before its own level.
    EXPECT_LT(maxDistance(out.send, 0.75f * first * send), 1e-6f);
}

TEST(DspEffectEfxArray, NameJoinsTheThreeEffectNames)
{
    cDspEffectEfxArray host;
    host.setParameter(0, 0);
    host.setParameter(200, 5);
    host.setParameter(400, 7);
    // The expected text is built from the names the effects report themselves, so renaming an
    // effect does not break the test.
    EXPECT_EQ(host.getName(), "EFX-ARRAY:" + effectName(0) + "->" + effectName(5) + "->" + effectName(7));
    EXPECT_EQ(host.getTailTime(), 0.0f);
}

TEST(DspEffectEfx, ReleasedHostKeepsRenderingWhileItsInputSoundsThenFadesOutAndFinishes)
{
    MixerRig rig;
    cDspEffectEfx host;
    rig.wire(host);
    host.release();
    // 500 blocks are about 0.67 s, longer than the whole fade measured below, so a host that
    // ignored its input would have finished in here.
    for (int b = 0; b < 500; ++b)
    {
        rig.feed(host, 0.5f, 0.5f);
        ASSERT_EQ(rig.run(host), 0) << b;
    }
    // The expected 0.515 s is about 386 blocks, far below the limit, and the -1 for a host that
    // never ends is caught by the next assertion.
    const int blocks = runUntilFinished(rig, host);
    ASSERT_GT(blocks, 0);
    EXPECT_TRUE(host.getBlock().isTerminated());
    // Under the floor after about 0.2 s, faded out 0.3 s later.
    EXPECT_NEAR(blocks * kBlock / 48000.0, 0.2 + 0.315, 0.04);
}

TEST(DspEffectEfxArray, IsFinishedOnlyOnceAllThreeSlotsHaveFadedOut)
{
    MixerRig rig;
    cDspEffectEfxArray host;
    // Slot 0 passes nothing on, so slots 1 and 2 have been silent all along and end first.
    host.setParameter(2, 0);
    rig.wire(host);
    // The input keeps slot 0 sounding for 0.4 s, although its level of 0 lets nothing through to
    // the others.
    for (int b = 0; b < 300; ++b)
    {
        rig.feed(host, 0.5f, 0.5f);
        rig.run(host);
    }
    host.release();
    bool othersEndedFirst = false;
    int finishedAt = -1;
    for (int b = 1; b <= 2000 && finishedAt < 0; ++b)
    {
        const int finished = rig.run(host);
        const bool first = host.getBlock(0).isTerminated();
        const bool others = host.getBlock(1).isTerminated() && host.getBlock(2).isTerminated();
        // While slot 0 is still fading, the host must not report itself finished, even though the
        // other two have ended.
        if (others && !first)
        {
            othersEndedFirst = true;
            ASSERT_EQ(finished, 0) << b;
        }
        if (finished == 1)
        {
            finishedAt = b;
            EXPECT_TRUE(first && others);
        }
        else
        {
            // The other direction: the block in which the last slot ends must itself return 1, not
            // a later one.
            ASSERT_FALSE(first && others) << b;
        }
    }
    // Without this, a run in which all slots ended together would pass and never reach the check
    // above.
    EXPECT_TRUE(othersEndedFirst);
    EXPECT_GT(finishedAt, 0);
}

TEST(DspEffectHosts, ManyCreateFeedReleaseCyclesLeaveEveryLineFree)
{
    MixerRig rig;
    CapturedLog log({ 2, 3 });
    for (int cycle = 0; cycle < 40; ++cycle)
    {
        const HostKind& kind = hostKinds()[static_cast<std::size_t>(cycle) % hostKinds().size()];
        std::unique_ptr<cDspEffect> host = kind.make();
        // The value alternates in step with the four kinds, so the thru host and the array get 0,
        // the single slot and the metronome 1.
        host->setParameter(0, cycle % 2);
        rig.wire(*host);
        ASSERT_EQ(host->getSourceBus(0)[0], kFirstFreeLine) << cycle;
        for (int b = 0; b < 4; ++b)
        {
            rig.feed(*host, 0.25f, 0.25f);
            rig.run(*host);
        }
        ASSERT_GT(runUntilFinished(rig, *host), 0) << cycle;
    }
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(rig.lines.allocateLine(), kFirstFreeLine);
}
