#pragma once

// The processor's CLAP base: whether this processor was made by the CLAP wrapper. JUCE 7 has no
// CLAP wrapper type, so the wrapper type stays wrapperType_Undefined and this flag tells the
// CLAP build apart. The wrapper sets buildingClap on the main thread before it makes a processor;
// each processor copies it when it is constructed.
namespace clap_juce_extensions
{
class clap_properties
{
public:
    clap_properties() : is_clap(building_clap) {}
    virtual ~clap_properties() = default;

    // Set once by the CLAP wrapper, before its first processor, in the wrapper's own module.
    static bool building_clap;
    const bool is_clap;
};
} // namespace clap_juce_extensions
