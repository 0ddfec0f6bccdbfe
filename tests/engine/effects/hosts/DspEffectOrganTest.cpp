#include "cDspEffectClassic.h"
#include "cDspEffectFarfisa.h"
#include "cDspEffectPipe.h"
#include "cDspEffectToneWheel.h"
#include "cDspEffectVox.h"

#include "cAudioProcessorThread.h"
#include "cRtMemory.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

// The organ hosts' own behaviour, each run by a renderer: fed on its lines, driven by
// parameter messages, its outputs measured.
namespace
{
constexpr int kBlock = kDspBlockSize;
constexpr float kRate = 48000.0f;

class Rig
{
public:
    explicit Rig(cDspEffect* host) : m_renderer(std::make_unique<cAudioProcessorThread>()), m_host(host)
    {
        m_renderer->setMasterParticipates(true);
        m_renderer->startWorkers();
        m_renderer->addEffect(host);
        m_renderer->commit();
    }

    cDspEffect& host() { return *m_host; }

    // Delivered with the next block.
    void set(int id, int value)
    {
        m_renderer->setParameter(m_host, id, value);
        m_renderer->commit();
    }

    // One block with these samples on the host's input lines (index 0.. of its input bus).
    std::pair<std::vector<float>, std::vector<float>> render(const std::vector<std::pair<int, float>>& feeds = {})
    {
        cDspMixerBuffer* mixer = m_host->getMixerBuffer();
        for (const auto& [index, value] : feeds)
        {
            float* block = mixer->getThreadBlock(m_host->getInputBus()[index], 0, 0)->beginWrite();
            for (int i = 0; i < kBlock; ++i)
                block[i] += value * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * (m_sample + i) / kRate));
        }
        m_sample += kBlock;
        float* outputs[2] = { m_left, m_right };
        m_renderer->process(outputs);
        return { std::vector<float>(m_left, m_left + kBlock), std::vector<float>(m_right, m_right + kBlock) };
    }

    // Peaks of left and right over the blocks.
    std::pair<float, float> peaks(int blocks, const std::vector<std::pair<int, float>>& feeds = {})
    {
        float left = 0.0f;
        float right = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            const auto out = render(feeds);
            for (int i = 0; i < kBlock; ++i)
            {
                EXPECT_TRUE(std::isfinite(out.first[static_cast<std::size_t>(i)]) &&
                            std::isfinite(out.second[static_cast<std::size_t>(i)]));
                left = std::fmax(left, std::fabs(out.first[static_cast<std::size_t>(i)]));
                right = std::fmax(right, std::fabs(out.second[static_cast<std::size_t>(i)]));
            }
        }
        return { left, right };
    }

    // Released; renders until the list has let it go; the blocks it took.
    int releaseAndDrain()
    {
        m_renderer->releaseEffect(m_host);
        m_renderer->commit();
        int blocks = 0;
        while (m_renderer->getEffectsJobCount() > 1 && blocks < 4000)
        {
            render();
            ++blocks;
        }
        m_host = nullptr;
        return m_renderer->getEffectsJobCount() == 1 ? blocks : -1;
    }

private:
    std::unique_ptr<cAudioProcessorThread> m_renderer;
    cDspEffect* m_host;
    float m_left[kBlock] = {};
    float m_right[kBlock] = {};
    long m_sample = 0;
};

// Holds every block the real-time arena can still give, so that the next request is refused.
class ExhaustedArena
{
public:
    ExhaustedArena()
    {
        cRtMemory& memory = cRtMemory::getInstance();
        CapturedLog quiet({ 3 });
        for (std::size_t bytes = std::size_t(1) << 30; bytes >= cRtMemory::kMinBlock; bytes /= 2)
        {
            while (void* block = memory.allocate(bytes))
                m_blocks.emplace_back(block, bytes);
        }
    }
    ~ExhaustedArena()
    {
        for (const auto& [block, bytes] : m_blocks)
            cRtMemory::getInstance().deallocate(block, bytes);
    }
    bool holdsAny() const { return !m_blocks.empty(); }

private:
    std::vector<std::pair<void*, std::size_t>> m_blocks;
};

float rmsOf(const std::vector<float>& x)
{
    double s = 0.0;
    for (float v : x)
        s += static_cast<double>(v) * v;
    return static_cast<float>(std::sqrt(s / static_cast<double>(x.size())));
}
} // namespace

