// Loads the built CLAP plug-in with dlopen and drives it through our own host: descriptor,
// extensions, notes at their pitch, automation at its sample offset, state, and the editor in
// an X11 window of the host's own.

#include "ClapTestHost.h"
#include "ClapTestWindow.h"

#include "plugin/TestDataFolder.h"
#include "support/AllocationCounter.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/state.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

Q8M_COUNTING_OPERATOR_NEW

namespace
{
using namespace std::chrono_literals;
using q8m_test::ClapProcessBlock;
using q8m_test::ClapTestHost;

// Must equal the id in the plug-in's descriptor, since create asks the factory for it.
constexpr const char* kPluginId = "com.corvane.q8m-electric-piano";
// Serves both as the maximum given to activate and as the length of the rendered blocks, so no
// block is longer than the plug-in was prepared for.
constexpr uint32_t kBlockSize = 512;
// The tone of the test installation: a sine that sounds 480 Hz on key 60.
constexpr double kKey60Hz = 480.0;

std::string pluginPath()
{
    // A std::string must not be built from a null pointer, so an unset variable becomes an empty
    // path, which SetUp prints when loading fails.
    const char* path = std::getenv("Q8M_CLAP_PLUGIN");
    return path != nullptr ? path : "";
}

// FNV-1a of a parameter id, 31 bits: the plug-in's stable parameter ids.
clap_id parameterId(const char* id)
{
    // Computed here instead of asked from the plug-in, so a change to the plug-in's own hash makes
    // the lookups by id fail. The product wraps modulo 2^32, as the hash requires.
    uint32_t hash = 2166136261u;
    for (const char* c = id; *c != 0; ++c)
        hash = (hash ^ static_cast<uint8_t>(*c)) * 16777619u;
    // With the top bit cleared, the result can never equal CLAP_INVALID_ID, which has all 32 bits
    // set.
    return hash & 0x7fffffffu;
}

// The level of the samples in [begin, end); an empty range gives 0 instead of a division by zero.
// A full-scale sine gives about 0.707.
double rms(const std::vector<float>& samples, std::size_t begin, std::size_t end)
{
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
}

// The frequency from the rising zero crossings (interpolated) of a steady tone.
double fundamentalHz(const std::vector<float>& samples, double sampleRate)
{
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            // Places the crossing on the straight line between the two samples: -0.2 at index 10
            // and 0.6 at 11 give 10 + 0.2 / 0.8 = 10.25. The divisor cannot be zero, as the first
            // sample is below zero and the second is not.
            const double at = static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (first < 0.0)
                first = at;
            last = at;
            ++crossings;
        }
    // n crossings span n - 1 periods: at 48000 Hz, 11 crossings over 1000 samples give 48000 * 10
    // / 1000 = 480 Hz. With fewer than two there is no period to measure, and 0 fails the callers'
    // comparison.
    return crossings > 1 ? sampleRate * (crossings - 1) / (last - first) : 0.0;
}

