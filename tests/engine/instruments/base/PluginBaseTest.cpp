/*
 * Exercises a plugin's life on a channel: connecting, forwarding events to its components,
 * starting its effect host and giving both up again. Test doubles write to one shared journal of
 * strings, so a test compares whole sequences of calls, order included. The fixture connects a
 * plugin to a fake channel and clears the journal, so that a test sees only what happens
 * afterwards. Components are called directly, while parameters for the host travel through the
 * engine's queue and arrive when the channel renders. A test therefore has to render before it
 * looks at what the host received.
 */
#include "cPluginBase.h"

#include "InstrumentTestSupport.h"
#include "cAudioMessageFifo.h"
#include "cDspEffectEfx.h"
#include "cEfxType.h"
#include "cPluginComponent.h"
#include "cPluginMute.h"
#include "cXZoneIterator.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Parameters = std::vector<std::pair<int, int>>; // id, value

// Notes every call under its own name, giving entries such as "c0 keyOn 60 100". The name prefix
// is what lets a test tell two components apart and check which was called first.
class RecordingComponent
    : public cPluginComponent
    , private JournalWriter
{
public:
    RecordingComponent(std::string name, std::shared_ptr<Journal> journal)
        : JournalWriter(std::move(name), std::move(journal))
    {}
    // Shows in the journal that the plugin really deleted the component, not just disconnected it.
    ~RecordingComponent() override { note("deleted"); }

    void connect(cPluginBase* /*plugin*/) override { note("connect"); }
    void disconnect(cPluginBase* /*plugin*/) override { note("disconnect"); }
    void keyOn(int key, int velocity) override { note("keyOn " + pair(key, velocity)); }
    void keyOff(int key, int velocity) override { note("keyOff " + pair(key, velocity)); }
    void controlChange(int cc, int value) override { note("cc " + pair(cc, value)); }
    void parameterChange(int id, int value) override { note("parameter " + pair(id, value)); }
    void allNotesOff() override { note("allNotesOff"); }
};

// A thru host that also writes down the parameters the engine gives it.
class RecordingThru : public cDspEffectThru
{
public:
    RecordingThru(std::shared_ptr<Parameters> parameters, std::shared_ptr<Journal> journal)
        : m_parameters(std::move(parameters)), m_journal(std::move(journal))
    {}
    // The host may be deleted by the engine long after the plugin let go of it, so it shares
    // ownership of the journal it writes to here.
    ~RecordingThru() override { m_journal->push_back("host deleted"); }

    void setParameter(int id, int value) override { m_parameters->emplace_back(id, value); }

private:
    std::shared_ptr<Parameters> m_parameters;
    std::shared_ptr<Journal> m_journal;
};

// Two recording components and, when asked for, a recording host.
class TestPlugin : public cPluginBase
{
public:
    // A null parameter list means that the plugin gets no host at all, which createComponents()
    // checks.
    TestPlugin(std::shared_ptr<Journal> journal, std::shared_ptr<Parameters> parameters, bool sharedHost = false)
        : m_journal(std::move(journal)), m_parameters(std::move(parameters)), m_sharedHost(sharedHost)
    {}

    void createComponents() override
    {
        // The plugin takes ownership of these raw pointers: disconnect() and setup() delete them.
        // The order of adding is the order in which the components receive events.
        addComponent(new RecordingComponent("c0", m_journal));
        addComponent(new RecordingComponent("c1", m_journal));
        if (m_parameters == nullptr)
            return;
        auto* host = new RecordingThru(m_parameters, m_journal);
        // The shared flag travels with the host and decides at disconnect whether the plugin may
        // stop or delete it.
        host->setShared(m_sharedHost);
        setDspEffect(host);
    }
    void onDisconnect() override { m_journal->push_back("onDisconnect"); }
    bool filterKeyOn(int, int) override { return false; }
    bool filterKeyOff(int, int) override { return false; }
    bool filterControlChange(int, int) override { return false; }
    // Returning true consumes the parameter, so id 99 never reaches the components; other ids pass
    // through.
    bool filterParameterChange(int id, int) override { return id == 99; }

private:
    std::shared_ptr<Journal> m_journal;
    std::shared_ptr<Parameters> m_parameters;
    bool m_sharedHost;
};

