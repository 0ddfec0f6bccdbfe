#pragma once

#include <juce_core/juce_core.h>

#include <nlohmann/json.hpp>

#include <string>

// The JSON of the service requests: objects keep their keys in ascending byte order.
using Json = nlohmann::json;

// No indentation, no spaces after separators, non-ASCII text as UTF-8; a malformed UTF-8
// sequence becomes U+FFFD instead of failing the whole text.
std::string compactJson(const Json& value);

juce::String textOf(const std::string& utf8);
