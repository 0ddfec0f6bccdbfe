/*
 * Pins down the catalogue of effect types: the parameter table of each type number, the effect
 * that create() makes for it, and what happens for numbers outside the range. Expected tables are
 * written out by hand here and compared field by field with the descriptors, which are shared
 * objects that callers get by pointer. The pass-through effect, which also stands in for unknown
 * numbers, is tested for exact copying. A fixture with a stopped clock lets the log tests compare
 * whole lines, time stamp included.
 */
#include "cEfxThru.h"
#include "cEfxType.h"
#include "cLog.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
// One row of a parameter table. The auxiliary number defaults to 0 so that rows may leave it out;
// only type 21 spells it out.
struct ExpectedPrm
{
    int minimum;
    int maximum;
    int defaultValue;
    const char* name;
    int auxiliary = 0;
};

// The parameters of one type. The position of a row in prms is the index under which the
// descriptor must be found.
struct ExpectedType
{
    int type;
    std::vector<ExpectedPrm> prms; // in index order
};

// Typed from each type's own parameter table.
const std::vector<ExpectedType>& expectedCatalogue()
{
    // The serial and the multi chorus share their rows.
    static const std::vector<ExpectedPrm> dualChorus = {
        { 2, 250, 12, "Rate1" },      { 0, 100, 25, "Intensity1" }, { -48, 48, 0, "Feedback1" },
        { 0, 100, 7, "Pre-Delay1" },  { 0, 18, 18, "Phase1" },      { 2, 250, 12, "Rate2" },
        { 0, 100, 25, "Intensity2" }, { -48, 48, 0, "Feedback2" },  { 0, 100, 7, "Pre-Delay2" },
        { 0, 18, 18, "Phase2" },      { 0, 100, 50, "Balance" },
    };

    // Every type number from 0 to 22 needs an entry, even one without parameters such as 0,
    // because the number of entries is compared with kTypeCount. A new type therefore needs a row
    // here and a name in kCreatedNames. The columns are minimum, maximum, default, name and, where
    // given, auxiliary. In type 21 the default column is 0 except for "HP Frequency", and the
    // auxiliary column holds a second number for each row.
    static const std::vector<ExpectedType> catalogue = {
        { 0, {} },
        { 1, { { 2, 250, 41, "Speed" }, { 0, 100, 33, "Intensity" } } },
        { 2,
          { { -2, 7, 3, "Low Frequency" },
            { -12, 12, 0, "Low Gain" },
            { -2, 7, 3, "High Frequency" },
            { -12, 12, 0, "High Gain" },
            { -2, 20, 8, "Mid1 Frequency" },
            { -12, 12, 0, "Mid1 Gain" },
            { 0, 6, 3, "Mid1 Q" },
            { -2, 20, 16, "Mid2 Frequency" },
            { -12, 12, 0, "Mid2 Gain" },
            { 0, 6, 3, "Mid2 Q" } } },
        { 3, { { 2, 250, 87, "Rate" }, { 0, 100, 16, "Intensity" } } },
        { 4,
          { { 2, 250, 3, "Rate" },
            { 0, 100, 50, "Intensity" },
            { -48, 48, 33, "Feedback" },
            { 0, 100, 50, "Balance" },
            { 0, 100, 0, "Pre-Delay" },
            { 0, 18, 9, "Phase" } } },
        { 5,
          { { 2, 250, 12, "Rate" },
            { 0, 100, 25, "Intensity" },
            { -48, 48, 0, "Feedback" },
            { 0, 100, 50, "Balance" },
            { 0, 100, 7, "Pre-Delay" },
            { 0, 18, 18, "Phase" } } },
        { 6,
          { { 2, 250, 33, "Rate" }, { 0, 100, 75, "Intensity" }, { -48, 48, 12, "Feedback" }, { 0, 18, 9, "Phase" } } },
        { 7,
          { { 0, 127, 25, "Reverb Level" },
            { 0, 127, 51, "Damp" },
            { 0, 127, 64, "Room Size" },
            { 0, 127, 127, "Width" },
            { 0, 100, 0, "Pre-Delay" } } },
        { 8,
          { { 0, 1000, 500, "Delay L" },
            { 0, 1000, 500, "Delay R" },
            { -48, 48, 12, "Feedback" },
            { 0, 100, 50, "Wet" },
            { 0, 100, 100, "Dry" } } },
        { 9,
          { { 0, 1000, 500, "Delay L" },
            { 0, 1000, 250, "Delay R" },
            { -48, 48, 12, "Feedback" },
            { 0, 100, 50, "Wet" },
            { 0, 100, 100, "Dry" } } },
        { 10,
          { { 0, 1000, 500, "Delay L" },
            { 0, 1000, 125, "Delay R" },
            { 0, 1000, 250, "Delay C" },
            { -48, 48, 10, "Feedback" },
            { 0, 100, 50, "Level L" },
            { 0, 100, 50, "Level R" },
            { 0, 100, 100, "Level C" },
            { 0, 100, 75, "Wet" },
            { 0, 100, 100, "Dry" } } },
        { 11,
          { { 0, 1, 0, "Speed" }, { 0, 1, 0, "Brake" }, { 0, 1, 0, "Vibrato Switch" }, { 0, 5, 5, "Vibrato Type" } } },
        { 12, { { 2, 250, 108, "Speed" }, { 0, 100, 50, "Intensity" } } },
        { 13, { { 2, 250, 80, "Speed" }, { 0, 100, 75, "Intensity" }, { 0, 18, 9, "Phase" } } },
        { 14,
          { { 1, 100, 61, "K-Drive" },
            { 1, 100, 60, "Tone" },
            { 0, 100, 100, "Level" },
            { 0, 7, 3, "Low Frequency" },
            { -12, 12, 0, "Low Gain" },
            { 0, 7, 3, "High Frequency" },
            { -12, 12, 0, "High Gain" } } },
        { 15,
          { { 0, 2, 0, "Mode" },
            { 0, 127, 127, "Manual" },
            { 0, 3, 2, "Type" },
            { 1, 100, 5, "Low Freq" },
            { 1, 100, 25, "High Freq" },
            { 5, 100, 33, "Low Q" },
            { 5, 100, 33, "High Q" },
            { 2, 250, 20, "Lfo Rate" },
            { 0, 1, 0, "Lfo Curve" },
            { 0, 100, 100, "Balance" },
            { -40, 0, -22, "Env Threshold" },
            { 0, 250, 24, "Env Attack Time" },
            { 0, 1000, 710, "Env Release Time" } } },
        { 16,
          { { 0, 127, 127, "Manual" },
            { 0, 1, 0, "Slope" },
            { 0, 3, 0, "Type" },
            { 1, 100, 5, "Low Freq" },
            { 1, 100, 25, "High Freq" },
            { 5, 100, 33, "Low Q" },
            { 5, 100, 33, "High Q" } } },
        { 17,
          { { -40, 0, -12, "Threshold" },
            { 0, 16, 6, "Ratio" },
            { 0, 10, 0, "Knee Width" },
            { 0, 250, 10, "Attack Time" },
            { 0, 1000, 100, "Release Time" },
            { -24, 24, 0, "Makeup" },
            { 0, 1, 1, "Stereo Link" } } },
        { 18, dualChorus },
        { 19, dualChorus },
        { 20, { { 2, 250, 33, "Speed" }, { 0, 100, 50, "Intensity" } } },
        { 21,
          { { 0, 127, 0, "Reverb Level", 25 },
            { 0, 127, 0, "Damp", 51 },
            { 0, 127, 0, "Room Size", 64 },
            { 0, 127, 0, "Width", 127 },
            { 0, 100, 0, "Pre-Delay", 0 },
            { 0, 127, 0, "Dry", 127 },
            { 0, 127, 0, "Gain", 4 },
            { 0, 127, 12, "HP Frequency", 4 },
            { 0, 1, 0, "Pedal Switch", 4 },
            { 0, 127, 0, "Pedal Level", 4 } } },
        { 22,
          { { 0, 1, 0, "Switch" },
            { 2, 250, 140, "Speed" },
            { 0, 100, 25, "Tremolo Intensity" },
            { 0, 100, 1, "Vibrato Intensity" } } },
    };
    // The table is a local static, built on the first call, so the reference stays valid until the
    // program ends.
    return catalogue;
}

