// Engine cost of one 64-frame block of the pipe organ with every stop drawn: the seven
// registers of its Upper, Lower and Pedal divisions on, the coupler on, ten keys held on the
// Upper manual, four on the Lower and two on the Pedal, on a bank of looped sines written by
// the test bank writer (one stop preset per register and manual).

#include "BankBenchEngine.h"
#include "cPluginInterface.h"
#include "cPluginType.h"
#include "cSynthChannel.h"

#include <string>

namespace
{
// Organ 1: programs 3, 4, 5 are its manuals, played on channels 0, 1, 2.
constexpr int kFirstProgram = 3;
constexpr int kManuals = 3;
constexpr int kRegisters = 7;
constexpr int kStopTag = 20;
constexpr int kFirstRegisterIds[kManuals] = { 0, 14, 23 };
constexpr int kCouplerId = 8;
constexpr int kFullStep = 8;
constexpr int kUpperKeys[] = { 48, 52, 55, 60, 64, 67, 72, 76, 79, 84 };
constexpr int kLowerKeys[] = { 41, 45, 50, 53 };
constexpr int kPedalKeys[] = { 29, 36 };

void writeStops(TestBank& bank)
{
    for (int m = 0; m < kManuals; ++m)
    {
        for (int r = 0; r < kRegisters; ++r)
        {
            const std::string name = "M" + std::to_string(m) + "R" + std::to_string(r);
            const int sample = bank.addSine(name, 50 + 7 * r + m);
            TestBank::Preset& stop = bank.addPreset(name, kFirstProgram + m, r * 4);
            if (r == 0)
                stop.pluginType(kPluginTypePipeOrgan);
            stop.addZone(sample).tag(kStopTag);
        }
    }
}

template <std::size_t N>
void play(cSynth& synth, int channel, const int (&keys)[N])
{
    for (int key : keys)
        synth.onNoteOn(cMidiEventNoteOn(channel, key, 100));
}

void BM_PipeOrganAllStops(benchmark::State& state)
{
    BankBenchEngine engine;
    writeStops(engine.bank());
    engine.start();
    cSynth& synth = engine.synth();
    for (int m = 0; m < kManuals; ++m)
        synth.onProgramChange(cMidiEventProgramChange(m, kFirstProgram + m));
    const cPluginPipe& pipe = synth.getChannel(0)->getPipe();
    cPluginInterface* upper = pipe.getPlugin(pipe.getCount() - 1);
    for (int m = 0; m < kManuals; ++m)
    {
        for (int r = 0; r < kRegisters; ++r)
            upper->parameterChange(kFirstRegisterIds[m] + r, kFullStep);
    }
    upper->parameterChange(kCouplerId, kFullStep);
    play(synth, 0, kUpperKeys);
    play(synth, 1, kLowerKeys);
    play(synth, 2, kPedalKeys);
    engine.measure(state);
}
} // namespace

BENCHMARK(BM_PipeOrganAllStops)->Unit(benchmark::kMicrosecond);
