/*
 * Checks that the folder DataFolderMaker builds agrees with the tool's own tables: sound list,
 * banks, preset database and rendered audio are matched to the tone at the same index. The fixture
 * builds one folder before its first test and shares it through static members, while each test
 * loads the sound list afresh and loads the banks it needs. renderTone plays a tone through a
 * synth and an audio processor, and the audio tests either compare two renders or hold one against
 * a level. The tests after the fixture's own use separate folders, because they damage or never
 * finish them. Tests that need the Debian banks skip when either is absent.
 */
#include "DataFolderMaker.h"

#include "ToolsTestSupport.h"
#include "cAudioProcessorThread.h"
#include "cEfxType.h"
#include "cMidiEvent.h"
#include "cPluginInterface.h"
#include "cPluginMute.h"
#include "cPluginType.h"
#include "cSynth.h"
#include "cSynthChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>
#include <typeinfo>

// The default data folder, made from Debian's General MIDI banks and read back through the
// engine's own readers.
namespace
{
// Effect list ids of the three blocks' type and switch.
constexpr int kEffectTypeId[3] = { 0, 200, 400 };

// Both banks are needed, since tones are drawn from each of them. Only the presence of the files
// is tested, not whether they load.
bool debianBanksInstalled()
{
    const DataFolderMaker::Sources sources = DataFolderMaker::Sources::debian();
    return sources.m_fluid.existsAsFile() && sources.m_timGm.existsAsFile();
}

// Runs the tool in-process and returns its exit status. The strings are overwritten, not appended
// to, so one string can serve several calls and holds the text of the latest; callers that need
// only the status leave them null.
int runTool(const std::vector<std::string>& arguments, std::string* out = nullptr, std::string* err = nullptr)
{
    std::ostringstream outText;
    std::ostringstream errText;
    const int status = DataFolderMaker::run(arguments, outText, errText);
    if (out != nullptr)
        *out = outText.str();
    if (err != nullptr)
        *err = errText.str();
    return status;
}

std::string pathOf(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

// What a render saw of the channel's model after the program change.
struct ModelSeen
{
    // These defaults match no successful render, so a snapshot that was never taken fails the
    // checks made on it.
    int m_presetType = -1;
    bool m_sameModelAsType = false;
};

// The preset's type and whether the channel plays it through that type's own model.
ModelSeen modelOf(const cSynthChannel& channel)
{
    ModelSeen seen;
    seen.m_presetType = channel.getPluginType();
    // An empty pipe gives null, which counts as a mismatch below.
    const cPluginInterface* model = channel.getPipe().getCount() > 0 ? channel.getPipe().getPlugin(0) : nullptr;
    // This instance exists only for its dynamic type: it shows which class the factory picks for
    // the preset's type.
    const std::unique_ptr<cPluginInterface> expected(cPluginType().create(seen.m_presetType));
    // The null test must come first, because typeid on a dereferenced null pointer throws.
    // cPluginMute is ruled out separately: if the factory returned a mute for this type, two mutes
    // would otherwise count as a match although nothing plays.
    seen.m_sameModelAsType =
        model != nullptr && typeid(*model) == typeid(*expected) && typeid(*model) != typeid(cPluginMute);
    return seen;
}

// Half a second of a chord on a tone's preset, as the engine renders it (left, then right); the
// controllers are sent after the program change, before the keys.
std::vector<float> renderTone(cXfont& bank, const cSoundInfo::cToneInfo& tone,
                              const std::vector<int>& keys = { 60, 64, 67 }, ModelSeen* seen = nullptr,
                              const std::vector<std::pair<int, int>>& controls = {}, int releaseBlock = -1)
{
    // The clock is shared by the whole process, so it is switched to manual for the render and
    // back afterwards. With manual time, two renders of the same tone see the same times, however
    // busy the machine is.
    cCurTime::setManual(true);
    std::vector<float> out;
    {
        // The synth and processor live in this inner scope so that they are destroyed before the
        // real clock returns.
        cSynth synth;
        cAudioProcessorThread processor;
        processor.setMasterParticipates(true);
        processor.startWorkers();
        synth.setAudioProcessor(&processor);
        synth.addFont(&bank);
        synth.attachChannels();
        // Bank select comes before the program change because in MIDI it takes effect with the
        // program change that follows it.
        synth.onControlChange(cMidiEventControlChange(0, 0, tone.m_cc00));
        synth.onControlChange(cMidiEventControlChange(0, 32, tone.m_cc32));
        synth.onProgramChange(cMidiEventProgramChange(0, tone.m_pc));
        // A second of manual time and one processed block pass between the program change and the
        // first key. The output of that block is not kept, and the model snapshot is taken only
        // after it.
        cCurTime::advanceManualMilliseconds(1000);
        float left[kDspBlockSize];
        float right[kDspBlockSize];
        float* outputs[2] = { left, right };
        processor.process(outputs, kDspBlockSize);
        if (seen != nullptr)
            *seen = modelOf(*synth.getChannel(0));
        for (const auto& [cc, value] : controls)
            synth.onControlChange(cMidiEventControlChange(0, cc, value));
        for (int key : keys)
            synth.onNoteOn(cMidiEventNoteOn(0, key, 100));
        // Blocks count from 0, so the default releaseBlock of -1 matches none and the keys stay
        // held to the end. With 70, the note-offs are sent before block 70 is rendered: 70 blocks
        // sound with the keys down and 305 follow the release.
        for (int block = 0; block < 375; ++block)
        {
            if (block == releaseBlock)
                for (int key : keys)
                    synth.onNoteOff(cMidiEventNoteOff(0, key, 64));
            processor.process(outputs, kDspBlockSize);
            // Channels alternate block by block, not sample by sample, and the result holds 375 x
            // 2 x kDspBlockSize values. Every render has this layout, so two of them can be
            // subtracted index by index.
            out.insert(out.end(), left, left + kDspBlockSize);
            out.insert(out.end(), right, right + kDspBlockSize);
        }
        // The bank belongs to the caller and outlives the synth, so the synth lets go of its
        // channels and fonts here. One more block is processed in that state before the processor
        // is unhooked and stopped.
        synth.detachChannels();
        synth.clearFontList();
        processor.process(outputs, kDspBlockSize);
        synth.clearAudioProcessor(&processor);
        processor.stop();
    }
    cCurTime::setManual(false);
    return out;
}

// Needed beside the level checks, because an infinite sample would pass a test that only asks for
// more than a threshold.
bool allFinite(const std::vector<float>& s)
{
    for (float x : s)
        if (!std::isfinite(x))
            return false;
    return true;
}

// Both channels go into one figure. An empty signal gives 0 instead of a division by zero, so it
// fails the loudness checks. On this scale 1e-3 is -60 dB relative to 1.0.
double rmsOf(const std::vector<float>& s)
{
    double sum = 0.0;
    for (float x : s)
        sum += static_cast<double>(x) * x;
    return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size()));
}

