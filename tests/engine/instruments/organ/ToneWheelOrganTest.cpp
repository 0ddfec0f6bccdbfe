/*
 * Tests the tone wheel organ at two levels. The plain tests check the tables that map a key and
 * drawbar to a wheel number, and the drawbar levels. The fixture tests play the organ through the
 * synth and look at which wheels run, what gains their voices got, what was logged and what the
 * rendered audio contains. Drawbars, leakage and percussion are set through parameterChange() of
 * the manual on channel 0. Parameter 51 is set to 0 wherever a test expects an exact set of
 * wheels, since leakage starts further ones.
 */
#include "cPluginCommonToneWheel.h"
#include "cPluginManualToneWheel.h"

#include "SynthModelFixture.h"
#include "cPluginType.h"
#include "cSynthVoice.h"

#include <cmath>
#include <set>

namespace
{
constexpr int kWheelTag = 23;
constexpr int kHumTag = 26;
constexpr int kKeyOnBurstTag = 27;
constexpr double kPi = 3.14159265358979323846;
// Programs 3, 4 and 5: the Upper, Lower and Pedal manuals of the organ at program / 3 = 1 (the
// channels start on program 0, which selecting again would keep).
constexpr int kFirstProgram = 3;

// Drawbar intervals in semitones, 16' first.
constexpr int kIntervals[9] = { -12, 7, 0, 12, 19, 24, 28, 31, 36 };

// One organ of its own per test: wheel tones from one looping sine (480 Hz at key 60), the
// hum and the key-click bursts.
class ToneWheelOrgan : public SynthModelFixture
{
protected:
    // Call it once per test, before any other helper, because it adds the sounds and presets to
    // the bank and then loads it. Presets for all three manuals are made, but only the first
    // `channels` of them are selected, so by default just the Upper plays.
    void startOrgan(int subType = 0, int channels = 1)
    {
        const int wheel = m_bank.addSine("Wheel");
        const int hum = m_bank.addSine("Hum", 90);
        const int burst = m_bank.addSine("Burst", 80);
        for (int manual = 0; manual < 3; ++manual)
        {
            TestBank::Preset& preset = m_bank.addPreset("Organ", kFirstProgram + manual)
                                           .pluginType(kPluginTypeToneWheelOrgan)
                                           .pluginSubType(subType);
            preset.addZone(wheel).tag(kWheelTag);
            preset.addZone(hum).tag(kHumTag);
            preset.addZone(burst).tag(kKeyOnBurstTag).oneShot();
        }
        m_font = m_bank.load();
        ASSERT_NE(m_font, nullptr);
        m_synth.addFont(m_font.get());
        for (int channel = 0; channel < channels; ++channel)
            m_synth.onProgramChange(cMidiEventProgramChange(channel, kFirstProgram + channel));
        ASSERT_NE(manual(0), nullptr);
        ASSERT_NE(organ(), nullptr);
    }

    cPluginManualToneWheel* manual(int channel) const { return model<cPluginManualToneWheel>(channel); }
    // The cast gives null when the shared part is not a tone wheel organ; startOrgan() checks this
    // once for the tests.
    cPluginCommonToneWheel* organ() const { return dynamic_cast<cPluginCommonToneWheel*>(manual(0)->getCommon()); }
    void prm(int id, int value) { manual(0)->parameterChange(id, value); }
    // Takes nine digits, one per drawbar with the 16' first, and sends them as parameters 0 to 8.
    // "888000000" pulls the first three fully out and pushes the rest in.
    void registration(const char* bars)
    {
        for (int i = 0; i < 9; ++i)
            prm(i, bars[i] - '0');
    }
    std::set<int> runningWheels() const
    {
        std::set<int> wheels;
        // Wheel numbers start at 1, so the loop includes kWheelCount itself.
        for (int n = 1; n <= cToneGenerator::kWheelCount; ++n)
        {
            if (organ()->getWheel(n).m_running)
                wheels.insert(n);
        }
        return wheels;
    }
    // The gains the wheel's voice was given, outputs 0, 1 and 2.
    std::vector<float> voiceGains(int wheel) const
    {
        const cToneWheel& w = organ()->getWheel(wheel);
        // A wheel without a voice gives an empty vector, so check the size or be sure that the
        // wheel runs before indexing.
        if (w.m_voiceCount == 0)
            return {};
        const float* lines = w.m_voices[0].m_voice->m_lineLevel;
        return { lines[0], lines[1], lines[2] };
    }
};

// Has the wheel add up its contacts afresh and returns one output, independent of the gain its
// voice was last given.
float sumsOf(cToneWheel& wheel, int output)
{
    float sums[3];
    wheel.computeSums(sums);
    return sums[output];
}
} // namespace

