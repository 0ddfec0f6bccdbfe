#pragma once

#include "ServiceSettings.h"

#include <juce_core/juce_core.h>

// The online services' configuration of this installation. Each value comes from its
// environment variable when that is set and not empty, otherwise from "services.xml" in the
// user's Setting folder: root element "services", one child per value holding it in the
// attribute "value". The program only reads that file, never writes it, so the key stays where
// the user put it and is never copied anywhere. Read again at every call; message thread.
class InstallationServiceSettings : public ServiceSettings
{
public:
    static constexpr const char* kFileName = "services.xml";
    static constexpr const char* kRootTag = "services";

    // One configured value: its element in the file and its environment variable.
    struct Entry
    {
        juce::String ServiceConfiguration::*field;
        const char* tag;
        const char* variable;
    };
    static constexpr Entry kEntries[] = {
        { &ServiceConfiguration::chatCompletionsUrl, "aiurl", "Q8M_ELECTRIC_PIANO_AI_URL" },
        { &ServiceConfiguration::aiServiceKey, "aikey", "Q8M_ELECTRIC_PIANO_AI_KEY" },
        { &ServiceConfiguration::aiModelId, "aimodel", "Q8M_ELECTRIC_PIANO_AI_MODEL" },
        { &ServiceConfiguration::versionCheckUrl, "versioncheckurl", "Q8M_ELECTRIC_PIANO_VERSION_CHECK_URL" },
        { &ServiceConfiguration::productPage, "productpage", "Q8M_ELECTRIC_PIANO_PRODUCT_PAGE" },
    };

    // "services.xml" in the user Setting folder.
    static juce::File getServicesFile();

    ServiceConfiguration getServiceConfiguration() const override;
};