class PluginBase : public testing::Test
{
protected:
    PluginBase()
    {
        // The preset has to be on the channel before a plugin connects, because connect() reads
        // it. Tests that need other preset contents change them before calling connected().
        m_bank.addZone("Tone");
        m_channel.m_preset = m_bank.finish();
    }

    // withHost false: a type without an effect host.
    std::unique_ptr<TestPlugin> connected(bool withHost = true)
    {
        auto plugin = std::make_unique<TestPlugin>(m_journal, withHost ? m_parameters : nullptr);
        plugin->connect(&m_channel);
        // Drops the connect entries, so that expectations in the tests start from an empty
        // journal.
        m_journal->clear();
        return plugin;
    }
    Journal take()
    {
        Journal taken = *m_journal;
        m_journal->clear();
        return taken;
    }
    // What the host received since the last call, after the queued messages were delivered.
    Parameters received()
    {
        // Parameters sit in the queue until the channel renders; without this the list would look
        // empty even after a successful send.
        m_channel.render();
        Parameters taken = *m_parameters;
        m_parameters->clear();
        return taken;
    }
    static Parameters asPairs(const std::vector<cXEffectPrm>& list)
    {
        Parameters pairs;
        for (const cXEffectPrm& p : list)
            pairs.emplace_back(p.m_id, p.m_value);
        return pairs;
    }
    // Returns -1 when the id is not stored, which is distinct from a stored value of 0.
    static int valueOf(const cPluginBase& plugin, int id)
    {
        const std::vector<cXEffectPrm> found = plugin.getEffectParameters().getRange(id, id);
        return found.empty() ? -1 : found.front().m_value;
    }

    // Members are destroyed in reverse order, so declaring the bank before the channel keeps the
    // preset alive until the channel is gone.
    InstrumentTestBank m_bank; // outlives the voices of the channel
    FakeChannel m_channel;
    std::shared_ptr<Journal> m_journal = std::make_shared<Journal>();
    std::shared_ptr<Parameters> m_parameters = std::make_shared<Parameters>();
};

// Edits a copy of the effect list and writes it back. Call it before connecting, since the plugin
// takes its parameters from the preset at that moment.
void setPresetEffect(cXPreset& preset, const cXEffectPrm& prm)
{
    cXEffectPrmList list = preset.m_effect.getList();
    list.set(prm);
    preset.m_effect.setList(list);
}
} // namespace

TEST_F(PluginBase, ConnectReadsThePresetAndBuildsComponentsInOrder)
{
    // Set before connecting, so that connect() has to pick the value up from the channel: 33 must
    // end up in parameters 3, 203 and 403, while 202 keeps the preset's 90.
    m_channel.setController(91, 33);
    setPresetEffect(*m_bank.m_preset, cXEffectPrm(202, 90));
    TestPlugin plugin(m_journal, m_parameters);
    CapturedLog log({ 1 });
    plugin.connect(&m_channel);
    const std::vector<std::string> lines = log.lines();

    EXPECT_EQ(take(), (Journal { "c0 connect", "c1 connect" }));
    EXPECT_TRUE(plugin.isConnected());
    EXPECT_EQ(plugin.getPreset(), m_bank.m_preset);
    EXPECT_EQ(plugin.getComponentCount(), 2);
    ASSERT_NE(plugin.getDspEffect(), nullptr);
    EXPECT_FALSE(plugin.isEffectStarted());
    EXPECT_EQ(linesWith(lines, "Plugin Connect").size(), 1u);
    EXPECT_EQ(linesWith(lines, "Add Dsp effect...").size(), 1u);
    EXPECT_EQ(valueOf(plugin, 202), 90);
    for (int id : { 3, 203, 403 })
        EXPECT_EQ(valueOf(plugin, id), 33) << id;
}