// Gives each test a fresh installation and the factory of the loaded plug-in. Tests keep their
// hosts as locals, so the instances are gone before the installation folder is destroyed with the
// fixture.
class ClapPluginTest : public testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests use factory without
    // checking it again.
    void SetUp() override
    {
        ASSERT_TRUE(install.writeStandardInstallation());
        std::string error;
        const clap_plugin_entry_t* entry = q8m_test::loadClapEntry(pluginPath(), error);
        ASSERT_NE(entry, nullptr) << pluginPath() << ": " << error;
        factory = q8m_test::clapFactory(*entry);
        ASSERT_NE(factory, nullptr);
    }

    // ASSERT macros need a function that returns void, so this one uses EXPECT and the callers
    // must check the result for null before they go on.
    const clap_plugin_t* create(ClapTestHost& host)
    {
        const clap_plugin_t* plugin = host.create(*factory, kPluginId);
        EXPECT_NE(plugin, nullptr);
        return plugin;
    }

    static double value(ClapTestHost& host, clap_id id)
    {
        // Lies far outside the parameter ranges the tests check, so a failed read cannot pass for
        // a real value.
        double result = -1.0e9;
        EXPECT_TRUE(host.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS)->get_value(host.plugin(), id, &result));
        return result;
    }

    // Renders blocks into one recording, with the events of the first block.
    static std::vector<float> record(const clap_plugin_t& plugin, ClapProcessBlock& first, int blocks)
    {
        std::vector<float> left;
        ClapProcessBlock block(kBlockSize);
        for (int i = 0; i < blocks; ++i)
        {
            // The events sound once: later rounds run the empty block. It is reused, so its left
            // channel is copied out after each run. 40 rounds give 20480 samples.
            ClapProcessBlock& current = i == 0 ? first : block;
            EXPECT_EQ(current.run(plugin), CLAP_PROCESS_CONTINUE);
            left.insert(left.end(), current.left().begin(), current.left().end());
        }
        return left;
    }

    q8m_test::TestDataFolder install;
    const clap_plugin_factory_t* factory = nullptr;
};

TEST_F(ClapPluginTest, FactoryDescribesTheInstrument)
{
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_TRUE(clap_version_is_compatible(descriptor->clap_version));
    EXPECT_STREQ(descriptor->id, kPluginId);
    EXPECT_STREQ(descriptor->name, "Q8M Electric Piano");
    EXPECT_STREQ(descriptor->vendor, "Corvane");
    EXPECT_STREQ(descriptor->version, "2.0.0");
    std::set<std::string> features;
    for (const char* const* feature = descriptor->features; *feature != nullptr; ++feature)
        features.insert(*feature);
    // Compared as sets, so the order of the features does not matter but a missing or additional
    // one does.
    EXPECT_EQ(features, (std::set<std::string> { "instrument", "synthesizer" }));
    // Index 1 is the first one past the end, and below an unknown id must likewise give null
    // instead of some instance.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);

    ClapTestHost host;
    EXPECT_EQ(host.create(*factory, "com.corvane.other"), nullptr);
}

TEST_F(ClapPluginTest, OffersTheExtensionsOfAnInstrument)
{
    ClapTestHost host;
    const clap_plugin_t* plugin = create(host);
    ASSERT_NE(plugin, nullptr);

    const auto* audio = host.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(audio, nullptr);
    // An instrument has no audio input, just the one stereo output checked next. The note ports
    // further down are the other way round: one input and no output.
    EXPECT_EQ(audio->count(plugin, true), 0u);
    ASSERT_EQ(audio->count(plugin, false), 1u);
    clap_audio_port_info_t port {};
    ASSERT_TRUE(audio->get(plugin, 0, false, &port));
    EXPECT_EQ(port.channel_count, 2u);
    EXPECT_STREQ(port.port_type, CLAP_PORT_STEREO);
    EXPECT_NE(port.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);

    const auto* notes = host.extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->count(plugin, false), 0u);
    ASSERT_EQ(notes->count(plugin, true), 1u);
    clap_note_port_info_t notePort {};
    ASSERT_TRUE(notes->get(plugin, 0, true, &notePort));
    // Both dialects have to be announced, because a host sends the kind of events the port lists
    // and process handles note events as well as raw MIDI.
    EXPECT_EQ(notePort.supported_dialects, CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI);

    const auto* latency = host.extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    ASSERT_NE(latency, nullptr);
    EXPECT_EQ(latency->get(plugin), 0u);
    EXPECT_NE(host.extension<clap_plugin_state_t>(CLAP_EXT_STATE), nullptr);
    EXPECT_NE(host.extension<clap_plugin_gui_t>(CLAP_EXT_GUI), nullptr);
    EXPECT_EQ(host.extension<void>("com.example.unknown"), nullptr);
}

