/*
 * Turns a sound list held in memory into an XML tree, then into text, then into the bytes of a
 * file. Each stage calls the one before it: write uses toText, which uses toXml, so the tree can
 * also be taken on its own. The list is only read, and no state is kept between calls.
 */
#include "SoundListWriter.h"

#include "DataFile.h"

#include <algorithm>

namespace
{
// Reads the bytes as UTF-8 up to the first zero byte, so text after an embedded zero is dropped.
juce::String textOf(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str());
}

// A block with any non-zero type, switch or parameter counts as used, so one that is switched off
// but has a type is still written.
bool isAllZero(const cSoundInfo::cEfxInfo& effect)
{
    return effect.m_type == 0 && effect.m_switch == 0 &&
           std::all_of(effect.m_prm.begin(), effect.m_prm.end(), [](std::uint16_t value) { return value == 0; });
}

void addEffects(const cSoundInfo::cToneInfo& tone, juce::XmlElement& element)
{
    for (int block = 0; block < cSoundInfo::cToneInfo::kEffectBlockCount; ++block)
    {
        const cSoundInfo::cEfxInfo& effect = tone.m_effects[static_cast<std::size_t>(block)];
        if (isAllZero(effect))
            continue;
        juce::XmlElement* efx = element.createNewChildElement("efx");
        // Skipped blocks leave gaps, so the element's position does not give its block number and
        // the index must be stored.
        efx->setAttribute("block", block);
        efx->setAttribute("type", effect.m_type);
        efx->setAttribute("switch", effect.m_switch);
        for (int id = 0; id < cSoundInfo::cEfxInfo::kParameterCount; ++id)
        {
            const std::uint16_t value = effect.m_prm[static_cast<std::size_t>(id)];
            // Parameters 0, 5, 0 give a single prm with id 1 and value 5.
            if (value == 0)
                continue;
            juce::XmlElement* prm = efx->createNewChildElement("prm");
            prm->setAttribute("id", id);
            prm->setAttribute("value", value);
        }
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> SoundListWriter::toXml(const cSoundInfo& list)
{
    // The root owns every child element, so the raw pointers below need no deletion.
    auto root = std::make_unique<juce::XmlElement>("soundinfo");
    root->setAttribute("version", textOf(list.m_version));
    root->setAttribute("plugin", textOf(list.m_plugin));

    juce::XmlElement* fonts = root->createNewChildElement("soundfontlist");
    for (const cSoundInfo::cSoundfontInfo& font : list.m_soundfonts)
    {
        juce::XmlElement* element = fonts->createNewChildElement("soundfont");
        element->setAttribute("filename", textOf(font.m_filename));
        element->setAttribute("block", font.m_block);
    }

    juce::XmlElement* tones = root->createNewChildElement("tonelist");
    for (const cSoundInfo::cToneInfo& tone : list.m_tones)
    {
        juce::XmlElement* element = tones->createNewChildElement("tone");
        element->setAttribute("name", textOf(tone.m_name));
        element->setAttribute("id", tone.m_id);
        element->setAttribute("cc00", tone.m_cc00);
        element->setAttribute("cc32", tone.m_cc32);
        element->setAttribute("pc", tone.m_pc);
        element->setAttribute("icon", tone.m_icon);
        element->setAttribute("soundfont", textOf(tone.m_soundfont));
        element->setAttribute("group", textOf(tone.m_group));
        addEffects(tone, *element);
    }
    return root;
}

std::string SoundListWriter::toText(const cSoundInfo& list)
{
    return toXml(list)->toString().toStdString();
}

bool SoundListWriter::write(const cSoundInfo& list, const juce::File& file, std::string& error)
{
    const std::string text = toText(list);
    // The bytes carry no terminating zero.
    return DataFile::replaceOrPack(file, std::vector<std::uint8_t>(text.begin(), text.end()), error);
}