TEST(DspEffectOrgan, NamesAndLines)
{
    struct Case
    {
        cDspEffect* host;
        const char* name;
        int lines;
    };
    const Case cases[] = {
        { new cDspEffectToneWheel(), "Tone Wheel", 5 }, { new cDspEffectVox(), "Vox Continental", 3 },
        { new cDspEffectFarfisa(), "Farfisa", 5 },      { new cDspEffectPipe(), "Pipe Organ", 2 },
        { new cDspEffectClassic(), "Classic", 4 },
    };
    for (const Case& c : cases)
    {
        Rig rig(c.host);
        EXPECT_EQ(c.host->getName(), c.name);
        int inputs = 0;
        for (int place = 0; place < cDspBusLine::kSize; ++place)
            inputs += c.host->getInputBus()[place] >= 0 ? 1 : 0;
        EXPECT_EQ(inputs, c.lines) << c.name;
        EXPECT_GE(rig.releaseAndDrain(), 0) << c.name;
    }
}

// Repeated key-downs without a release trigger the percussion once; the release re-arms it.
TEST(DspEffectOrgan, ToneWheelPercussionTriggersOncePerPress)
{
    auto* host = new cDspEffectToneWheel();
    Rig rig(host);
    rig.render();
    rig.set(1002, 1);
    rig.set(1001, 1);
    for (int b = 0; b < 8; ++b)
        rig.render();
    const cDspPercussionEnvelope& envelope = host->getPercussionEnvelope();
    EXPECT_EQ(envelope.getSectionIndex(), cDspPercussionEnvelope::kDecay);
    for (int b = 0; b < 20; ++b)
        rig.render();
    const float decaying = envelope.getValue();
    rig.set(1001, 1);
    rig.render();
    EXPECT_LT(envelope.getValue(), decaying) << "no second attack";
    rig.set(1001, 0);
    rig.set(1001, 1);
    rig.render();
    EXPECT_GT(envelope.getValue(), decaying);
    EXPECT_GE(rig.releaseAndDrain(), 0);
}

// The percussion tone sounds only with percussion on, and decays with its time.
TEST(DspEffectOrgan, ToneWheelPercussionToneDecays)
{
    auto* host = new cDspEffectToneWheel();
    Rig rig(host);
    const std::vector<std::pair<int, float>> tone = { { cDspEffectToneWheel::kPercussion, 0.5f } };
    EXPECT_EQ(rig.peaks(50, tone).first, 0.0f) << "percussion off";
    rig.set(1002, 1);
    rig.set(1004, 1); // fast
    rig.set(1001, 1);
    const float early = rig.peaks(10, tone).first;
    rig.peaks(static_cast<int>(0.3f * kRate / kBlock), tone);
    const float late = rig.peaks(10, tone).first;
    EXPECT_GT(early, 0.01f);
    // 0.3 s of a 100 dB fall over 0.43 s: about 70 dB down.
    EXPECT_LT(20.0f * std::log10(late / early), -50.0f);
    EXPECT_GE(rig.releaseAndDrain(), 0);
}

// Percussion normal on the upper manual: the upper path drops to 0.562 through the 118 Hz
// high-pass while the lower path stays; soft brings both back within about 22 ms.
TEST(DspEffectOrgan, ToneWheelPercussionDropsTheUpperManual)
{
    auto* host = new cDspEffectToneWheel();
    Rig rig(host);
    rig.render();
    rig.set(1002, 1);
    rig.set(1003, 0);
    rig.set(1006, 0);
    rig.render();
    EXPECT_FLOAT_EQ(host->getFadeTarget('I'), 0.562f);
    EXPECT_FLOAT_EQ(host->getFadeTarget('H'), 1.0f);
    EXPECT_FLOAT_EQ(host->getFadeTarget('N'), 1.0f);
    EXPECT_FLOAT_EQ(host->getFadeTarget('M'), 0.0f);
    const std::vector<std::pair<int, float>> upperTone = { { cDspEffectToneWheel::kUpper, 0.5f } };
    const std::vector<std::pair<int, float>> lowerTone = { { cDspEffectToneWheel::kLower, 0.5f } };
    rig.peaks(40, upperTone);
    const float upper = rig.peaks(40, upperTone).first;
    rig.peaks(40, lowerTone);
    const float lower = rig.peaks(40, lowerTone).first;
    // 440 Hz passes the 118 Hz high-pass almost untouched.
    EXPECT_NEAR(20.0f * std::log10(upper / lower), 20.0f * std::log10(0.562f), 0.3f);
    rig.set(1003, 1);
    rig.render(upperTone);
    EXPECT_FLOAT_EQ(host->getFadeTarget('I'), 1.0f);
    EXPECT_FLOAT_EQ(host->getFadeTarget('H'), 0.0f);
    rig.peaks(static_cast<int>(0.022f * kRate / kBlock) + 1, upperTone);
    const float back = rig.peaks(40, upperTone).first;
    EXPECT_NEAR(20.0f * std::log10(back / lower), 0.0f, 0.1f);
    EXPECT_GE(rig.releaseAndDrain(), 0);
}