TEST_F(PluginBase, ControllersReachEveryComponentInOrder)
{
    auto plugin = connected();
    struct Case
    {
        int cc;
        int value;
        Journal expected;
    };
    // Controller 121 with value 0 is turned into value 0 for 64, 66 and 67, and c0 gets all three
    // before c1 gets its first. With value 1 it has no effect. Controllers 120 and 123 become
    // allNotesOff() instead of being passed on as controllers.
    const Case cases[] = {
        { 64, 127, { "c0 cc 64 127", "c1 cc 64 127" } },
        { 121, 0, { "c0 cc 64 0", "c0 cc 66 0", "c0 cc 67 0", "c1 cc 64 0", "c1 cc 66 0", "c1 cc 67 0" } },
        { 121, 1, {} },
        { 120, 0, { "c0 allNotesOff", "c1 allNotesOff" } },
        { 123, 0, { "c0 allNotesOff", "c1 allNotesOff" } },
        { 91, 80, { "c0 cc 91 80", "c1 cc 91 80" } },
    };
    for (const Case& c : cases)
    {
        plugin->controlChange(c.cc, c.value);
        EXPECT_EQ(take(), c.expected) << "cc " << c.cc << " = " << c.value;
    }
}

TEST_F(PluginBase, KeysAndParametersReachEveryComponentUnlessFiltered)
{
    auto plugin = connected();
    plugin->keyOn(60, 100);
    plugin->keyOff(60, 20);
    plugin->parameterChange(4, 5);
    plugin->parameterChange(99, 1); // consumed by the type's filter
    EXPECT_EQ(take(), (Journal { "c0 keyOn 60 100", "c1 keyOn 60 100", "c0 keyOff 60 20", "c1 keyOff 60 20",
                                 "c0 parameter 4 5", "c1 parameter 4 5" }));
}

TEST_F(PluginBase, SendLevelIsStoredAndSentOnceTheHostRuns)
{
    auto plugin = connected();
    plugin->controlChange(91, 80);
    for (int id : { 3, 203, 403 })
        EXPECT_EQ(valueOf(*plugin, id), 80) << id;
    EXPECT_EQ(received(), Parameters {}) << "the host is not running yet";

    // The first voice starts the host and queues the stored parameters. The replay also holds
    // whatever else is stored, so the three ids are searched for instead of comparing the whole
    // list.
    plugin->allocateVoice(0);
    const Parameters replayed = received();
    for (int id : { 3, 203, 403 })
        EXPECT_NE(std::find(replayed.begin(), replayed.end(), std::make_pair(id, 80)), replayed.end()) << id;

    // With the host running, one controller change sends exactly three parameters and nothing
    // else, so here the whole list can be compared.
    plugin->controlChange(91, 70);
    EXPECT_EQ(received(), (Parameters { { 3, 70 }, { 203, 70 }, { 403, 70 } }));
}

TEST_F(PluginBase, SendLevelWithoutHostOnlyReachesTheComponents)
{
    // The value at connect time is stored even without a host, but the later change to 80 is not:
    // parameter 3 stays at 10.
    m_channel.setController(91, 10);
    auto plugin = connected(false);
    plugin->controlChange(91, 80);
    EXPECT_EQ(take(), (Journal { "c0 cc 91 80", "c1 cc 91 80" }));
    EXPECT_EQ(valueOf(*plugin, 3), 10);
    plugin->effectParameterChange(2, 50);
    EXPECT_EQ(valueOf(*plugin, 2), -1) << "ignored without a host";
}