TEST_F(ClapPluginTest, ParametersHaveStableIdsRangesAndTexts)
{
    ClapTestHost host;
    const clap_plugin_t* plugin = create(host);
    ASSERT_NE(plugin, nullptr);
    const auto* params = host.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);
    const uint32_t count = params->count(plugin);
    // A lower bound instead of an exact count, so that added parameters do not break the test
    // while a mostly empty list still does.
    ASSERT_GT(count, 100u);

    std::set<clap_id> ids;
    for (uint32_t i = 0; i < count; ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE(params->get_info(plugin, i, &info)) << i;
        // insert reports false in second when the id is already in the set. The ids are 31-bit
        // hashes, so two parameter ids could collide, and the host could not tell those parameters
        // apart.
        EXPECT_TRUE(ids.insert(info.id).second) << "id " << info.id << " twice";
        EXPECT_GT(std::strlen(info.name), 0u) << i;
        EXPECT_LE(info.min_value, info.default_value) << info.name;
        EXPECT_LE(info.default_value, info.max_value) << info.name;
        double current = 0.0;
        ASSERT_TRUE(params->get_value(plugin, info.id, &current));
        EXPECT_GE(current, info.min_value) << info.name;
        EXPECT_LE(current, info.max_value) << info.name;
    }
    // count is the first index out of range. The null pointer also demands that the index is
    // refused before anything is written to the info.
    EXPECT_FALSE(params->get_info(plugin, count, nullptr));

    // The master volume: its id comes from its parameter id, its text from the value.
    const clap_id volume = parameterId("masterVolume");
    ASSERT_EQ(ids.count(volume), 1u);
    clap_param_info_t info {};
    // Leaves info filled with the volume's entry when the loop breaks. The check of ids above
    // makes sure there is one to find.
    for (uint32_t i = 0; i < count; ++i)
        if (params->get_info(plugin, i, &info) && info.id == volume)
            break;
    EXPECT_STREQ(info.name, "Volume");
    EXPECT_DOUBLE_EQ(info.min_value, -24.0);
    EXPECT_DOUBLE_EQ(info.max_value, 6.0);
    EXPECT_DOUBLE_EQ(info.default_value, 0.0);
    EXPECT_EQ(info.flags & CLAP_PARAM_IS_STEPPED, 0u);
    EXPECT_NE(info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);

    char text[64] = {};
    // The wording of the text is left open; it has to parse back to the value it came from. The
    // tolerance of 0.05 leaves room for a text rounded to one decimal.
    ASSERT_TRUE(params->value_to_text(plugin, volume, -6.0, text, sizeof(text)));
    double parsed = 0.0;
    ASSERT_TRUE(params->text_to_value(plugin, volume, text, &parsed));
    EXPECT_NEAR(parsed, -6.0, 0.05) << text;
    // Counts up from 1 to the first id no parameter has, so the check does not depend on a fixed
    // number that a new parameter might hash to.
    clap_id unknown = 1;
    while (ids.count(unknown) != 0)
        ++unknown;
    EXPECT_FALSE(params->get_value(plugin, unknown, &parsed));

    // A value set outside processing (not active: the flush path) takes effect at once and is
    // not reported back.
    ClapProcessBlock events(0);
    // A block of no frames, used here just to carry events into flush and to collect what comes
    // back.
    events.parameter(0, volume, -12.0);
    const clap_input_events_t in = events.input();
    const clap_output_events_t out = events.output();
    params->flush(plugin, &in, &out);
    EXPECT_NEAR(value(host, volume), -12.0, 1.0e-4);
    EXPECT_TRUE(events.reportedValues().empty());
}

struct PitchCase
{
    double sampleRate;
    bool midiDialect;
    int key;
    double hz;
};

