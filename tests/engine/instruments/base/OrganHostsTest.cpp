/*
 * Plays organ effect hosts through a real renderer and checks their parameters, rotor speeds,
 * sound and lifetime. Small models create a host when they connect, a held note starts it, and
 * parameter changes wait in a queue until a render commits them. Results are therefore read after
 * render(), and a host pointer must not be used once its model has disconnected and the renderer
 * has run on. Most tests end by draining the host and checking that its mixer lines are free; the
 * shared host is the exception, as it belongs to the engine and stays.
 */
#include "cPluginBase.h"

#include "InstrumentTestSupport.h"
#include "cDspEffectClassic.h"
#include "cDspEffectFarfisa.h"
#include "cDspEffectPipe.h"
#include "cDspEffectToneWheel.h"
#include "cDspEffectVox.h"
#include "cPluginComponentStandard.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The organ hosts as an instrument model drives them through the engine: created by their
// number, started by the first voice, fed parameters through the renderer's queue, released
// at disconnect and deleted by the "Effects" list once finished.
namespace
{
// A model with one standard component on the host of the given number.
class HostPlugin : public cPluginBase
{
public:
    explicit HostPlugin(int hostId) : m_hostId(hostId) {}

    // Makes a new host for this model alone, so it has to leave the renderer after the model
    // disconnects.
    void createComponents() override
    {
        addComponent(new cPluginComponentStandard());
        setDspEffect(createDspEffect(m_hostId));
    }

private:
    int m_hostId;
};

// A classic-organ-like model: one standard component on the engine's shared host.
class SharedHostPlugin : public cPluginBase
{
public:
    // Asks the container for the host instead of making one, so models connected to the same
    // channel end up with the same object. The container has to be set by the time this runs,
    // because without one there is no host.
    void createComponents() override
    {
        addComponent(new cPluginComponentStandard());
        setDspEffect(getSharedDspEffect(getContainer(), kDspEffectClassic));
    }
};

struct Output
{
    std::vector<float> left;
    std::vector<float> right;
};

class OrganHosts : public testing::Test
{
protected:
    // The baseline is taken before any model connects, since the effect list of a new engine is
    // not empty: it already has the master reverb. hostCount() subtracts it and so counts just the
    // hosts that tests add.
    OrganHosts()
    {
        m_bank.addZone("Tone");
        m_channel.m_preset = m_bank.finish();
        m_baseline = processor()->getEffectsJobCount();
    }

    cAudioProcessorThread* processor() { return m_channel.getAudioProcessor(); }

    // Connected and started by a held note.
    std::unique_ptr<HostPlugin> playing(int hostId)
    {
        // The note must come before the render, because the host is started by its first voice.
        // After the one block the host is in the effect list and holds its input lines, which
        // later checks depend on.
        auto plugin = std::make_unique<HostPlugin>(hostId);
        plugin->connect(&m_channel);
        plugin->keyOn(60, 100);
        m_channel.render(1);
        return plugin;
    }

    Output render(int blocks)
    {
        Output out;
        float left[kDspBlockSize];
        float right[kDspBlockSize];
        float* outputs[2] = { left, right };
        // Commits once for the whole run, so parameter changes made before the call apply from its
        // first block. Unlike FakeChannel::render(), this keeps the samples of both sides.
        processor()->commit();
        for (int b = 0; b < blocks; ++b)
        {
            processor()->process(outputs);
            out.left.insert(out.left.end(), left, left + kDspBlockSize);
            out.right.insert(out.right.end(), right, right + kDspBlockSize);
        }
        return out;
    }

    int hostCount() { return processor()->getEffectsJobCount() - m_baseline; }

    // Disconnects (the host is released) and renders until the list has let it go; every line
    // the host held is free again.
    void releaseAndDrain(std::unique_ptr<HostPlugin>& plugin)
    {
        // The host and its lines are read before the disconnect, because the renderer may delete
        // the host during the loop below. The mixer lines are used after that and therefore have
        // to outlive the host.
        cDspEffect* host = plugin->getDspEffect();
        ASSERT_NE(host, nullptr);
        cDspMixerLine* lines = host->getMixerLine();
        std::vector<int> held;
        for (int place = 0; place < cDspBusLine::kSize; ++place)
        {
            // A negative entry marks a bus place without a line; just the places in use are
            // remembered.
            if (host->getInputBus()[place] >= 0)
                held.push_back(host->getInputBus()[place]);
        }
        // Without a single held line the final check would pass without testing anything.
        ASSERT_FALSE(held.empty());
        plugin->keyOff(60, 0);
        plugin->disconnect(&m_channel);
        plugin.reset();
        // The number of blocks is capped so that a host that never leaves fails the test instead
        // of hanging it: 4000 blocks of 64 samples are about 5.3 s at 48 kHz. The wait is for a
        // count of zero, so no other host may be alive when this is called.
        for (int b = 0; b < 4000 && hostCount() > 0; ++b)
            render(1);
        EXPECT_EQ(hostCount(), 0);
        for (int line : held)
            EXPECT_FALSE(lines->isLineAllocated(line)) << line;
    }