// Lines D and E go straight to the outputs.
TEST(DspEffectOrgan, ToneWheelDirectPairBypassesEverything)
{
    auto* host = new cDspEffectToneWheel();
    Rig rig(host);
    rig.render();
    const auto out = rig.render({ { cDspEffectToneWheel::kDirectLeft, 0.25f } });
    for (int i = 0; i < kBlock; ++i)
    {
        EXPECT_FLOAT_EQ(out.first[static_cast<std::size_t>(i)],
                        0.25f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * (i + kBlock) / kRate)));
        EXPECT_EQ(out.second[static_cast<std::size_t>(i)], 0.0f);
    }
    rig.set(1026, 2); // no such model
    rig.render();
    EXPECT_EQ(host->getRotary().getModel(), cDspRotaryHolder::kModel4);
    EXPECT_GE(rig.releaseAndDrain(), 0);
}

// An S volume at step 0 silences the filtered path while M still sounds, and the other way.
TEST(DspEffectOrgan, VoxVolumesOpenTheirPaths)
{
    auto* host = new cDspEffectVox();
    Rig rig(host);
    const std::vector<std::pair<int, float>> upper = { { cDspEffectVox::kUpper, 0.5f } };
    rig.set(1002, 0);
    rig.set(1001, 0);
    rig.peaks(10, upper);
    EXPECT_LT(rig.peaks(10, upper).first, 1e-4f) << "both off";
    rig.set(1002, 8);
    const float m = rig.peaks(20, upper).first;
    rig.set(1002, 0);
    rig.set(1001, 8);
    rig.peaks(10, upper);
    const float s = rig.peaks(20, upper).first;
    EXPECT_GT(m, 0.01f);
    EXPECT_GT(s, 0.01f);
    EXPECT_FLOAT_EQ(cDspEffectVox::volumeStep(9), 1.0f);
    EXPECT_FLOAT_EQ(cDspEffectVox::volumeStep(-1), 0.0f);
    EXPECT_GE(rig.releaseAndDrain(), 0);
}

TEST(DspEffectOrgan, VibratoModesOfTheTransistorOrgans)
{
    struct Case
    {
        bool on;
        int mode;
        float dry, wet, depth;
    };
    const Case cases[] = {
        { false, 3, 1.0f, 0.0f, 0.0f },
        { true, 0, 0.0f, 1.0f, 0.00048f },
        { true, 1, 0.59425f, 0.59425f, 0.00048f },
        { true, 2, 0.0f, 1.0f, 0.00074f },
        { true, 3, 0.59425f, 0.59425f, 0.00074f },
        { true, 4, 0.0f, 1.0f, 0.00106f },
        { true, 5, 0.59425f, 0.59425f, 0.00106f },
        { true, 9, 0.59425f, 0.59425f, 0.00106f },
    };
    for (const Case& c : cases)
    {
        const cDspVibratoVox::Setting s = cDspVibratoVox::settingOf(c.on, c.mode);
        EXPECT_FLOAT_EQ(s.dry, c.dry) << c.mode;
        EXPECT_FLOAT_EQ(s.wet, c.wet) << c.mode;
        EXPECT_FLOAT_EQ(s.depth, c.depth) << c.mode;
    }
}

