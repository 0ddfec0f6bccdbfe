// Outside XML: plain documents read as before; a document type, which could make the parser
// open other files or expand entities without end, and a processing instruction past the
// declaration, after which the parser never finishes an element, are refused before parsing.
#include "cXmlReader.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace
{
// The counterpart to the refusals below: predefined entities and both kinds of numeric reference
// must still pass. Decimal 65 is A and hexadecimal 42 is B.
TEST(XmlReader, ReadsAPlainDocument)
{
    const auto root =
        cXmlReader::parse("<?xml version=\"1.0\"?><list a=\"1\"><item>x &amp; y &#65;&#x42;&lt;</item></list>", "test");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->hasTagName("list"));
    EXPECT_EQ(root->getIntAttribute("a"), 1);
    EXPECT_EQ(root->getChildByName("item")->getAllSubText(), "x & y AB<");
}

TEST(XmlReader, RefusesDocumentTypesAndBrokenText)
{
    // The file really exists, so a null result cannot come from a missing file.
    juce::TemporaryFile secret(".txt");
    ASSERT_TRUE(secret.getFile().replaceWithText("secret"));
    const juce::String external =
        "<!DOCTYPE list SYSTEM \"" + secret.getFile().getFullPathName() + "\"><list>&secret;</list>";
    struct Case
    {
        const char* what;
        juce::String text;
    };
    // Four groups: document types and entity declarations in upper or lower case, instructions in
    // the wrong place, references that are cut, unknown or empty, and text that is not one closed
    // element. In the second case each expansion of x would ask for two more.
    const Case cases[] = {
        { "an external entity file", external },
        { "an entity that names itself", "<!DOCTYPE a [<!ENTITY x \"&x;&x;\">]><a>&x;</a>" },
        { "an entity in lower case", "<!doctype a [<!entity x \"y\">]><a>&x;</a>" },
        { "a bare entity declaration", "<a><!ENTITY x \"y\"></a>" },
        { "an instruction before text in an element",
          "<?xml version=\"1.0\"?><a>\n<?xml version=\"1.0\"?>b=\"c\"</a>" },
        { "an instruction first", "<?pi x?><?xml version=\"1.0\"?><a/>" },
        { "an unclosed declaration", "<?xml version=\"1.0\" <a/>" },
        { "a hex reference cut by the end", "<a>&#x" },
        { "a reference without digits", "<a>&#;</a>" },
        { "an unknown named reference", "<a>&nbsp;</a>" },
        { "a bare ampersand", "<a>fish & chips</a>" },
        { "no document", "" },
        { "an unclosed element", "<a><b></a>" },
        { "text only", "just words" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(cXmlReader::parse(c.text, "test"), nullptr) << c.what;
}

TEST(XmlReader, ReadsFilesAndAnswersNullForMissingOnes)
{
    juce::TemporaryFile file(".xml");
    ASSERT_TRUE(file.getFile().replaceWithText("<settings volume=\"3\"/>"));
    const auto root = cXmlReader::parseFile(file.getFile());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getIntAttribute("volume"), 3);

    // A missing file gives the same null as a refused one, so callers cannot tell the two apart by
    // the result.
    EXPECT_EQ(cXmlReader::parseFile(file.getFile().getSiblingFile("no-such-file.xml")), nullptr);
    // Shows that reading from a file goes through the same refusal as parsing a string.
    ASSERT_TRUE(file.getFile().replaceWithText("<!DOCTYPE s [<!ENTITY v \"3\">]><settings volume=\"&v;\"/>"));
    EXPECT_EQ(cXmlReader::parseFile(file.getFile()), nullptr);
}
} // namespace

namespace
{
TEST(XmlReader, TakesOnlyWellFormedUtf8)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool utf8;
    };
    // The false cases follow the UTF-8 rules. A code point must use its shortest form, so C1
    // cannot start a sequence; continuation bytes need a lead byte and must be complete;
    // surrogates and values above U+10FFFF are not characters.
    const Case cases[] = {
        { "plain text", "abc", true },
        { "two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9", true },
        { "the highest code point", "\xF4\x8F\xBF\xBF", true },
        { "an overlong form", "\xC1\x8B", false },
        { "an overlong three-byte form", "\xE0\x81\x8B", false },
        { "a lone continuation", "\x8B", false },
        { "a cut sequence", "\xE2\x82", false },
        { "a surrogate", "\xED\xA0\x80", false },
        { "past U+10FFFF", "\xF4\x90\x80\x80", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(cXmlReader::isUtf8(c.bytes.data(), c.bytes.size()), c.utf8) << c.what;

    // The bad bytes sit inside an attribute value, where the markup around them is still well
    // formed, so the refusal comes from the encoding.
    const std::string broken = "<a name=\"x\xC1\x8B\"/>";
    EXPECT_EQ(cXmlReader::parseBytes(broken.data(), broken.size(), "test"), nullptr);
    // A byte order mark in front is accepted and does not hide the root element.
    const std::string withMark = "\xEF\xBB\xBF<a name=\"\xC3\xA9\"/>";
    const auto root = cXmlReader::parseBytes(withMark.data(), withMark.size(), "test");
    ASSERT_NE(root, nullptr);
    // CharPointer_UTF8 tells JUCE how to read the expected bytes, since a plain char pointer is
    // meant for ASCII text.
    EXPECT_EQ(root->getStringAttribute("name"), juce::String(juce::CharPointer_UTF8("\xC3\xA9")));
}
} // namespace
