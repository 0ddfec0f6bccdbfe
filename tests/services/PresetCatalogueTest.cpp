#include "PresetCatalogue.h"
#include "ServiceSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
CatalogueEntry entryNamed(const char* name)
{
    CatalogueEntry entry;
    entry.name = name;
    return entry;
}

TEST(PresetCatalogueTest, EachPresetShowsOnlyTheFieldsItHasInKeyOrder)
{
    CatalogueEntry full = entryNamed("Tine EP");
    full.author = "Corvane";
    full.description = "Warm tine piano";
    full.favorite = true;
    full.id = juce::Uuid("0123456789abcdef0123456789abcdef");
    full.instrument = "Electric Piano";
    full.tags = juce::StringArray { "soft", "warm" };

    CatalogueEntry tagged = entryNamed("Bare");
    tagged.tags = juce::StringArray { "one" };

    const std::pair<std::vector<CatalogueEntry>, std::string> cases[] = {
        { {}, R"({"presets":[]})" },
        { { entryNamed("Plain") }, R"({"presets":[{"name":"Plain"}]})" },
        { { full },
          R"({"presets":[{"author":"Corvane","description":"Warm tine piano","favorite":true,)"
          R"("id":"0123456789abcdef0123456789abcdef","instrument":"Electric Piano","name":"Tine EP",)"
          R"("tags":"soft, warm"}]})" },
        { { entryNamed("First"), tagged }, R"({"presets":[{"name":"First"},{"name":"Bare","tags":"one"}]})" },
    };
    for (const auto& [entries, expected] : cases)
        EXPECT_EQ(writePresetCatalogue(entries).toStdString(), expected);
}

TEST(PresetCatalogueTest, TextIsUtf8AndQuotedAsJson)
{
    CatalogueEntry entry = entryNamed("");
    entry.name = juce::String::fromUTF8("Fl\xc3\xbcgel \"Nacht\"\n");
    EXPECT_EQ(writePresetCatalogue({ entry }).toStdString(),
              "{\"presets\":[{\"name\":\"Fl\xc3\xbcgel \\\"Nacht\\\"\\n\"}]}");
}

TEST(PresetCatalogueTest, TheInterfaceWritesItsOwnEntries)
{
    class TwoPresets : public PresetCatalogue
    {
    public:
        std::vector<CatalogueEntry> getCatalogueEntries() const override
        {
            return { entryNamed("A"), entryNamed("B") };
        }
    };
    EXPECT_EQ(TwoPresets().getPresetCatalogue().toStdString(), R"({"presets":[{"name":"A"},{"name":"B"}]})");
}

TEST(ServiceAddressTest, TheKeyGoesOnlyToHttpsOrToThisMachine)
{
    const std::pair<const char*, bool> cases[] = {
        { "https://openrouter.example/api/v1/chat/completions", true },
        { "HTTPS://service.example", true },
        { "https://[2001:db8::1]:8443/x", true },
        { "http://127.0.0.1:8080/v1/chat/completions", true },
        { "http://127.1.2.3/x", true },
        { "http://localhost:11434/v1/chat/completions", true },
        { "http://[::1]:8080/x", true },
        { "http://service.example/x", false },
        { "http://192.168.1.10/x", false },
        { "http://127.0.0.1.example/x", false },
        { "http://localhost.example/x", false },
        { "http://127.0.0.256/x", false },
        { "http://user:secret@127.0.0.1/x", false },
        { "https://user@service.example/x", false },
        { "ftp://127.0.0.1/x", false },
        { "file:///etc/passwd", false },
        { "https://", false },
        { "https://service.example/a b", false },
        { "https://service.example/\r\nX: y", false },
        { "", false },
    };
    for (const auto& [url, trusted] : cases)
        EXPECT_EQ(isTrustedServiceUrl(url), trusted) << url;
}

TEST(ServiceAddressTest, HeaderValuesArePrintableAscii)
{
    EXPECT_TRUE(isHeaderSafe("sk-or-v1-abcDEF0123_~+/="));
    EXPECT_TRUE(isHeaderSafe(""));
    for (const char* unsafe : { "a\r\nB: c", "a\nb", "tab\there", "\x7f" })
        EXPECT_FALSE(isHeaderSafe(unsafe)) << unsafe;
    EXPECT_FALSE(isHeaderSafe(juce::String::fromUTF8("schl\xc3\xbcssel")));
}
} // namespace
