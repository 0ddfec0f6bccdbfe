/*
 * Fills the sound list from a file: load picks the plain XML or container route by extension,
 * checks the root tag, then copies attributes of the matching child elements into the public
 * vectors in document order. The helpers turn a missing attribute into empty text or 0, so an
 * incomplete element still yields an entry. Effect indices are clamped, so a number in the
 * document can't write outside the fixed arrays. Every load begins with reset, so a failed one
 * leaves the defaults instead of the previous list.
 */
#include "cSoundInfo.h"

#include "cFileX.h"
#include "cXmlReader.h"

#include <algorithm>
#include <new>

namespace
{
// Tag names compare exactly; JUCE's own lookups ignore case.
bool isNamed(const juce::XmlElement& element, const char* tag)
{
    return element.getTagName() == tag;
}

const juce::XmlElement* firstChildNamed(const juce::XmlElement& parent, const char* tag)
{
    for (const auto* child : parent.getChildIterator())
        if (isNamed(*child, tag))
            return child;
    return nullptr;
}

std::string text(const juce::XmlElement& element, const char* attribute)
{
    return element.getStringAttribute(attribute).toStdString();
}

int number(const juce::XmlElement& element, const char* attribute)
{
    return element.getIntAttribute(attribute, 0);
}

// Keeps the low 16 bits.
std::uint16_t number16(const juce::XmlElement& element, const char* attribute)
{
    // 65537 becomes 1 and -1 becomes 65535.
    return static_cast<std::uint16_t>(number(element, attribute));
}

void readEffect(const juce::XmlElement& efx, cSoundInfo::cToneInfo& tone)
{
    // Block 7 lands in slot 2, a missing or negative one in slot 0. A repeated block overwrites
    // type and switch but keeps earlier parameters it doesn't name.
    const int block = std::clamp(number(efx, "block"), 0, cSoundInfo::cToneInfo::kEffectBlockCount - 1);
    cSoundInfo::cEfxInfo& effect = tone.m_effects[static_cast<std::size_t>(block)];
    effect.m_type = number16(efx, "type");
    effect.m_switch = number16(efx, "switch");
    for (const auto* prm : efx.getChildIterator())
    {
        if (!isNamed(*prm, "prm"))
            continue;
        // Clamped like the block: id 20 writes parameter 15.
        const int id = std::clamp(number(*prm, "id"), 0, cSoundInfo::cEfxInfo::kParameterCount - 1);
        effect.m_prm[static_cast<std::size_t>(id)] = number16(*prm, "value");
    }
}

cSoundInfo::cToneInfo readTone(const juce::XmlElement& element)
{
    cSoundInfo::cToneInfo tone;
    tone.m_name = text(element, "name");
    tone.m_id = number16(element, "id");
    tone.m_cc00 = number16(element, "cc00");
    tone.m_cc32 = number16(element, "cc32");
    tone.m_pc = number16(element, "pc");
    tone.m_icon = number16(element, "icon");
    tone.m_soundfont = text(element, "soundfont");
    tone.m_group = text(element, "group");
    for (const auto* efx : element.getChildIterator())
        if (isNamed(*efx, "efx"))
            readEffect(*efx, tone);
    return tone;
}
} // namespace

cSoundInfo::cSoundInfo()
{
    reset();
}

void cSoundInfo::reset()
{
    m_version = "0.0";
    m_plugin = "none";
    m_soundfonts.clear();
    m_tones.clear();
}

int cSoundInfo::load(const juce::File& file)
{
    reset();

    std::unique_ptr<juce::XmlElement> root;
    const juce::String extension = file.getFileExtension();
    // The comparison is case-sensitive, so ".XML" ends in -3.
    if (extension == ".xml")
        root = cXmlReader::parseFile(file);
    else if (extension == ".qvl")
        root = readContainerXml(file);
    else
        return -3;

    // Must come before the tag check, which dereferences root.
    if (root == nullptr)
        return -1;
    if (!isNamed(*root, "soundinfo"))
        return -2;

    m_version = text(*root, "version");
    m_plugin = text(*root, "plugin");

    // Only the first list of this tag is read; without one the vector stays empty and load still
    // returns 0. The tone list follows the same rule.
    if (const juce::XmlElement* list = firstChildNamed(*root, "soundfontlist"))
    {
        for (const auto* element : list->getChildIterator())
        {
            if (!isNamed(*element, "soundfont"))
                continue;
            cSoundfontInfo soundfont;
            soundfont.m_filename = text(*element, "filename");
            soundfont.m_block = number(*element, "block");
            m_soundfonts.push_back(soundfont);
        }
    }
    if (const juce::XmlElement* list = firstChildNamed(*root, "tonelist"))
    {
        for (const auto* element : list->getChildIterator())
            if (isNamed(*element, "tone"))
                m_tones.push_back(readTone(*element));
    }
    return 0;
}

std::unique_ptr<juce::XmlElement> cSoundInfo::readContainerXml(const juce::File& file)
{
    cFileX container;
    container.setPathName(file.getFullPathName().toStdString());
    // open refuses a payload that does not lie inside the file, so the size below is bounded.
    if (container.open() != 0)
        return nullptr;

    const auto size = static_cast<std::size_t>(container.getSize());
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[size]);
    // The payload is requested as one item of size bytes, so any result but 1 rejects it.
    if (bytes == nullptr || container.read(bytes.get(), size, 1) != 1)
    {
        container.close();
        return nullptr;
    }
    // Parsing works on the copy in memory, so the container can be closed first.
    container.close();
    return cXmlReader::parseBytes(bytes.get(), size, "a sound list container");
}
