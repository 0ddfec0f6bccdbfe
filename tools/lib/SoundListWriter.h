#pragma once

#include "cSoundInfo.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

// Writes a sound list in the XML form that cSoundInfo reads: "sound_list.qvl" (the scrambled
// container) or a plain .xml file.
class SoundListWriter
{
public:
    static constexpr const char* kFileName = "sound_list.qvl";

    // Every sound bank and tone of the list, in order; effect blocks and parameters only where
    // they differ from the all-zero values a missing element reads as.
    static std::unique_ptr<juce::XmlElement> toXml(const cSoundInfo& list);

    // The XML document as UTF-8 text, with its declaration.
    static std::string toText(const cSoundInfo& list);

    // A .qvl file is written as the container, any other as plain XML. False with a message.
    static bool write(const cSoundInfo& list, const juce::File& file, std::string& error);
};
