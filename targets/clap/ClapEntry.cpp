// The CLAP entry point: one factory with one plug-in, Q8M Electric Piano.

#include "ClapPlugin.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstring>

namespace
{
// A host counts the plug-ins, reads the descriptor at index 0, then creates an instance by the id
// found there.
const clap_plugin_factory_t factory = {
    [](const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [](const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t* {
        return index == 0 ? &ClapPlugin::descriptor : nullptr;
    },
    [](const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t* {
        // An unknown id or an incompatible CLAP version yields null before anything is allocated.
        if (host == nullptr || id == nullptr || std::strcmp(id, ClapPlugin::descriptor.id) != 0 ||
            !clap_version_is_compatible(host->clap_version))
            return nullptr;
        // No pointer is kept here: from now on the instance is reached only through the returned
        // clap_plugin_t.
        return (new ClapPlugin(host))->getClapPlugin();
    },
};
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_INIT,
    [](const char*) { return true; },
    []() {},
    [](const char* id) -> const void* {
        // Other factory ids get null, which tells the host that the factory is not offered.
        return id != nullptr && std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
    },
};
