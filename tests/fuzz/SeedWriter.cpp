// Writes the seed corpus of one fuzz target into a folder, with the writers of the test support
// and of the tools: what each reader meets in use, plus cut and reordered forms of it.
#include "FuzzSupport.h"
#include "support/ContainerWriter.h"
#include "support/Sf2Writer.h"

#include "SoundListWriter.h"
#include "cSoundInfo.h"
#include "cSystemSysex.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Bytes = Sf2Writer::Bytes;
using fuzz::Seeds;

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

void append(Bytes& to, const cSysexData& message)
{
    to.insert(to.end(), message.getBytes(), message.getBytes() + message.getCount());
}

// Two samples (one with extension bytes), instruments with global zones, tags, ranges,
// generators and modulators, presets with the program's type and effect operators.
Sf2Writer fullBank()
{
    Sf2Writer bank;
    bank.setName("Seed").setInfo("ICOP", "seed").setInfo("ICMT", "comment").setInfo("ISFT", "q8m");

    Sf2Writer::Sample tone = Sf2Writer::loopedSine("Tone", 4, 16, 2);
    tone.m_low.assign(tone.m_words.size(), 0x55);
    bank.addSample(tone);
    bank.addSample(Sf2Writer::oneShot("Click", { 1000, -1000, 500, -500, 250, -250, 0, 0 }));

    auto& ep = bank.addInstrument("EP");
    ep.globalZone()
        .keyRange(21, 108)
        .component(0)
        .generator(sf2::kReleaseVolEnv, -1200)
        .modulator(sf2::source(2, false, true, false, 1), sf2::kInitialFilterFc, -2400);
    ep.addZone()
        .keyRange(21, 64)
        .velocityRange(0, 100)
        .generator(sf2::kStartAddrsCoarseOffset, 0)
        .generator(sf2::kStartAddrsOffset, 2)
        .generator(sf2::kInitialAttenuation, 60)
        .generator(sf2::kSampleModes, 1)
        .modulator(sf2::source(7, true), sf2::kInitialAttenuation, 300)
        .sample(0);
    ep.addZone().keyRange(65, 108).component(2).generator(sf2::kSampleModes, 3).sample(1);
    ep.addZone().component(13).sample(0);

    auto& noise = bank.addInstrument("Noise");
    noise.addZone().component(10).generator(sf2::kPan, -200).sample(1);

    bank.addPreset("EP", 0, 0)
        .pluginType(1)
        .pluginSubType(2)
        .setting(sf2::kEffectCommonA, 11)
        .setting(sf2::kEffectParameterA + 1, 50)
        .setting(sf2::kControl + 1, 3)
        .addZone()
        .keyRange(0, 100)
        .generator(sf2::kCoarseTune, 1)
        .modulator(sf2::source(13), sf2::kVibLfoToPitch, 20)
        .instrument(ep.m_index);
    bank.addPreset("Noise", 1, 0).addZone().instrument(noise.m_index);
    return bank;
}

Sf2Writer smallBank()
{
    Sf2Writer bank;
    bank.addSample(Sf2Writer::loopedSine("S", 2, 8));
    bank.addInstrument("I").addZone().sample(0);
    bank.addPreset("P", 0, 0).addZone().instrument(0);
    return bank;
}

// Banks that reach every chunk reader and conversion path, as plain files and containers, whole
// and truncated.
Seeds fontSeeds()
{
    const Bytes full = fullBank().build();
    const Bytes small = smallBank().build();

    Seeds seeds = {
        { "full.sf2", full },
        { "small.sf2", small },
        { "full.qvs", ContainerWriter::build(full, 4000) },
        { "small.qvs", ContainerWriter::build(small, 0) },
    };
    // Truncated banks: cut inside the header, the INFO list, the sample data and the records.
    for (const std::size_t keep :
         { std::size_t { 12 }, full.size() / 8, full.size() / 3, full.size() / 2, full.size() - 7 })
        seeds.emplace_back("full-cut-" + std::to_string(keep) + ".sf2",
                           Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(keep)));

    // Record chunks out of their standard order.
    Sf2Writer::Chunk riff = smallBank().buildRiff();
    auto& pdta = riff.find("pdta")->m_children;
    std::swap(pdta[1], pdta[3]);
    seeds.emplace_back("reordered.sf2", Sf2Writer::serialise(riff));

    return seeds;
}