TEST_F(PluginBase, ParametersSetBeforeTheFirstVoiceAreSentInIdOrderWhenItIsAllocated)
{
    setPresetEffect(*m_bank.m_preset, cXEffectPrm(2, 100));
    auto plugin = connected();
    // Set in descending id order on purpose, so that a replay in call order would differ from the
    // expected one.
    plugin->effectParameterChange(402, 50);
    plugin->effectParameterChange(1, 0);
    EXPECT_EQ(received(), Parameters {});

    CapturedLog log({ 1 });
    plugin->allocateVoice(0);
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(linesWith(lines, "Start Dsp effect...").size(), 1u);
    EXPECT_TRUE(plugin->isEffectStarted());
    const Parameters sent = received();
    // Comparing vectors checks the order as well as the contents: the host gets the stored list
    // exactly as getAll() returns it.
    EXPECT_EQ(sent, asPairs(plugin->getEffectParameters().getAll()));
    EXPECT_NE(std::find(sent.begin(), sent.end(), std::make_pair(402, 50)), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), std::make_pair(1, 0)), sent.end());

    // Started once only.
    plugin->allocateVoice(0);
    EXPECT_EQ(received(), Parameters {});
}

TEST_F(PluginBase, EffectTypeChangeOnARunningHostSendsTheNewDefaults)
{
    auto plugin = connected();
    plugin->allocateVoice(0);
    // Throws away the replay caused by the first voice, so that the next call returns only the
    // effect type change.
    received();

    plugin->effectParameterChange(200, cEfxType::kChorus);
    Parameters expected { { 200, cEfxType::kChorus } };
    // The expected values come from the plugin's own list after the change, so the test does not
    // depend on the actual defaults. The type itself must arrive first, followed by the stored
    // values of ids 300 to 315. The check for an empty list keeps the comparison from passing
    // without any defaults.
    const Parameters defaults = asPairs(plugin->getEffectParameters().getRange(300, 315));
    ASSERT_FALSE(defaults.empty());
    expected.insert(expected.end(), defaults.begin(), defaults.end());
    EXPECT_EQ(received(), expected);

    plugin->effectParameterChange(305, 17);
    EXPECT_EQ(received(), (Parameters { { 305, 17 } }));
}

TEST_F(PluginBase, AllocatedVoiceIsTaggedAndRoutedToTheHost)
{
    auto plugin = connected();
    cSynthVoice* voice = plugin->allocateVoice(14);
    EXPECT_EQ(voice->m_voiceType, 14);
    cXZoneIterator zone(m_bank.m_preset, 60, 100, 0);
    zone.begin();
    voice->noteOn(60, 100, zone);
    const cDspBusLine& source = plugin->getDspEffect()->getSourceBus(0);
    // A line of -1 means none is assigned; without this check two unassigned lines would compare
    // as equal below.
    ASSERT_NE(source.getLine(0), -1);
    EXPECT_EQ(voice->getDspVoice().getBusLine().getLine(0), source.getLine(0));
    EXPECT_EQ(voice->getDspVoice().getBusLine().getLine(1), source.getLine(1));
    EXPECT_GT(m_channel.render(4), 0.01f) << "the voice is heard through the host";
}

TEST_F(PluginBase, DisconnectDeletesAnUnstartedHostAndReleasesAStartedOne)
{
    {
        auto plugin = connected();
        CapturedLog log({ 1 });
        plugin->disconnect(&m_channel);
        const std::vector<std::string> lines = log.lines();
        // onDisconnect() runs while the components still exist. Each component is then
        // disconnected and deleted before the next one is touched, and the host goes last.
        EXPECT_EQ(take(), (Journal { "onDisconnect", "c0 disconnect", "c0 deleted", "c1 disconnect", "c1 deleted",
                                     "host deleted" }));
        EXPECT_EQ(linesWith(lines, "Delete dsp effect...").size(), 1u);
        EXPECT_EQ(linesWith(lines, "Plugin Disconnect").size(), 1u);
        EXPECT_FALSE(plugin->isConnected());
        EXPECT_EQ(plugin->getContainer(), nullptr);
        EXPECT_EQ(plugin->getPreset(), nullptr);
    }
    {
        auto plugin = connected();
        plugin->allocateVoice(0);
        // Lets the engine process the queued start, so that disconnect() meets a host that is
        // really running.
        m_channel.render();
        CapturedLog log({ 1 });
        plugin->disconnect(&m_channel);
        EXPECT_EQ(linesWith(log.lines(), "Stop Dsp effect...").size(), 1u);
        // The plugin forgets a started host at once, although the engine deletes it only during
        // later rendering.
        EXPECT_EQ(plugin->getDspEffect(), nullptr);
        take();
        // The engine lets the released host finish its tail, then deletes it.
        m_channel.render(2000);
        EXPECT_EQ(take(), (Journal { "host deleted" }));
    }
}

