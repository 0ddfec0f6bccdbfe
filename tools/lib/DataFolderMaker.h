#pragma once

#include "FactoryPresetWriter.h"

#include "cSoundInfo.h"

#include <juce_core/juce_core.h>

#include <ostream>
#include <string>
#include <vector>

// Builds the product's default data folder from Debian's free General MIDI banks:
//   Sound/   the sound banks (.qvs containers) and "sound_list.qvl" naming them and their tones,
//   Preset/  the factory preset database "presets.qvdb" and one preset file per tone.
// Each tone carries the instrument type of the model that plays it, its zones the component tags
// that model plays.
class DataFolderMaker
{
public:
    // The General MIDI banks the tones are copied from.
    struct Sources
    {
        juce::File m_fluid; // FluidR3_GM.sf2 (fluid-soundfont-gm)
        juce::File m_timGm; // TimGM6mb.sf2 (timgm6mb-soundfont)

        // Where Debian installs them.
        static Sources debian();
    };

    // Where a tone's preset comes from: a source bank and the preset's address in it.
    struct ToneOrigin
    {
        juce::File m_source;
        int m_bank;
        int m_program;
        int m_pluginType;
        int m_componentTag;               // on every zone
        std::vector<int> m_layerTags;     // the zones once more per tag
        std::vector<int> m_generatedTags; // a zone of a sound the tool makes, per tag, after the copied ones
    };

    // What make writes, without reading any bank: the sound list and the factory presets.
    static cSoundInfo soundList();
    static std::vector<FactoryPreset> factoryPresets();
    // One entry per tone of the sound list, in its order.
    static std::vector<ToneOrigin> toneOrigins(const Sources& sources);

    // Writes the whole folder; progress lines go to log. False with a message; the sound list
    // is written last and removed first, so an interrupted run leaves a folder that is not complete.
    static bool make(const juce::File& folder, const Sources& sources, std::ostream& log, std::string& error);

    // The folder is complete when its sound list loads, every bank it names loads through the
    // engine's reader and holds the presets its tones select, and every factory preset file
    // the database names exists. False with the first reason it is not.
    static bool isComplete(const juce::File& folder, std::string& reason);

    // The q8m-make-data command line (arguments without the program name); the exit status.
    static int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
};