// One folder made for the whole suite: making it reads both source banks.
class DataFolderMakerTest : public testing::Test
{
protected:
    // Only records the outcome: SetUp turns a missing bank into a skip and a failed build into a
    // failure that carries the tool's message, so each test reports it.
    static void SetUpTestSuite()
    {
        if (!debianBanksInstalled())
            return;
        s_folder = std::make_unique<ToolFolder>();
        std::ostringstream log;
        std::string error;
        s_made = DataFolderMaker::make(s_folder->folder(), DataFolderMaker::Sources::debian(), log, error);
        s_error = error;
    }

    // Releases the folder with the suite instead of leaving it to static destruction at program
    // exit.
    static void TearDownTestSuite() { s_folder.reset(); }

    void SetUp() override
    {
        // This check must come first. Without the banks s_folder stays null, and soundFolder()
        // would dereference it.
        if (!debianBanksInstalled())
            GTEST_SKIP() << "fluid-soundfont-gm and timgm6mb-soundfont are not installed";
        ASSERT_TRUE(s_made) << s_error;
        // The list is a member of the fixture object, which googletest creates anew for each test,
        // so changes to it cannot reach another test.
        ASSERT_EQ(m_list.load(soundFolder().getChildFile("sound_list.qvl")), 0);
    }

    static juce::File soundFolder() { return s_folder->folder().getChildFile("Sound"); }
    static juce::File presetFolder() { return s_folder->folder().getChildFile("Preset"); }

    // Finds the tone's bank in the sound list by file name and loads it with the block number
    // listed there. The result is null when the list has no such name, so callers assert on it.
    // The caller owns the bank and may edit it in memory, as two of the tests do.
    std::unique_ptr<cXfont> loadBankOf(const cSoundInfo::cToneInfo& tone) const
    {
        for (const cSoundInfo::cSoundfontInfo& font : m_list.m_soundfonts)
            if (font.m_filename == tone.m_soundfont)
                return loadFont(soundFolder().getChildFile(font.m_filename), font.m_block);
        return nullptr;
    }

