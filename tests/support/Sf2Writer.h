#pragma once

#include "SoundFontWriter.h"

#include <cstdint>
#include <string>
#include <vector>

// The installation tools' bank writer, with the synthetic samples of the tests' small banks.
//
//     Sf2Writer bank;
//     const int tone = bank.addSample(Sf2Writer::loopedSine("Tone", 20, 100));
//     auto& ep = bank.addInstrument("EP");
//     ep.addZone().keyRange(21, 108).component(0).sample(tone);
//     bank.addPreset("EP", 0, 0).pluginType(1).addZone().instrument(ep.m_index);
//     bank.write(file); // plain, or a scrambled container for a .qvs file
//
// For malformed banks, buildRiff gives the chunk tree to edit before serialise.
class Sf2Writer : public SoundFontWriter
{
public:
    // A sine of amplitude 16000 with a whole number of periods, its loop over the last
    // loopPeriods periods (over the whole sample when 0).
    static Sample loopedSine(const std::string& name, int periods, int periodWords, int loopPeriods = 1);
    // Loop points over the whole sample, so they pass the reader's check; zones play it
    // one-shot unless they set a loop mode.
    static Sample oneShot(const std::string& name, std::vector<std::int16_t> words);
};