// What create (type) makes: the engine name of each type once its processing is built, thru until then.
// One line per type, so that each type's line changes alone.
// clang-format off
constexpr std::array<const char*, cEfxType::kTypeCount> kCreatedNames = {
    "THRU", // 0
    "EP.TREMOLO", // 1
    "STEREO EQUALIZER", // 2
    "STEREO VIBRATO", // 3
    "STEREO FLANGER", // 4
    "STEREO CHORUS", // 5
    "STEREO PHASER", // 6
    "REVERB", // 7
    "DELAY", // 8
    "CROSS DELAY", // 9
    "TRIPLE TAP DELAY", // 10
    "ROTARY", // 11
    "TREMOLO", // 12
    "TREMOLO-PAN", // 13
    "OVERDRIVE", // 14
    "WAH", // 15
    "CUT FILTER", // 16
    "COMPRESSOR", // 17
    "SERIAL CHORUS", // 18
    "STEREO CHORUS", // 19
    "RING MODULATOR", // 20
    "PEDAL REVERB", // 21
    "TREMULANT", // 22
};
// clang-format on

constexpr int kUnknownTypes[] = { -1, 23, 100, 1000, INT_MIN, INT_MAX };

// Switches INFO on and stops the clock, so that whole log lines can be compared.
class EfxLogTest : public ::testing::Test
{
protected:
    // Level and clock are global to the process, so they are set before each test body. The clock
    // has to stand still before anything is logged, because the expected line reads the time only
    // after the real one was written.
    void SetUp() override
    {
        cCurTime::setManual(true);
        cLog::getInstance()->enableLevel(cLog::kInfo, true);
    }

