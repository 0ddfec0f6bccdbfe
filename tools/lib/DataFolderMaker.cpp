/*
 * Builds and checks a data folder of sound banks, a sound list and factory presets, all derived
 * from constant tables of banks, tones and generated layers. A build reads each source bank,
 * copies the chosen presets into new banks, adds synthesised noise and sine layers, then writes
 * the presets and, last, the sound list. A check starts from the list on disk and loads what it
 * names with the engine's own classes. The command line checks before a build and again after it.
 * Row order in the tables matters, since it gives tone ids, program numbers and block numbers.
 */
#include "DataFolderMaker.h"

#include "BankExtractor.h"
#include "SoundFontWriter.h"
#include "SoundListWriter.h"

#include "ParameterInstances.h"
#include "cEfxType.h"
#include "cPluginType.h"
#include "cXfont.h"
#include "cLog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>

namespace
{
constexpr const char* kUsage =
    "usage: q8m-make-data [--force] [--check] [--fluid FILE] [--timgm FILE] FOLDER\n"
    "  Builds the data folder FOLDER (Sound/ with the sound list and the sound banks,\n"
    "  Preset/ with the factory presets) from Debian's General MIDI banks. A folder that is\n"
    "  already complete is left as it is.\n"
    "  --force       rebuild even when FOLDER is complete\n"
    "  --check       only tell whether FOLDER is complete (exit status 0) or not (1)\n"
    "  --fluid FILE  FluidR3_GM.sf2 (default /usr/share/sounds/sf2/FluidR3_GM.sf2)\n"
    "  --timgm FILE  TimGM6mb.sf2 (default /usr/share/sounds/sf2/TimGM6mb.sf2)\n";

enum ExitStatus
{
    kExitOk = 0,
    // Also the status of --check for an incomplete folder.
    kExitFailed = 1,
    kExitUsage = 2
};

constexpr const char* kSoundFolder = "Sound";
constexpr const char* kPresetFolder = "Preset";
constexpr const char* kListVersion = "1.0";
constexpr const char* kPluginName = "Q8M Electric Piano";
constexpr const char* kAuthor = "Corvane";
constexpr const char* kToolName = "q8m-make-data";

// The values index kSources, so both must keep the same order.
enum Source
{
    kFluid,
    kTimGm,
    kSourceCount
};

struct SourceSpec
{
    const char* m_label;
    // The source banks' own INFO texts lack some of this; taken from Debian's copyright files.
    const char* m_copyright;
    const char* m_licence;
};

constexpr SourceSpec kSources[kSourceCount] = {
    { "FluidR3 GM", "Frank Wen 2000-2002, 2008; Toby Smithe 2008", "Licensed under the MIT License." },
    { "TimGM6mb", "2004 Tim Brechbill; 2010 David Bolton",
      "Licensed under the GNU General Public License, version 2." },
};

// Colour bars of the preset carousel: 0 white, 1 red, 2 brown.
enum Colour
{
    kWhite = 0,
    kRed = 1,
    kBrown = 2
};

// The carousel has seven instrument pictures; the preset's img picks one (modulo 7).
constexpr int kPictureCount = 7;

struct BankSpec
{
    const char* m_fileName; // a plain name inside the Sound folder
    Source m_source;
    const char* m_name;  // the bank's INAM
    const char* m_group; // tone group and preset instrument
    Colour m_colour;
};

// The index of a bank is its block number, and so the bank select LSB of its tones.
constexpr BankSpec kBanks[] = {
    { "FluidR3_EPiano.qvs", kFluid, "Q8M Electric Pianos (FluidR3 GM)", "Electric Piano", kRed },
    { "TimGM6mb_EPiano.qvs", kTimGm, "Q8M Electric Pianos (TimGM6mb)", "Electric Piano", kRed },
    { "FluidR3_Piano.qvs", kFluid, "Q8M Pianos (FluidR3 GM)", "Piano", kWhite },
    { "TimGM6mb_Piano.qvs", kTimGm, "Q8M Pianos (TimGM6mb)", "Piano", kWhite },
    { "FluidR3_Organ.qvs", kFluid, "Q8M Organs (FluidR3 GM)", "Organ", kBrown },
    { "TimGM6mb_Organ.qvs", kTimGm, "Q8M Organs (TimGM6mb)", "Organ", kBrown },
    { "FluidR3_Instruments.qvs", kFluid, "Q8M Instruments (FluidR3 GM)", "Instrument", kWhite },
};
constexpr int kBankCount = static_cast<int>(std::size(kBanks));

// The values index kBanks and must follow its rows: kTimGmOrgan is 5, the sixth row. The value
// also goes into the sound list as the tone's cc32.
enum Bank
{
    kFluidEPiano,
    kTimGmEPiano,
    kFluidPiano,
    kTimGmPiano,
    kFluidOrgan,
    kTimGmOrgan,
    kFluidInstruments
};

// The defaults fill the slots a chain does not list. kTremolo sets the first slot, and the others
// stay at kThru, switched on.
struct EffectSlot
{
    int m_type = cEfxType::kThru;
    bool m_on = true;
};

constexpr int kEffectSlotCount = cSoundInfo::cToneInfo::kEffectBlockCount;
using Effects = std::array<EffectSlot, kEffectSlotCount>;

constexpr Effects kNoEffects {};
constexpr Effects kTremolo { { { cEfxType::kEpTremolo, true } } };
constexpr Effects kChorus { { { cEfxType::kChorus, true } } };
constexpr Effects kPhaser { { { cEfxType::kPhaser, true }, { cEfxType::kReverb, true } } };
constexpr Effects kAutoPan { { { cEfxType::kTremoloPan, true }, { cEfxType::kReverb, true } } };
constexpr Effects kReverb { { { cEfxType::kReverb, true } } };
constexpr Effects kRotary { { { cEfxType::kRotary, true } } };
constexpr Effects kVibratoRotary { { { cEfxType::kVibrato, true }, { cEfxType::kRotary, true } } };
constexpr Effects kDrivenRotary { { { cEfxType::kOverdrive, true }, { cEfxType::kRotary, true } } };

// Zone component tags the models play.
constexpr int kMainTag = 0;
constexpr int kPianoTag = 1;
constexpr int kMetronomeTag = 16;
constexpr int kClassicStopTag = 20;
constexpr int kSoloLegatoTag = 24;
constexpr int kSoloStaccatoTag = 25;
constexpr int kReedTag = 30;
constexpr int kSynthBassTag = 33;
// Negative because 0 is a real tag, kMainTag.
constexpr int kNoLayer = -1;

// One row feeds the bank preset, the sound list entry and the factory preset, which keeps the
// three in step. The name must be unique and usable as a file name, since the preset file is the
// name plus ".qvb".
struct ToneSpec
{
    const char* m_name; // tone name, preset name and preset file name
    Bank m_bank;
    int m_sourceBank; // General MIDI bank and program in the source
    int m_sourceProgram;
    int m_pluginType;
    int m_componentTag; // on every zone of the copy
    int m_layerTag;     // the zones once more with this tag, or kNoLayer
    Effects m_effects;
    const char* m_tags;
    const char* m_description;
};

// The tone id is the row number: tone 0 is the sound a new instance plays.
constexpr ToneSpec kTones[] = {
    { "Tine EP", kFluidEPiano, 0, 4, kPluginTypeElettricPiano, kMainTag, kNoLayer, kTremolo, "tine, vintage",
      "Tine electric piano with stereo tremolo" },
    { "FM EP", kFluidEPiano, 0, 5, kPluginTypeElettricPiano, kMainTag, kNoLayer, kChorus, "fm, digital",
      "FM electric piano with chorus" },
    { "Phaser Tine EP", kFluidEPiano, 0, 4, kPluginTypeElettricPiano, kMainTag, kNoLayer, kPhaser, "tine, phaser",
      "Tine electric piano through a phaser and reverb" },
    { "Auto-Pan FM EP", kFluidEPiano, 0, 5, kPluginTypeElettricPiano, kMainTag, kNoLayer, kAutoPan, "fm, auto-pan",
      "FM electric piano panning left and right, with reverb" },
    { "Electric Grand", kFluidEPiano, 0, 2, kPluginTypeElettricPiano, kMainTag, kNoLayer, kChorus,
      "electric grand, strings", "Electric grand piano with chorus" },
    { "Compact Tine EP", kTimGmEPiano, 0, 4, kPluginTypeElettricPiano, kMainTag, kNoLayer, kTremolo, "tine, compact",
      "Small tine electric piano with tremolo" },
    { "Compact FM EP", kTimGmEPiano, 0, 5, kPluginTypeElettricPiano, kMainTag, kNoLayer, kChorus, "fm, compact",
      "Small FM electric piano with chorus" },
    { "Grand Piano", kFluidPiano, 0, 0, kPluginTypePiano, kPianoTag, kNoLayer, kReverb, "acoustic, grand",
      "Acoustic grand piano with reverb" },
    { "Bright Grand Piano", kFluidPiano, 0, 1, kPluginTypePiano, kPianoTag, kNoLayer, kReverb, "acoustic, bright",
      "Bright acoustic grand piano with reverb" },
    { "Honky-Tonk Piano", kFluidPiano, 0, 3, kPluginTypePiano, kPianoTag, kNoLayer, kReverb, "acoustic, detuned",
      "Detuned upright piano with reverb" },
    { "Compact Grand Piano", kTimGmPiano, 0, 0, kPluginTypePiano, kPianoTag, kNoLayer, kReverb, "acoustic, compact",
      "Small acoustic grand piano with reverb" },
    { "Drawbar Organ", kFluidOrgan, 0, 16, kPluginTypeHammond, kMainTag, kNoLayer, kRotary, "organ, drawbar",
      "Drawbar organ through a rotary speaker" },
    { "Percussive Organ", kFluidOrgan, 0, 17, kPluginTypeHammond, kMainTag, kNoLayer, kRotary, "organ, percussion",
      "Drawbar organ with percussion" },
    { "Rock Organ", kFluidOrgan, 0, 18, kPluginTypeOrgan, kMainTag, kNoLayer, kDrivenRotary, "organ, rock",
      "Rock organ through overdrive and a rotary speaker" },
    { "Church Organ", kFluidOrgan, 0, 19, kPluginTypeOrgan, kMainTag, kNoLayer, kReverb, "organ, pipe",
      "Pipe organ in a reverberant room" },
    { "Reed Organ", kFluidOrgan, 0, 20, kPluginTypeAccordion, kReedTag, kNoLayer, kReverb, "organ, reed",
      "Reed organ with reverb" },
    { "Vibrato Drawbar Organ", kFluidOrgan, 0, 16, kPluginTypeHammond, kMainTag, kNoLayer, kVibratoRotary,
      "organ, vibrato", "Drawbar organ with vibrato through a rotary speaker" },
    { "Classic Organ", kFluidOrgan, 0, 19, kPluginTypeClassicOrgan, kClassicStopTag, kNoLayer, kNoEffects,
      "organ, classic, registers",
      "Classic organ: principal register; flute and reed registers by crescendo (Q8M Control 1)" },
    { "Compact Drawbar Organ", kTimGmOrgan, 0, 16, kPluginTypeOrgan, kMainTag, kNoLayer, kRotary, "organ, compact",
      "Small drawbar organ through a rotary speaker" },
    { "Harpsichord", kFluidInstruments, 0, 6, kPluginTypeHarpsichord, kMainTag, kNoLayer, kReverb,
      "harpsichord, baroque", "Harpsichord with reverb" },
    { "Accordion", kFluidInstruments, 0, 21, kPluginTypeAccordion, kReedTag, kNoLayer, kReverb, "accordion, reed",
      "Accordion with reverb" },
    { "Solo Flute", kFluidInstruments, 0, 73, kPluginTypeSolo, kSoloStaccatoTag, kSoloLegatoTag, kReverb, "flute, solo",
      "Solo flute that plays overlapping notes legato, with reverb" },
    { "Synth Bass", kFluidInstruments, 0, 38, kPluginTypeSynthBass, kSynthBassTag, kNoLayer, kNoEffects, "bass, synth",
      "Synthesiser bass" },
    { "Metronome", kFluidInstruments, 0, 115, kPluginTypeMetronome, kMetronomeTag, kNoLayer, kNoEffects,
      "metronome, click", "Wood block click for counting in" },
    { "Vibraphone", kFluidInstruments, 0, 11, kPluginTypeStandard, kMainTag, kNoLayer, kTremolo, "vibraphone, mallet",
      "Vibraphone with its motor tremolo" },
};
constexpr int kToneCount = static_cast<int>(std::size(kTones));

// The models whose effect host has no effect slots: the metronome's, the classic organ's (a
// tremulant of its own) and the manual organs'. A preset of theirs that named an effect would
// show one that nobody hears.
constexpr int kModelsWithoutEffectSlots[] = {
    kPluginTypeMetronome,    kPluginTypeClassicOrgan, kPluginTypeToneWheelOrgan, kPluginTypeVoxOrgan,
    kPluginTypeFarfisaOrgan, kPluginTypePipeOrgan,    kPluginTypeMute,           kPluginTypeTest,
};

// Judges by type alone: a slot at kThru names no effect even though its switch is on.
constexpr bool namesAnEffect(const Effects& effects)
{
    for (const EffectSlot& slot : effects)
        if (slot.m_type != cEfxType::kThru)
            return true;
    return false;
}

// Runs at compile time over each pair of tone and slotless model.
constexpr bool everyNamedEffectIsPlayed()
{
    for (const ToneSpec& tone : kTones)
        for (int type : kModelsWithoutEffectSlots)
            if (tone.m_pluginType == type && namesAnEffect(tone.m_effects))
                return false;
    return true;
}
// Giving the "Metronome" row kReverb, for example, would stop the build here.
static_assert(everyNamedEffectIsPlayed(), "a tone names an effect its model cannot play");

// Further registers of a classic organ tone: each register's first stop is a preset of the tone's
// bank at bank MSB register x 4; the tone's own preset is register 0.
struct ClassicRegisterSpec
{
    // Matched by text with ToneSpec::m_name, so renaming the tone means renaming it here too;
    // otherwise its registers are left out without an error.
    const char* m_tone;
    int m_register;
    const char* m_name;
    int m_sourceProgram; // General MIDI program, bank 0
};

// Register 1 lands on bank 4 and register 2 on bank 8.
constexpr int kStopsPerRegister = 4;
constexpr ClassicRegisterSpec kClassicRegisters[] = {
    { "Classic Organ", 1, "Classic Flute", 73 },
    { "Classic Organ", 2, "Classic Reed", 20 },
};

// Sounds the tool makes itself for the models' further components.
enum GeneratedSound
{
    kHammerThump,   // felt on string: short, mid-bright noise
    kKeyOffThump,   // key falling back: longer, dark noise
    kJackRelease,   // harpsichord jack and damper: short, bright noise
    kContactNoise,  // pallet or valve closing: very short noise
    kKeyClick,      // key contact: a few milliseconds of bright noise
    kBreathChiff,   // a wind player's note start: soft, dark noise
    kPercussionTone // decaying sine an octave above the key
};

struct GeneratedLayerSpec
{
    int m_pluginType;
    int m_tag;
    GeneratedSound m_sound;
    // Ten centibels are one decibel, so 180 lowers a layer by 18 dB.
    int m_attenuation;      // centibels
    const char* m_onlyTone; // null: every tone of the type
};

// Within a bank, rows with the same sound and tag share one instrument, made from the first row
// that needs it. Such rows must therefore have equal attenuation, as the two kContactNoise rows
// with tag 11 do.
constexpr GeneratedLayerSpec kGeneratedLayers[] = {
    { kPluginTypePiano, 6, kHammerThump, 180, nullptr },
    { kPluginTypePiano, 2, kKeyOffThump, 240, nullptr },
    { kPluginTypeHarpsichord, 15, kJackRelease, 200, nullptr },
    { kPluginTypeOrgan, 11, kContactNoise, 300, nullptr },
    { kPluginTypeAccordion, 11, kContactNoise, 300, nullptr },
    { kPluginTypeHammond, 18, kKeyClick, 200, nullptr },
    { kPluginTypeHammond, 17, kKeyClick, 260, nullptr },
    { kPluginTypeHammond, 19, kPercussionTone, 60, "Percussive Organ" },
    { kPluginTypeSolo, 31, kBreathChiff, 260, nullptr },
    { kPluginTypeSolo, 32, kBreathChiff, 320, nullptr },
    { kPluginTypeSynthBass, 34, kKeyClick, 220, nullptr },
};

// The std::string makes this a comparison of text; two const char pointers would compare
// addresses.
bool hasLayer(const ToneSpec& tone, const GeneratedLayerSpec& layer)
{
    return tone.m_pluginType == layer.m_pluginType &&
           (layer.m_onlyTone == nullptr || std::string(layer.m_onlyTone) == tone.m_name);
}

constexpr std::uint32_t kGeneratedRate = 44100;
constexpr double kFullScale = 32767.0;
constexpr double kPi = 3.14159265358979323846;

struct NoiseShape
{
    double m_lengthSeconds;
    // The time in which the envelope falls to 1/e, about 37 percent.
    double m_decaySeconds;
    double m_lowPass; // one-pole coefficient: 1 passes all, small is dark
};

// Noise through a one-pole low-pass with an exponential decay, peak-normalised to half scale.
std::vector<std::int16_t> noiseBurst(const NoiseShape& shape, std::uint32_t seed)
{
    // The cast cuts the fraction: 0.015 s at 44100 Hz is 661.5 and gives 661 words.
    const auto length = static_cast<std::size_t>(shape.m_lengthSeconds * kGeneratedRate);
    std::vector<double> values(length);
    double state = 0.0;
    double peak = 0.0;
    for (std::size_t i = 0; i < length; ++i)
    {
        // The unsigned arithmetic wraps modulo 2^32, and the sequence depends on the seed alone,
        // so a rebuild makes the same noise again.
        seed = seed * 1664525u + 1013904223u;
        // Drops the low 8 bits, the least random ones of such a generator, and maps the other 24
        // to the range from -1 up to but not including 1.
        const double white = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
        // Moves the state part of the way to the new value. With a coefficient of 0.35 and two
        // inputs of 1, it goes from 0 to 0.35 and then to 0.5775.
        state += shape.m_lowPass * (white - state);
        // The envelope scales the output and not the filter state, so the tone colour does not
        // change as the burst fades.
        values[i] = state * std::exp(-static_cast<double>(i) / (shape.m_decaySeconds * kGeneratedRate));
        peak = std::max(peak, std::abs(values[i]));
    }
    std::vector<std::int16_t> words(length);
    // The loudest value becomes 16384 or -16384, half of full scale after rounding. The division
    // relies on a peak above zero, so a shape must give at least one non-zero value.
    for (std::size_t i = 0; i < length; ++i)
        words[i] = static_cast<std::int16_t>(std::lround(values[i] / peak * 0.5 * kFullScale));
    return words;
}

// A sine at the frequency of key 60, decaying exponentially.
std::vector<std::int16_t> decayingSine(double lengthSeconds, double decaySeconds)
{
    // The pitch is fixed in the words; the root key of the sample decides which key sounds it
    // unchanged.
    constexpr double kMiddleC = 261.6255653005986;
    const auto length = static_cast<std::size_t>(lengthSeconds * kGeneratedRate);
    std::vector<std::int16_t> words(length);
    // The sine starts at zero, so the attack has no step. With a decay of 0.35 s, the level after
    // 1.5 s is about 1.4 percent of the start.
    for (std::size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double>(i) / kGeneratedRate;
        words[i] = static_cast<std::int16_t>(
            std::lround(0.5 * kFullScale * std::exp(-t / decaySeconds) * std::sin(2.0 * kPi * kMiddleC * t)));
    }
    return words;
}

// The noise bursts, in GeneratedSound order up to the percussion tone.
struct NoiseSpec
{
    const char* m_name;
    NoiseShape m_shape;
};

constexpr NoiseSpec kNoises[] = {
    { "Hammer Thump", { 0.03, 0.006, 0.35 } }, { "Key Off Thump", { 0.06, 0.015, 0.1 } },
    { "Jack Release", { 0.04, 0.01, 0.6 } },   { "Contact Noise", { 0.015, 0.004, 0.3 } },
    { "Key Click", { 0.006, 0.0015, 0.7 } },   { "Breath Chiff", { 0.08, 0.02, 0.15 } },
};
// generatedSample indexes kNoises with the sound's value. A sound added before kPercussionTone
// without a noise row stops the build here.
static_assert(std::size(kNoises) == kPercussionTone, "one noise per sound before the percussion tone");

SoundFontWriter::Sample generatedSample(GeneratedSound sound)
{
    SoundFontWriter::Sample sample;
    sample.m_sampleRate = kGeneratedRate;
    sample.m_rootKey = 60;
    // The percussion tone has no row in kNoises and must be handled before the table is indexed.
    // Its root of 48 lies 12 keys below the pitch in the words, so key 60 plays them at double
    // speed, near 523 Hz.
    if (sound == kPercussionTone)
    {
        sample.m_name = "Percussion Tone";
        sample.m_words = decayingSine(1.5, 0.35);
        // Root an octave below, so each key sounds its second harmonic.
        sample.m_rootKey = 48;
    }
    else
    {
        sample.m_name = kNoises[sound].m_name;
        // The seed differs per sound, 1 for kHammerThump up to 6 for kBreathChiff, so no two
        // bursts start from the same random sequence.
        sample.m_words = noiseBurst(kNoises[sound].m_shape, static_cast<std::uint32_t>(sound) + 1);
    }
    sample.m_loopStart = 0;
    // One past the last word: the 1.5 s percussion tone has 66150 words and ends at 66150.
    sample.m_loopEnd = static_cast<std::uint32_t>(sample.m_words.size());
    return sample;
}

// Declared ahead because addGeneratedLayers needs it before its definition further down.
int programOf(int tone);

// Adds the generated layers of the bank's tones to their presets: one instrument per layer, one
// zone over the whole keyboard. The presets of copies are the target's first presets, in order.
void addGeneratedLayers(const std::vector<PresetCopy>& copies, int bank, SoundFontWriter& target)
{
    // Sample numbers by sound and instrument numbers by sound and tag, both valid in this target
    // alone. Each bank therefore gets its own copy of the sounds it uses.
    std::map<int, int> samples;
    std::map<std::pair<int, int>, int> instruments;
    for (std::size_t index = 0; index < copies.size(); ++index)
    {
        for (int tone = 0; tone < kToneCount; ++tone)
        {
            const ToneSpec& spec = kTones[tone];
            // A classic organ's further registers share the program of their tone but sit at bank
            // 4 or 8. The test for bank 0 keeps the layers off them, so they go on the tone's own
            // preset alone.
            if (spec.m_bank != bank || copies[index].m_bank != 0 || copies[index].m_program != programOf(tone))
                continue;
            for (const GeneratedLayerSpec& layer : kGeneratedLayers)
            {
                if (!hasLayer(spec, layer))
                    continue;
                // Made on first use, so a bank carries no sound that its tones do not need.
                if (samples.count(layer.m_sound) == 0)
                    samples[layer.m_sound] = target.addSample(generatedSample(layer.m_sound));
                // The tag is part of the key because it is written on the instrument's zone. Tags
                // 18 and 17 both use kKeyClick: one sample, two instruments.
                const std::pair<int, int> key { layer.m_sound, layer.m_tag };
                if (instruments.count(key) == 0)
                {
                    SoundFontWriter::Instrument& instrument =
                        target.addInstrument(target.sample(samples[layer.m_sound]).m_name);
                    instrument.addZone()
                        .keyRange(0, 127)
                        .generator(sf2::kInitialAttenuation, layer.m_attenuation)
                        .component(layer.m_tag)
                        .sample(samples[layer.m_sound]);
                    instruments[key] = instrument.m_index;
                }
                // Index in copies equals preset number in the target, which holds as long as the
                // copies went into an empty target first. "Percussive Organ" gets three zones
                // here, for tags 18, 17 and 19.
                target.preset(static_cast<int>(index)).addZone().instrument(instruments[key]);
            }
        }
    }
}

// Effect operators of a preset's global zone: each block's type, then its switch.
constexpr std::uint16_t kEffectTypeOperator[kEffectSlotCount] = { sf2::kEffectCommonA, sf2::kEffectCommonB,
                                                                  sf2::kEffectCommonC };
// Added to a block's type operator to reach its switch operator.
constexpr int kEffectSwitchOffset = 1;

// Plug-in parameter ids of the tone and its effects, from the parameter rows: the tone, the
// first assignable control, each slot's effect type and switch.
// The first assignable control sends controller 106, which the classic organ reads as its
// crescendo (bit r switches register r). Its centre (0) would switch on only the seventh
// register, so the classic organ starts from the principal alone (controller value 1) and the
// other presets keep the centre.
constexpr int kControlCentre = 64;
// Parameter values are offsets from the centre, so this one is stored as 1 - 64 = -63.
constexpr int kPrincipalOnly = 1;

std::string soundIdParameter()
{
    return ParameterInstances::idInStep(SyncStep::tone, 0);
}

std::string crescendoControlParameter()
{
    return ParameterInstances::idInStep(SyncStep::assignableControls, 0);
}

std::string effectTypeParameter(int slot)
{
    return ParameterInstances::idInStep(SyncStep::efxTypes, slot);
}

std::string effectOnParameter(int slot)
{
    return ParameterInstances::idInStep(SyncStep::efxSwitches, slot);
}

// The tone's position in its bank: its program number there.
int programOf(int tone)
{
    // Counts the earlier rows of the same bank. "Compact FM EP" is row 6, but one earlier row is
    // in its bank, so its program is 1. A row inserted before others of its bank moves their
    // programs up by one, in the banks and in the sound list alike.
    int program = 0;
    for (int i = 0; i < tone; ++i)
        if (kTones[i].m_bank == kTones[tone].m_bank)
            ++program;
    return program;
}

juce::File soundFolderOf(const juce::File& folder)
{
    return folder.getChildFile(kSoundFolder);
}

juce::File presetFolderOf(const juce::File& folder)
{
    return folder.getChildFile(kPresetFolder);
}

PresetCopy presetCopyOf(const ToneSpec& spec, int program)
{
    PresetCopy copy;
    copy.m_sourceBank = spec.m_sourceBank;
    copy.m_sourceProgram = spec.m_sourceProgram;
    // The copy keeps at most 19 characters, so "Vibrato Drawbar Organ" becomes "Vibrato Drawbar
    // Org" in the bank. The sound list and the factory preset hold the full name, and the lookup
    // goes by program and not by name.
    copy.m_name = spec.m_name;
    copy.m_bank = 0;
    copy.m_program = program;
    copy.m_pluginType = spec.m_pluginType;
    copy.m_componentTag = spec.m_componentTag;
    // In the present table this applies to "Solo Flute": its zones carry tag 25 and are repeated
    // with tag 24.
    if (spec.m_layerTag != kNoLayer)
        copy.m_layerTags.push_back(spec.m_layerTag);
    // Unused slots are written too, as kThru with the switch on, so each preset states all its
    // blocks.
    for (int slot = 0; slot < kEffectSlotCount; ++slot)
    {
        const EffectSlot& effect = spec.m_effects[static_cast<std::size_t>(slot)];
        const std::uint16_t op = kEffectTypeOperator[slot];
        const auto switchOp = static_cast<std::uint16_t>(op + kEffectSwitchOffset);
        copy.m_settings.push_back({ op, static_cast<std::uint16_t>(effect.m_type) });
        copy.m_settings.push_back({ switchOp, static_cast<std::uint16_t>(effect.m_on ? 1 : 0) });
    }
    return copy;
}

// Gives the bank's presets in the order they are written. List position and program can differ: in
// the FluidR3 organ bank, "Classic Organ" is entry 6 with program 6, and its two registers follow
// as entries 7 and 8, also with program 6.
std::vector<PresetCopy> presetCopiesOf(int bank)
{
    std::vector<PresetCopy> copies;
    for (int tone = 0; tone < kToneCount; ++tone)
    {
        const ToneSpec& spec = kTones[tone];
        if (spec.m_bank != bank)
            continue;
        copies.push_back(presetCopyOf(spec, programOf(tone)));
        // A classic organ's further registers: the tone's program and type, their own sound.
        for (const ClassicRegisterSpec& reg : kClassicRegisters)
        {
            if (std::string(reg.m_tone) != spec.m_name)
                continue;
            // Starts from the tone's full copy, so the register keeps its plug-in type, component
            // tag and effect settings. Name, source sound and bank are then replaced.
            PresetCopy stop = presetCopyOf(spec, programOf(tone));
            stop.m_name = reg.m_name;
            stop.m_sourceBank = 0;
            stop.m_sourceProgram = reg.m_sourceProgram;
            stop.m_bank = reg.m_register * kStopsPerRegister;
            copies.push_back(std::move(stop));
        }
    }
    return copies;
}

// The new bank is built in memory and reaches the disk in the last step, so a failed copy writes
// no file.
bool writeBank(int bank, const BankExtractor& source, const juce::File& soundFolder, std::ostream& log,
               std::string& error)
{
    const BankSpec& spec = kBanks[bank];
    const SourceSpec& origin = kSources[spec.m_source];
    SoundFontWriter target;
    target.setName(spec.m_name);
    target.setInfo("ICOP", origin.m_copyright);
    target.setInfo("ICMT", std::string("Presets copied from ") + origin.m_label + " (" +
                               source.getSource().getFileName().toStdString() + "). " + origin.m_licence);
    target.setInfo("ISFT", kToolName);

    const std::vector<PresetCopy> copies = presetCopiesOf(bank);
    if (!source.copy(copies, target, error))
        return false;
    // Must follow the copy, because the layers are added to presets that already exist in the
    // target.
    addGeneratedLayers(copies, bank, target);
    const juce::File file = soundFolder.getChildFile(spec.m_fileName);
    if (!target.write(file, error))
        return false;
    log << kToolName << ": wrote " << file.getFullPathName() << " (" << copies.size() << " presets, "
        << file.getSize() / 1024 << " KiB)\n";
    return true;
}

// Reads a source once and writes every bank made from it.
bool writeBanksOf(Source source, const juce::File& file, const juce::File& soundFolder, std::ostream& log,
                  std::string& error)
{
    log << kToolName << ": reading " << file.getFullPathName() << "\n";
    BankExtractor extractor;
    if (!extractor.open(file, error))
        return false;
    // The same open reader serves each bank. The first failure ends the loop, and banks written
    // before it stay on disk.
    for (int bank = 0; bank < kBankCount; ++bank)
        if (kBanks[bank].m_source == source && !writeBank(bank, extractor, soundFolder, log, error))
            return false;
    return true;
}

// Names read from a sound list must stay inside the Sound folder. getChildFile would follow
// "../x.qvs" or an absolute path, so separators, a drive colon and the two dot names are refused.
bool isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// Loads the listed banks first and then looks up the tones, so a tone may name a bank wherever it
// stands in the list. Stops at the first problem and leaves it in reason.
bool checkBanks(const cSoundInfo& list, const juce::File& soundFolder, std::string& reason)
{
    std::map<std::string, std::unique_ptr<cXfont>> fonts;
    for (const cSoundInfo::cSoundfontInfo& entry : list.m_soundfonts)
    {
        if (!isPlainName(entry.m_filename))
        {
            reason = "the sound list names " + entry.m_filename + ", which is not a plain file name";
            return false;
        }
        const juce::File file = soundFolder.getChildFile(juce::String::fromUTF8(entry.m_filename.c_str()));
        if (!file.existsAsFile())
        {
            reason = "missing sound bank " + file.getFullPathName().toStdString();
            return false;
        }
        auto font = std::make_unique<cXfont>();
        // Set before the load. The lookup below passes the tone's cc32, which soundList fills with
        // the same bank number.
        font->m_block = entry.m_block;
        if (font->load(file.getFullPathName().toStdString()) != 0)
        {
            reason = "the engine cannot load " + file.getFullPathName().toStdString();
            return false;
        }
        // Keyed by file name because tones refer to their bank that way. The fonts stay loaded
        // until the function returns, since the tone loop still searches them.
        fonts[entry.m_filename] = std::move(font);
    }

    for (const cSoundInfo::cToneInfo& tone : list.m_tones)
    {
        const auto font = fonts.find(tone.m_soundfont);
        if (font == fonts.end())
        {
            reason = "tone " + tone.m_name + " names the sound bank " + tone.m_soundfont + ", which is not in the list";
            return false;
        }
        // Program, cc00 and cc32 together must select a preset; a bank that loads can still fail
        // here when its programs do not match the list.
        if (font->second->findPreset(cXProgram(tone.m_pc, tone.m_cc00, tone.m_cc32)) == nullptr)
        {
            reason = "tone " + tone.m_name + " selects no preset of " + tone.m_soundfont;
            return false;
        }
    }
    return true;
}

// Checks that the files named in the database exist; their content is not read.
bool checkPresets(const juce::File& presetFolder, std::string& reason)
{
    const juce::File database = presetFolder.getChildFile(FactoryPresetWriter::kDatabaseName);
    const juce::var document = juce::JSON::parse(database);
    const juce::Array<juce::var>* presets = document["presets"].getArray();
    // A missing file, broken JSON and an absent or non-array "presets" all end as a null pointer
    // here, so one test covers them.
    if (presets == nullptr)
    {
        reason = "no factory preset database " + database.getFullPathName().toStdString();
        return false;
    }
    for (const juce::var& preset : *presets)
    {
        const juce::File file = presetFolder.getChildFile(preset["filename"].toString());
        if (!file.existsAsFile())
        {
            reason = "missing factory preset file " + file.getFullPathName().toStdString();
            return false;
        }
    }
    return true;
}

// Switches the engine's ERROR lines on for its lifetime and restores the level after.
class ErrorLog
{
public:
    // The old level is read in the initialiser, before the body switches it on; the other way
    // round, the destructor would leave errors on.
    ErrorLog() : m_wasOn(cLog::getInstance()->isEnabled(cLog::kError))
    {
        cLog::getInstance()->enableLevel(cLog::kError, true);
    }
    ~ErrorLog() { cLog::getInstance()->enableLevel(cLog::kError, m_wasOn); }

