// Feeds version-check answers (status 200) to the update checker: a newer version is reported
// only with an HTTPS download address, which alone is ever handed to the opener; any other
// outcome is "no newer version" or the checker's error text.
#include "FuzzSupport.h"

#include "ServiceSettings.h"
#include "UpdateChecker.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
class NoService : public ServiceSettings
{
public:
    ServiceConfiguration getServiceConfiguration() const override { return {}; }
};

struct Rig
{
    NoService settings;
    UpdateChecker checker { settings };
};

std::unique_ptr<Rig> g_rig;

constexpr const char* kNewer = R"(<versions><version number="99.0.0" link="https://example.com/download"/></versions>)";
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The framework is set up for the process and never shut down: libFuzzer ends it with exit(),
    // when the framework's statics may already be gone. The rig goes first.
    juce::initialiseJuce_GUI();
    g_rig = std::make_unique<Rig>();
    std::atexit([] { g_rig.reset(); });
    fuzz::enableAllLogLevels();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* text = reinterpret_cast<const char*>(data);
    // What the request thread hands over: UTF-8 text, anything else is dropped there.
    if (!juce::CharPointer_UTF8::isValidString(text, static_cast<int>(size)))
        return 0;
    UpdateChecker& checker = g_rig->checker;
    const bool newer = checker.readAnswer(200, juce::String::fromUTF8(text, static_cast<int>(size)));

    fuzz::require(newer == checker.isNewVersionFound());
    if (newer)
        fuzz::require(checker.getErrorText().isEmpty() && isHttpsAddress(checker.getDownloadLink()) &&
                      checker.getLatestVersion().isNewerThan(checker.getCurrentVersion()));
    else
        fuzz::require(checker.getErrorText().isEmpty() || checker.getErrorText() == UpdateChecker::kErrorText);
    bool opened = false;
    checker.openDownloadLink([&opened](const juce::URL&) { return opened = true; });
    fuzz::require(!opened || isHttpsAddress(checker.getDownloadLink()));

    // The checker still reads a good answer afterwards.
    fuzz::require(checker.readAnswer(200, kNewer) && checker.getDownloadLink() == "https://example.com/download");
    return 0;
}