    // The test framework calls this even after a failed assertion in the body, so neither the INFO
    // level nor the stopped clock reaches the next test. INFO is switched off outright, not put
    // back to an earlier state.
    void TearDown() override
    {
        cLog::getInstance()->enableLevel(cLog::kInfo, false);
        cCurTime::setManual(false);
    }

    // Builds the complete line the log is expected to write: prefix, level, current seconds with
    // six decimals, message and newline. It matches only while the clock is stopped.
    static std::string infoLine(const char* message)
    {
        // Leaves room for the longest message used here, 255 characters, together with the prefix
        // and the time.
        char line[512];
        std::snprintf(line, sizeof(line), "q8m_synth: [INFO][%f] %s\n", cCurTime::getSeconds(), message);
        return line;
    }
};

// Reaches the protected log helper the types use.
class cEfxLogProbe : public cEfxThru
{
public:
    using cEfx::logParameter;
};
} // namespace

// First in this file, so that the threads race to build the tables rather than find them built.
TEST(EfxTypeCatalogue, TablesBuiltFromSeveralThreadsAtOnceAreOneTable)
{
    constexpr int kThreads = 8;
    // Holds the threads back until all of them exist; otherwise the first could finish building
    // the tables before the last one starts.
    std::atomic<bool> go { false };
    // Sized before the threads start, so the outer vector never moves and each thread appends only
    // to its own element. That is why no lock is needed.
    std::vector<std::vector<const cEfxPrm*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The thread number is captured by value because the loop goes on changing t. The flag and
        // the lists are captured by reference and outlive the threads, which are joined below.
        threads.emplace_back([&go, &seen, t] {
            while (!go.load())
                std::this_thread::yield();
            // Walks the whole catalogue in a fixed order, so that the lists of different threads
            // can be compared entry by entry.
            for (int type = 0; type < cEfxType::kTypeCount; ++type)
                for (int i = 0; i < cEfxType::getPrmCount(type); ++i)
                    seen[static_cast<std::size_t>(t)].push_back(cEfxType::getPrm(type, i));
        });
    }
    go.store(true);
    // Joining comes before any reading of the lists: it makes the threads' writes visible here and
    // ends their use of the local variables.
    for (auto& thread : threads)
        thread.join();

    // Without this, eight empty lists would pass as equal.
    ASSERT_FALSE(seen[0].empty());
    // The lists hold addresses, so equality means that all threads got the same descriptor objects
    // and not merely tables with the same contents.
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[static_cast<std::size_t>(t)], seen[0]) << "thread " << t;
    // Asking again later must also give the same address, so that a caller may keep the pointer.
    for (int type = 0; type < cEfxType::kTypeCount; ++type)
        for (int i = 0; i < cEfxType::getPrmCount(type); ++i)
            EXPECT_EQ(cEfxType::getPrm(type, i), cEfxType::getPrm(type, i));
}