    // A copy would restore the level a second time, possibly while the original still needs it on.
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

private:
    bool m_wasOn;
};

// False with an empty problem means a wrong number of folders, for which run prints the usage
// alone. The outputs may be partly set on failure, so the caller must not use them then.
bool parseArguments(const std::vector<std::string>& arguments, bool& force, bool& check,
                    DataFolderMaker::Sources& sources, std::string& folder, std::string& problem)
{
    const juce::File cwd = juce::File::getCurrentWorkingDirectory();
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (argument == "--force")
        {
            force = true;
        }
        else if (argument == "--check")
        {
            check = true;
        }
        else if (argument == "--fluid" || argument == "--timgm")
        {
            if (i + 1 >= arguments.size())
            {
                problem = argument + " needs a file";
                return false;
            }
            // The increment consumes the file name, so the loop does not take it for the folder. A
            // repeated option overrides the earlier one.
            const juce::File file = cwd.getChildFile(juce::String::fromUTF8(arguments[++i].c_str()));
            (argument == "--fluid" ? sources.m_fluid : sources.m_timGm) = file;
        }
        else if (argument.size() > 1 && argument[0] == '-')
        {
            problem = "unknown option " + argument;
            return false;
        }
        else
        {
            paths.push_back(argument);
        }
    }
    // No message is set, since the usage text already shows that one folder is expected.
    if (paths.size() != 1)
        return false;
    folder = paths[0];
    return true;
}
} // namespace

