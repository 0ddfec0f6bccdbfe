/*
 * Checks how a keyed plugin component turns key and controller events into voice records, held
 * voices and releases, using a fake channel instead of the whole synth. The base fixture builds a
 * small bank, hands its preset to the channel and connects one plugin; the tests then call that
 * plugin directly. Results are read from three places: the component's record list, its sostenuto
 * marks, and the log lines written while a step runs. The channel has to hold the preset before a
 * plugin connects, and pedal values go to the channel as well as to the plugin. Later fixtures
 * swap in a channel with one voice, and a component that adds the re-strike and same-note steps.
 */
#include "cPluginComponentStandard.h"

#include "InstrumentTestSupport.h"
#include "cPluginPipe.h"
#include "cPluginStandard.h"
#include "support/AllocationCounter.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

Q8M_COUNTING_OPERATOR_NEW

namespace
{
using Names = std::vector<std::string>;
using States = std::vector<std::pair<int, int>>; // key, state
using Keys = std::vector<int>;

constexpr int kOn = KeyStateOn;
constexpr int kSustained = KeyStateSustained;
constexpr int kSostenuto = KeyStateSostenuto;
constexpr int kBoth = KeyStateSostenutoSustained;

// The instruments of the voices released in the log, in release order.
Names releasedIn(const std::vector<std::string>& lines)
{
    // The instrument name stands between this prefix and the next "-->", so a line starting "INFO
    // *** Off Voice: K60-->" yields "K60".
    const std::string prefix = "INFO *** Off Voice: ";
    Names names;
    for (const std::string& line : lines)
    {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a starts-with test that does not scan the rest. A line without "-->" would give its
        // whole remainder, because substr cuts the length at the end of the string.
        if (line.rfind(prefix, 0) == 0)
            names.push_back(line.substr(prefix.size(), line.find("-->") - prefix.size()));
    }
    return names;
}

// A bank with one tag-0 zone per key 60, 62 and 64 (named "K60", ...) and a noise zone.
class KeyedComponentTest : public testing::Test
{
public:
    // The count goes straight to the fake channel. With 1, a second key-on has to reuse the voice
    // of the first, which the stolen-voice test needs.
    explicit KeyedComponentTest(int voiceCount = 0) : m_channel(voiceCount)
    {
        // Each key has a zone of its own, so a released name tells which key ended. Key 61 is left
        // out on purpose for the test of a key without a zone.
        for (int key : { 60, 62, 64 })
            m_bank.addZone("K" + std::to_string(key), { key, key });
        // Tag 2 lies on every key, including 60. A component that started zones of other tags than
        // 0 would show up as an extra voice.
        m_bank.addZone("Noise", kAllKeys, kAllKeys, 2);
        m_channel.m_preset = m_bank.finish();
    }

    // Also redirects component(), cc(), marks() and states() to this plugin. The fixture keeps a
    // plain pointer and does not own the plugin, so the plugin must live as long as those helpers
    // are used.
    void connect(cPluginBase& plugin)
    {
        plugin.connect(&m_channel);
        m_plugin = &plugin;
    }
    const cPluginComponentKeyed& component() const
    {
        // The cast is unchecked, so a plugin connected here must have a component derived from
        // cPluginComponentKeyed at index 0.
        return *static_cast<const cPluginComponentKeyed*>(m_plugin->getComponent(0));
    }
    void cc(int controller, int value)
    {
        // The channel gets the value before the plugin hears of it, so both agree during the call.
        // A plugin that connects later takes its pedal positions from the channel.
        m_channel.setController(controller, value);
        m_plugin->controlChange(controller, value);
    }
    // The voices that the steps released.
    Names released(const std::function<void()>& steps)
    {
        // The capture starts before the steps and ends with this call, so releases from earlier
        // steps are not counted.
        CapturedLog log({ 1 });
        steps();
        return releasedIn(log.lines());
    }
    // The keys the sostenuto has marked.
    Keys marks() const
    {
        // Keys are tried in ascending order, so the result is sorted by key whatever the order in
        // which they were marked.
        Keys keys;
        for (int key = 0; key < 128; ++key)
            if (component().isSostenutoMarked(key))
                keys.push_back(key);
        return keys;
    }
    States states() const
    {
        // Keeps the order of the record list, oldest strike first, which the expectations rely on
        // when one key has several records.
        States result;
        for (const cPluginAllocatedVoice& record : component().getRecords())
            result.emplace_back(record.m_key, record.m_state);
        return result;
    }