    static std::unique_ptr<ToolFolder> s_folder;
    static bool s_made;
    static std::string s_error;
    cSoundInfo m_list;
};

std::unique_ptr<ToolFolder> DataFolderMakerTest::s_folder;
bool DataFolderMakerTest::s_made = false;
std::string DataFolderMakerTest::s_error;

TEST_F(DataFolderMakerTest, TheSoundListNamesRealPianoAndOrganTonesAndTheirBanks)
{
    EXPECT_EQ(m_list.m_version, "1.0");
    EXPECT_EQ(m_list.m_plugin, "Q8M Electric Piano");

    std::set<int> blocks;
    for (const cSoundInfo::cSoundfontInfo& font : m_list.m_soundfonts)
    {
        // A name without separators resolves to a file directly inside the Sound folder.
        EXPECT_EQ(font.m_filename.find_first_of("/\\"), std::string::npos) << font.m_filename;
        EXPECT_TRUE(soundFolder().getChildFile(font.m_filename).existsAsFile()) << font.m_filename;
        blocks.insert(font.m_block);
    }
    // Equal sizes mean that no two banks share a block number, since the set drops duplicates.
    EXPECT_EQ(blocks.size(), m_list.m_soundfonts.size());

    // Ids are the tone's row, names as the tool writes them.
    const std::vector<std::pair<int, std::string>> named = {
        { 0, "Tine EP" }, { 1, "FM EP" }, { 7, "Grand Piano" }, { 11, "Drawbar Organ" }, { 14, "Church Organ" },
    };
    for (const auto& [id, name] : named)
    {
        ASSERT_LT(static_cast<std::size_t>(id), m_list.m_tones.size());
        EXPECT_EQ(m_list.m_tones[static_cast<std::size_t>(id)].m_name, name);
    }
    std::map<std::string, int> groups;
    for (std::size_t i = 0; i < m_list.m_tones.size(); ++i)
    {
        EXPECT_EQ(m_list.m_tones[i].m_id, i);
        ++groups[m_list.m_tones[i].m_group];
    }
    // Comparing whole maps also fails on an unexpected group, not just on a wrong count. The
    // groups add up to 25 tones, so adding a tone to the tool means changing this table.
    EXPECT_EQ(groups, (std::map<std::string, int> {
                          { "Electric Piano", 7 }, { "Piano", 4 }, { "Organ", 8 }, { "Instrument", 6 } }));

    // The list built in memory is held against the one read from disk, which shows that writing,
    // packing and loading kept these fields and the order of the tones.
    const cSoundInfo written = DataFolderMaker::soundList();
    ASSERT_EQ(m_list.m_tones.size(), written.m_tones.size());
    for (std::size_t i = 0; i < written.m_tones.size(); ++i)
    {
        EXPECT_EQ(m_list.m_tones[i].m_name, written.m_tones[i].m_name);
        EXPECT_EQ(m_list.m_tones[i].m_soundfont, written.m_tones[i].m_soundfont);
        EXPECT_EQ(m_list.m_tones[i].m_effects[0].m_type, written.m_tones[i].m_effects[0].m_type);
    }
}