    // The bank is declared before the channel and so destroyed after it. This order matters,
    // because the channel renders once more in its destructor and its voices may still read the
    // bank's sample data.
    InstrumentTestBank m_bank;
    FakeChannel m_channel;
    int m_baseline = 0;
};

bool allFinite(const Output& out)
{
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        if (!std::isfinite(out.left[i]) || !std::isfinite(out.right[i]))
            return false;
    }
    return true;
}

float peakOf(const std::vector<float>& samples)
{
    float p = 0.0f;
    // A NaN sample does not show in the peak, because fmax returns the other operand. That is why
    // the tests here pair this with allFinite().
    for (float x : samples)
        p = std::fmax(p, std::fabs(x));
    return p;
}

// One row of the parameter table: value is sent as parameter id to a new host of number host, then
// read fetches a number from the stage that should have received it. The text names the row in a
// failure message.
struct Route
{
    int host;
    int id;
    int value;
    const char* what;
    // Returns a double whatever the stage holds, so switches compare as 0 or 1 and modes as whole
    // numbers.
    std::function<double(cDspEffect&)> read;
    double expected;
};

template <typename tHost>
std::function<double(cDspEffect&)> on(std::function<double(const tHost&)> read)
{
    // Wraps a reader for one host class so that rows for different classes fit in one table. The
    // cast is to a reference, so a row with the wrong class for its host number throws
    // std::bad_cast instead of reading a wrong object.
    return [read](cDspEffect& host) { return read(dynamic_cast<const tHost&>(host)); };
}

using Tw = cDspEffectToneWheel;
using Vx = cDspEffectVox;
using Ff = cDspEffectFarfisa;
using Pp = cDspEffectPipe;
using Cl = cDspEffectClassic;

double hornSlowRpm(const cDspRotaryHolder& rotary)
{
    // Rotary values are indexed by the distance of the parameter from the host's rotary switch:
    // 1018 - 1015, 1015 - 1012 and 1024 - 1021 are all 3. The same rule gives index 10 for the
    // bass deceleration.
    return rotary.getValue(3);
}