    InstrumentTestBank m_bank; // outlives the voices of the channel
    FakeChannel m_channel;
    cPluginBase* m_plugin = nullptr;
};

// Public: the steps below call it from lambdas.
class StandardComponent : public KeyedComponentTest
{
public:
    // m_standard is a member of this class, so it is already built when this body connects it, and
    // it is destroyed before the channel and the bank of the base class.
    StandardComponent() { connect(m_standard); }

    void on(int key, int velocity = 100) { m_standard.keyOn(key, velocity); }
    void off(int key, int velocity = 64) { m_standard.keyOff(key, velocity); }

    cPluginStandard m_standard;
};
} // namespace

// The two velocities differ, 100 and 20, so the log shows that the key-off line carries the
// release velocity and not that of the strike. One "Found Voice" line proves that the tag-2 zone
// on the same key stayed silent.
TEST_F(StandardComponent, KeyOnStartsTheTagZeroZonesAndKeyOffReleasesThem)
{
    CapturedLog log({ 1 });
    on(60, 100);
    off(60, 20);
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(linesWith(lines, "Plugin Component Standard"),
              (std::vector<std::string> { "INFO Plugin Component Standard KeyStateOn: 60(100)",
                                          "INFO Plugin Component Standard KeyStateOff: 60(20)" }));
    EXPECT_EQ(linesWith(lines, "Found Voice"),
              (std::vector<std::string> { "INFO Found Voice: preset 0, instrument 0" }));
    EXPECT_EQ(releasedIn(lines), (Names { "K60" }));
    EXPECT_EQ(m_channel.m_allocated.front()->m_voiceType, 0);
    EXPECT_TRUE(states().empty());
}