TEST_F(DataFolderMakerTest, EveryBankLoadsAndEveryToneSelectsAPresetOfItsInstrumentType)
{
    const std::vector<DataFolderMaker::ToneOrigin> origins =
        DataFolderMaker::toneOrigins(DataFolderMaker::Sources::debian());
    // Tones and origins are paired by index from here on, so different counts must end the test.
    ASSERT_EQ(origins.size(), m_list.m_tones.size());
    for (const cSoundInfo::cSoundfontInfo& font : m_list.m_soundfonts)
    {
        cXfont bank;
        bank.m_block = font.m_block;
        EXPECT_EQ(bank.load(pathOf(soundFolder().getChildFile(font.m_filename))), 0) << font.m_filename;
    }

    for (std::size_t i = 0; i < m_list.m_tones.size(); ++i)
    {
        const cSoundInfo::cToneInfo& tone = m_list.m_tones[i];
        SCOPED_TRACE(tone.m_name);
        const std::unique_ptr<cXfont> bank = loadBankOf(tone);
        ASSERT_NE(bank, nullptr);
        const cXPreset* preset = presetAt(*bank, tone.m_pc, tone.m_cc00, tone.m_cc32);
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(preset->getPluginType(), origins[i].m_pluginType);

        // Every zone carries a tag the tone's model plays.
        std::set<int> tags { origins[i].m_componentTag };
        // The expected tags are the tone's main tag, the tags of its layers and those of the
        // generated zones.
        tags.insert(origins[i].m_layerTags.begin(), origins[i].m_layerTags.end());
        tags.insert(origins[i].m_generatedTags.begin(), origins[i].m_generatedTags.end());
        std::set<int> seen;
        for (int z = 0; z < preset->m_zoneList.getCount(); ++z)
        {
            const cXInstrument* instrument = preset->m_zoneList.get(z)->m_instrument;
            ASSERT_NE(instrument, nullptr);
            for (int iz = 0; iz < instrument->m_zoneList.getCount(); ++iz)
                seen.insert(instrument->m_zoneList.get(iz)->m_component);
        }
        // Set equality works both ways: a zone with a stray tag fails, and so does an expected tag
        // that no zone carries.
        EXPECT_EQ(seen, tags);
        // The preset's name has to be the beginning of the tone's name, which allows it to be
        // shorter.
        EXPECT_EQ(tone.m_name.rfind(preset->m_name, 0), 0u) << preset->m_name;

        // The bank's effect settings are those the sound list shows.
        const std::map<int, int> effects = effectListOf(*preset);
        for (int block = 0; block < 3; ++block)
        {
            // A block's switch has the id after its type, so block 1 is read from ids 200 and 201.
            // at() throws on an id the preset lacks, which fails the test instead of reading it as
            // 0.
            EXPECT_EQ(effects.at(kEffectTypeId[block]), tone.m_effects[static_cast<std::size_t>(block)].m_type);
            EXPECT_EQ(effects.at(kEffectTypeId[block] + 1), tone.m_effects[static_cast<std::size_t>(block)].m_switch);
        }
    }
    EXPECT_EQ(m_list.m_tones[0].m_effects[0].m_type, 1); // the first tine piano through the EP tremolo
}

TEST_F(DataFolderMakerTest, EveryToneSoundsAsItsGeneralMidiPreset)
{
    const DataFolderMaker::Sources sources = DataFolderMaker::Sources::debian();
    const std::vector<DataFolderMaker::ToneOrigin> origins = DataFolderMaker::toneOrigins(sources);
    ASSERT_EQ(origins.size(), m_list.m_tones.size());

    // One source bank in memory at a time.
    for (const juce::File& source : { sources.m_fluid, sources.m_timGm })
    {
        const std::unique_ptr<cXfont> general = loadFont(source);
        ASSERT_NE(general, nullptr);
        for (std::size_t i = 0; i < origins.size(); ++i)
        {
            // The outer loop takes one source at a time, so tones from the other source wait for
            // its turn.
            if (origins[i].m_source != source)
                continue;
            const cSoundInfo::cToneInfo& tone = m_list.m_tones[i];
            const std::unique_ptr<cXfont> bank = loadBankOf(tone);
            ASSERT_NE(bank, nullptr);
            // The source preset is found by the program and bank of its origin, while the made one
            // is found by the tone's own program and controller values. The two addresses need not
            // be equal.
            const cXPreset* from = presetAt(*general, origins[i].m_program, origins[i].m_bank, 0);
            ASSERT_NE(from, nullptr) << tone.m_name;
            // Main-tone tones keep the source's own tags; others carry the model's.
            const int tag = origins[i].m_componentTag == 0 ? -1 : origins[i].m_componentTag;
            expectSameSound(*from, *presetAt(*bank, tone.m_pc, tone.m_cc00, tone.m_cc32), tag, origins[i].m_layerTags,
                            static_cast<int>(origins[i].m_generatedTags.size()));
        }
    }
}

