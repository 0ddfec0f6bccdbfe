/*
 * Checks, for four organ types, that a manual takes controller 7 of its own channel when it is
 * selected. The constructor builds one preset per manual with the plugin type of the current case.
 * The test then sends a different volume and a program change on each of three channels, and the
 * case's gain function reads back what the organ stored. That value must equal the square of
 * volume / 127.
 */
#include "cPluginCommonFarfisa.h"
#include "cPluginCommonPipe.h"
#include "cPluginCommonToneWheel.h"
#include "cPluginCommonVox.h"

#include "OrganFixture.h"
#include "cPluginType.h"

#include <functional>
#include <ostream>

namespace
{
// Each organ's volume of manual m as it took it from controller 7: a bus bar's gain, or the
// pipe division's volume as its gain.
struct OrganCase
{
    int type;
    std::function<float(const cPluginCommonBase&, int)> gain;
};

// googletest prints the parameter through this overload, so a failing case shows its plugin type
// rather than the raw bytes of the struct.
void PrintTo(const OrganCase& c, std::ostream* os)
{
    *os << "type " << c.type;
}

// The expected curve from volume to gain: 127 gives 1, 64 gives about 0.254 and 32 about 0.063.
float squared(int value)
{
    const float ratio = static_cast<float>(value) / 127.0f;
    return ratio * ratio;
}

class OrganManualVolume
    : public OrganFixture
    , public testing::WithParamInterface<OrganCase>
{
protected:
    OrganManualVolume()
    {
        const int tone = m_bank.addSine("Tone");
        for (int m = 0; m < 3; ++m)
        {
            TestBank::Preset& preset = m_bank.addPreset("Organ", kFirstProgram + m).pluginType(GetParam().type);
            preset.addZone(tone).tag(23);
        }
    }
};
} // namespace

// Three manuals on three channels of their own volumes: each manual takes its own channel's
// controller 7 when it registers, not the first manual's.
TEST_P(OrganManualVolume, EachManualTakesItsOwnChannelsVolume)
{
    const int volumes[3] = { 127, 64, 32 };
    m_font = m_bank.load();
    ASSERT_NE(m_font, nullptr);
    m_synth.addFont(m_font.get());
    for (int m = 0; m < 3; ++m)
    {
        // The volume goes out before the program change, so the channel already has it when the
        // manual registers.
        m_synth.onControlChange(cMidiEventControlChange(m, 7, volumes[m]));
        m_synth.onProgramChange(cMidiEventProgramChange(m, kFirstProgram + m));
    }
    ASSERT_NE(manual(kUpper), nullptr);
    const cPluginCommonBase* organ = manual(kUpper)->getCommon();
    ASSERT_NE(organ, nullptr);
    for (int m = 0; m < 3; ++m)
        EXPECT_FLOAT_EQ(GetParam().gain(*organ, m), squared(volumes[m])) << m;
}

INSTANTIATE_TEST_SUITE_P(
    Organs, OrganManualVolume,
    testing::Values(
        OrganCase { kPluginTypeToneWheelOrgan,
                    [](const cPluginCommonBase& o, int m) {
                        // The cast is to a reference, so an organ of another class throws
                        // std::bad_cast and fails the case.
                        return dynamic_cast<const cPluginCommonToneWheel&>(o).getKeyboard(m).m_busBars[0].m_gain;
                    } },
        OrganCase { kPluginTypeVoxOrgan,
                    [](const cPluginCommonBase& o, int m) {
                        return dynamic_cast<const cPluginCommonVox&>(o).getKeyboard(m).m_bars[0].m_gain;
                    } },
        OrganCase {
            kPluginTypeFarfisaOrgan,
            [](const cPluginCommonBase& o, int m) {
                return dynamic_cast<const cPluginCommonFarfisa&>(o).getKeyboard(m).m_switcher.m_busBars[0].m_gain;
            } },
        OrganCase { kPluginTypePipeOrgan, [](const cPluginCommonBase& o, int m) {
                       // The division holds the plain controller value, so it goes through the
                       // same curve to be comparable with the bus bar gains.
                       return squared(dynamic_cast<const cPluginCommonPipe&>(o).getDivision(m).getManualVolume());
                   } }));