// Built at the first call and kept, so the returned reference stays valid. The order of the rows
// has no meaning, since each one gets a new host and the settings it does not name stay at their
// defaults.
const std::vector<Route>& routes()
{
    // Expression is squared between a minimum and full level. On host 4 value 0 still gives (26 /
    // 127)² = 0.042, so its default minimum is 26, while on host 7 value 0 gives silence. A
    // minimum of 127 gives 1. Out-of-range values show the limits: on host 7 switch 1001 stores 5
    // as 1 and switch 1004 stores -3 as 0, but host 4 keeps a 7 in 1005 unchanged. Amp tone counts
    // in 100 Hz, so 40 is 4000 Hz. Horn speed is in turns per second, not in rpm.
    static const std::vector<Route> table = {
        // Tone wheel (4).
        { 4, 1002, 1, "percussion on", on<Tw>([](const Tw& h) { return h.getPercussionOnGain(); }), 1.0 },
        { 4, 1003, 0, "percussion normal", on<Tw>([](const Tw& h) { return h.getPercussionGain(); }), 23.7006 },
        { 4, 1004, 1, "fast decay", on<Tw>([](const Tw& h) { return h.getPercussionEnvelope().isFastDecay(); }), 1.0 },
        { 4, 1005, 7, "spare switch stored", on<Tw>([](const Tw& h) { return h.getStoredValue(1005); }), 7.0 },
        { 4, 1006, 1, "percussion on the lower manual", on<Tw>([](const Tw& h) { return h.getStoredValue(1006); }),
          1.0 },
        { 4, 1007, 1, "upper vibrato", on<Tw>([](const Tw& h) { return h.getFadeTarget('R'); }), 1.0 },
        { 4, 1008, 1, "lower vibrato", on<Tw>([](const Tw& h) { return h.getFadeTarget('S'); }), 1.0 },
        { 4, 1009, 3, "scanner mode", on<Tw>([](const Tw& h) { return h.getScannerMode(); }), 3.0 },
        { 4, 1010, 0, "expression value", on<Tw>([](const Tw& h) { return h.getExpression().getDirectTarget(); }),
          (26.0 / 127) * (26.0 / 127) },
        { 4, 1011, 127, "expression minimum", on<Tw>([](const Tw& h) { return h.getExpression().getDirectTarget(); }),
          1.0 },
        { 4, 1012, 1, "expression mode", on<Tw>([](const Tw& h) { return h.getExpression().getDirectTarget(); }), 1.0 },
        { 4, 1013, 1, "volume filter", on<Tw>([](const Tw& h) { return h.getVolumeFilter().getMixTarget(); }), 0.0 },
        { 4, 1014, 127, "send", on<Tw>([](const Tw& h) { return h.getSendGain(); }), 1.0 },
        { 4, 1015, 1, "rotary on", on<Tw>([](const Tw& h) { return h.getRotary().getValue(0); }), 1.0 },
        { 4, 1016, 1, "rotary fast",
          on<Tw>([](const Tw& h) { return h.getRotary().getSpeaker()->getHornSpeed() > 0.62f; }), 1.0 },
        { 4, 1017, 1, "rotary stop",
          on<Tw>([](const Tw& h) { return h.getRotary().getSpeaker()->getHornSpeed() < 0.612f; }), 1.0 },
        { 4, 1018, 50, "horn slow rpm", on<Tw>([](const Tw& h) { return hornSlowRpm(h.getRotary()); }), 50.0 },
        { 4, 1019, 400, "horn fast rpm", on<Tw>([](const Tw& h) { return h.getRotary().getValue(4); }), 400.0 },
        { 4, 1020, 20, "horn accel", on<Tw>([](const Tw& h) { return h.getRotary().getValue(5); }), 20.0 },
        { 4, 1021, 21, "horn decel", on<Tw>([](const Tw& h) { return h.getRotary().getValue(6); }), 21.0 },
        { 4, 1022, 30, "bass slow rpm", on<Tw>([](const Tw& h) { return h.getRotary().getValue(7); }), 30.0 },
        { 4, 1023, 350, "bass fast rpm", on<Tw>([](const Tw& h) { return h.getRotary().getValue(8); }), 350.0 },
        { 4, 1024, 22, "bass accel", on<Tw>([](const Tw& h) { return h.getRotary().getValue(9); }), 22.0 },
        { 4, 1025, 23, "bass decel", on<Tw>([](const Tw& h) { return h.getRotary().getValue(10); }), 23.0 },
        { 4, 1026, 0, "rotary model 3", on<Tw>([](const Tw& h) { return h.getRotary().getModel(); }), 0.0 },
        { 4, 1027, 1, "amp switch", on<Tw>([](const Tw& h) { return h.getAmp().getSwitchTarget(); }), 1.0 },
        { 4, 1028, 31, "amp drive", on<Tw>([](const Tw& h) { return h.getAmp().getDrive(); }), 10.0 },
        { 4, 1030, 50, "amp level", on<Tw>([](const Tw& h) { return h.getAmp().getLevelTarget(); }),
          0.5 * cDspRotaryAmp::compensationOf(65) },
        { 4, 1031, 0, "amp low freq", on<Tw>([](const Tw& h) { return h.getAmp().getLowShelfHz(); }), 80.0 },
        { 4, 1032, 5, "amp low gain", on<Tw>([](const Tw& h) { return h.getAmp().getLowShelfDb(); }), 5.0 },
        { 4, 1033, 7, "amp high freq", on<Tw>([](const Tw& h) { return h.getAmp().getHighShelfHz(); }), 8000.0 },
        { 4, 1034, -4, "amp high gain", on<Tw>([](const Tw& h) { return h.getAmp().getHighShelfDb(); }), -4.0 },
        { 4, 1001, 1, "percussion trigger",
          on<Tw>([](const Tw& h) { return h.getPercussionEnvelope().getSectionIndex(); }), 1.0 },
        { 4, 1029, 40, "amp tone", on<Tw>([](const Tw& h) { return h.getAmp().getToneHz(); }), 4000.0 },
        // Vox (6).
        { 6, 1001, 8, "upper S", on<Vx>([](const Vx& h) { return h.getPreamplifier(0).getVolumeS(); }), 1.0 },
        { 6, 1002, 4, "upper M", on<Vx>([](const Vx& h) { return h.getPreamplifier(0).getVolumeM(); }), 0.1951 },
        { 6, 1003, 12, "lower S", on<Vx>([](const Vx& h) { return h.getPreamplifier(1).getVolumeS(); }), 1.0 },
        { 6, 1004, -1, "lower M", on<Vx>([](const Vx& h) { return h.getPreamplifier(1).getVolumeM(); }), 0.0 },
        { 6, 1005, 1, "pedal S", on<Vx>([](const Vx& h) { return h.getPreamplifier(2).getVolumeS(); }), 0.0509 },
        { 6, 1006, 7, "pedal M", on<Vx>([](const Vx& h) { return h.getPreamplifier(2).getVolumeM(); }), 0.7147 },
        { 6, 1007, 64, "expression value", on<Vx>([](const Vx& h) { return h.getOutputTarget(); }),
          (64.0 / 127) * (64.0 / 127) },
        { 6, 1008, 127, "expression minimum", on<Vx>([](const Vx& h) { return h.getOutputTarget(); }), 1.0 },
        { 6, 1009, 127, "send", on<Vx>([](const Vx& h) { return h.getSendGain(); }), 1.0 },
        { 6, 1010, 1, "vibrato on", on<Vx>([](const Vx& h) { return h.getVibrato().isOn(); }), 1.0 },
        { 6, 1011, 9, "vibrato mode", on<Vx>([](const Vx& h) { return h.getVibrato().getMode(); }), 5.0 },
        { 6, 1012, 1, "rotary on", on<Vx>([](const Vx& h) { return h.getRotary().getValue(0); }), 1.0 },
        { 6, 1013, 1, "rotary fast",
          on<Vx>([](const Vx& h) { return h.getRotary().getSpeaker()->getHornSpeed() > 0.62f; }), 1.0 },
        { 6, 1014, 1, "rotary stop", on<Vx>([](const Vx& h) { return h.getRotary().getValue(2); }), 1.0 },
        { 6, 1015, 40, "horn slow rpm", on<Vx>([](const Vx& h) { return hornSlowRpm(h.getRotary()); }), 40.0 },
        { 6, 1022, 25, "bass decel", on<Vx>([](const Vx& h) { return h.getRotary().getValue(10); }), 25.0 },
        { 6, 1023, 0, "rotary model 3", on<Vx>([](const Vx& h) { return h.getRotary().getModel(); }), 0.0 },
        { 6, 1024, 1, "amp switch", on<Vx>([](const Vx& h) { return h.getAmp().getSwitchTarget(); }), 1.0 },
        { 6, 1025, 11, "amp drive", on<Vx>([](const Vx& h) { return h.getAmp().getDrive(); }), 3.0 },
        { 6, 1028, 1, "amp low freq", on<Vx>([](const Vx& h) { return h.getAmp().getLowShelfHz(); }), 100.0 },
        { 6, 1031, 3, "amp high gain", on<Vx>([](const Vx& h) { return h.getAmp().getHighShelfDb(); }), 3.0 },
        { 6, 1016, 450, "horn fast rpm", on<Vx>([](const Vx& h) { return h.getRotary().getValue(4); }), 450.0 },
        { 6, 1017, 30, "horn accel", on<Vx>([](const Vx& h) { return h.getRotary().getValue(5); }), 30.0 },
        { 6, 1018, 31, "horn decel", on<Vx>([](const Vx& h) { return h.getRotary().getValue(6); }), 31.0 },
        { 6, 1019, 45, "bass slow rpm", on<Vx>([](const Vx& h) { return h.getRotary().getValue(7); }), 45.0 },
        { 6, 1020, 320, "bass fast rpm", on<Vx>([](const Vx& h) { return h.getRotary().getValue(8); }), 320.0 },
        { 6, 1021, 32, "bass accel", on<Vx>([](const Vx& h) { return h.getRotary().getValue(9); }), 32.0 },
        { 6, 1026, 20, "amp tone", on<Vx>([](const Vx& h) { return h.getAmp().getToneHz(); }), 2000.0 },
        { 6, 1027, 50, "amp level", on<Vx>([](const Vx& h) { return h.getAmp().getLevelTarget(); }),
          0.5 * cDspRotaryAmp::compensationOf(65) },
        { 6, 1029, -6, "amp low gain", on<Vx>([](const Vx& h) { return h.getAmp().getLowShelfDb(); }), -6.0 },
        { 6, 1030, 2, "amp high freq", on<Vx>([](const Vx& h) { return h.getAmp().getHighShelfHz(); }), 1500.0 },
        // Farfisa (7).
        { 7, 1001, 5, "spare switch", on<Ff>([](const Ff& h) { return h.getStoredValue(1001); }), 1.0 },
        { 7, 1007, 1, "bass 16'", on<Ff>([](const Ff& h) { return h.getSwitchTarget(1007); }), 1.0 },
        { 7, 1008, 1, "strings 16'", on<Ff>([](const Ff& h) { return h.getSwitchTarget(1008); }), 1.0 },
        { 7, 1009, 1, "flute 8'", on<Ff>([](const Ff& h) { return h.getSwitchTarget(1009); }), 1.0 },
        { 7, 1010, 1, "oboe 8'", on<Ff>([](const Ff& h) { return h.getSwitchTarget(1010); }), 1.0 },
        { 7, 1011, 1, "trumpet 8'", on<Ff>([](const Ff& h) { return h.getSwitchTarget(1011); }), 1.0 },
        { 7, 1012, 1, "strings 8'", on<Ff>([](const Ff& h) { return h.getSwitchTarget(1012); }), 1.0 },
        { 7, 1013, 1, "flute 4'", on<Ff>([](const Ff& h) { return h.getSwitchTarget(1013); }), 1.0 },
        { 7, 1014, 1, "strings 4' opens the 8' path", on<Ff>([](const Ff& h) { return h.getSwitchTarget(1012); }),
          1.0 },
        { 7, 1015, 1, "2 2/3'", on<Ff>([](const Ff& h) { return h.getSwitchTarget(1015); }), 1.0 },
        { 7, 1016, 1, "brilliance", on<Ff>([](const Ff& h) { return h.getStoredValue(1016); }), 1.0 },
        { 7, 1017, 1, "pedal bass", on<Ff>([](const Ff& h) { return h.getSwitchTarget(1017); }), 1.0 },
        { 7, 1018, 1, "pedal soft", on<Ff>([](const Ff& h) { return h.getPedalLevelTarget(); }), 0.27 },
        { 7, 1019, 1, "vibrato on", on<Ff>([](const Ff& h) { return h.getVibrato().isOn(); }), 1.0 },
        { 7, 1020, 4, "vibrato mode", on<Ff>([](const Ff& h) { return h.getVibrato().getMode(); }), 4.0 },
        { 7, 1021, 1, "rotary on", on<Ff>([](const Ff& h) { return h.getRotary().getValue(0); }), 1.0 },
        { 7, 1022, 1, "rotary fast",
          on<Ff>([](const Ff& h) { return h.getRotary().getSpeaker()->getHornSpeed() > 0.62f; }), 1.0 },
        { 7, 1024, 60, "horn slow rpm", on<Ff>([](const Ff& h) { return hornSlowRpm(h.getRotary()); }), 60.0 },
        { 7, 1031, 26, "bass decel", on<Ff>([](const Ff& h) { return h.getRotary().getValue(10); }), 26.0 },
        { 7, 1032, 0, "rotary model 3", on<Ff>([](const Ff& h) { return h.getRotary().getModel(); }), 0.0 },
        { 7, 1033, 0, "expression value", on<Ff>([](const Ff& h) { return h.getOutputTarget(); }), 0.0 },
        { 7, 1034, 127, "expression minimum", on<Ff>([](const Ff& h) { return h.getOutputTarget(); }), 1.0 },
        { 7, 1035, 127, "send", on<Ff>([](const Ff& h) { return h.getSendGain(); }), 1.0 },
        { 7, 1036, 1, "amp switch", on<Ff>([](const Ff& h) { return h.getAmp().getSwitchTarget(); }), 1.0 },
        { 7, 1037, 51, "amp drive", on<Ff>([](const Ff& h) { return h.getAmp().getDrive(); }), 20.0 },
        { 7, 1042, -20, "amp high freq clamps", on<Ff>([](const Ff& h) { return h.getAmp().getHighShelfHz(); }),
          800.0 },
        { 7, 1002, 1, "spare switch 2", on<Ff>([](const Ff& h) { return h.getStoredValue(1002); }), 1.0 },
        { 7, 1003, 1, "spare switch 3", on<Ff>([](const Ff& h) { return h.getStoredValue(1003); }), 1.0 },
        { 7, 1004, -3, "spare switch 4", on<Ff>([](const Ff& h) { return h.getStoredValue(1004); }), 0.0 },
        { 7, 1005, 1, "spare switch 5", on<Ff>([](const Ff& h) { return h.getStoredValue(1005); }), 1.0 },
        { 7, 1006, 1, "id 1006 ignored", on<Ff>([](const Ff& h) { return h.getStoredValue(1006); }), 0.0 },
        { 7, 1023, 1, "rotary stop", on<Ff>([](const Ff& h) { return h.getRotary().getValue(2); }), 1.0 },
        { 7, 1025, 380, "horn fast rpm", on<Ff>([](const Ff& h) { return h.getRotary().getValue(4); }), 380.0 },
        { 7, 1026, 12, "horn accel", on<Ff>([](const Ff& h) { return h.getRotary().getValue(5); }), 12.0 },
        { 7, 1027, 13, "horn decel", on<Ff>([](const Ff& h) { return h.getRotary().getValue(6); }), 13.0 },
        { 7, 1028, 33, "bass slow rpm", on<Ff>([](const Ff& h) { return h.getRotary().getValue(7); }), 33.0 },
        { 7, 1029, 390, "bass fast rpm", on<Ff>([](const Ff& h) { return h.getRotary().getValue(8); }), 390.0 },
        { 7, 1030, 14, "bass accel", on<Ff>([](const Ff& h) { return h.getRotary().getValue(9); }), 14.0 },
        { 7, 1038, 100, "amp tone", on<Ff>([](const Ff& h) { return h.getAmp().getToneHz(); }), 10000.0 },
        { 7, 1039, 0, "amp level", on<Ff>([](const Ff& h) { return h.getAmp().getLevelTarget(); }), 0.0 },
        { 7, 1040, 7, "amp low freq", on<Ff>([](const Ff& h) { return h.getAmp().getLowShelfHz(); }), 400.0 },
        { 7, 1041, 12, "amp low gain", on<Ff>([](const Ff& h) { return h.getAmp().getLowShelfDb(); }), 12.0 },
        { 7, 1043, -12, "amp high gain", on<Ff>([](const Ff& h) { return h.getAmp().getHighShelfDb(); }), -12.0 },
        // Pipe (8).
        { 8, 1001, 64, "expression value", on<Pp>([](const Pp& h) { return h.getOutputTarget(); }),
          (64.0 / 127) * (64.0 / 127) },
        { 8, 1002, 127, "expression minimum", on<Pp>([](const Pp& h) { return h.getOutputTarget(); }), 1.0 },
        { 8, 1003, 127, "send", on<Pp>([](const Pp& h) { return h.getSendGain(); }), 1.0 },
        { 8, 1004, 1, "tremulant on", on<Pp>([](const Pp& h) { return h.getTremulant().isOn(); }), 1.0 },
        { 8, 1005, 3, "tremulant type", on<Pp>([](const Pp& h) { return h.getTremulant().getType(); }), 3.0 },
        { 8, 1005, 9, "tremulant type clamps", on<Pp>([](const Pp& h) { return h.getTremulant().getType(); }), 5.0 },
        { 8, 1006, 20, "brilliance clamps", on<Pp>([](const Pp& h) { return h.getBrilliance().getBrilliance(); }),
          12.0 },
        // Classic (5), the layout of one effect block.
        { 5, 0, 22, "effect type", on<Cl>([](const Cl& h) { return h.getEffectType(); }), 22.0 },
        { 5, 0, 23, "unknown type", on<Cl>([](const Cl& h) { return h.getEffectType(); }), 0.0 },
        { 5, 100, 1, "tremulant switch dropped while the type is not 22",
          on<Cl>([](const Cl& h) { return h.getEffectType(); }), 0.0 },
        { 5, 3, 64, "send", on<Cl>([](const Cl& h) { return h.getSendGain(); }), (64.0 / 127) * (64.0 / 127) * 0.5 },
    };
    return table;
}
} // namespace