DataFolderMaker::Sources DataFolderMaker::Sources::debian()
{
    const juce::File folder("/usr/share/sounds/sf2");
    return { folder.getChildFile("FluidR3_GM.sf2"), folder.getChildFile("TimGM6mb.sf2") };
}

// Built from the tables alone, without looking at the disk, so it describes the banks that make
// writes.
cSoundInfo DataFolderMaker::soundList()
{
    cSoundInfo list;
    list.m_version = kListVersion;
    list.m_plugin = kPluginName;
    for (int bank = 0; bank < kBankCount; ++bank)
    {
        cSoundInfo::cSoundfontInfo font;
        font.m_filename = kBanks[bank].m_fileName;
        font.m_block = bank;
        list.m_soundfonts.push_back(font);
    }
    for (int id = 0; id < kToneCount; ++id)
    {
        const ToneSpec& spec = kTones[id];
        cSoundInfo::cToneInfo tone;
        tone.m_name = spec.m_name;
        tone.m_id = static_cast<std::uint16_t>(id);
        // These three values are the tone's address in the engine. "Compact FM EP" gets program 1,
        // cc00 0 and cc32 1, the second preset of the second bank.
        tone.m_pc = static_cast<std::uint16_t>(programOf(id));
        tone.m_cc00 = 0;
        tone.m_cc32 = static_cast<std::uint16_t>(spec.m_bank);
        // Pictures repeat after seven tones: tone 16 gets picture 2.
        tone.m_icon = static_cast<std::uint16_t>(id % kPictureCount);
        tone.m_soundfont = kBanks[spec.m_bank].m_fileName;
        tone.m_group = kBanks[spec.m_bank].m_group;
        for (int slot = 0; slot < kEffectSlotCount; ++slot)
        {
            const EffectSlot& effect = spec.m_effects[static_cast<std::size_t>(slot)];
            cSoundInfo::cEfxInfo& info = tone.m_effects[static_cast<std::size_t>(slot)];
            info.m_type = static_cast<std::uint16_t>(effect.m_type);
            info.m_switch = effect.m_on ? 1 : 0;
        }
        list.m_tones.push_back(tone);
    }
    return list;
}

