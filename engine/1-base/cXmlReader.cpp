/*
 * Screens XML before the framework's parser sees it. parseFile loads the bytes and hands them to
 * parseBytes, which drops a byte order mark, cuts at the first zero and checks the encoding; parse
 * then asks refusalOf and runs the parser. Each stage answers null on failure. The order matters,
 * because text is built from checked bytes and parsed after the refusal test.
 */
#include "cXmlReader.h"

#include "cLog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

bool cXmlReader::isUtf8(const char* bytes, std::size_t size)
{
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* const end = at + size;
    while (at < end)
    {
        const unsigned char lead = *at++;
        if (lead < 0x80)
            continue;
        // The continuation count and the lowest code point of each lead; overlong forms, lone
        // continuations, surrogates and code points past U+10FFFF are refused.
        const int count = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        // A count of 0 here is a lone continuation byte (0x80..0xBF). The length test keeps the
        // loop below inside the buffer when a sequence is cut off at the end.
        if (count == 0 || lead > 0xF4 || end - at < count)
            return false;
        // Keeps the payload bits of the lead: 5, 4 or 3 for a count of 1, 2 or 3. C3 A9 gives
        // 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        std::uint32_t codePoint = lead & (0x3Fu >> count);
        for (int i = 0; i < count; ++i, ++at)
        {
            if ((*at & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (*at & 0x3Fu);
        }
        constexpr std::uint32_t kLowest[] = { 0, 0x80, 0x800, 0x10000 };
        // C0 80 decodes to 0, below the 0x80 that two bytes must reach, so it is refused as
        // overlong.
        if (codePoint < kLowest[count] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
    }
    return true;
}

namespace
{
// After an ampersand: one of the five named references or a numeric one, up to its semicolon.
bool isReference(juce::String::CharPointerType at)
{
    // The semicolon is part of each name, so "amp" without one does not match.
    for (const char* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        if (at.compareUpTo(juce::CharPointer_ASCII(name), static_cast<int>(std::strlen(name))) == 0)
            return true;
    if (*at != '#')
        return false;
    ++at;
    const bool hex = *at == 'x' || *at == 'X';
    if (hex)
        ++at;
    int digits = 0;
    for (; *at != ';'; ++at, ++digits)
    {
        const juce::juce_wchar c = *at;
        // An eighth digit is refused, and the terminating zero is no digit either, so the loop
        // cannot run past the end of the text.
        if (digits == 7 || !(hex ? juce::CharacterFunctions::getHexDigitValue(c) >= 0 : c >= '0' && c <= '9'))
            return false;
    }
    return digits > 0;
}

bool hasOnlyReferences(const juce::String& text)
{
    // The index counts characters, and so does adding to the character pointer, so both agree in
    // text with multi-byte characters.
    for (int at = text.indexOfChar('&'); at >= 0; at = text.indexOfChar(at + 1, '&'))
        if (!isReference(text.getCharPointer() + at + 1))
            return false;
    return true;
}
} // namespace

const char* cXmlReader::refusalOf(const juce::String& text)
{
    // The search covers the whole text, so these words are refused inside a comment or CDATA
    // section too.
    if (text.containsIgnoreCase("<!DOCTYPE") || text.containsIgnoreCase("<!ENTITY"))
        return "it declares a document type";
    // Only the declaration may open the text.
    const juce::String body = text.trimStart();
    // The index of the closing "?>", 0 without an opening instruction, or -1 when it is never
    // closed. Searching on from there skips the first "<?" and finds a second one.
    const int afterDeclaration = body.startsWith("<?") ? body.indexOf("?>") : 0;
    if (afterDeclaration < 0 || body.indexOf(afterDeclaration, "<?") >= 0)
        return "it holds a processing instruction";
    // The parser reads past the end of a broken numeric reference.
    if (!hasOnlyReferences(text))
        return "it holds a reference that is no character";
    return nullptr;
}

std::unique_ptr<juce::XmlElement> cXmlReader::parse(const juce::String& text, const char* what)
{
    if (const char* refusal = refusalOf(text))
    {
        cLog::getInstance()->print(cLog::kError, "XML of %s refused: %s", what, refusal);
        return nullptr;
    }
    // Parsed from text, the document has no input source: nothing else is ever opened.
    juce::XmlDocument document(text);
    std::unique_ptr<juce::XmlElement> root = document.getDocumentElement();
    if (root == nullptr)
        cLog::getInstance()->print(cLog::kError, "XML of %s not read: %s", what,
                                   document.getLastParseError().toRawUTF8());
    return root;
}

std::unique_ptr<juce::XmlElement> cXmlReader::parseBytes(const char* bytes, std::size_t size, const char* what)
{
    constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    // The size is tested first, so shorter input is not read past its end.
    if (size >= 3 && std::equal(kByteOrderMark, kByteOrderMark + 3, bytes))
    {
        bytes += 3;
        size -= 3;
    }
    // fromUTF8 takes an int, so a length beyond its range is refused before the cast below.
    const auto length = static_cast<std::size_t>(std::find(bytes, bytes + size, '\0') - bytes);
    if (length > static_cast<std::size_t>(std::numeric_limits<int>::max()) || !isUtf8(bytes, length))
    {
        cLog::getInstance()->print(cLog::kError, "XML of %s refused: it is not UTF-8 text", what);
        return nullptr;
    }
    return parse(juce::String::fromUTF8(bytes, static_cast<int>(length)), what);
}

std::unique_ptr<juce::XmlElement> cXmlReader::parseFile(const juce::File& file)
{
    juce::MemoryBlock bytes;
    // A missing or unreadable file answers null without a log line.
    if (!file.existsAsFile() || !file.loadFileAsData(bytes))
        return nullptr;
    return parseBytes(static_cast<const char*>(bytes.getData()), bytes.getSize(), file.getFullPathName().toRawUTF8());
}