TEST(EfxTypeCatalogue, EveryTypeHasItsParameterTable)
{
    const auto& catalogue = expectedCatalogue();
    // Stops here if a type was added on one side only, before the entries are compared one by one.
    ASSERT_EQ(catalogue.size(), static_cast<size_t>(cEfxType::kTypeCount));

    for (const ExpectedType& expected : catalogue)
    {
        SCOPED_TRACE("type " + std::to_string(expected.type));
        const int count = static_cast<int>(expected.prms.size());
        // Fatal for this test on a mismatch, since the loop below takes its bound from the
        // expected table.
        ASSERT_EQ(cEfxType::getPrmCount(expected.type), count);

        for (int i = 0; i < count; ++i)
        {
            SCOPED_TRACE("index " + std::to_string(i));
            const ExpectedPrm& row = expected.prms[static_cast<std::size_t>(i)];
            const cEfxPrm* prm = cEfxType::getPrm(expected.type, i);
            ASSERT_NE(prm, nullptr);
            // Each descriptor carries its own index, which must agree with its place in the table.
            EXPECT_EQ(prm->getIndex(), i);
            EXPECT_EQ(prm->getMinimum(), row.minimum);
            EXPECT_EQ(prm->getMaximum(), row.maximum);
            EXPECT_EQ(prm->getDefault(), row.defaultValue);
            EXPECT_STREQ(prm->getName(), row.name);
            EXPECT_EQ(prm->getAuxiliary(), row.auxiliary);
            // The descriptors are shared, so their value must still be the default whatever ran
            // earlier in the same process.
            EXPECT_EQ(prm->getValue(), row.defaultValue);
            // Also holds the hand-written rows to account: a default outside its own range fails
            // here even if both sides agree on it.
            EXPECT_LE(prm->getMinimum(), prm->getDefault());
            EXPECT_LE(prm->getDefault(), prm->getMaximum());
        }
        // The first index past the end, a negative one and both integer extremes must give null
        // and not read outside the table.
        EXPECT_EQ(cEfxType::getPrm(expected.type, count), nullptr);
        EXPECT_EQ(cEfxType::getPrm(expected.type, -1), nullptr);
        EXPECT_EQ(cEfxType::getPrm(expected.type, INT_MAX), nullptr);
        EXPECT_EQ(cEfxType::getPrm(expected.type, INT_MIN), nullptr);
    }
}

TEST(EfxTypeCatalogue, ThruAndUnknownNumbersHaveNoParameters)
{
    EXPECT_EQ(cEfxType::getPrmCount(cEfxType::kThru), 0);
    EXPECT_EQ(cEfxType::getPrm(cEfxType::kThru, 0), nullptr);

    // The list holds the direct neighbours of the valid range, -1 and 23, as well as far values
    // and the integer extremes.
    for (int type : kUnknownTypes)
    {
        SCOPED_TRACE("type " + std::to_string(type));
        EXPECT_EQ(cEfxType::getPrmCount(type), 0);
        EXPECT_EQ(cEfxType::getPrm(type, 0), nullptr);
        EXPECT_EQ(cEfxType::getPrm(type, -1), nullptr);
    }
}

TEST(EfxTypeCatalogue, EqualizerEndsWithMid2Q)
{
    // Ten parameters make 9 the last index; 10 must already give null.
    const cEfxPrm* last = cEfxType::getPrm(cEfxType::kEqualizer, 9);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->getName(), "Mid2 Q");
    EXPECT_EQ(cEfxType::getPrm(cEfxType::kEqualizer, 10), nullptr);
}