// One entry per tone in kTones order, so the index is the tone id. The further registers of a
// classic organ are not listed.
std::vector<DataFolderMaker::ToneOrigin> DataFolderMaker::toneOrigins(const Sources& sources)
{
    std::vector<ToneOrigin> origins;
    for (const ToneSpec& spec : kTones)
    {
        // Anything other than kFluid counts as TimGM6mb, so a third source would need its own case
        // here.
        const juce::File& file = kBanks[spec.m_bank].m_source == kFluid ? sources.m_fluid : sources.m_timGm;
        std::vector<int> layers;
        if (spec.m_layerTag != kNoLayer)
            layers.push_back(spec.m_layerTag);
        std::vector<int> generated;
        // Uses the same test as addGeneratedLayers, so the tags reported are those the bank
        // receives.
        for (const GeneratedLayerSpec& layer : kGeneratedLayers)
            if (hasLayer(spec, layer))
                generated.push_back(layer.m_tag);
        origins.push_back({ file, spec.m_sourceBank, spec.m_sourceProgram, spec.m_pluginType, spec.m_componentTag,
                            layers, generated });
    }
    return origins;
}

std::vector<FactoryPreset> DataFolderMaker::factoryPresets()
{
    std::vector<FactoryPreset> presets;
    for (int id = 0; id < kToneCount; ++id)
    {
        const ToneSpec& spec = kTones[id];
        FactoryPreset preset;
        preset.m_name = spec.m_name;
        // "Tine EP" becomes "Tine electric piano with stereo tremolo, from the FluidR3 GM bank."
        preset.m_description =
            std::string(spec.m_description) + ", from the " + kSources[kBanks[spec.m_bank].m_source].m_label + " bank.";
        preset.m_author = kAuthor;
        preset.m_fileName = std::string(spec.m_name) + ".qvb";
        preset.m_instrument = kBanks[spec.m_bank].m_group;
        juce::StringArray tags;
        // Splitting at commas leaves the blank after each one, which trim removes: "tine, vintage"
        // gives "tine" and "vintage".
        tags.addTokens(spec.m_tags, ",", {});
        tags.trim();
        for (const juce::String& tag : tags)
            preset.m_tags.push_back(tag.toStdString());
        preset.m_img = id % kPictureCount;
        preset.m_color = kBanks[spec.m_bank].m_colour;

        // The effect types and their default parameters, as the bank's preset sets them.
        preset.m_parameters.emplace_back(soundIdParameter(), id);
        // The classic organ gets -63, which is controller value 1 and so the principal alone;
        // other tones get 0, the centre.
        preset.m_parameters.emplace_back(crescendoControlParameter(), spec.m_pluginType == kPluginTypeClassicOrgan
                                                                          ? kPrincipalOnly - kControlCentre
                                                                          : 0);
        for (int slot = 0; slot < kEffectSlotCount; ++slot)
        {
            const EffectSlot& effect = spec.m_effects[static_cast<std::size_t>(slot)];
            preset.m_parameters.emplace_back(effectTypeParameter(slot), effect.m_type);
            preset.m_parameters.emplace_back(effectOnParameter(slot), effect.m_on ? 1.0 : 0.0);
            // The id uses the parameter's own index and not the loop counter, and positions for
            // which getPrm gives null are skipped.
            for (int index = 0; index < cEfxType::getPrmCount(effect.m_type); ++index)
                if (const cEfxPrm* prm = cEfxType::getPrm(effect.m_type, index))
                    preset.m_parameters.emplace_back(
                        ParameterInstances::getEfxParameterId(slot, effect.m_type, prm->getIndex()), prm->getDefault());
        }
        presets.push_back(std::move(preset));
    }
    return presets;
}