TEST(ToneWheelGenerator, OwnWheelsFollowTheFootagesWithFoldBackAtBothEnds)
{
    for (int key = 21; key <= 108; ++key)
    {
        for (int c = 0; c < 9; ++c)
        {
            // The wheel before folding: key 60 lies at 37, and each drawbar adds its interval to
            // that.
            const int raw = key - 23 + kIntervals[c];
            const int wheel = manualContactWheel(key, c);
            EXPECT_GE(wheel, 13) << key << "/" << c;
            EXPECT_LE(wheel, 91) << key << "/" << c;
            // The remainder of a negative number is negative in C++, so 12 is added before the
            // second remainder to bring it into 0 to 11.
            EXPECT_EQ(((wheel - raw) % 12 + 12) % 12, 0) << "the same pitch class " << key << "/" << c;
            // Outside 13 to 91 the wheel moves by the fewest whole octaves that bring it back. Key
            // 21 on the 16' gives raw -14, and 27 steps short rounds up to 36, so wheel 22. Key
            // 108 on the 1' gives raw 121, and 30 steps over also rounds up to 36, so wheel 85.
            if (raw >= 13 && raw <= 91)
                EXPECT_EQ(wheel, raw) << "no fold inside the wheels " << key << "/" << c;
            else
                EXPECT_EQ(std::abs(wheel - raw), raw < 13 ? ((13 - raw + 11) / 12) * 12 : ((raw - 91 + 11) / 12) * 12);
        }
    }
    const int key60[9] = { 25, 44, 37, 49, 56, 61, 65, 68, 73 };
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(manualContactWheel(60, c), key60[c]) << c;
    EXPECT_EQ(manualContactWheel(36, 0), 13) << "the 16' folds back in the lowest octave";
    EXPECT_EQ(manualContactWheel(36, 2), 13);
    EXPECT_EQ(manualContactWheel(21, 0), 22);
    EXPECT_EQ(manualContactWheel(108, 8), 85) << "the 1' folds back at the top";
    // Pedal: 16' from an octave below the key, positions without a list.
    EXPECT_EQ(pedalContactWheel(36, 0, 0), 1);
    // Wheels count from 1, so 0 means that this position has no wheel. The pedal also reaches
    // wheel 1, where the same key and footage on a manual folds up to 13.
    EXPECT_EQ(pedalContactWheel(36, 0, 1), 0);
    EXPECT_EQ(pedalContactWheel(36, 0, 2), 13);
    EXPECT_EQ(pedalContactWheel(36, 0, 7), 44);
    EXPECT_EQ(pedalContactWheel(30, 1, 0), 0);
    EXPECT_EQ(pedalContactWheel(48, 1, 1), 32);
}

