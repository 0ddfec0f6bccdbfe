// The built CLAP plug-in under a host's load, through our own host: every rate and block size,
// random MIDI and automation, the state restored and the editor opened in a window of the
// host's while its audio thread plays, and reset. The output stays finite, the audio thread
// allocates nothing after warm-up, and repeated sessions do not make the process grow.

#include "ClapTestHost.h"
#include "ClapTestWindow.h"

#include "plugin/TestDataFolder.h"
#include "support/AllocationCounter.h"
#include "support/PluginStress.h"

#include <clap/ext/state.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
using q8m_test::ClapProcessBlock;
using q8m_test::ClapTestHost;
using q8m_test::StressBlock;
using q8m_test::StressCase;

constexpr const char* kPluginId = "com.corvane.q8m-electric-piano";
constexpr uint32_t kSeed = 20261228;
// Passed to reserve, so it caps the events that one block can take in, or report back, before a
// vector grows. MIDI and automation share the input room, and growth would allocate on the audio
// thread.
constexpr std::size_t kEventRoom = 1024;

std::string pluginPath()
{
    const char* path = std::getenv("Q8M_CLAP_PLUGIN");
    return path != nullptr ? path : "";
}

// Host automation on its way from the automation thread to the next block: one writer, one
// reader, no lock; a change that finds the ring full is dropped, as a busy host would thin it.
class AutomationRing
{
public:
    struct Change
    {
        clap_id id = 0;
        double value = 0.0;
    };

    void push(const Change& change)
    {
        const std::size_t head = written.load(std::memory_order_relaxed);
        // The acquire pairs with the release in pop: a slot counts as free only once the reader
        // has finished copying from it.
        if (head - read.load(std::memory_order_acquire) >= changes.size())
            return;
        changes[head % changes.size()] = change;
        // Published after the slot is filled. With the two stores swapped, the reader could copy a
        // half-written change.
        written.store(head + 1, std::memory_order_release);
    }

    bool pop(Change& change)
    {
        const std::size_t tail = read.load(std::memory_order_relaxed);
        if (tail == written.load(std::memory_order_acquire))
            return false;
        change = changes[tail % changes.size()];
        // Hands the slot back to the writer, so it must come after the copy out of it.
        read.store(tail + 1, std::memory_order_release);
        return true;
    }

private:
    std::array<Change, 256> changes {};
    std::atomic<std::size_t> written { 0 };
    std::atomic<std::size_t> read { 0 };
};

// One plug-in instance, with its own host, per prepare. CLAP has no bypass of the plug-in's:
// a host that bypasses an instrument stops calling it.
class ClapStressTarget : public q8m_test::StressTarget
{
public:
    // The factory is kept by reference and must outlive the target; each prepare creates another
    // instance from it.
    explicit ClapStressTarget(const clap_plugin_factory_t& factoryIn) : factory(factoryIn) {}
    ~ClapStressTarget() override { release(); }

    bool prepare(double sampleRate, int maxBlockSize) override
    {
        host = std::make_unique<ClapTestHost>();
        plugin = host->create(factory, kPluginId);
        if (plugin == nullptr || !plugin->activate(plugin, sampleRate, 1, static_cast<uint32_t>(maxBlockSize)))
            return false;
        block = std::make_unique<ClapProcessBlock>(static_cast<uint32_t>(maxBlockSize));
        // The room is taken here, before the block is first played, so that adding events in
        // process needs no allocation within it.
        block->reserve(kEventRoom);
        collectParameters();
        return true;
    }

    // Takes things down in the reverse order of their making: the editor first, since closing it
    // still needs the host and the plug-in, then processing, then activation. The host goes last
    // because its destructor destroys the instance. A second call, such as the destructor's after
    // an explicit release, finds null pointers and cleared flags and does nothing.
    void release() override
    {
        closeEditor();
        if (plugin != nullptr)
        {
            if (processing)
                plugin->stop_processing(plugin);
            plugin->deactivate(plugin);
        }
        processing = false;
        plugin = nullptr;
        host.reset();
        automated.clear();
    }

    std::string saveState() override
    {
        q8m_test::ClapStateBytes bytes;
        const clap_ostream_t out = bytes.output();
        // A failed save gives an empty string.
        return state()->save(plugin, &out) ? std::string(bytes.data.begin(), bytes.data.end()) : std::string();
    }

    bool restoreState(const std::string& saved) override
    {
        q8m_test::ClapStateBytes bytes { { saved.begin(), saved.end() } };
        const clap_istream_t in = bytes.input();
        return state()->load(plugin, &in);
    }

    bool openEditor() override
    {
        window = std::make_unique<q8m_test::ClapTestWindow>(400, 300);
        const auto* gui = host->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
        if (!window->isOpen() || gui == nullptr || !gui->create(plugin, CLAP_WINDOW_API_X11, false))
            return false;
        // Set as soon as create succeeds, so that closeEditor still destroys the editor when
        // set_parent or show fails afterwards.
        editorOpen = true;
        uint32_t width = 0;
        uint32_t height = 0;
        // The window takes the editor's own size before the editor is placed in it; 400 by 300
        // stays only if the plug-in reports none.
        if (gui->get_size(plugin, &width, &height))
            window->resize(width, height);
        clap_window_t parent {};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = window->id();
        return gui->set_parent(plugin, &parent) && gui->show(plugin);
    }

