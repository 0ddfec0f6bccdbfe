// Engine cost of one 64-frame block while a 16-note chord is held with the damper down, for
// the piano (main tone, hammer noise and sympathetic resonance) and, beside it, the electric
// piano (main tone), both on a bank of looped sines written by the test bank writer.

#include "BankBenchEngine.h"
#include "cPluginType.h"

namespace
{
constexpr int kProgram = 1;
constexpr int kChordKeys[] = { 36, 40, 43, 48, 52, 55, 60, 64, 67, 72, 76, 79, 84, 88, 91, 96 };

void renderHeldChord(benchmark::State& state, int pluginType)
{
    BankBenchEngine engine;
    TestBank& bank = engine.bank();
    const int tone = bank.addSine("Tone");
    const int hammer = bank.addSine("Hammer", 80);
    const int resonance = bank.addSine("Reso", 60);
    TestBank::Preset& preset = bank.addPreset("Model", kProgram).pluginType(pluginType);
    preset.addZone(tone).tag(pluginType == kPluginTypePiano ? 1 : 0);
    preset.addZone(hammer).tag(6).oneShot();
    preset.addZone(resonance).tag(12);
    engine.start();
    cSynth& synth = engine.synth();
    synth.onProgramChange(cMidiEventProgramChange(0, kProgram));
    synth.onControlChange(cMidiEventControlChange(0, 64, 127));
    for (int key : kChordKeys)
        synth.onNoteOn(cMidiEventNoteOn(0, key, 100));
    engine.measure(state);
}

void BM_PianoChordWithPedalAndResonance(benchmark::State& state)
{
    renderHeldChord(state, kPluginTypePiano);
}

void BM_ElettricPianoChordWithPedal(benchmark::State& state)
{
    renderHeldChord(state, kPluginTypeElettricPiano);
}
} // namespace

BENCHMARK(BM_PianoChordWithPedalAndResonance)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ElettricPianoChordWithPedal)->Unit(benchmark::kMicrosecond);