// Steps within a scenario build on each other, while scenarios are independent. After every step
// three things are compared: what that step released, the complete record list, and the complete
// set of sostenuto marks.
TEST_F(StandardComponent, PedalsHoldExactlyTheVoicesTheyShould)
{
    struct Step
    {
        const char* what;
        std::function<void(StandardComponent&)> run;
        Names released;
        States after;
        Keys marked; // by the sostenuto
    };
    using T = StandardComponent;
    // The three braces after each lambda are the released instruments, the records and the marked
    // keys. For example { "K62" }, { { 60, kSostenuto } }, { 60 } means that K62 ended while 60 is
    // still held and marked.
    const std::vector<std::vector<Step>> scenarios = {
        {
            { "damper down", [](T& t) { t.cc(64, 127); }, {}, {}, {} },
            { "60 on, off",
              [](T& t) {
                  t.on(60);
                  t.off(60);
              },
              {},
              { { 60, kSustained } },
              {} },
            { "damper up", [](T& t) { t.cc(64, 0); }, { "K60" }, {}, {} },
        },
        {
            { "60 on", [](T& t) { t.on(60); }, {}, { { 60, kOn } }, {} },
            { "sostenuto down, 60 off",
              [](T& t) {
                  // Key 60 is down when the sostenuto goes down, so it is marked, and its key-off
                  // changes the record to kSostenuto instead of releasing it.
                  t.cc(66, 127);
                  t.off(60);
              },
              {},
              { { 60, kSostenuto } },
              { 60 } },
            { "62 on, off",
              [](T& t) {
                  // Struck after the pedal went down, 62 has no mark and ends at its own key-off.
                  t.on(62);
                  t.off(62);
              },
              { "K62" },
              { { 60, kSostenuto } },
              { 60 } },
            { "60 again on, off",
              [](T& t) {
                  // The mark belongs to the key and not to one strike: a new strike of 60 is held
                  // as well. That leaves two records, and the pedal's release gives K60 twice.
                  t.on(60);
                  t.off(60);
              },
              {},
              { { 60, kSostenuto }, { 60, kSostenuto } },
              { 60 } },
            { "sostenuto up", [](T& t) { t.cc(66, 0); }, { "K60", "K60" }, {}, {} },
        },
        {
            { "60 on, damper and sostenuto down",
              [](T& t) {
                  t.on(60);
                  t.cc(64, 127);
                  t.cc(66, 127);
              },
              {},
              { { 60, kOn } },
              { 60 } },
            { "60 off, 62 on, off",
              [](T& t) {
                  // The state at key-off depends on what holds the key. 60 is marked and the
                  // damper is down, giving kBoth; 62 has the damper alone, giving kSustained.
                  // Lifting the damper then releases 62 and leaves 60 with kSostenuto.
                  t.off(60);
                  t.on(62);
                  t.off(62);
              },
              {},
              { { 60, kBoth }, { 62, kSustained } },
              { 60 } },
            { "damper up", [](T& t) { t.cc(64, 0); }, { "K62" }, { { 60, kSostenuto } }, { 60 } },
            { "sostenuto up", [](T& t) { t.cc(66, 0); }, { "K60" }, {}, {} },
        },
        {
            { "60 on, both pedals down, 60 off",
              [](T& t) {
                  // The pedals rise in the opposite order to the scenario before: kBoth becomes
                  // kSustained, the mark goes, and the voice ends with the damper.
                  t.on(60);
                  t.cc(64, 127);
                  t.cc(66, 127);
                  t.off(60);
              },
              {},
              { { 60, kBoth } },
              { 60 } },
            { "sostenuto up", [](T& t) { t.cc(66, 0); }, {}, { { 60, kSustained } }, {} },
            { "damper up", [](T& t) { t.cc(64, 0); }, { "K60" }, {}, {} },
        },
        {
            { "damper 63 counts as up",
              [](T& t) {
                  t.cc(64, 63);
                  t.on(60);
                  t.off(60);
              },
              { "K60" },
              {},
              {} },
            { "damper 64 counts as down",
              [](T& t) {
                  t.cc(64, 64);
                  t.on(60);
                  t.off(60);
              },
              {},
              { { 60, kSustained } },
              {} },
        },
        {
            { "sustained key is not captured",
              [](T& t) {
                  // Key 60 has already been let go when the sostenuto goes down, so it gets no
                  // mark although it still sounds. The sostenuto therefore does not keep it when
                  // the damper rises.
                  t.cc(64, 127);
                  t.on(60);
                  t.off(60);
                  t.cc(66, 127);
              },
              {},
              { { 60, kSustained } },
              {} },
            { "damper up", [](T& t) { t.cc(64, 0); }, { "K60" }, {}, {} },
            { "struck again, it ends at its key-off",
              [](T& t) {
                  t.on(60);
                  t.off(60);
              },
              { "K60" },
              {},
              {} },
        },
        {
            { "held keys stay on at pedal moves",
              [](T& t) {
                  t.on(60);
                  t.cc(64, 127);
                  t.cc(64, 0);
                  t.cc(66, 127);
                  t.cc(66, 0);
              },
              {},
              { { 60, kOn } },
              {} },
        },
        {
            { "both pedals hold",
              [](T& t) {
                  // 60 is let go under the sostenuto alone, and the damper going down afterwards
                  // does not turn its record into kBoth. 62 is let go under both pedals.
                  // Controller 121 lifts both and releases the two in record order.
                  t.on(60);
                  t.on(62);
                  t.cc(66, 127);
                  t.off(60);
                  t.cc(64, 127);
                  t.off(62);
              },
              {},
              { { 60, kSostenuto }, { 62, kBoth } },
              { 60, 62 } },
            { "reset all controllers", [](T& t) { t.cc(121, 0); }, { "K60", "K62" }, {}, {} },
        },
    };

    for (std::size_t s = 0; s < scenarios.size(); ++s)
    {
        StandardComponent& t = *this;
        for (const Step& step : scenarios[s])
        {
            EXPECT_EQ(released([&] { step.run(t); }), step.released) << "scenario " << s << ": " << step.what;
            EXPECT_EQ(states(), step.after) << "scenario " << s << ": " << step.what;
            EXPECT_EQ(marks(), step.marked) << "scenario " << s << ": " << step.what;
        }
        // Next scenario from a clean state.
        cc(121, 0);
        // Ends strikes that no pedal holds, such as key 60 left on by the scenario of pedal moves.
        cc(123, 0);
        ASSERT_TRUE(states().empty());
    }
}