// The sound list works as the mark of a finished folder: it is deleted before the first bank is
// written and comes back as the last step. A run that stops in between leaves a folder that
// isComplete rejects, so the next run builds it again.
bool DataFolderMaker::make(const juce::File& folder, const Sources& sources, std::ostream& log, std::string& error)
{
    const juce::File soundFolder = soundFolderOf(folder);
    const juce::File presetFolder = presetFolderOf(folder);
    const juce::File listFile = soundFolder.getChildFile(SoundListWriter::kFileName);
    if (!soundFolder.createDirectory().wasOk() || !presetFolder.createDirectory().wasOk())
    {
        error = "cannot create " + folder.getFullPathName().toStdString();
        return false;
    }
    // Must come before any bank is replaced. Otherwise an old list could stand beside a mix of old
    // and new banks and pass for complete.
    if (listFile.exists() && !listFile.deleteFile())
    {
        error = "cannot replace " + listFile.getFullPathName().toStdString();
        return false;
    }

    // Stops at the first source that fails, so TimGM6mb is not read when a FluidR3 bank could not
    // be made.
    if (!writeBanksOf(kFluid, sources.m_fluid, soundFolder, log, error) ||
        !writeBanksOf(kTimGm, sources.m_timGm, soundFolder, log, error))
        return false;

    if (!FactoryPresetWriter::write(factoryPresets(), presetFolder, error))
        return false;
    log << kToolName << ": wrote " << kToneCount << " factory presets in " << presetFolder.getFullPathName() << "\n";

    // Keep this step last, after the banks and presets the folder needs.
    if (!SoundListWriter::write(soundList(), listFile, error))
        return false;
    log << kToolName << ": wrote " << listFile.getFullPathName() << " (" << kToneCount << " tones in " << kBankCount
        << " banks)\n";
    return true;
}