// One row per parameter: sent through the engine's queue, it reaches the stage it is routed to.
TEST_F(OrganHosts, ParametersReachTheirStages)
{
    for (const Route& route : routes())
    {
        SCOPED_TRACE(std::to_string(route.host) + " " + std::to_string(route.id) + " " + route.what);
        // A new host for each row, so no earlier row can have set the value that is read here.
        auto plugin = playing(route.host);
        plugin->effectParameterChange(route.id, route.value);
        // The change is only queued until this render commits it. Two blocks are enough for the
        // targets and settings in the table; rows about gliding amounts mostly read the target and
        // not the present value.
        render(2);
        cDspEffect* host = plugin->getDspEffect();
        ASSERT_NE(host, nullptr);
        // The small tolerance allows for float arithmetic and for expected values written with
        // four decimals.
        EXPECT_NEAR(route.read(*host), route.expected, 1e-5);
        releaseAndDrain(plugin);
    }
}

// The speed switch glides the horn from slow to fast; stop brings both rotors to rest. The
// stored speeds reach a speaker when the model changes; until then it turns at its own.
TEST_F(OrganHosts, RotarySpeedSwitchMovesTheRotors)
{
    struct Case
    {
        int host;
        // The first of a run of ids: the rotary switch, then fast at + 1 and stop at + 2.
        int firstRotaryId;
        const char* name;
    };
    for (const Case c : { Case { 4, 1015, "tone wheel" }, Case { 6, 1012, "vox" }, Case { 7, 1021, "farfisa" } })
    {
        SCOPED_TRACE(c.name);
        // Model 1 leaves the speaker as it was made, with its own speeds. Model 0 is a change, so
        // that speaker turns at the speeds stored in the host. The two rounds expect different
        // numbers for this reason.
        for (int model : { 1, 0 })
        {
            auto plugin = playing(c.host);
            // The model parameter has the same distance from the rotary switch on the three hosts:
            // 1015 + 11 = 1026, 1012 + 11 = 1023 and 1021 + 11 = 1032.
            const int modelId = c.host == 4 ? 1026 : c.host == 6 ? 1023 : 1032;
            plugin->effectParameterChange(modelId, model);
            if (c.host == 7)
                plugin->effectParameterChange(1009, 1); // flute 8' on the second line
            plugin->effectParameterChange(c.firstRotaryId, 1);
            render(2);
            // Fetched after the model change has been rendered, because that change decides which
            // speaker is in use. The later readings go through this one pointer, so the model must
            // not be changed again.
            const cDspRotarySpeakerBase* speaker = nullptr;
            if (auto* tw = dynamic_cast<cDspEffectToneWheel*>(plugin->getDspEffect()))
                speaker = tw->getRotary().getSpeaker();
            else if (auto* vx = dynamic_cast<cDspEffectVox*>(plugin->getDspEffect()))
                speaker = vx->getRotary().getSpeaker();
            else if (auto* ff = dynamic_cast<cDspEffectFarfisa*>(plugin->getDspEffect()))
                speaker = ff->getRotary().getSpeaker();
            ASSERT_NE(speaker, nullptr);
            const bool stored = model == 0;
            // The stored slow speed is 37 rpm, or 37 / 60 = 0.6167 turns per second, against 0.612
            // for the speaker's own. The tolerance of 1e-6 keeps the two well apart.
            EXPECT_NEAR(speaker->getHornSpeed(), stored ? 37.0f / 60.0f : 0.612f, 1e-6f);
            plugin->effectParameterChange(c.firstRotaryId + 1, 1);
            // 1.5 s are 1125 blocks of 64 samples at 48 kHz, and two more leave room for rounding.
            // By then the horn must have arrived at its fast speed, while the bass is still on its
            // way.
            const Output fast = render(static_cast<int>(1.5f * 48000.0f / 64.0f) + 2);
            EXPECT_NEAR(speaker->getHornSpeed(), stored ? 411.0f / 60.0f : 6.849f, 1e-6f);
            // The bass accelerates over 6 s: a quarter of the way.
            EXPECT_NEAR(speaker->getBassSpeed(), stored ? 0.5667f + 0.25f * (6.45f - 0.5667f) : 2.04f, 0.02f);
            EXPECT_TRUE(allFinite(fast));
            EXPECT_GT(peakOf(fast.left), 0.01f) << "the note sounds through the host";
            plugin->effectParameterChange(c.firstRotaryId + 2, 1);
            // 6 s are 4500 blocks, long enough for the slower bass rotor as well. Both speeds must
            // then be exactly 0, so the glide has to end at rest and not just come close to it.
            render(static_cast<int>(6.0f * 48000.0f / 64.0f) + 2);
            EXPECT_EQ(speaker->getHornSpeed(), 0.0f);
            EXPECT_EQ(speaker->getBassSpeed(), 0.0f);
            releaseAndDrain(plugin);
        }
    }
}