TEST_F(DataFolderMakerTest, EveryToneHasAFactoryPresetThatSelectsItWithItsEffects)
{
    // Parsing a missing or malformed file yields an empty value, from which getArray() returns
    // null, so the assertion below covers that case as well.
    const juce::var database = juce::JSON::parse(presetFolder().getChildFile("presets.qvdb"));
    const juce::Array<juce::var>* presets = database["presets"].getArray();
    ASSERT_NE(presets, nullptr);
    ASSERT_EQ(static_cast<std::size_t>(presets->size()), m_list.m_tones.size());

    for (std::size_t i = 0; i < m_list.m_tones.size(); ++i)
    {
        const cSoundInfo::cToneInfo& tone = m_list.m_tones[i];
        // Records carry no tone id of their own in this check: record i is expected to describe
        // tone i.
        const juce::var& record = presets->getReference(static_cast<int>(i));
        SCOPED_TRACE(tone.m_name);
        EXPECT_EQ(record["name"].toString().toStdString(), tone.m_name);
        EXPECT_EQ(record["instrument"].toString().toStdString(), tone.m_group);

        const juce::File file = presetFolder().getChildFile(record["filename"].toString());
        const std::unique_ptr<juce::XmlElement> state = juce::parseXML(file);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->getTagName(), "Q8M_Parameters");
        std::map<juce::String, double> values;
        for (const auto* parameter : state->getChildIterator())
            values[parameter->getStringAttribute("id")] = parameter->getDoubleAttribute("value");
        // The values are small whole numbers, which a double holds exactly, so comparing for
        // equality is sound.
        EXPECT_EQ(values["soundId"], tone.m_id);
        EXPECT_EQ(values["efx1Type"], tone.m_effects[0].m_type);
        EXPECT_EQ(values["efx1On"], tone.m_effects[0].m_switch);
        EXPECT_EQ(values["efx2Type"], tone.m_effects[1].m_type);
        EXPECT_EQ(values["efx3Type"], tone.m_effects[2].m_type);
    }
}

TEST_F(DataFolderMakerTest, PresetsThatNameAModulationEffectSoundWithIt)
{
    // The first tone of each effect type in the first block.
    std::map<int, const cSoundInfo::cToneInfo*> tones;
    // emplace does not replace an existing entry, so later tones with the same effect type leave
    // the first one in place.
    for (const cSoundInfo::cToneInfo& tone : m_list.m_tones)
        tones.emplace(tone.m_effects[0].m_type, &tone);
    for (int type : { cEfxType::kEpTremolo, cEfxType::kChorus, cEfxType::kPhaser, cEfxType::kTremoloPan,
                      cEfxType::kRotary, cEfxType::kReverb })
        ASSERT_EQ(tones.count(type), 1u) << "type " << type;

    for (const auto& [type, tone] : tones)
    {
        if (type == cEfxType::kThru)
            continue;
        SCOPED_TRACE(tone->m_name);
        ASSERT_EQ(tone->m_effects[0].m_switch, 1);
        const std::unique_ptr<cXfont> bank = loadBankOf(*tone);
        ASSERT_NE(bank, nullptr);
        // This render must come before the edit below, because both renders use the same bank
        // object.
        const std::vector<float> on = renderTone(*bank, *tone);

        // The same preset with its first effect block switched off.
        cXPreset* preset =
            bank->findPreset(cXProgram(static_cast<std::uint16_t>(tone->m_pc), static_cast<std::uint16_t>(tone->m_cc00),
                                       static_cast<std::uint16_t>(tone->m_cc32)));
        ASSERT_NE(preset, nullptr);
        // Only the switch of the first block changes, id 0 + 1 = 1 set to 0; the type and all
        // other parameters stay as they were. The edit touches the loaded copy, not the file.
        cXEffectPrmList effects;
        preset->m_effect.getList(effects);
        effects.set(cXEffectPrm(kEffectTypeId[0] + 1, 0));
        preset->m_effect.setList(effects);
        const std::vector<float> off = renderTone(*bank, *tone);

        ASSERT_EQ(on.size(), off.size());
        // The signals are subtracted sample by sample, so an effect that shifts phase or timing is
        // noticed even when it leaves the loudness unchanged. This depends on both renders
        // starting from a new synth and the manual clock.
        std::vector<float> difference(on.size());
        for (std::size_t i = 0; i < on.size(); ++i)
            difference[i] = on[i] - off[i];
        // The dry sound must be audible first: with silence the limit below would sink to 0 and
        // prove nothing. For a dry level of 0.05 the difference has to exceed 0.005.
        ASSERT_GT(rmsOf(off), 1e-3);
        // The effect changes what is heard by more than a tenth of the dry level (-20 dB).
        EXPECT_GT(rmsOf(difference), 0.1 * rmsOf(off));
    }
}

TEST_F(DataFolderMakerTest, EveryInstrumentTypeThatPlaysFromABankHasAFactoryTone)
{
    std::set<int> types;
    for (const DataFolderMaker::ToneOrigin& origin : DataFolderMaker::toneOrigins(DataFolderMaker::Sources::debian()))
        types.insert(origin.m_pluginType);
    // The types are listed by hand, so a new type is checked only once it has been added here.
    for (int type : { kPluginTypeStandard, kPluginTypePiano, kPluginTypeElettricPiano, kPluginTypeOrgan,
                      kPluginTypeHarpsichord, kPluginTypeHammond, kPluginTypeMetronome, kPluginTypeClassicOrgan,
                      kPluginTypeSolo, kPluginTypeAccordion, kPluginTypeSynthBass })
        EXPECT_EQ(types.count(type), 1u) << getPluginTypeName(type);
}

