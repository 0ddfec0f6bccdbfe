/*
 * Converts between JSON values, UTF-8 strings and the framework's text type.
 */
#include "ServiceJson.h"

std::string compactJson(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

juce::String textOf(const std::string& utf8)
{
    return juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size()));
}