// Key 60 is not let go here, so it is controller 121 alone that removes its mark.
TEST_F(StandardComponent, SostenutoMarkOutlivesItsRecords)
{
    on(60);
    cc(66, 127);
    EXPECT_TRUE(component().isSostenutoMarked(60));
    EXPECT_FALSE(component().isSostenutoMarked(62));
    cc(121, 0);
    EXPECT_FALSE(component().isSostenutoMarked(60)) << "reset all controllers lets the sostenuto up";
}

// Velocities 100 and 50 tell the two records of one key apart: after the first key-off the
// remaining record has 50, so the older strike was the one that ended.
TEST_F(StandardComponent, EveryKeyOnHasItsOwnRecord)
{
    on(60, 100);
    on(60, 50);
    ASSERT_EQ(component().getRecords().size(), 2u);
    EXPECT_EQ(released([&] { off(60); }), (Names { "K60" }));
    ASSERT_EQ(component().getRecords().size(), 1u);
    EXPECT_EQ(component().getRecords().front().m_velocity, 50) << "the first strike ended first";
    EXPECT_EQ(released([&] { off(60); }), (Names { "K60" }));
    EXPECT_TRUE(states().empty());
}

TEST_F(StandardComponent, KeyWithoutZoneLeavesNoRecord)
{
    CapturedLog log({ 1 });
    on(61);
    off(61);
    EXPECT_TRUE(linesWith(log.lines(), "Plugin Component Standard").empty());
    EXPECT_EQ(m_channel.m_allocations, 0);
    EXPECT_TRUE(states().empty());
}

TEST_F(StandardComponent, AllNotesOffReleasesEverythingEvenWithTheDamperDown)
{
    on(60);
    on(62);
    cc(64, 127);
    off(60);
    for (int controller : { 120, 123 })
    {
        // The first pass, with 120, ends the sustained 60 and the held 62. The second, with 123,
        // finds nothing left and must release nothing.
        EXPECT_EQ(released([&] { cc(controller, 0); }), (controller == 120 ? Names { "K60", "K62" } : Names {}));
        EXPECT_TRUE(states().empty());
    }
    EXPECT_TRUE(component().isDamperDown()) << "the pedals stay as they are";
}

TEST_F(StandardComponent, DisconnectReleasesEveryRecord)
{
    on(60);
    cc(64, 127);
    off(60);
    on(62);
    EXPECT_EQ(released([&] { m_standard.disconnect(&m_channel); }), (Names { "K60", "K62" }));
}

TEST_F(StandardComponent, ConnectTakesThePedalsFromTheChannel)
{
    // Written to the channel alone, without telling a plugin: 100 has to be read as down and 20 as
    // up when the new plugin connects.
    m_channel.setController(64, 100);
    m_channel.setController(66, 20);
    cPluginStandard other;
    connect(other);
    EXPECT_TRUE(component().isDamperDown());
    EXPECT_FALSE(component().isSostenutoDown());
    other.keyOn(60, 100);
    other.keyOff(60, 64);
    EXPECT_EQ(states(), (States { { 60, kSustained } }));
    // The local plugin goes out of scope before the channel does, so it is disconnected first,
    // which also releases the sustained 60.
    other.disconnect(&m_channel);
}