TEST_F(DataFolderMakerTest, EachFactoryPresetHasASoundOfItsOwn)
{
    // Two presets from one source sound differ in model, zone tags or effects.
    const std::vector<DataFolderMaker::ToneOrigin> origins =
        DataFolderMaker::toneOrigins(DataFolderMaker::Sources::debian());
    ASSERT_EQ(origins.size(), m_list.m_tones.size());
    // The key holds source path, bank, program, model, main tag, layer tags and effects. The
    // tone's name is left out on purpose of the check: a second tone that differs in name alone is
    // a duplicate.
    std::set<std::tuple<std::string, int, int, int, int, std::vector<int>, std::vector<int>>> sounds;
    for (std::size_t i = 0; i < origins.size(); ++i)
    {
        const DataFolderMaker::ToneOrigin& origin = origins[i];
        // Flattened as type, switch for each block in turn, so a difference in either one makes
        // the sounds distinct.
        std::vector<int> effects;
        for (const cSoundInfo::cEfxInfo& effect : m_list.m_tones[i].m_effects)
        {
            effects.push_back(effect.m_type);
            effects.push_back(effect.m_switch);
        }
        const auto sound =
            std::make_tuple(origin.m_source.getFullPathName().toStdString(), origin.m_bank, origin.m_program,
                            origin.m_pluginType, origin.m_componentTag, origin.m_layerTags, effects);
        // insert reports false when an equal key is already present.
        EXPECT_TRUE(sounds.insert(sound).second) << m_list.m_tones[i].m_name;
        // The General MIDI variation banks are quieter copies of the plain presets.
        EXPECT_EQ(origin.m_bank, 0) << m_list.m_tones[i].m_name;
    }
}

TEST_F(DataFolderMakerTest, EveryFactoryPresetSoundsAtKey60ThroughTheModelItsTypeNames)
{
    for (const cSoundInfo::cToneInfo& tone : m_list.m_tones)
    {
        SCOPED_TRACE(tone.m_name);
        const std::unique_ptr<cXfont> bank = loadBankOf(tone);
        ASSERT_NE(bank, nullptr);
        const cXPreset* preset = presetAt(*bank, tone.m_pc, tone.m_cc00, tone.m_cc32);
        ASSERT_NE(preset, nullptr);
        // The snapshot is taken inside the render, because the synth no longer exists when
        // renderTone returns.
        ModelSeen seen;
        const std::vector<float> sound = renderTone(*bank, tone, { 60 }, &seen);
        // The channel's type must agree with the preset found in the bank directly, which ties the
        // program change to the intended preset.
        EXPECT_EQ(seen.m_presetType, preset->getPluginType());
        EXPECT_TRUE(seen.m_sameModelAsType) << getPluginTypeName(seen.m_presetType);
        EXPECT_TRUE(allFinite(sound));
        // Louder than -60 dBFS.
        EXPECT_GT(rmsOf(sound), 1e-3);
    }
}