// Judges the folder by its own sound list and preset database, not by the tables here. A folder
// with other tones is therefore complete too, as long as everything it names is present and loads.
bool DataFolderMaker::isComplete(const juce::File& folder, std::string& reason)
{
    const juce::File listFile = soundFolderOf(folder).getChildFile(SoundListWriter::kFileName);
    cSoundInfo list;
    if (!listFile.existsAsFile() || list.load(listFile) != 0)
    {
        reason = "no readable sound list " + listFile.getFullPathName().toStdString();
        return false;
    }
    // Empty lists would pass checkBanks, whose loops would have nothing to reject.
    if (list.m_soundfonts.empty() || list.m_tones.empty())
    {
        reason = "the sound list " + listFile.getFullPathName().toStdString() + " names no banks or no tones";
        return false;
    }
    // The presets are checked after the banks have passed, so reason holds the first problem
    // found.
    return checkBanks(list, soundFolderOf(folder), reason) && checkPresets(presetFolderOf(folder), reason);
}

int DataFolderMaker::run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    bool force = false;
    bool check = false;
    Sources sources = Sources::debian();
    std::string folderName;
    std::string problem;
    // Help is looked for in a pass of its own, so it wins even when another argument is wrong or
    // stands before it.
    for (const std::string& argument : arguments)
    {
        if (argument == "-h" || argument == "--help")
        {
            out << kUsage;
            return kExitOk;
        }
    }
    if (!parseArguments(arguments, force, check, sources, folderName, problem))
    {
        if (!problem.empty())
            err << kToolName << ": " << problem << "\n";
        err << kUsage;
        return kExitUsage;
    }

    // The engine's readers say why a bank or list does not load.
    const ErrorLog errorLog;
    const juce::File folder =
        juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(folderName.c_str()));
    const std::string path = folder.getFullPathName().toStdString();

    std::string reason;
    // Runs with --force too, although the result then does not prevent the rebuild.
    const bool complete = isComplete(folder, reason);
    // Returns before anything is written, so --check wins over --force. The reason goes to out,
    // because an incomplete folder is an answer here and not an error.
    if (check)
    {
        if (complete)
            out << kToolName << ": " << path << " is complete\n";
        else
            out << kToolName << ": " << path << " is not complete: " << reason << "\n";
        return complete ? kExitOk : kExitFailed;
    }
    if (complete && !force)
    {
        out << kToolName << ": " << path << " is complete; --force rebuilds it\n";
        return kExitOk;
    }

    std::string error;
    if (!make(folder, sources, out, error))
    {
        err << kToolName << ": " << error << "\n";
        return kExitFailed;
    }
    // Loads the new folder through the engine's classes, so success is reported for a folder that
    // passes the same test the next run will apply.
    if (!isComplete(folder, reason))
    {
        err << kToolName << ": the new data folder does not load: " << reason << "\n";
        return kExitFailed;
    }
    out << kToolName << ": " << path << " is complete\n";
    return kExitOk;
}