TEST_F(PluginBase, SharedHostIsNeitherStoppedNorDeleted)
{
    TestPlugin first(m_journal, m_parameters, true);
    first.connect(&m_channel);
    first.allocateVoice(0);
    m_channel.render();
    EXPECT_EQ(m_channel.getAudioProcessor()->getEffectsJobCount(), 2) << "the master reverb and the host";

    CapturedLog log({ 1 });
    first.disconnect(&m_channel);
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(linesWith(lines, "Stop Dsp effect...").empty());
    EXPECT_TRUE(linesWith(lines, "Delete dsp effect...").empty());
    // Renders as long as the test above needs for a released host to be deleted, so a host that
    // was merely being faded out would be missing from the count.
    m_channel.render(2000);
    EXPECT_EQ(m_channel.getAudioProcessor()->getEffectsJobCount(), 2) << "still running for its other models";

    // Unstarted, it is not deleted either; its owner deletes it.
    TestPlugin second(m_journal, m_parameters, true);
    second.connect(&m_channel);
    // Takes ownership in place of the missing owner, since the plugin will leave this host alone
    // and it would leak otherwise.
    std::unique_ptr<cDspEffect> unstarted(second.getDspEffect());
    take();
    second.disconnect(&m_channel);
    EXPECT_EQ(take(), (Journal { "onDisconnect", "c0 disconnect", "c0 deleted", "c1 disconnect", "c1 deleted" }));
}

TEST_F(PluginBase, HostTheFullQueueRefusedStaysTheModelsToDelete)
{
    auto plugin = connected();
    cAudioProcessorThread* processor = m_channel.getAudioProcessor();
    // Fills the queue; it holds no more than its size.
    int queued = 0;
    // The bound ends the loop even if the queue never refuses a message; queued would then be
    // kSize + 1 and the assertion below fails. Nothing may render between here and
    // allocateVoice(), as that would empty the queue again.
    while (queued <= static_cast<int>(cAudioMessageFifo::kSize) && processor->setParameter(nullptr, 0, 0) == 0)
        ++queued;
    ASSERT_LE(queued, static_cast<int>(cAudioMessageFifo::kSize));
    CapturedLog log({ 1, 3 });
    cSynthVoice* voice = plugin->allocateVoice(0);
    log.lines();
    EXPECT_NE(voice, nullptr);
    // The engine never took the host, so the plugin deletes it right away and clears its pointer.
    // The effect still counts as started, and the caller gets its voice all the same.
    EXPECT_EQ(take(), (Journal { "host deleted" }));
    EXPECT_EQ(plugin->getDspEffect(), nullptr);
    EXPECT_TRUE(plugin->isEffectStarted());
    // Must also work when the host is already gone.
    plugin->disconnect(&m_channel);
}

TEST_F(PluginBase, DisconnectFromAnotherContainerChangesNothing)
{
    auto plugin = connected();
    FakeChannel other(1);
    CapturedLog log({ 3 });
    plugin->disconnect(&other);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string> { "ERROR Cannot disconnect plugin because of different container!!" }));
    EXPECT_EQ(take(), Journal {});
    EXPECT_TRUE(plugin->isConnected());
    EXPECT_EQ(plugin->getComponentCount(), 2);
}