TEST(EfxTypeCatalogue, ClampKeepsEveryValueInItsDescriptorRange)
{
    for (int type = 0; type < cEfxType::kTypeCount; ++type)
    {
        for (int i = 0; i < cEfxType::getPrmCount(type); ++i)
        {
            const cEfxPrm* prm = cEfxType::getPrm(type, i);
            ASSERT_NE(prm, nullptr);
            SCOPED_TRACE(std::to_string(type) + "/" + prm->getName());
            const int lo = prm->getMinimum();
            const int hi = prm->getMaximum();
            // Both the nearest value outside and the integer extreme are tried on each side. For a
            // range of 2 to 250, 1 and INT_MIN give 2, while 251 and INT_MAX give 250. Values on
            // the limits and the default must come back unchanged.
            EXPECT_EQ(prm->clamp(lo - 1), lo);
            EXPECT_EQ(prm->clamp(INT_MIN), lo);
            EXPECT_EQ(prm->clamp(hi + 1), hi);
            EXPECT_EQ(prm->clamp(INT_MAX), hi);
            EXPECT_EQ(prm->clamp(lo), lo);
            EXPECT_EQ(prm->clamp(hi), hi);
            EXPECT_EQ(prm->clamp(prm->getDefault()), prm->getDefault());
        }
    }
}

TEST(EfxTypeCreate, EveryNumberGivesANamedEffect)
{
    for (int type = 0; type < cEfxType::kTypeCount; ++type)
    {
        SCOPED_TRACE("type " + std::to_string(type));
        std::unique_ptr<cEfx> efx = cEfxType::create(type);
        ASSERT_NE(efx, nullptr);
        // The name is the engine's own and need not be unique: types 5 and 19 both give "STEREO
        // CHORUS".
        EXPECT_EQ(efx->getName(), kCreatedNames[static_cast<std::size_t>(type)]);
        // Holds for every type, thru included.
        EXPECT_TRUE(efx->usesInputFade());
    }
}

TEST(EfxTypeCreate, UnknownNumbersGiveThru)
{
    for (int type : kUnknownTypes)
    {
        SCOPED_TRACE("type " + std::to_string(type));
        // create() is static, so calling it through a temporary object does the same as calling it
        // by class name.
        std::unique_ptr<cEfx> efx = cEfxType().create(type);
        ASSERT_NE(efx, nullptr);
        // The type is checked as well as the name, and the result is never null, so a caller gets
        // a working effect for any number.
        EXPECT_NE(dynamic_cast<cEfxThru*>(efx.get()), nullptr);
        EXPECT_EQ(efx->getName(), "THRU");
        EXPECT_EQ(efx->getTailTime(), 0.0f);
    }
}

TEST(EfxThru, PassesTheInputSampleForSample)
{
    // Uses the effect through the base class and in its full order of calls: init, reset, process,
    // close.
    std::unique_ptr<cEfx> thru = cEfxType::create(cEfxType::kThru);
    thru->init();
    thru->reset();

    constexpr int kFrames = 64;
    float inL[kFrames], inR[kFrames], outL[kFrames], outR[kFrames];
    for (int i = 0; i < kFrames; ++i)
    {
        // The two channels get different ramps, so that swapped or shifted samples cannot go
        // unnoticed.
        inL[i] = 0.01f * static_cast<float>(i) - 0.3f;
        inR[i] = -0.02f * static_cast<float>(i) + 0.5f;
        // A value that no input sample has, so an output the effect failed to write stands out.
        outL[i] = outR[i] = 99.0f;
    }
    thru->process(inL, inR, outL, outR, kFrames);
    for (int i = 0; i < kFrames; ++i)
    {
        // Exact equality is meant here: passing through involves no arithmetic that could round.
        EXPECT_EQ(outL[i], inL[i]) << i;
        EXPECT_EQ(outR[i], inR[i]) << i;
    }
    thru->close();
}

TEST(EfxThru, WorksInPlace)
{
    cEfxThru thru;
    std::array<float, 64> left {}, right {};
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = static_cast<float>(i);
        right[i] = -static_cast<float>(i);
    }
    // Copies are needed because the same buffers serve as input and output, so the originals would
    // otherwise be gone by the time of the comparison.
    const auto leftBefore = left;
    const auto rightBefore = right;
    thru.process(left.data(), right.data(), left.data(), right.data(), 64);
    EXPECT_EQ(left, leftBefore);
    EXPECT_EQ(right, rightBefore);
}

