// Writes the seed corpus of the bank-loader fuzzer into a folder: small banks that reach every
// chunk reader and conversion path, as plain files and containers, whole and truncated.
#include "support/ContainerWriter.h"
#include "support/Sf2Writer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using Bytes = Sf2Writer::Bytes;

// Two samples (one with extension bytes), instruments with global zones, tags, ranges,
// generators and modulators, presets with the program's type and effect operators.
Sf2Writer fullBank()
{
    Sf2Writer bank;
    bank.setName("Seed").setInfo("ICOP", "seed").setInfo("ICMT", "comment").setInfo("ISFT", "q8m");

    Sf2Writer::Sample tone = Sf2Writer::loopedSine("Tone", 4, 16, 2);
    // The extension bytes run parallel to the sample words, one for each, so the count comes from
    // m_words once loopedSine has filled it.
    tone.m_low.assign(tone.m_words.size(), 0x55);
    bank.addSample(tone);
    bank.addSample(Sf2Writer::oneShot("Click", { 1000, -1000, 500, -500, 250, -250, 0, 0 }));

    // This reference is read again for the preset's instrument index, after the second
    // addInstrument call, so it has to stay valid across that call.
    auto& ep = bank.addInstrument("EP");
    ep.globalZone()
        .keyRange(21, 108)
        .component(0)
        .generator(sf2::kReleaseVolEnv, -1200)
        .modulator(sf2::source(2, false, true, false, 1), sf2::kInitialFilterFc, -2400);
    // This zone and the next split the global zone's keys 21 to 108 without overlap: key 64 falls
    // here, key 65 in the next. The third zone sets no range of its own.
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
    // The shortest chain from preset to sample; both indexes are 0 because each refers to the
    // first item added.
    Sf2Writer bank;
    bank.addSample(Sf2Writer::loopedSine("S", 2, 8));
    bank.addInstrument("I").addZone().sample(0);
    bank.addPreset("P", 0, 0).addZone().instrument(0);
    return bank;
}

bool writeSeed(const std::string& folder, const std::string& name, const Bytes& bytes)
{
    const std::string path = folder + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // Empty input counts as written, because fwrite returns 0 for a zero-sized item. Otherwise the
    // whole buffer is one item, so 1 means every byte was taken.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, file) == 1;
    // fclose stands first so that the file is closed even after a failed write; it also flushes,
    // so a full disk may show up only here.
    return std::fclose(file) == 0 && written;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: q8m_fuzz_font_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const Bytes full = fullBank().build();
    const Bytes small = smallBank().build();

    std::vector<std::pair<std::string, Bytes>> seeds = {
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
    // A reference into riff, so the swap changes the tree that is serialised. It needs at least
    // four children, of which the second and fourth trade places.
    auto& pdta = riff.find("pdta")->m_children;
    std::swap(pdta[1], pdta[3]);
    seeds.emplace_back("reordered.sf2", Sf2Writer::serialise(riff));

    // The first failure ends the run with 1. Seeds already written stay in the folder, which must
    // exist beforehand, since fopen creates none.
    for (const auto& [name, bytes] : seeds)
    {
        if (!writeSeed(folder, name, bytes))
        {
            std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
            return 1;
        }
    }
    return 0;
}
