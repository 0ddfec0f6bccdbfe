#include "cDspEffectEfx.h"

#include "support/CapturedLog.h"
#include "cAudioProcessorThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// The effect hosts run by the renderer as an instrument model drives them: added, fed by
// their voices' lines, released, and deleted by the "Effects" list once finished.
namespace
{
constexpr int kBlock = 64;

int g_liveHosts = 0;

// A host that counts itself and notes whether it was finished when the list deleted it.
template <class Host>
class CountedHost : public Host
{
public:
    CountedHost() { ++g_liveHosts; }
    ~CountedHost() override
    {
        --g_liveHosts;
        if (m_finishedAtDeath != nullptr)
            *m_finishedAtDeath = this->isFinished();
    }

    bool* m_finishedAtDeath = nullptr;
};

std::unique_ptr<cDspEffect> makeCountedHost(int number)
{
    switch (number % 4)
    {
    case 0:
        return std::make_unique<CountedHost<cDspEffectThru>>();
    case 1:
        return std::make_unique<CountedHost<cDspEffectEfx>>();
    case 2:
        return std::make_unique<CountedHost<cDspEffectEfxArray>>();
    default:
        return std::make_unique<CountedHost<cDspEffectMetronomeV>>();
    }
}

class Renderer
{
public:
    // As the processor starts it: every job runs on the thread that calls process.
    Renderer() : m_renderer(std::make_unique<cAudioProcessorThread>())
    {
        m_renderer->setMasterParticipates(true);
        m_renderer->startWorkers();
    }

    cAudioProcessorThread& operator*() { return *m_renderer; }
    cAudioProcessorThread* operator->() { return m_renderer.get(); }

    // What a voice does: writes constant samples into the host's source bus 0.
    static void feed(cDspEffect& host, float left, float right)
    {
        const cDspBusLine& bus = host.getSourceBus(0);
        cDspMixerBuffer* mixer = host.getMixerBuffer();
        fillFloatBlock(mixer->getThreadBlock(bus[0], 0, 0)->beginWrite(), left, kBlock);
        fillFloatBlock(mixer->getThreadBlock(bus[1], 0, 0)->beginWrite(), right, kBlock);
    }

    // One block; the peak of each output channel.
    std::pair<float, float> render()
    {
        float* outputs[2] = { m_left, m_right };
        m_renderer->process(outputs);
        float left = 0.0f;
        float right = 0.0f;
        for (int i = 0; i < kBlock; ++i)
        {
            left = std::max(left, std::fabs(m_left[i]));
            right = std::max(right, std::fabs(m_right[i]));
        }
        return { left, right };
    }

    const float* left() const { return m_left; }
    const float* right() const { return m_right; }

private:
    std::unique_ptr<cAudioProcessorThread> m_renderer;
    float m_left[kBlock] = {};
    float m_right[kBlock] = {};
};

// The "Effects" list holds the master reverb and the hosts.
int hostCount(Renderer& renderer)
{
    return renderer->getEffectsJobCount() - 1;
}
} // namespace

TEST(DspEffectRender, ThruAndMetronomeVoicesAreHeardInTheOutput)
{
    for (int number : { 0, 3 })
    {
        SCOPED_TRACE(number == 0 ? "thru" : "metronome");
        Renderer renderer;
        cDspEffect* host = makeCountedHost(number).release();
        renderer->addEffect(host);
        renderer->commit();
        renderer.render();
        for (int b = 0; b < 4; ++b)
        {
            Renderer::feed(*host, 0.25f, -0.5f);
            renderer.render();
            for (int i = 0; i < kBlock; ++i)
            {
                ASSERT_FLOAT_EQ(renderer.left()[i], 0.25f) << i;
                ASSERT_FLOAT_EQ(renderer.right()[i], -0.5f) << i;
            }
        }
        // Released, it leaves the list once its voices are silent.
        renderer->releaseEffect(host);
        renderer->commit();
        for (int b = 0; b < 4 && hostCount(renderer) > 0; ++b)
            renderer.render();
        EXPECT_EQ(hostCount(renderer), 0);
        EXPECT_EQ(g_liveHosts, 0);
    }
}

TEST(DspEffectRender, EfxSendReachesTheMasterReverbAThruHostSendsNothing)
{
    for (bool efx : { false, true })
    {
        SCOPED_TRACE(efx ? "efx" : "thru");
        Renderer renderer;
        cDspEffect* host = makeCountedHost(efx ? 1 : 0).release();
        renderer->addEffect(host);
        renderer->setParameter(host, 3, 127);
        renderer->commit();
        for (int b = 0; b < 20; ++b)
        {
            Renderer::feed(*host, 0.5f, 0.5f);
            renderer.render();
        }
        // After the input stops, only the reverb's tail is left.
        float tail = 0.0f;
        for (int b = 0; b < 100; ++b)
            tail = std::max(tail, renderer.render().first);
        if (efx)
            EXPECT_GT(tail, 1e-4f);
        else
            EXPECT_EQ(tail, 0.0f);
    }
}