TEST(ToneWheelGenerator, BusBarPositionsAndWheelPitches)
{
    cBusBar bar;
    // The return value tells whether the position changed. Out-of-range input stops at the ends: 9
    // becomes 8, and -1 becomes 0.
    EXPECT_TRUE(bar.setPosition(9));
    EXPECT_EQ(bar.m_position, 8);
    EXPECT_FLOAT_EQ(bar.m_level, 1.0f);
    EXPECT_FALSE(bar.setPosition(8)) << "unchanged";
    bar.setPosition(1);
    // Position 8 is 0 dB and position 1 is -21 dB, a level of about 0.089. Position 0 is exact
    // silence, not one more step down.
    EXPECT_NEAR(20.0 * std::log10(bar.m_level), -21.0, 1e-4);
    bar.setPosition(-1);
    EXPECT_EQ(bar.m_position, 0);
    EXPECT_EQ(bar.m_level, 0.0f);
    EXPECT_STREQ(cToneWheelType::forSubType(0).getName(), "C3");
    EXPECT_STREQ(cToneWheelType::forSubType(1).getName(), "A100");
    EXPECT_STREQ(cToneWheelType::forSubType(2).getName(), "MUTE");
    // A negative subtype gives the same silent type as subtype 2.
    EXPECT_STREQ(cToneWheelType::forSubType(-1).getName(), "MUTE");
}

TEST_F(ToneWheelOrgan, ARegistrationStartsExactlyTheWheelsOfTheKeysContactsAtTheirBusSums)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    EXPECT_STREQ(organ()->getSetName(), "C3");
    prm(51, 0); // no leakage: only the own wheels
    registration("888000000");
    on(60, 100);
    EXPECT_EQ(runningWheels(), (std::set<int> { 25, 44, 37 }));
    const cManualKeyboard& upper = organ()->getKeyboard(0);
    // The key array starts at key 21, so key 60 is entry 39.
    const cContactKey& key = upper.m_keys[60 - 21];
    for (int c : { 0, 1, 2 })
    {
        // Link 0 of a contact is its own wheel; with leakage off nothing else adds to the sum.
        const cToneWheelLeakage& own = key.m_contacts[c].m_links[0];
        cToneWheel& wheel = organ()->getWheel(own.m_wheel->m_number);
        // One contact's share is the product of the wheel's level, the link's gain, the drawbar's
        // level and the bar's gain. Each of the three wheels has a single contact here, so that
        // product is the whole voice gain.
        const float expected = wheel.m_level * own.m_gain * upper.m_busBars[c].m_level * upper.m_busBars[c].m_gain;
        ASSERT_EQ(voiceGains(wheel.m_number).size(), 3u) << c;
        EXPECT_FLOAT_EQ(voiceGains(wheel.m_number)[0], expected) << "output 0 of the Upper's own wheel " << c;
        EXPECT_EQ(voiceGains(wheel.m_number)[1], 0.0f);
        EXPECT_EQ(voiceGains(wheel.m_number)[2], 0.0f);
    }
    EXPECT_GT(render(8), 0.001f);
}

TEST_F(ToneWheelOrgan, KeysSharingAWheelShareItsVoice)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    prm(51, 0);
    registration("008800000"); // 8' and 4'
    on(60);                    // wheels 37, 49
    on(72);                    // wheels 49, 61
    EXPECT_EQ(runningWheels(), (std::set<int> { 37, 49, 61 }));
    EXPECT_EQ(organ()->getWheel(49).m_voiceCount, 1) << "one voice for the shared wheel";
    const float both = voiceGains(49)[0];
    CapturedLog log({ 1 });
    off(60);
    // Wheel 49 loses the 4' contact of key 60 but keeps the 8' contact of key 72, so its voice
    // goes on at a lower gain.
    EXPECT_LT(voiceGains(49)[0], both) << "one key less: quieter";
    EXPECT_GT(voiceGains(49)[0], 0.0f);
    off(72);
    EXPECT_TRUE(runningWheels().empty());
    // Three wheels and three releases: 37 ended with the first key, 49 and 61 with the second.
    EXPECT_EQ(releasedVoices(log.lines(), "Wheel"), 3);
}

TEST_F(ToneWheelOrgan, DrawbarsPulledLaterStartTheHeldKeysWheels)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    prm(51, 0);
    registration("000000000");
    on(60);
    EXPECT_TRUE(runningWheels().empty()) << "contacts closed, no drawbar out";
    // The contacts of a held key stay closed, so pulling a drawbar starts its wheel without a new
    // key press: 37 + 36 = 73.
    prm(8, 8); // 1'
    EXPECT_EQ(runningWheels(), (std::set<int> { 73 }));
}