TEST_F(StandardComponent, HeldNoteIsHeardUntilTheDamperLetsItGo)
{
    on(60);
    EXPECT_GT(m_channel.render(8), 0.05f);
    cc(64, 127);
    off(60);
    EXPECT_GT(m_channel.render(200), 0.05f) << "sustained by the damper";
    cc(64, 0);
    // Lets the release run out, so that the next blocks can be compared with exact silence.
    m_channel.render(200);
    EXPECT_EQ(m_channel.render(4), 0.0f) << "released";
}

TEST_F(StandardComponent, PlayingThroughThePipeDoesNotAllocate)
{
    // Leaves the pipe's own plugin as the one that answers on this channel.
    m_standard.disconnect(&m_channel);
    cPluginPipe pipe;
    pipe.setContainer(&m_channel);
    pipe.push(new cPluginStandard());
    // The first voice starts the effect host, which is allowed to allocate.
    pipe.keyOn(60, 100);
    pipe.keyOff(60, 64);

    AllocationCounter counter;
    // Each round strikes three keys, marks them, lets them go and strikes them again, which makes
    // six records under both pedals. Lifting the pedals empties the list, so every round starts
    // with the same load.
    for (int round = 0; round < 4; ++round)
    {
        for (int key : { 60, 62, 64 })
            pipe.keyOn(key, 100);
        pipe.controlChange(66, 127);
        pipe.controlChange(64, 127);
        for (int key : { 60, 62, 64 })
        {
            pipe.keyOff(key, 64);
            pipe.keyOn(key, 90);
            pipe.keyOff(key, 64);
        }
        pipe.controlChange(64, 0);
        pipe.controlChange(66, 0);
    }
    EXPECT_EQ(counter.count(), 0);
    pipe.detach(&m_channel);
}

namespace
{
class StandardWithOneVoice : public KeyedComponentTest
{
protected:
    StandardWithOneVoice() : KeyedComponentTest(1) { connect(m_standard); }

    cPluginStandard m_standard;
};
} // namespace

TEST_F(StandardWithOneVoice, StolenVoiceIsNotReleasedByItsOldKey)
{
    m_standard.keyOn(60, 100);
    m_standard.keyOn(62, 100); // the engine reuses the one voice for key 62
    // The same voice pointer for both key-ons proves that the voice was really taken over;
    // otherwise the checks below would pass without testing anything.
    ASSERT_EQ(m_channel.m_allocated[0], m_channel.m_allocated[1]);

    EXPECT_EQ(released([&] { m_standard.keyOff(60, 64); }), Names {});
    EXPECT_EQ(states(), (States { { 62, kOn } }));
    EXPECT_EQ(released([&] { m_standard.keyOff(62, 64); }), (Names { "K62" }));
}

// The re-strike and same-note refinements, as the electric-piano and piano main tones use them.
namespace
{
class RestrikeComponent : public cPluginComponentKeyed
{
public:
    explicit RestrikeComponent(bool sameNoteCheck) : cPluginComponentKeyed("Test"), m_sameNoteCheck(sameNoteCheck) {}