TEST(DspEffectRender, EfxArrayIsDeletedOnlyAfterAllThreeSlotsEnded)
{
    Renderer renderer;
    auto* host = new CountedHost<cDspEffectEfxArray>();
    bool finishedAtDeath = false;
    host->m_finishedAtDeath = &finishedAtDeath;
    renderer->addEffect(host);
    // Slot 0 passes nothing on: slots 1 and 2 end long before slot 0.
    renderer->setParameter(host, 2, 0);
    renderer->commit();
    for (int b = 0; b < 300; ++b)
    {
        Renderer::feed(*host, 0.5f, 0.5f);
        renderer.render();
    }
    renderer->releaseEffect(host);
    renderer->commit();

    bool sawPartlyEnded = false;
    int blocks = 0;
    while (hostCount(renderer) > 0 && blocks < 2000)
    {
        if (host->getBlock(1).isTerminated() && host->getBlock(2).isTerminated() && !host->getBlock(0).isTerminated())
            sawPartlyEnded = true;
        renderer.render();
        ++blocks;
    }
    EXPECT_EQ(hostCount(renderer), 0);
    EXPECT_TRUE(sawPartlyEnded);
    EXPECT_TRUE(finishedAtDeath);
    EXPECT_EQ(g_liveHosts, 0);
}

TEST(DspEffectRender, HostThatGotNoLinesIsSilentAndLeavesAfterItsRelease)
{
    Renderer renderer;
    std::vector<cDspEffect*> hosts;
    // 9 fixed lines + 41 × 2 leave one line of the 92: the next host cannot get two.
    for (int i = 0; i < 41; ++i)
    {
        hosts.push_back(makeCountedHost(0).release());
        renderer->addEffect(hosts.back());
    }
    cDspEffect* starved = makeCountedHost(1).release();
    {
        CapturedLog log({ 3 });
        renderer->addEffect(starved);
        EXPECT_EQ(log.lines(), std::vector<std::string> { "ERROR Cannot allocate new DSP mixer line!!!" });
    }
    EXPECT_EQ(starved->getSourceBus(0)[0], -1);
    renderer->commit();

    CapturedLog log({ 2, 3 });
    for (int b = 0; b < 10; ++b)
    {
        const auto peaks = renderer.render();
        ASSERT_EQ(peaks.first, 0.0f);
        ASSERT_EQ(peaks.second, 0.0f);
    }
    EXPECT_EQ(hostCount(renderer), 42);
    renderer->releaseEffect(starved);
    renderer->commit();
    renderer.render();
    EXPECT_EQ(hostCount(renderer), 41);
    EXPECT_EQ(g_liveHosts, 41);
    // It never wrote through a missing line.
    EXPECT_TRUE(log.lines().empty());
}

TEST(DspEffectRender, HundredsOfProgramChangesNeitherLeakHostsNorRunOutOfLines)
{
    Renderer renderer;
    CapturedLog log({ 2, 3 });
    cDspEffect* current = nullptr;
    int firstLine = -1;
    // Each cycle: the new model's host starts with its first voice as the old one is released,
    // and plays 24 blocks; the released hosts finish meanwhile, several at a time.
    constexpr int kBlocksPerCycle = 24;
    int mostHosts = 0;
    for (int cycle = 0; cycle < 200; ++cycle)
    {
        cDspEffect* next = makeCountedHost(cycle).release();
        renderer->addEffect(next);
        ASSERT_GE(next->getSourceBus(0)[1], 0) << cycle;
        if (firstLine < 0)
            firstLine = next->getSourceBus(0)[0];
        renderer->setParameter(next, 0, cycle % 2);
        renderer->setParameter(next, 402, 100);
        if (current != nullptr)
            renderer->releaseEffect(current);
        renderer->commit();
        current = next;
        for (int b = 0; b < kBlocksPerCycle; ++b)
        {
            Renderer::feed(*current, 0.25f, 0.25f);
            renderer.render();
        }
        // Every host alive is in the list, which deletes it once it has finished.
        ASSERT_EQ(g_liveHosts, hostCount(renderer)) << cycle;
        mostHosts = std::max(mostHosts, hostCount(renderer));
    }
    // A slot host finishes about 0.5 s (375 blocks) after its input fell silent.
    EXPECT_LE(mostHosts, 1 + 400 / kBlocksPerCycle);
    renderer->releaseEffect(current);
    renderer->commit();
    for (int b = 0; b < 2000 && hostCount(renderer) > 0; ++b)
        renderer.render();

    EXPECT_EQ(hostCount(renderer), 0);
    EXPECT_EQ(g_liveHosts, 0);
    EXPECT_TRUE(log.lines().empty());
    // Every line came back: a new host gets the lowest lines again.
    cDspEffect* last = makeCountedHost(0).release();
    renderer->addEffect(last);
    EXPECT_EQ(last->getSourceBus(0)[0], firstLine);
    renderer->commit();
    renderer.render(); // from here on the list owns it
}