// System and channel changes (one message per seed and several in one), dump requests, and a
// message cut before its end.
Seeds sysexSeeds()
{
    Seeds seeds;
    cSysexData message;
    Bytes many;
    for (const auto& [id, value] : { std::pair { 0, 100 }, { 1, 1234 }, { 2, -5 }, { 12, 90 }, { 22, 5 } })
    {
        append(many, cSystemSysex().build(message, id, value));
        seeds.emplace_back("system-" + std::to_string(id),
                           Bytes(message.getBytes(), message.getBytes() + message.getCount()));
    }
    for (const auto& [id, value] : { std::pair { 102, 40 }, { 7, 0 }, { 300, 11 }, { 1000, 3 } })
        append(many, cEfxSysex().build(message, 0, id, value));
    seeds.emplace_back("many", many);
    for (const std::uint8_t kind : { std::uint8_t { 0x10 }, std::uint8_t { 0x20 }, std::uint8_t { 0x21 } })
        seeds.emplace_back("request-" + std::to_string(kind),
                           Bytes { 0xF0, 0x21, 0x01, 0x30, kind, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xF7 });
    seeds.emplace_back("cut", Bytes(many.begin(), many.begin() + 7));
    return seeds;
}

// Every command, alone and in the sequences hosts send.
Seeds commandSeeds()
{
    return {
        { "load", bytesOf("SETBLOCK 3\nLOAD other.sf2\nREQPRESET other.sf2") },
        { "unload", bytesOf("LOAD check.sf2\nUNLOAD check.sf2\nUNLOAD check.sf2") },
        { "move",
          bytesOf("LOAD other.sf2\nMOVESOURCE other.sf2\nMOVEDEST moved.sf2\nMOVEEXEC 2\nREQPRESET moved.sf2") },
        { "status", bytesOf("REQSPACE\nREQSTAT\nSETBLOCK 128\nLOAD missing.sf2") },
    };
}

void fillSoundList(cSoundInfo& list)
{
    list.m_version = "1.2";
    list.m_plugin = "Q8M Electric Piano";
    for (const auto& [name, block] : { std::pair { "EP.qvs", 3 }, { "Organ.qvs", 0 } })
    {
        cSoundInfo::cSoundfontInfo bank;
        bank.m_filename = name;
        bank.m_block = block;
        list.m_soundfonts.push_back(bank);
    }
    cSoundInfo::cToneInfo tone;
    tone.m_name = "Stage";
    tone.m_id = 7000;
    tone.m_pc = 5;
    tone.m_cc32 = 3;
    tone.m_soundfont = "EP.qvs";
    tone.m_group = "EP";
    tone.m_effects[0].m_type = 11;
    tone.m_effects[0].m_switch = 1;
    tone.m_effects[0].m_prm[4] = 12;
    list.m_tones.push_back(tone);
    tone.m_name = "Organ";
    tone.m_soundfont = "Organ.qvs";
    tone.m_effects = {};
    list.m_tones.push_back(tone);
}

// A list as plain XML and as the container, and the XML cut short.
Seeds soundListSeeds()
{
    cSoundInfo list;
    fillSoundList(list);
    const std::string text = SoundListWriter::toText(list);
    return {
        { "list.xml", bytesOf(text) },
        { "list.qvl", ContainerWriter::build(bytesOf(text), 77) },
        { "cut.xml", bytesOf(text.substr(0, text.size() / 2)) },
    };
}

constexpr fuzz::SeedKind kKinds[] = {
    { "font-load", fontSeeds },
    { "synth-sysex", sysexSeeds },
    { "synth-commands", commandSeeds },
    { "sound-list", soundListSeeds },
};
} // namespace

int main(int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, kKinds, std::size(kKinds));
}