// Every host sounds its note, finite on both sides, and leaves after its release.
TEST_F(OrganHosts, EachHostSoundsAndLeavesWithItsLines)
{
    // Host 5 is made here by its number and belongs to its model, so it has to leave like the
    // others. It is the same type that the shared-host tests get from the engine, where it stays.
    for (int hostId : { 4, 5, 6, 7, 8 })
    {
        SCOPED_TRACE(hostId);
        auto plugin = playing(hostId);
        if (hostId == 7)
            plugin->effectParameterChange(1009, 1); // flute 8' on the second line
        // 200 blocks are about 0.27 s at 48 kHz, during which the note is still held.
        const Output out = render(200);
        EXPECT_TRUE(allFinite(out));
        EXPECT_GT(peakOf(out.left), 0.01f);
        EXPECT_GT(peakOf(out.right), 0.01f);
        releaseAndDrain(plugin);
    }
}

// Program changes across the hosts: each new model's host starts as the old one is released;
// none stays behind, and every line comes back.
TEST_F(OrganHosts, ProgramChangeCyclesLeaveNoHostAndNoLine)
{
    CapturedLog log({ 3 });
    const int hosts[] = { 4, 5, 6, 7, 8 };
    std::unique_ptr<HostPlugin> current;
    int firstLine = -1;
    for (int cycle = 0; cycle < 40; ++cycle)
    {
        // The new model plays before the old one is disconnected, so two hosts overlap in each
        // change after the first and the new one must find free lines while the old one still has
        // its own.
        auto next = playing(hosts[cycle % 5]);
        // Remembers the first line that host 4 got from the untouched engine, for the comparison
        // at the end.
        if (firstLine < 0)
            firstLine = next->getDspEffect()->getInputBus()[0];
        if (current != nullptr)
        {
            // The note of the old model is still held here: no key-off is sent, so the disconnect
            // alone must make its voice and host go.
            current->disconnect(&m_channel);
            current.reset();
        }
        current = std::move(next);
        EXPECT_TRUE(allFinite(render(24)));
        // A released host may sound on for a while. The bound allows about 400 blocks of that: at
        // 24 blocks a cycle, 400 / 24 = 16 old hosts, plus two for the change itself, make 18.
        // With 40 cycles, hosts that never left would go past it.
        ASSERT_LE(hostCount(), 2 + 400 / 24) << cycle;
    }
    releaseAndDrain(current);
    EXPECT_TRUE(log.lines().empty());
    // The same host type as in the first cycle, now on a drained engine. Getting the same first
    // line again shows that the allocation is back where it began; a line lost in between could
    // shift it.
    auto last = playing(4);
    EXPECT_EQ(last->getDspEffect()->getInputBus()[0], firstLine);
    releaseAndDrain(last);
}

