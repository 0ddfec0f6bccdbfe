// Feeds service answers (status 200) to the AI assistant model: an answer either names a preset
// with a reason and reports no error, or reports "Invalid response" and names nothing.
#include "FuzzSupport.h"

#include "AIAssistantModel.h"
#include "PresetCatalogue.h"
#include "ServiceSettings.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
class OnePreset : public PresetCatalogue
{
public:
    std::vector<CatalogueEntry> getCatalogueEntries() const override { return { { "Warm Keys" } }; }
};

class NoService : public ServiceSettings
{
public:
    ServiceConfiguration getServiceConfiguration() const override { return {}; }
};

struct Rig
{
    OnePreset catalogue;
    NoService settings;
    juce::StringArray errors;
    AIAssistantModel model { catalogue, settings, [this](const juce::String& text) { errors.add(text); } };
};

std::unique_ptr<Rig> g_rig;

constexpr const char* kGoodAnswer =
    R"({"choices":[{"message":{"content":"```json\n{\"preset_name\":\"Warm Keys\",\"reason\":\"soft\"}\n```"}}]})";
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The framework is set up for the process and never shut down: libFuzzer ends it with exit(),
    // when the framework's statics may already be gone. The rig goes first.
    juce::initialiseJuce_GUI();
    g_rig = std::make_unique<Rig>();
    std::atexit([] { g_rig.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* text = reinterpret_cast<const char*>(data);
    // What the request thread hands over: UTF-8 text, anything else is dropped there.
    if (!juce::CharPointer_UTF8::isValidString(text, static_cast<int>(size)))
        return 0;
    Rig& rig = *g_rig;
    rig.errors.clear();
    rig.model.webRequestFinished({ 200, juce::String::fromUTF8(text, static_cast<int>(size)) });

    fuzz::require(rig.errors.size() <= 1);
    if (rig.errors.size() == 1)
        fuzz::require(rig.errors[0] == AIAssistantModel::kInvalidResponse && rig.model.presetName.isEmpty() &&
                      rig.model.reason.isEmpty());

    // The model still reads a good answer afterwards.
    rig.errors.clear();
    rig.model.webRequestFinished({ 200, kGoodAnswer });
    fuzz::require(rig.errors.isEmpty() && rig.model.presetName == "Warm Keys" && rig.model.reason == "soft");
    return 0;
}