TEST_F(PluginBase, SetupRebuildsComponentsAndHost)
{
    auto plugin = connected();
    plugin->setup();
    // Unlike in disconnect(), the host goes before the components, and onDisconnect() is not
    // called. The new host starts out unstarted, so the next voice has to start it again.
    EXPECT_EQ(take(), (Journal { "host deleted", "c0 disconnect", "c0 deleted", "c1 disconnect", "c1 deleted",
                                 "c0 connect", "c1 connect" }));
    EXPECT_NE(plugin->getDspEffect(), nullptr);
    EXPECT_FALSE(plugin->isEffectStarted());
}

TEST_F(PluginBase, WithoutPresetNothingIsCopiedOrReplayed)
{
    // Removed before connecting, so the plugin never sees a preset.
    m_channel.m_preset = nullptr;
    auto plugin = connected();
    EXPECT_TRUE(plugin->getEffectParameters().getAll().empty());
    plugin->effectParameterChange(2, 50);
    plugin->allocateVoice(0);
    EXPECT_EQ(received(), Parameters {}) << "the stored parameters are replayed only with a preset";
    EXPECT_EQ(plugin->getControllerForFunction(0), -1);
}

TEST_F(PluginBase, ControllerForFunctionIsTheFirstControlAssignedToIt)
{
    cXControlList& controls = m_bank.m_preset->m_controlList;
    // Control index i answers to controller 106 + i. Function 6 sits at indexes 2 and 4, and the
    // lower one wins, giving 108. Index 1 is left unassigned, so it is the first with function 0
    // and gives 107. Function 29 is assigned nowhere and gives -1.
    controls.set(0, 3);
    controls.set(2, 6);
    controls.set(4, 6);
    auto plugin = connected();
    EXPECT_EQ(plugin->getControllerForFunction(3), 106);
    EXPECT_EQ(plugin->getControllerForFunction(6), 108);
    EXPECT_EQ(plugin->getControllerForFunction(0), 107) << "None is a function too";
    EXPECT_EQ(plugin->getControllerForFunction(29), -1);
}

TEST_F(PluginBase, MuteModelConsumesEverything)
{
    cPluginMute mute;
    mute.connect(&m_channel);
    EXPECT_EQ(mute.getComponentCount(), 0);
    EXPECT_EQ(mute.getDspEffect(), nullptr);
    mute.keyOn(60, 100);
    mute.keyOff(60, 64);
    mute.controlChange(91, 100);
    mute.parameterChange(1, 1);
    mute.effectParameterChange(2, 1);
    // The key was swallowed without taking a voice from the channel, and the effect parameter was
    // not stored either.
    EXPECT_EQ(m_channel.m_allocations, 0);
    EXPECT_EQ(valueOf(mute, 2), -1);
    mute.disconnect(&m_channel);
}

TEST(PluginEffectHost, CreatedByNumber)
{
    struct Case
    {
        int id;
        const char* name;
    };
    // Numbers without a host of their own, such as 42 and -1, fall back to Thru instead of
    // returning null.
    const Case cases[] = { { 0, "Thru" },      { 1, "Efx" },   { 2, "EfxArray" },
                           { 3, "Metronome" }, { 42, "Thru" }, { -1, "Thru" } };
    for (const Case& c : cases)
    {
        std::unique_ptr<cDspEffect> host(createDspEffect(c.id));
        ASSERT_NE(host, nullptr);
        // A cast to a base class also succeeds for its derived classes, so the order matters: a
        // base tested too early would hide the more specific kind.
        const std::string kind = dynamic_cast<cDspEffectMetronomeV*>(host.get()) != nullptr ? "Metronome"
                                 : dynamic_cast<cDspEffectEfxArray*>(host.get()) != nullptr ? "EfxArray"
                                 : dynamic_cast<cDspEffectEfx*>(host.get()) != nullptr      ? "Efx"
                                 : dynamic_cast<cDspEffectThru*>(host.get()) != nullptr     ? "Thru"
                                                                                            : "?";
        EXPECT_EQ(kind, c.name) << c.id;
    }
}