TEST(OrganHostIds, CreateTheirHosts)
{
    struct Case
    {
        int id;
        const char* name;
    };
    for (const Case& c :
         { Case { 4, "Tone Wheel" }, Case { 6, "Vox Continental" }, Case { 7, "Farfisa" }, Case { 8, "Pipe Organ" } })
    {
        // This host is never given to a renderer, so the test owns it and the unique_ptr deletes
        // it.
        std::unique_ptr<cDspEffect> host(createDspEffect(c.id));
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->getName(), c.name);
        EXPECT_FALSE(host->isShared());
    }
}

// Every model of one engine that asks for the shared host gets the same one; program changes
// only forget it, it stays in the effect list exactly once and keeps sounding for the next
// model.
TEST_F(OrganHosts, SharedHostOutlivesProgramChangesWithinItsEngine)
{
    CapturedLog log({ 3 });
    auto first = std::make_unique<SharedHostPlugin>();
    first->connect(&m_channel);
    cDspEffect* host = first->getDspEffect();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->isShared());
    // No note has been played yet. An ordinary host is started by its first voice, but the shared
    // one must be in the effect list already.
    render(1);
    EXPECT_EQ(hostCount(), 1) << "the engine took it when it was made";
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        // The next model connects while the previous one is still connected, as in a real program
        // change, and must be given the very host that is already running.
        auto next = std::make_unique<SharedHostPlugin>();
        next->connect(&m_channel);
        EXPECT_EQ(next->getDspEffect(), host) << cycle;
        next->keyOn(60, 100);
        // The old model goes while the new one's note is sounding through the same host. If this
        // released the host, the peak check below would find silence or the count would drop.
        first->disconnect(&m_channel);
        first = std::move(next);
        const Output out = render(30);
        EXPECT_GT(peakOf(out.left), 0.01f) << cycle;
        EXPECT_TRUE(allFinite(out));
        EXPECT_EQ(hostCount(), 1) << cycle;
        // first is the new model by now. Its key goes up after the measurement, so the next
        // cycle's peak comes mainly from the next model's own note.
        first->keyOff(60, 0);
    }
    first->disconnect(&m_channel);
    // Gives a released host time to leave, the same 400 blocks that the program-change test allows
    // for. The count must still be 1 with no model connected.
    render(400);
    EXPECT_EQ(hostCount(), 1) << "no model released it";
    EXPECT_TRUE(log.lines().empty()) << log.text();
}

