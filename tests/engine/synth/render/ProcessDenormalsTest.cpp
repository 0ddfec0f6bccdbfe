/*
 * Runs two blocks through the audio engine with a probe effect and checks that denormals are
 * flushed to zero during rendering, while the caller's floating-point mode is the same afterwards.
 */
#include "cAudioProcessorThread.h"
#include "cDspDenormals.h"
#include "cDspEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Records the flush mode its render runs under and what a denormal becomes there.
class ModeProbe : public cDspEffect
{
public:
    void allocateLines(const cDspBusLine& bus) override { setInputBus(bus); }
    void render(cBlockBuffer**, cBlockBuffer**) override
    {
        ++m_renders;
        m_flushing = cScopedFlushDenormals::isOn();
        // Half the smallest normal float is a denormal, so the product is 0 only under flushing.
        // Volatile keeps the compiler from working it out at build time, where the mode has no
        // effect.
        volatile float tiny = std::numeric_limits<float>::min();
        m_product = tiny * 0.5f;
    }
    void reset() override {}
    void setParameter(int, int) override {}

    int m_renders = 0;
    bool m_flushing = false;
    float m_product = 1.0f;
};
} // namespace

TEST(AudioProcessorThreadDenormals, ProcessFlushesDenormalsForTheBlockAndRestoresTheCallersMode)
{
    cAudioProcessorThread engine;
    engine.setMasterParticipates(true);
    engine.startWorkers();
    auto* probe = new ModeProbe();
    engine.addEffect(probe);
    engine.commit();
    float left[kDspBlockSize];
    float right[kDspBlockSize];
    float* outputs[] = { left, right };

    ASSERT_FALSE(cScopedFlushDenormals::isOn());
    for (int block = 0; block < 2; ++block)
        ASSERT_EQ(engine.process(outputs), 0);

    ASSERT_GT(probe->m_renders, 0);
    EXPECT_FALSE(cScopedFlushDenormals::isOn());
#if defined(__SSE__) || defined(__aarch64__)
    EXPECT_TRUE(probe->m_flushing);
    EXPECT_EQ(probe->m_product, 0.0f);
#endif
    // The noexcept operand is not evaluated, so this renders no further block.
    static_assert(noexcept(engine.process(outputs)), "the render entry point throws nothing");
}