TEST_F(ToneWheelOrgan, LeakageFollowsItsParameterOnTheManualsOnly)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    registration("800000000");
    // The scale has two slopes around 64. Below it a step is 0.375 dB, so 1 gives 63 x 0.375 =
    // 23.625 dB down; above it a step is 0.09375 dB, so 127 gives about 5.906 dB up.
    prm(51, 64); // 0 dB
    EXPECT_FLOAT_EQ(organ()->getLeakageDb(), 0.0f);
    on(60);
    EXPECT_EQ(runningWheels().count(73), 1u) << "the shaft partner of wheel 25 leaks in";
    // No pulled drawbar of key 60 leads to wheel 73, so its sum is leakage alone and must follow
    // the parameter decibel for decibel.
    const float leak = sumsOf(organ()->getWheel(73), 0);
    prm(51, 1);
    EXPECT_FLOAT_EQ(organ()->getLeakageDb(), -23.625f);
    EXPECT_NEAR(20.0 * std::log10(sumsOf(organ()->getWheel(73), 0) / leak), -23.625, 0.01);
    prm(51, 127);
    EXPECT_NEAR(organ()->getLeakageDb(), 5.906f, 1e-3);
    prm(51, 0);
    EXPECT_EQ(runningWheels(), (std::set<int> { 25 })) << "no leakage at 0";
    // The pedal's links ignore the leakage control.
    const cManualKeyboard& pedal = organ()->getKeyboard(2);
    // Leakage was just set to 0, so a pedal link tied to that control would no longer show level
    // 1.
    for (int k = 0; k < pedal.m_keyCount; ++k)
    {
        for (int c = 0; c < pedal.m_keys[k].m_contactCount; ++c)
        {
            const cContact& contact = pedal.m_keys[k].m_contacts[c];
            for (int i = 0; i < contact.m_linkCount; ++i)
                ASSERT_EQ(contact.m_links[i].m_control->m_level, 1.0f);
        }
    }
}

TEST_F(ToneWheelOrgan, PercussionTakesThe4FootBarAndTriggersOnTheFirstKeyOnly)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    prm(51, 0);
    // The 8', 4' and 1' are out, which for key 60 means wheels 37, 49 and 73. The percussion then
    // takes two of these bars away from normal duty.
    registration("008800008");
    prm(9, 1);
    const cManualKeyboard& upper = organ()->getKeyboard(0);
    EXPECT_EQ(upper.m_busBars[3].m_type, 1) << "the 4' feeds the percussion";
    EXPECT_EQ(upper.m_busBars[8].m_type, 3) << "the 1' falls silent";
    EXPECT_FALSE(organ()->isPercussionTriggered());
    on(60);
    EXPECT_TRUE(organ()->isPercussionTriggered());
    EXPECT_GT(voiceGains(49)[1], 0.0f) << "the 4' wheel reaches output 1";
    EXPECT_EQ(runningWheels().count(73), 0u) << "no 1'";
    // Key 64 goes down before key 60 comes up, so at no point are all keys released and the
    // trigger stays used.
    on(64);
    off(60);
    EXPECT_TRUE(organ()->isPercussionTriggered()) << "legato: still the first trigger";
    off(64);
    EXPECT_FALSE(organ()->isPercussionTriggered()) << "re-armed with every key up";
    // Moves the percussion from bar 3 to bar 4 and gives bar 3 back its normal type.
    prm(12, 1);
    EXPECT_EQ(upper.m_busBars[3].m_type, 0);
    EXPECT_EQ(upper.m_busBars[4].m_type, 1) << "the third harmonic";
}