// GoogleTest prints a failing parameter with this operator and would otherwise show its raw bytes.
// It has to stay in the namespace of PitchCase to be found.
std::ostream& operator<<(std::ostream& out, const PitchCase& c)
{
    return out << c.sampleRate << " Hz, " << (c.midiDialect ? "MIDI" : "CLAP") << " key " << c.key;
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second testing::Test.
class ClapNoteTest
    : public ClapPluginTest
    , public testing::WithParamInterface<PitchCase>
{};

TEST_P(ClapNoteTest, NotesSoundAtTheirPitchAndStop)
{
    const PitchCase& c = GetParam();
    ClapTestHost host;
    const clap_plugin_t* plugin = create(host);
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->activate(plugin, c.sampleRate, 1, kBlockSize));
    ASSERT_TRUE(plugin->start_processing(plugin));

    ClapProcessBlock on(kBlockSize);
    // Both branches ask for the same velocity: the wrapper turns 100 / 127 back into MIDI velocity
    // 100.
    if (c.midiDialect)
        on.midi(0, 0x90, static_cast<uint8_t>(c.key), 100);
    else
        on.noteOn(0, c.key, 100.0 / 127.0);
    const std::vector<float> held = record(*plugin, on, 40);

    bool finite = true;
    // Gathered in one flag, so that a broken render gives one failure instead of thousands.
    for (const float sample : held)
        finite = finite && std::isfinite(sample);
    EXPECT_TRUE(finite);
    // The second half, 10240 samples, leaves the attack out of the level and the pitch
    // measurement.
    const std::vector<float> steady(held.begin() + static_cast<long>(held.size() / 2), held.end());
    const double heldLevel = rms(steady, 0, steady.size());
    EXPECT_GT(heldLevel, 0.01);
    // Half a percent of 480 Hz is 2.4 Hz. A mix-up of the 44100 and 48000 Hz rates would move the
    // pitch by about 9 percent, to 522 or 441 Hz, and a wrong key by about 6 percent or more.
    EXPECT_NEAR(fundamentalHz(steady, c.sampleRate), c.hz, c.hz * 0.005);

    ClapProcessBlock off(kBlockSize);
    if (c.midiDialect)
        off.midi(0, 0x80, static_cast<uint8_t>(c.key), 0);
    else
        off.noteOff(0, c.key);
    // 400 blocks are 204800 frames, more than four seconds at either rate, which gives the release
    // time to fade. The last block must then lie at least 26 dB below the held level, a factor of
    // 0.05.
    const std::vector<float> released = record(*plugin, off, 400);
    EXPECT_LT(rms(released, released.size() - kBlockSize, released.size()), heldLevel * 0.05);

    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
}

// Key 72 is an octave above key 60 and so has to sound at twice the frequency, 960 Hz. That case
// shows that the key is followed and not just the recorded pitch played.
INSTANTIATE_TEST_SUITE_P(RatesAndDialects, ClapNoteTest,
                         testing::Values(PitchCase { 44100.0, false, 60, kKey60Hz },
                                         PitchCase { 48000.0, false, 60, kKey60Hz },
                                         PitchCase { 48000.0, true, 60, kKey60Hz },
                                         PitchCase { 44100.0, true, 72, 2.0 * kKey60Hz }));