    void keyOn(int key, int velocity) override
    {
        if (m_sameNoteCheck)
            checkPolyphonyOnSameNote(key, velocity);
        // Earlier sustained strikes of the key go back to KeyStateOn and lose their latest flag.
        // startRecord() follows as the last step, so that this call and the same-note check see
        // only the earlier strikes.
        restrike(key, velocity);
        startRecord(key, velocity, 0);
    }
    // Walks the key's records from the oldest up to and including the first one flagged latest.
    // Flags { 0, 1 } end both strikes, while { 1, 1 }, two strikes made with the key held, end
    // only the first.
    void keyOff(int key, int velocity) override { keyOffToLatest(key, velocity); }

private:
    bool m_sameNoteCheck;
};

class RestrikePlugin : public cPluginStandard
{
public:
    explicit RestrikePlugin(bool sameNoteCheck) : m_sameNoteCheck(sameNoteCheck) {}
    void createComponents() override { addComponent(new RestrikeComponent(m_sameNoteCheck)); }

private:
    bool m_sameNoteCheck;
};

class KeyRefinements : public KeyedComponentTest
{
protected:
    void start(bool sameNoteCheck)
    {
        // Replacing the pointer destroys the plugin of an earlier call, so a test that calls
        // start() again disconnects the old one first.
        m_restrike = std::make_unique<RestrikePlugin>(sameNoteCheck);
        connect(*m_restrike);
    }
    std::vector<int> latest() const
    {
        std::vector<int> flags;
        for (const cPluginAllocatedVoice& record : component().getRecords())
            flags.push_back(record.m_latest);
        return flags;
    }

    std::unique_ptr<RestrikePlugin> m_restrike;
};
} // namespace

TEST_F(KeyRefinements, RestruckKeyEndsBothStrikesAtItsNextRelease)
{
    start(false);
    cc(64, 127);
    m_restrike->keyOn(60, 100);
    m_restrike->keyOff(60, 64);
    CapturedLog log({ 1 });
    m_restrike->keyOn(60, 90);
    EXPECT_EQ(linesWith(log.lines(), "KeyStateOn++"),
              (std::vector<std::string> { "INFO Plugin Component Piano KeyStateOn++: 60(90)" }));
    EXPECT_EQ(states(), (States { { 60, kOn }, { 60, kOn } }));
    EXPECT_EQ(latest(), (std::vector<int> { 0, 1 }));

    m_restrike->keyOff(60, 64);
    EXPECT_EQ(states(), (States { { 60, kSustained }, { 60, kSustained } }));
    EXPECT_EQ(released([&] { cc(64, 0); }), (Names { "K60", "K60" }));
}

TEST_F(KeyRefinements, KeyOffStopsAtTheLatestStrike)
{
    start(false);
    m_restrike->keyOn(60, 100);
    m_restrike->keyOn(60, 90); // both held, both latest
    m_restrike->keyOn(62, 90);
    EXPECT_EQ(released([&] { m_restrike->keyOff(60, 64); }), (Names { "K60" }));
    EXPECT_EQ(states(), (States { { 60, kOn }, { 62, kOn } }));
}

// A sustained strike ends when it is at most 10 louder than the new one: 100 - 90 = 10 ends, 101 -
// 90 = 11 stays, and 50, being softer, ends too.
TEST_F(KeyRefinements, SameNoteCheckEndsSustainedStrikesUnlessMuchLouder)
{
    struct Case
    {
        int first;
        int second;
        Names released;
    };
    const Case cases[] = {
        { 100, 90, { "K60" } }, // 10 above: ends
        { 101, 90, {} },        // more than 10 above: stays
        { 50, 90, { "K60" } },
    };
    for (const Case& c : cases)
    {
        start(true);
        cc(64, 127);
        m_restrike->keyOn(60, c.first);
        m_restrike->keyOff(60, 64);
        CapturedLog log({ 1 });
        m_restrike->keyOn(60, c.second);
        const std::vector<std::string> lines = log.lines();
        EXPECT_EQ(releasedIn(lines), c.released) << c.first << " then " << c.second;
        EXPECT_EQ(linesWith(lines, "checkPolyphonyOnSameNote").size(), c.released.size());
        // Ends whatever the case left sounding before the next start() destroys this plugin. The
        // log lines were copied earlier, so these releases do not count.
        m_restrike->disconnect(&m_channel);
        cc(64, 0);
    }
}