    void closeEditor() override
    {
        if (editorOpen)
        {
            const auto* gui = host->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
            gui->hide(plugin);
            gui->destroy(plugin);
        }
        editorOpen = false;
        // The window outlives the editor that is embedded in it, so it is closed only after the
        // plug-in has destroyed its side.
        window.reset();
    }

    void runMessages(std::chrono::milliseconds duration) override { host->pump(duration); }

    int parameterCount() const override { return static_cast<int>(automated.size()); }
    // Runs on the automation thread, so it only reads the parameter list and leaves the change in
    // the ring for process to collect. The index must be below parameterCount.
    void automate(int index, double normalised) override
    {
        const clap_param_info_t& info = automated[static_cast<std::size_t>(index)];
        // Maps 0..1 onto the parameter's range. For a stepped parameter from 0 to 4, 0.6 gives
        // 2.4, which is rounded to 2 below.
        double value = info.min_value + normalised * (info.max_value - info.min_value);
        if ((info.flags & CLAP_PARAM_IS_STEPPED) != 0)
            value = std::round(value);
        ring.push({ info.id, value });
    }

    bool hasBypass() const override { return false; }
    void setBypass(bool) override {}
    void reset() override { plugin->reset(plugin); }

    void process(const StressBlock& midi, float* left, float* right, int frames) override
    {
        // Processing starts with the first block, on the thread that plays it. The host is told of
        // that thread first, so a thread check made by the plug-in inside start_processing already
        // gets the right answer.
        if (!processing)
        {
            host->setAudioThread(std::this_thread::get_id());
            processing = plugin->start_processing(plugin);
        }
        block->setFrames(static_cast<uint32_t>(frames));
        for (int i = 0; i < midi.size(); ++i)
            addEvent(midi[i]);
        AutomationRing::Change change;
        // Changes land in the middle of the block: at frame 256 of 512, and at frame 0 of a block
        // of one frame, so the time stays inside the block. They follow MIDI events of the same
        // frame, because add places equal times in order of arrival.
        while (ring.pop(change))
            block->parameter(static_cast<uint32_t>(frames / 2), change.id, change.value);
        block->run(*plugin);
        std::copy(block->left().begin(), block->left().end(), left);
        std::copy(block->right().begin(), block->right().end(), right);
    }

private:
    const clap_plugin_state_t* state() const { return host->extension<clap_plugin_state_t>(CLAP_EXT_STATE); }

    void addEvent(const q8m_test::StressEvent& event)
    {
        const auto time = static_cast<uint32_t>(event.frame);
        if (event.isSysEx())
            block->sysex(time, event.bytes, static_cast<uint32_t>(event.size));
        else
            block->midi(time, event.bytes[0], event.bytes[1], event.bytes[2]);
    }

    // Copies the description of each parameter that a host may automate, leaving out read-only
    // ones. The position in this list, not the plug-in's own index, is what automate takes. A
    // plug-in without the params extension leaves the list empty.
    void collectParameters()
    {
        const auto* params = host->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        for (uint32_t i = 0; params != nullptr && i < params->count(plugin); ++i)
        {
            clap_param_info_t info {};
            if (params->get_info(plugin, i, &info) && (info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0 &&
                (info.flags & CLAP_PARAM_IS_READONLY) == 0)
                automated.push_back(info);
        }
    }

    const clap_plugin_factory_t& factory;
    std::unique_ptr<ClapTestHost> host;
    const clap_plugin_t* plugin = nullptr;
    std::unique_ptr<ClapProcessBlock> block;
    std::unique_ptr<q8m_test::ClapTestWindow> window;
    std::vector<clap_param_info_t> automated;
    AutomationRing ring;
    bool processing = false;
    bool editorOpen = false;
};

class ClapStressTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a failed assertion here keeps the test body from running, so the tests can
        // dereference factory without a check.
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display (the test runs under xvfb-run)";
        ASSERT_TRUE(install.writeStandardInstallation());
        std::string error;
        const clap_plugin_entry_t* entry = q8m_test::loadClapEntry(pluginPath(), error);
        ASSERT_NE(entry, nullptr) << pluginPath() << ": " << error;
        factory = q8m_test::clapFactory(*entry);
        ASSERT_NE(factory, nullptr);
    }

    q8m_test::TestDataFolder install;
    const clap_plugin_factory_t* factory = nullptr;
};

TEST_F(ClapStressTest, HoldsUpAtEveryRateAndBlockSize)
{
    // One target serves all the cases, so leftovers of one case would show up in the next. The
    // trace names the case in a failure message.
    ClapStressTarget target(*factory);
    for (const StressCase& stressCase : q8m_test::stressCases())
    {
        SCOPED_TRACE(testing::Message() << stressCase);
        q8m_test::expectHeldUp(q8m_test::runStressCase(target, stressCase, kSeed), false);
    }
}

TEST_F(ClapStressTest, MemoryHoldsOverRepeatedSessions)
{
    ClapStressTarget target(*factory);
    q8m_test::expectMemoryHoldsOverSessions(target, kSeed, false);
}
} // namespace