// Another engine has its own shared host: the old engine's never reaches its models.
TEST(OrganSharedHost, EachEngineHasItsOwn)
{
    // One bank serves both engines. It is declared before them so that it outlives the last render
    // in each channel's destructor.
    InstrumentTestBank bank;
    bank.addZone("Tone");
    cXPreset* preset = bank.finish();
    cDspEffect* firstHost = nullptr;
    {
        FakeChannel channel;
        channel.m_preset = preset;
        // Declared after the channel and so destroyed before it, since a channel must outlive the
        // models connected to it. The end of this block then destroys the whole first engine.
        SharedHostPlugin plugin;
        plugin.connect(&channel);
        firstHost = plugin.getDspEffect();
        ASSERT_NE(firstHost, nullptr);
        plugin.disconnect(&channel);
    }
    FakeChannel rebuilt;
    rebuilt.m_preset = preset;
    SharedHostPlugin plugin;
    plugin.connect(&rebuilt);
    ASSERT_NE(plugin.getDspEffect(), nullptr);
    // The host is looked up in the new engine's own shared map, under a name that ends in the
    // host's number. Comparing it with firstHost would prove nothing, because a new host may be
    // placed at the address the old one had.
    EXPECT_EQ(rebuilt.getSharedObject("DspEffect/5")->get<cDspEffect>(), plugin.getDspEffect());
    // One model is connected, so there is one user; a count carried over from the first engine
    // would show here.
    EXPECT_EQ(rebuilt.getSharedObject("DspEffect/5")->m_userCount, 1);
    rebuilt.render(1);
    EXPECT_EQ(rebuilt.getAudioProcessor()->getEffectsJobCount(), 2) << "the master reverb and the new host";
    plugin.disconnect(&rebuilt);
}

// Without an engine no host is made.
TEST(OrganSharedHost, NoEngineNoHost)
{
    // A null container is a valid argument and gives null, so a caller has to expect that there
    // may be no host.
    EXPECT_EQ(getSharedDspEffect(nullptr, kDspEffectClassic), nullptr);
}