// Strings 4' opens the Strings 8' path and keeps it open while Strings 8' goes off.
TEST(DspEffectOrgan, FarfisaStrings4UsesTheStrings8Path)
{
    auto* host = new cDspEffectFarfisa();
    Rig rig(host);
    rig.set(1014, 1);
    rig.render();
    EXPECT_FLOAT_EQ(host->getSwitchTarget(1012), 1.0f);
    rig.set(1012, 1);
    rig.set(1012, 0);
    rig.render();
    EXPECT_FLOAT_EQ(host->getSwitchTarget(1012), 1.0f);
    rig.set(1014, 0);
    rig.render();
    EXPECT_FLOAT_EQ(host->getSwitchTarget(1012), 0.0f);
    EXPECT_GE(rig.releaseAndDrain(), 0);
}

// Finishing fades the output out by itself; expression changes meanwhile leave it at 0.
TEST(DspEffectOrgan, FarfisaFadesOutWhenFinished)
{
    auto* host = new cDspEffectFarfisa();
    Rig rig(host);
    rig.set(1009, 1);
    EXPECT_GT(rig.peaks(20, { { 1, 0.5f } }).first, 0.01f);
    CapturedLog log({ 1 });
    host->setFinished();
    rig.set(1033, 127);
    rig.render();
    EXPECT_EQ(host->getOutputTarget(), 0.0f);
    const int blocks = rig.releaseAndDrain();
    EXPECT_GE(blocks, 1);
    EXPECT_LT(blocks, static_cast<int>(0.1f * kRate / kBlock));
    bool logged = false;
    for (const std::string& line : log.lines())
        logged = logged || line.find("cDspEffectFarfisa Finished!!!") != std::string::npos;
    EXPECT_TRUE(logged);
}

// With the tremulant off the gain is exactly 1: the output is the input delayed by the
// lines' fixed centre; on, the level wobbles at the type's rate.
TEST(DspEffectOrgan, PipeTremulantWobblesOnlyWhenOn)
{
    auto* host = new cDspEffectPipe();
    Rig rig(host);
    const std::vector<std::pair<int, float>> tone = { { 0, 0.5f }, { 1, 0.5f } };
    rig.peaks(100, tone);
    // The level over windows of four blocks, for a whole wobble period and more.
    auto levels = [&] {
        std::vector<float> windows;
        for (int w = 0; w < 60; ++w)
            windows.push_back(rig.peaks(4, tone).first);
        return windows;
    };
    const std::vector<float> off = levels();
    const auto [low, high] = std::minmax_element(off.begin(), off.end());
    EXPECT_LT(*high - *low, 0.002f * *high);
    rig.set(1005, 5);
    rig.set(1004, 1);
    rig.peaks(static_cast<int>(1.0f * kRate / kBlock), tone);
    const std::vector<float> on = levels();
    const auto [low2, high2] = std::minmax_element(on.begin(), on.end());
    EXPECT_GT(*high2 - *low2, 0.2f * *high2);
    rig.render();
    EXPECT_EQ(host->getTremulant().getType(), 5);
    EXPECT_FLOAT_EQ(cPipeTremulant::typeOf(5).rate * 0.05f, 4.8f);
    EXPECT_GE(rig.releaseAndDrain(), 0);
}

// What a host built while the real-time arena refuses its rotary speaker does; the number of
// checks that failed. Run in a child process: an exhausted arena stays exhausted.
[[maybe_unused]] int playWithoutRotarySpeaker()
{
    int failures = 0;
    auto check = [&failures](bool ok, const char* what) {
        if (!ok)
        {
            std::fprintf(stderr, "failed: %s\n", what);
            ++failures;
        }
    };
    ExhaustedArena arena;
    check(arena.holdsAny(), "the arena had blocks to hold");
    CapturedLog log({ 3 });
    auto* host = new cDspEffectToneWheel();
    check(host->getRotary().getSpeaker() == nullptr, "no speaker");
    check(log.text().find("Rotary speaker model 1: no memory") != std::string::npos, "the refusal is logged");
    Rig rig(host);
    for (int id = 1015; id <= 1025; ++id)
        rig.set(id, 1);
    rig.set(1026, 0); // refused while memory lacks
    const std::vector<std::pair<int, float>> tone = { { cDspEffectToneWheel::kUpper, 0.5f } };
    for (int b = 0; b < 4; ++b)
        rig.render(tone);
    const auto out = rig.render(tone);
    check(rmsOf(out.first) > 0.01f, "the dry organ sounds");
    bool same = true;
    for (int i = 0; i < kBlock; ++i)
        same = same && out.first[static_cast<std::size_t>(i)] == out.second[static_cast<std::size_t>(i)] &&
               std::isfinite(out.first[static_cast<std::size_t>(i)]);
    check(same, "both sides carry the dry signal");
    check(host->getRotary().getSpeaker() == nullptr, "still no speaker");
    check(host->getRotary().getModel() == cDspRotaryHolder::kModel4, "the model stays");
    check(rig.releaseAndDrain() >= 0, "the host finishes after its release");
    return failures;
}