TEST_F(ToneWheelOrgan, ManualVolumeSilencesOneManualAndTheHumFollowsTheWheels)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    prm(51, 0);
    registration("008000000");
    CapturedLog log({ 1 });
    on(60);
    EXPECT_FALSE(linesWith(log.lines(), "Hum Noise On").empty());
    EXPECT_TRUE(organ()->getHum().m_on);
    // Key 60 stays down through both controller changes, so the wheels that return at 127 come
    // from the held key and not from a new key-on.
    cc(7, 0);
    EXPECT_TRUE(runningWheels().empty()) << "controller 7 at 0 silences the manual";
    cc(7, 127);
    EXPECT_FALSE(runningWheels().empty());
    off(60);
    EXPECT_FALSE(organ()->getHum().m_on);
}

TEST_F(ToneWheelOrgan, ThreeManualsOnThreeChannelsShareOneOrganInAnyTeardownOrder)
{
    // Each order ends on a different channel, so each manual is once the last to let go of the
    // shared organ.
    const int orders[][3] = { { 0, 1, 2 }, { 2, 0, 1 }, { 1, 2, 0 } };
    ASSERT_NO_FATAL_FAILURE(startOrgan(0, 3));
    for (const auto& order : orders)
    {
        // Selects the manuals again, since the previous round left all three channels on the mute
        // model.
        for (int channel = 0; channel < 3; ++channel)
            m_synth.onProgramChange(cMidiEventProgramChange(channel, kFirstProgram + channel));
        ASSERT_NE(manual(1), nullptr);
        ASSERT_NE(manual(2), nullptr);
        cPluginCommonBase* common = manual(0)->getCommon();
        ASSERT_NE(common, nullptr);
        EXPECT_EQ(manual(1)->getCommon(), common);
        EXPECT_EQ(manual(2)->getCommon(), common);
        EXPECT_EQ(manual(1)->getManualIndex(), 1);
        EXPECT_EQ(manual(2)->getManualIndex(), 2);
        m_synth.onNoteOn(cMidiEventNoteOn(1, 48, 100));
        render(4);
        m_synth.onNoteOff(cMidiEventNoteOff(1, 48, 64));
        // Counted while the organ still exists, as the figure that the teardown must bring down.
        const int effects = m_synth.getEffectsJobCount();
        CapturedLog log({ 1 });
        for (int channel : order)
            m_synth.onProgramChange(cMidiEventProgramChange(channel, 9)); // no preset: the mute model
        render(400);
        // Exactly one deletion: the first two manuals to leave must not take the organ with them,
        // and the last one must.
        EXPECT_EQ(linesWith(log.lines(), "Delete cPluginCommonToneWheel").size(), 1u);
        EXPECT_LT(m_synth.getEffectsJobCount(), effects) << "the organ's host left the effects list";
    }
}

TEST_F(ToneWheelOrgan, FullRegistrationPeaksAtTheFootagesFrequencies)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    prm(51, 0);
    registration("888000000");
    on(60);
    // These blocks are played but not kept, so the recording starts after the onset of the notes.
    render(32);
    constexpr int kBlocks = 200;
    std::vector<float> left;
    float l[kDspBlockSize];
    float r[kDspBlockSize];
    float* outputs[2] = { l, r };
    for (int b = 0; b < kBlocks; ++b)
    {
        m_processor.process(outputs, kDspBlockSize);
        left.insert(left.end(), l, l + kDspBlockSize);
    }
    // Power at a single frequency, found by correlating the recording with a cosine and a sine.
    // Unlike the bins of an FFT, this allows any frequency, which the scan in cents needs.
    auto power = [&](double hz) {
        double re = 0.0;
        double im = 0.0;
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            // A Hann window fades both ends of the recording, which keeps the other two footages
            // from spilling into the frequency being measured.
            const double w =
                0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(left.size()));
            re += w * left[i] * std::cos(2.0 * kPi * hz * static_cast<double>(i) / 48000.0);
            im += w * left[i] * std::sin(2.0 * kPi * hz * static_cast<double>(i) / 48000.0);
        }
        return re * re + im * im;
    };
    const double base = TestBank::sineHz(100); // key 60
    for (int interval : { -12, 7, 0 })
    {
        // From 480 Hz at key 60 the three footages should lie at 240, about 719.2 and 480 Hz.
        const double expected = base * std::pow(2.0, interval / 12.0);
        double bestCents = 0.0;
        double bestPower = 0.0;
        // Scans 40 cents to either side in steps of one cent and keeps the strongest, which may be
        // at most 3 cents off.
        for (int cents = -40; cents <= 40; ++cents)
        {
            const double p = power(expected * std::pow(2.0, cents / 1200.0));
            if (p > bestPower)
            {
                bestPower = p;
                bestCents = cents;
            }
        }
        EXPECT_LE(std::abs(bestCents), 3.0) << "footage " << interval;
        // A peak: a semitone to either side the spectrum is far lower.
        for (int side : { -100, 100 })
        {
            const double beside = power(expected * std::pow(2.0, side / 1200.0));
            EXPECT_GT(bestPower, 10.0 * beside) << "footage " << interval << ": " << bestPower << " against " << beside;
        }
    }
}