// The master volume drops to its minimum at frame 200 of a block. Beside an instance that gets
// no change, the output is the same up to that frame and differs within the one 64-frame engine
// block that follows it; once the engine's short volume fade is over, the level is 24 dB lower.
TEST_F(ClapPluginTest, AutomationActsAtItsSampleOffset)
{
    // Away from the block's start, so a change applied to the whole block would show up before
    // frame 200 and fail the lower bound below.
    constexpr uint32_t kOffset = 200;
    constexpr double kRate = 48000.0;
    ClapTestHost automatedHost;
    ClapTestHost referenceHost;
    const clap_plugin_t* automated = create(automatedHost);
    const clap_plugin_t* reference = create(referenceHost);
    ASSERT_TRUE(automated != nullptr && reference != nullptr);
    // Both instances get the same calls and events up to the change, as the comparison sample by
    // sample needs two equal outputs. The level check keeps two silent outputs from passing as
    // equal.
    for (const clap_plugin_t* plugin : { automated, reference })
    {
        ASSERT_TRUE(plugin->activate(plugin, kRate, 1, kBlockSize));
        ASSERT_TRUE(plugin->start_processing(plugin));
        ClapProcessBlock on(kBlockSize);
        on.noteOn(0, 60, 0.8);
        const std::vector<float> before = record(*plugin, on, 20);
        ASSERT_GT(rms(before, before.size() - kBlockSize, before.size()), 0.01);
    }

    const clap_id volume = parameterId("masterVolume");
    ClapProcessBlock changed(kBlockSize);
    changed.parameter(kOffset, volume, -24.0);
    ClapProcessBlock unchanged(kBlockSize);
    ASSERT_EQ(changed.run(*automated), CLAP_PROCESS_CONTINUE);
    ASSERT_EQ(unchanged.run(*reference), CLAP_PROCESS_CONTINUE);
    // kBlockSize stands for no difference found, which then fails the upper bound. The accepted
    // range is 200 to 263.
    std::size_t firstDifference = kBlockSize;
    for (std::size_t i = 0; i < kBlockSize && firstDifference == kBlockSize; ++i)
        if (std::abs(changed.left()[i] - unchanged.left()[i]) > 1.0e-6f)
            firstDifference = i;
    EXPECT_GE(firstDifference, kOffset);
    EXPECT_LT(firstDifference, kOffset + 64);
    EXPECT_NEAR(value(automatedHost, volume), -24.0, 1.0e-4);
    // The host's own change is not reported back to it.
    for (const clap_event_param_value_t& event : changed.reportedValues())
        EXPECT_NE(event.param_id, volume);

    ClapProcessBlock next(kBlockSize);
    const std::vector<float> quiet = record(*automated, next, 4);
    // next carries no events, so it can serve both instances. The four blocks are 2048 frames,
    // about 43 ms, and just the last one is compared, after the fade.
    const std::vector<float> loud = record(*reference, next, 4);
    const double ratio =
        rms(quiet, quiet.size() - kBlockSize, quiet.size()) / rms(loud, loud.size() - kBlockSize, loud.size());
    // Dividing by the reference cancels the decay of the note itself, leaving the volume change:
    // -24 dB is a ratio of about 0.063.
    EXPECT_NEAR(20.0 * std::log10(ratio), -24.0, 0.5);

    for (const clap_plugin_t* plugin : { automated, reference })
    {
        plugin->stop_processing(plugin);
        plugin->deactivate(plugin);
    }
}

// One instance taken from one rate to another keeps its pitch.
TEST_F(ClapPluginTest, ReactivatesAtAnotherRate)
{
    ClapTestHost host;
    const clap_plugin_t* plugin = create(host);
    ASSERT_NE(plugin, nullptr);
    // Goes up and back down again, so a rate kept from the first activation or from the one before
    // shows as a wrong pitch in a later round.
    for (const double rate : { 44100.0, 48000.0, 44100.0 })
    {
        ASSERT_TRUE(plugin->activate(plugin, rate, 1, kBlockSize)) << rate;
        ASSERT_TRUE(plugin->start_processing(plugin));
        ClapProcessBlock on(kBlockSize);
        on.noteOn(0, 60, 0.8);
        const std::vector<float> held = record(*plugin, on, 30);
        const std::vector<float> steady(held.begin() + static_cast<long>(held.size() / 2), held.end());
        EXPECT_NEAR(fundamentalHz(steady, rate), kKey60Hz, kKey60Hz * 0.005) << rate;
        ClapProcessBlock off(kBlockSize);
        // Releases the key before deactivation, so that no held note is carried into the next
        // round's measurement.
        off.noteOff(0, 60);
        ASSERT_EQ(off.run(*plugin), CLAP_PROCESS_CONTINUE);
        plugin->stop_processing(plugin);
        plugin->deactivate(plugin);
    }
}