// A rotary speaker that could not be allocated is never used: the organ plays dry on both
// sides, a model change is refused while memory lacks, and the host still finishes.
TEST(DspEffectOrganDeathTest, HostWithoutRotarySpeakerPlaysDryAndFinishes)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "exhausting the real-time arena is not reproduced under AddressSanitizer";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(playWithoutRotarySpeaker() == 0 ? 0 : 1), testing::ExitedWithCode(0), "");
#endif
}

// A parameter id of no stored slot is refused with a line and nothing is written.
TEST(DspEffectOrgan, StoredValuesRefuseIdsWithoutASlot)
{
    constexpr int kIds[3] = { 1001, 1003, 1007 };
    cStoredValues<3> values(kIds, "test host");
    CapturedLog log({ 2 });
    EXPECT_TRUE(values.store(1003, 5));
    EXPECT_FALSE(values.store(1002, 9));
    EXPECT_FALSE(values.store(-4, 9));
    EXPECT_FALSE(values.store(999999, 9));
    EXPECT_EQ(values.get(1003), 5);
    EXPECT_EQ(values.get(1001), 0);
    EXPECT_EQ(values.get(1007), 0);
    EXPECT_EQ(log.lines().size(), 3u);
    EXPECT_NE(log.text().find("test host: parameter 1002 has no stored value, refused"), std::string::npos);
}

// The dry pair adds straight into the outputs; the send gain is (value / 127)² × 0.5, so a full
// send carries half the sum of both sides.
TEST(DspEffectOrgan, ClassicDryPairAndSend)
{
    auto* host = new cDspEffectClassic();
    Rig rig(host);
    rig.render();
    EXPECT_FLOAT_EQ(host->getSendGain(), 0.5f);
    rig.set(3, 127);
    rig.render();
    EXPECT_FLOAT_EQ(host->getSendGain(), 0.5f);
    rig.set(3, 0);
    rig.render();
    EXPECT_EQ(host->getSendGain(), 0.0f);
    const auto out = rig.render({ { cDspEffectClassic::kDryLeft, 0.25f }, { cDspEffectClassic::kDryRight, -0.5f } });
    for (int i = 0; i < kBlock; ++i)
    {
        const float s = static_cast<float>(std::sin(2.0 * M_PI * 440.0 * (i + 3 * kBlock) / kRate));
        EXPECT_FLOAT_EQ(out.first[static_cast<std::size_t>(i)], 0.25f * s);
        EXPECT_FLOAT_EQ(out.second[static_cast<std::size_t>(i)], -0.5f * s);
    }
    EXPECT_GE(rig.releaseAndDrain(), 0);
}

// Tremulant parameters count only once type 22 is set; then its wobble fades in over 0.5 s.
TEST(DspEffectOrgan, ClassicTremulantOpensWithItsType)
{
    auto* host = new cDspEffectClassic();
    Rig rig(host);
    const std::vector<std::pair<int, float>> tone = { { cDspEffectClassic::kTremulantLeft, 0.5f },
                                                      { cDspEffectClassic::kTremulantRight, 0.5f } };
    auto levels = [&] {
        std::vector<float> windows;
        for (int w = 0; w < 60; ++w)
            windows.push_back(rig.peaks(4, tone).first);
        const auto [low, high] = std::minmax_element(windows.begin(), windows.end());
        return (*high - *low) / *high;
    };
    rig.set(3, 0);   // no reverb in the measure
    rig.set(100, 1); // type still 0: dropped
    rig.peaks(100, tone);
    EXPECT_LT(levels(), 0.002f);
    rig.set(0, 22);
    rig.set(100, 1);
    rig.peaks(static_cast<int>(0.6f * kRate / kBlock), tone);
    EXPECT_GT(levels(), 0.2f);
    EXPECT_EQ(host->getEffectType(), 22);
    rig.set(0, 40);
    rig.render();
    EXPECT_EQ(host->getEffectType(), 0);
    EXPECT_GE(rig.releaseAndDrain(), 0);
}