TEST_F(ToneWheelOrgan, KeyClickBurstsAroundKey60AtALevelFromTheBarsAndTheirVolume)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    prm(51, 0);
    registration("008000000");
    std::set<int> keys;
    CapturedLog log({ 1 });
    // The burst's key varies from one press to the next, so one press would prove little; sixty
    // give the range and spread checks enough draws.
    for (int i = 0; i < 60; ++i)
    {
        on(60, 100);
        off(60, 100);
        render();
    }
    const Lines lines = log.lines();
    const Lines bursts = startedVoices(lines, "Burst");
    EXPECT_EQ(bursts.size(), 60u) << "one key-on burst per key-on";
    EXPECT_EQ(linesWith(lines, "Organ Burst Noise On").size(), 60u);
    for (const std::string& burst : bursts)
    {
        // An entry reads like "57(127)": the key stands before the bracket and the velocity inside
        // it.
        const int key = std::stoi(burst.substr(0, burst.find('(')));
        EXPECT_GE(key, 54);
        EXPECT_LE(key, 65);
        EXPECT_EQ(burst.substr(burst.find('(')), "(127)");
        keys.insert(key);
    }
    // The range 54 to 65 holds twelve keys, and at least seven of them must turn up.
    EXPECT_GT(keys.size(), 6u) << "the key is drawn at random";

    registration("000000000");
    CapturedLog silent({ 1 });
    on(60);
    EXPECT_TRUE(startedVoices(silent.lines(), "Burst").empty()) << "no drawbar out: the bars sum to 0, no burst";
}

// Clearing the channel with keys held: the organ releases its wheels and hum, so its host
// finishes and leaves the effects list (bounded wait).
TEST_F(ToneWheelOrgan, ClearingTheChannelWithKeysHeldLetsTheEffectUnitFinish)
{
    ASSERT_NO_FATAL_FAILURE(startOrgan());
    // Leakage is left at its starting value here, so the number of running wheels is not fixed in
    // advance.
    registration("888000000");
    on(60);
    on(64);
    render(8);
    ASSERT_TRUE(organ()->getHum().m_on);
    ASSERT_EQ(m_synth.getEffectsJobCount(), 2);
    ASSERT_GT(m_synth.getPolyphonyJobCount(), 0);
    CapturedLog log({ 1 });
    m_synth.detachChannels();
    m_processor.commit();
    // The limit turns an organ that never finishes into a failed check below instead of an endless
    // loop.
    for (int blocks = 0; blocks < 100000 && m_synth.getEffectsJobCount() > 1; ++blocks)
        render();
    EXPECT_EQ(m_synth.getEffectsJobCount(), 1) << "only the master reverb is left";
    EXPECT_EQ(m_synth.getPolyphonyJobCount(), 0);
    const Lines lines = log.lines();
    // Compares the released voices with the organ's own log of wheels switched off, as there is no
    // fixed count to expect.
    EXPECT_EQ(releasedVoices(lines, "Wheel"), static_cast<int>(linesWith(lines, "Tone Wheel Off").size()));
    EXPECT_FALSE(linesWith(lines, "Hum Noise Off").empty());
}
