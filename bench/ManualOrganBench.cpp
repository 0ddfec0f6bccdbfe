// Engine cost of one 64-frame block of the tone-wheel and the Farfisa organ with ten keys held
// on the Upper manual. Tone wheel: every Upper drawbar at 8 and the organ level at full, the
// wheels on a looped sine and the hum from the test bank writer. Farfisa: every tab of Upper
// and Lower on; its voices are synthesised, so its presets hold no zones.

#include "BankBenchEngine.h"
#include "cPluginInterface.h"
#include "cPluginType.h"
#include "cSynthChannel.h"

namespace
{
// Organ 1: programs 3, 4, 5 are its manuals; the Upper manual plays on channel 0.
constexpr int kFirstProgram = 3;
constexpr int kManuals = 3;
constexpr int kUpperKeys[] = { 48, 52, 55, 60, 64, 67, 72, 76, 79, 84 };

cPluginInterface* upperManual(cSynth& synth)
{
    for (int m = 0; m < kManuals; ++m)
        synth.onProgramChange(cMidiEventProgramChange(m, kFirstProgram + m));
    const cPluginPipe& pipe = synth.getChannel(0)->getPipe();
    return pipe.getPlugin(pipe.getCount() - 1);
}

void playUpperKeys(cSynth& synth)
{
    for (int key : kUpperKeys)
        synth.onNoteOn(cMidiEventNoteOn(0, key, 100));
}

void BM_ToneWheelOrganFullRegistration(benchmark::State& state)
{
    constexpr int kWheelTag = 23;
    constexpr int kHumTag = 26;
    constexpr int kDrawbars = 9;
    constexpr int kOrganLevelId = 47;
    BankBenchEngine engine;
    TestBank& bank = engine.bank();
    const int wheel = bank.addSine("Wheel");
    const int hum = bank.addSine("Hum", 90);
    for (int m = 0; m < kManuals; ++m)
    {
        TestBank::Preset& preset = bank.addPreset("Organ", kFirstProgram + m).pluginType(kPluginTypeToneWheelOrgan);
        preset.addZone(wheel).tag(kWheelTag);
        preset.addZone(hum).tag(kHumTag);
    }
    engine.start();
    cPluginInterface* upper = upperManual(engine.synth());
    for (int bar = 0; bar < kDrawbars; ++bar)
        upper->parameterChange(bar, 8);
    upper->parameterChange(kOrganLevelId, 127);
    playUpperKeys(engine.synth());
    engine.measure(state);
}

void BM_FarfisaOrganAllTabs(benchmark::State& state)
{
    constexpr int kUpperTabs = 10;
    constexpr int kFirstLowerTab = 14;
    constexpr int kLowerTabs = 9;
    BankBenchEngine engine;
    for (int m = 0; m < kManuals; ++m)
        engine.bank().addPreset("Farfisa", kFirstProgram + m).pluginType(kPluginTypeFarfisaOrgan);
    engine.start();
    cPluginInterface* upper = upperManual(engine.synth());
    for (int tab = 0; tab < kUpperTabs; ++tab)
        upper->parameterChange(tab, 127);
    for (int tab = 0; tab < kLowerTabs; ++tab)
        upper->parameterChange(kFirstLowerTab + tab, 127);
    playUpperKeys(engine.synth());
    engine.measure(state);
}
} // namespace

BENCHMARK(BM_ToneWheelOrganFullRegistration)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FarfisaOrganAllTabs)->Unit(benchmark::kMicrosecond);