// The audio thread's path: notes of both dialects, a pitch bend and parameter changes at
// offsets in one block, none of which makes the wrapper or the processor allocate.
TEST_F(ClapPluginTest, ProcessingEventsAllocatesNothing)
{
    ClapTestHost host;
    const clap_plugin_t* plugin = create(host);
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, kBlockSize));
    ASSERT_TRUE(plugin->start_processing(plugin));
    // Plays some blocks first, so that work done once at the first note is not counted. Key 64
    // stays held for its note-off in the measured block.
    ClapProcessBlock warm(kBlockSize);
    warm.noteOn(0, 64, 0.5);
    record(*plugin, warm, 8);

    // Filled before the counter starts, as storing the events may allocate in the test itself. The
    // parameter changes at 130 and 333 cut the block into three pieces; the bend at 200 lands at
    // 70 of the second, the last two note-offs at 67 and 117 of the third.
    ClapProcessBlock block(kBlockSize);
    block.noteOn(10, 60, 0.8);
    block.midi(70, 0x90, 67, 90);
    block.parameter(130, parameterId("masterVolume"), -3.0);
    // The bend's data bytes are low then high: 80 * 128 + 0 = 10240, above the centre of 8192, so
    // it bends upwards.
    block.midi(200, 0xe0, 0, 80);
    block.parameter(333, parameterId("masterPan"), 10.0);
    block.noteOff(400, 64);
    block.midi(450, 0x80, 67, 0);
    // Starts at a value the check rejects. The count is taken inside the scope and compared after
    // it, so that a failure message cannot add to it.
    int allocations = -1;
    {
        const AllocationCounter counter;
        EXPECT_EQ(block.run(*plugin), CLAP_PROCESS_CONTINUE);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0);
    // Shows that the block was really rendered: a process that skipped its work would allocate
    // nothing either.
    EXPECT_GT(rms(block.left(), 0, kBlockSize), 0.01);
    // The counter sees the plug-in's own allocations: a parameter text is a new string.
    {
        const AllocationCounter counter;
        char text[64] = {};
        host.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS)
            ->value_to_text(plugin, parameterId("masterVolume"), -3.0, text, sizeof(text));
        EXPECT_GT(counter.count(), 0);
    }
    EXPECT_NEAR(value(host, parameterId("masterPan")), 10.0, 1.0e-6);

    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
}

using Bytes = q8m_test::ClapStateBytes;

TEST_F(ClapPluginTest, StateCarriesParametersAndPresetToAnotherInstance)
{
    ClapTestHost first;
    const clap_plugin_t* source = create(first);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->activate(source, 44100.0, 1, kBlockSize));
    ClapProcessBlock changes(kBlockSize);
    // Both differ from the defaults, so the values found in the second instance must have come
    // through the state. They go in through process, as host automation does.
    changes.parameter(0, parameterId("masterVolume"), -7.5);
    changes.parameter(0, parameterId("masterCoarse"), 5.0);
    ASSERT_EQ(changes.run(*source), CLAP_PROCESS_CONTINUE);
    source->deactivate(source);

    Bytes saved;
    const clap_ostream_t out = saved.output();
    const auto* sourceState = first.extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    ASSERT_TRUE(sourceState->save(source, &out));
    // Built from a range and not from a C string, since the binary state may hold zero bytes that
    // would end the text early.
    const std::string text(saved.data.begin(), saved.data.end());
    EXPECT_NE(text.find("preset_data"), std::string::npos);

    ClapTestHost second;
    const clap_plugin_t* target = create(second);
    ASSERT_NE(target, nullptr);
    const auto* targetState = second.extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    const clap_istream_t in = saved.input();
    // The target has not been activated: a state has to load into an instance that is not
    // processing.
    ASSERT_TRUE(targetState->load(target, &in));
    // The loaded values are not reported one by one, so the host has to be told exactly once to
    // read them again.
    EXPECT_EQ(second.rescans, 1);

    const auto* params = first.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    const uint32_t count = params->count(source);
    for (uint32_t i = 0; i < count; ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE(params->get_info(source, i, &info));
        EXPECT_DOUBLE_EQ(value(second, info.id), value(first, info.id)) << info.name;
    }
    // The comparison above would also pass if both instances had kept their defaults, so the two
    // changed values are checked against the numbers themselves.
    EXPECT_NEAR(value(second, parameterId("masterVolume")), -7.5, 1.0e-4);
    EXPECT_DOUBLE_EQ(value(second, parameterId("masterCoarse")), 5.0);

    // The second instance saves the same state: the same parameters and the same preset record.
    Bytes again;
    const clap_ostream_t againOut = again.output();
    ASSERT_TRUE(targetState->save(target, &againOut));
    // Byte for byte, so anything lost or altered in loading shows here even if no parameter
    // reveals it.
    EXPECT_EQ(again.data, saved.data);

    // A state that is not ours is refused and changes nothing.
    Bytes garbage;
    garbage.data.assign(100, 'x');
    const clap_istream_t garbageIn = garbage.input();
    EXPECT_FALSE(targetState->load(target, &garbageIn));
    EXPECT_NEAR(value(second, parameterId("masterVolume")), -7.5, 1.0e-4);
}