TEST_F(DataFolderMakerTest, EveryGeneratedLayerIsHeardThroughItsComponent)
{
    const std::vector<DataFolderMaker::ToneOrigin> origins =
        DataFolderMaker::toneOrigins(DataFolderMaker::Sources::debian());
    ASSERT_EQ(origins.size(), m_list.m_tones.size());
    // The first tone of each model and tag; twelve keys struck, released after 0.2 s.
    std::set<std::pair<int, int>> heard;
    const std::vector<int> keys = { 48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67 };
    for (std::size_t i = 0; i < origins.size(); ++i)
    {
        for (int tag : origins[i].m_generatedTags)
        {
            // A pair that an earlier tone has covered is passed over, which saves two renders and
            // a bank load.
            if (!heard.insert({ origins[i].m_pluginType, tag }).second)
                continue;
            const cSoundInfo::cToneInfo& tone = m_list.m_tones[i];
            SCOPED_TRACE(tone.m_name + " tag " + std::to_string(tag));
            const std::unique_ptr<cXfont> bank = loadBankOf(tone);
            ASSERT_NE(bank, nullptr);
            // Rendered before the zones are retagged, on the same bank. Releasing the keys at
            // block 70 lets layers that sound on release be heard as well as those that sound on
            // the strike.
            const std::vector<float> with = renderTone(*bank, tone, keys, nullptr, {}, 70);

            // The same with the layer's zones on a tag no component plays.
            const cXPreset* preset = presetAt(*bank, tone.m_pc, tone.m_cc00, tone.m_cc32);
            ASSERT_NE(preset, nullptr);
            int retagged = 0;
            for (int z = 0; z < preset->m_zoneList.getCount(); ++z)
            {
                // When two preset zones share an instrument, the second visit finds the tag
                // already changed to 99 and does not count it again.
                cXInstrument* instrument = preset->m_zoneList.get(z)->m_instrument;
                for (int iz = 0; iz < instrument->m_zoneList.getCount(); ++iz)
                {
                    cXInstrumentZone* zone = instrument->m_zoneList.get(iz);
                    if (zone->m_component == tag)
                    {
                        zone->m_component = 99;
                        ++retagged;
                    }
                }
            }
            // If no zone had been changed, both renders would use the same zones and the
            // comparison would say nothing about the layer.
            ASSERT_GT(retagged, 0);
            const std::vector<float> without = renderTone(*bank, tone, keys, nullptr, {}, 70);

            ASSERT_EQ(with.size(), without.size());
            EXPECT_TRUE(allFinite(with));
            std::vector<float> difference(with.size());
            // Everything but the layer is meant to cancel out here, leaving its own contribution.
            for (std::size_t s = 0; s < with.size(); ++s)
                difference[s] = with[s] - without[s];
            // The layer adds peaks above -50 dBFS (a click lasts a few milliseconds of the half second).
            float peak = 0.0f;
            for (float x : difference)
                peak = std::max(peak, std::abs(x));
            // The peak is used instead of the RMS level, which a short click would hardly raise
            // when averaged over the whole render.
            EXPECT_GT(peak, 3e-3f);
        }
    }
    // Guards against the loop passing because it had little to do. A change to which models
    // generate which tags has to be matched here.
    EXPECT_EQ(heard.size(), 11u);
}

TEST_F(DataFolderMakerTest, TheClassicOrgansFurtherRegistersSoundWithTheCrescendo)
{
    const auto tone = std::find_if(m_list.m_tones.begin(), m_list.m_tones.end(),
                                   [](const cSoundInfo::cToneInfo& t) { return t.m_name == "Classic Organ"; });
    // The iterator is dereferenced from the next line on, so a missing tone must end the test.
    ASSERT_NE(tone, m_list.m_tones.end());
    const std::unique_ptr<cXfont> bank = loadBankOf(*tone);
    ASSERT_NE(bank, nullptr);
    // Registers 1 and 2 are the first stops at bank MSB register x 4, of the tone's program.
    for (int msb : { 4, 8 })
    {
        const cXPreset* stop = presetAt(*bank, tone->m_pc, msb, tone->m_cc32);
        ASSERT_NE(stop, nullptr) << "bank MSB " << msb;
        EXPECT_EQ(stop->getPluginType(), kPluginTypeClassicOrgan);
        // Every zone of the stop has to lead to an instrument that has the component tag 20.
        for (int z = 0; z < stop->m_zoneList.getCount(); ++z)
            EXPECT_TRUE(stop->m_zoneList.get(z)->m_instrument->m_zoneList.hasComponent(20));
    }

    // The reference render sends no controller, so it has the tone as the program change alone
    // leaves it.
    const double first = rmsOf(renderTone(*bank, *tone, { 60 }));
    // Crescendo controller 88: registers 0 to 2 on.
    const std::vector<float> full = renderTone(*bank, *tone, { 60 }, nullptr, { { 88, 7 } });
    // first is the divisor below, so near silence must be excluded before the ratio is taken.
    ASSERT_GT(first, 1e-3);
    // Three registers together are louder than the first alone by more than 1 dB.
    EXPECT_GT(20.0 * std::log10(rmsOf(full) / first), 1.0);
}