TEST(EfxThru, NoFramesRendersNothing)
{
    cEfxThru thru;
    const float in[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
    // Negative counts must act like zero. Turned into an unsigned size, -1 would become the
    // largest possible count and the copy would run far past these four-sample buffers.
    for (int frames : { 0, -1, INT_MIN })
    {
        float outL[4] = { 7.0f, 7.0f, 7.0f, 7.0f };
        float outR[4] = { 7.0f, 7.0f, 7.0f, 7.0f };
        // The outputs start at 7, which is not among the input values, so a single copied sample
        // would be seen.
        thru.process(in, in, outL, outR, frames);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(outL[i], 7.0f);
            EXPECT_EQ(outR[i], 7.0f);
        }
    }
}

TEST_F(EfxLogTest, ThruIgnoresParametersSilently)
{
    std::unique_ptr<cEfx> thru = cEfxType::create(cEfxType::kThru);
    thru->init();
    // Capturing starts after init(), so only the three parameter calls count. INFO is on through
    // the fixture, which makes the empty result mean that nothing was logged rather than that it
    // was filtered out.
    testing::internal::CaptureStderr();
    thru->setParameter(0, 5);
    thru->setParameter(-1, 0);
    thru->setParameter(99, 127);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The ignored parameters must not have disturbed the effect, so it still copies its input.
    const float in[2] = { 0.25f, -0.5f };
    float outL[2], outR[2];
    thru->process(in, in, outL, outR, 2);
    EXPECT_EQ(outL[1], -0.5f);
    EXPECT_EQ(outR[0], 0.25f);
}

TEST_F(EfxLogTest, ParameterChangeWritesOneInfoLineWithTheClampedValue)
{
    // A speed of 300 is taken as 250 and logged with its converted rate.
    const cEfxPrm* speed = cEfxType::getPrm(cEfxType::kEpTremolo, 0);
    ASSERT_NE(speed, nullptr);
    // 300 is cut to 250 and 250 × 0.05 gives 12.5 Hz. The helper only formats, so clamping and
    // converting are done here before the call, and both numbers are passed in.
    const int v = speed->clamp(300);
    const float hz = static_cast<float>(v * 0.05);

    testing::internal::CaptureStderr();
    cEfxLogProbe::logParameter("EFX_PRM_SPEED: (%d) %.02f Hz", v, hz);
    // The whole output is compared, so a second line or a missing newline would fail too.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), infoLine("EFX_PRM_SPEED: (250) 12.50 Hz"));
}

TEST_F(EfxLogTest, ParameterLinesAreInfoOnly)
{
    cLog* log = cLog::getInstance();
    // INFO goes off and PLAIN on, so that a parameter line sent at the plain level would show up
    // in the capture.
    log->enableLevel(cLog::kInfo, false);
    log->enableLevel(cLog::kPlain, true);
    testing::internal::CaptureStderr();
    cEfxLogProbe::logParameter("EFX_PRM_DEPTH: (%d) %d %%", 50, 50);
    const std::string written = testing::internal::GetCapturedStderr();
    // Put back before the check, because the fixture's TearDown resets only INFO and the level
    // would otherwise stay on for later tests.
    log->enableLevel(cLog::kPlain, false);
    EXPECT_EQ(written, "");
}

TEST_F(EfxLogTest, LongParameterLinesAreCutLikeEveryLogLine)
{
    // Long enough to exceed the limit: the 14 characters of the label and 400 more make 414, of
    // which the first 255 are kept, so 241 of the x's remain.
    const std::string tail(400, 'x');
    testing::internal::CaptureStderr();
    cEfxLogProbe::logParameter("EFX_PRM_NAME: %s", tail.c_str());
    const std::string message = ("EFX_PRM_NAME: " + tail).substr(0, 255);
    // The cut applies to the message alone; the prefix before it and the newline after it are
    // still written in full.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), infoLine(message.c_str()));
}