// The editor in a window of the host's own, with the host's main loop running JUCE's.
TEST_F(ClapPluginTest, EditorOpensInTheHostWindowAndCloses)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display (the test runs under xvfb-run)";
    // Declared before the host, so it is destroyed after it and the editor's parent outlives the
    // instance.
    q8m_test::ClapTestWindow window(400, 300);
    ASSERT_TRUE(window.isOpen());

    ClapTestHost host;
    const clap_plugin_t* plugin = create(host);
    ASSERT_NE(plugin, nullptr);
    // The event loop is made in init, so its timer and descriptors are registered before there is
    // an editor.
    EXPECT_GE(host.registeredTimers(), 1u);
    EXPECT_GE(host.watchedDescriptors(), 1u);
    const auto* gui = host.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->is_api_supported(plugin, CLAP_WINDOW_API_WAYLAND, false));
    const char* api = nullptr;
    // Starts as true, so the check for false proves that the call wrote it.
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(plugin, &api, &floating));
    EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE(floating);

    // The order is CLAP's for an embedded window: create, ask for the size, set the parent, then
    // show. The host window takes the editor's size before the editor moves in.
    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(gui->get_size(plugin, &width, &height));
    EXPECT_GT(width, 100u);
    EXPECT_GT(height, 100u);
    window.resize(width, height);
    clap_window_t parent {};
    parent.api = CLAP_WINDOW_API_X11;
    parent.x11 = window.id();
    ASSERT_TRUE(gui->set_parent(plugin, &parent));
    ASSERT_TRUE(gui->show(plugin));
    // X11 answers asynchronously, so the loop has to run for a while before the editor's window is
    // embedded and viewable.
    host.pump(1500ms);
    // The host's loop ran JUCE's: through its timer and through the descriptors it watches.
    EXPECT_GT(host.timerCalls, 0);
    EXPECT_GT(host.fdCalls, 0);

    const std::vector<q8m_test::ClapTestWindow::Child> embedded = window.children();
    ASSERT_EQ(embedded.size(), 1u) << "the editor is not embedded in the host window";
    EXPECT_TRUE(embedded[0].viewable);
    EXPECT_EQ(embedded[0].width, width);
    EXPECT_EQ(embedded[0].height, height);

    ASSERT_TRUE(gui->hide(plugin));
    gui->destroy(plugin);
    // Gives the X server and JUCE time to remove the window, which may still be listed right after
    // destroy returns.
    host.pump(300ms);
    EXPECT_TRUE(window.children().empty()) << "the editor's window outlived destroy";

    // Destroys the plug-in while the host object lives on, so that a timer or descriptor left
    // registered can still be counted.
    host.destroy();
    EXPECT_EQ(host.registeredTimers(), 0u);
    EXPECT_EQ(host.watchedDescriptors(), 0u);
}
} // namespace