TEST_F(DataFolderMakerTest, TheFolderIsCompleteAndTheToolLeavesItAsItIs)
{
    std::string reason;
    EXPECT_TRUE(DataFolderMaker::isComplete(s_folder->folder(), reason)) << reason;

    const juce::File bank = soundFolder().getChildFile("FluidR3_EPiano.qvs");
    // The modification time is the witness that the second run did not write the bank again.
    const juce::Time written = bank.getLastModificationTime();
    std::string out;
    EXPECT_EQ(runTool({ pathOf(s_folder->folder()) }, &out), 0);
    EXPECT_NE(out.find("is complete; --force rebuilds it"), std::string::npos) << out;
    EXPECT_EQ(bank.getLastModificationTime(), written);
    EXPECT_EQ(runTool({ "--check", pathOf(s_folder->folder()) }), 0);
}

TEST(DataFolderMakerRepair, AMissingOrBrokenBankMakesTheFolderIncompleteAndTheToolRebuildsIt)
{
    // A plain TEST gets no help from the fixture's SetUp, so it has to make this check itself.
    if (!debianBanksInstalled())
        GTEST_SKIP() << "fluid-soundfont-gm and timgm6mb-soundfont are not installed";
    // A folder of its own, because this test deletes and truncates a bank that the tests of the
    // shared suite rely on.
    ToolFolder folder;
    const std::string path = pathOf(folder.folder());
    std::string out;
    std::string err;
    ASSERT_EQ(runTool({ path }, &out, &err), 0) << err;
    EXPECT_NE(out.find("wrote"), std::string::npos) << out;

    const juce::File bank = folder.folder().getChildFile("Sound").getChildFile("TimGM6mb_Piano.qvs");
    ASSERT_TRUE(bank.deleteFile());
    // An incomplete folder gives status 1 from --check, and the message has to name the file that
    // is gone.
    EXPECT_EQ(runTool({ "--check", path }, &out), 1);
    EXPECT_NE(out.find("missing sound bank"), std::string::npos) << out;
    EXPECT_NE(out.find("TimGM6mb_Piano.qvs"), std::string::npos) << out;

    // A plain run is enough to restore the bank, because the folder no longer counts as complete.
    ASSERT_EQ(runTool({ path }, &out, &err), 0) << err;
    EXPECT_TRUE(bank.existsAsFile());

    // A truncated bank no longer loads.
    juce::MemoryBlock bytes;
    ASSERT_TRUE(bank.loadFileAsData(bytes));
    // The file still exists at half its size, so finding the damage takes an attempt to load it,
    // not just a look for the file.
    ASSERT_TRUE(bank.replaceWithData(bytes.getData(), bytes.getSize() / 2));
    EXPECT_EQ(runTool({ "--check", path }, &out), 1);
    EXPECT_NE(out.find("cannot load"), std::string::npos) << out;
    EXPECT_EQ(runTool({ "--force", path }, &out, &err), 0) << err;
    EXPECT_EQ(runTool({ "--check", path }), 0);
}

TEST(DataFolderMakerCommandLine, AMissingSourceFailsAndLeavesNoSoundList)
{
    ToolFolder folder;
    std::string err;
    // Needs no installed banks, hence no skip: the --fluid path given here does not exist, and the
    // error has to name it.
    EXPECT_EQ(runTool({ "--fluid", pathOf(folder.file("nowhere.sf2")), pathOf(folder.file("data")) }, nullptr, &err),
              1);
    EXPECT_NE(err.find("nowhere.sf2"), std::string::npos) << err;
    // The absence of a sound list marks the folder as unfinished, which the --check run below has
    // to report.
    EXPECT_FALSE(folder.file("data").getChildFile("Sound").getChildFile("sound_list.qvl").exists());
    std::string out;
    EXPECT_EQ(runTool({ "--check", pathOf(folder.file("data")) }, &out), 1);
    EXPECT_NE(out.find("no readable sound list"), std::string::npos) << out;
}

TEST(DataFolderMakerCommandLine, BadArgumentsPrintTheUsage)
{
    // In order: no folder, two folders, an unknown option, and two options that lack their value,
    // one after the folder and one alone.
    const std::vector<std::vector<std::string>> bad = {
        {}, { "a", "b" }, { "--fast", "a" }, { "a", "--fluid" }, { "--timgm" },
    };
    for (const auto& arguments : bad)
    {
        std::string err;
        // Status 2 sets misuse apart from status 1, which the tests above expect for a missing
        // source or an incomplete folder.
        EXPECT_EQ(runTool(arguments, nullptr, &err), 2);
        EXPECT_NE(err.find("usage: q8m-make-data"), std::string::npos) << err;
    }
    std::string out;
    EXPECT_EQ(runTool({ "--help" }, &out), 0);
    EXPECT_NE(out.find("--force"), std::string::npos) << out;
}
} // namespace
