#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// Reads XML that comes from outside the program (sound lists, settings, presets, user files)
// without a document type, processing instructions past the declaration or references other
// than characters: a DOCTYPE can name further files for the parser to read and define entities
// that expand without end, the framework's parser never finishes an element whose text follows
// an instruction, and it reads past the end of a broken numeric reference. The program writes
// none of these. A refused or broken document answers null with one log
// line. Any thread; not for the audio thread.
class cXmlReader
{
public:
    static std::unique_ptr<juce::XmlElement> parse(const juce::String& text, const char* what);
    // Bytes that are not UTF-8 are refused before they become text: the framework's strings read
    // past the end of a broken sequence. The text ends at the first zero byte.
    static std::unique_ptr<juce::XmlElement> parseBytes(const char* bytes, std::size_t size, const char* what);
    static std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file);

    // Well-formed UTF-8 only: no overlong forms, surrogates or code points past U+10FFFF.
    static bool isUtf8(const char* bytes, std::size_t size);

    // Why the text is refused before parsing, or null when it may be parsed.
    static const char* refusalOf(const juce::String& text);
};
