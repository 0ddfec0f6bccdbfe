/*
 * Decides by the text alone, without a name lookup, which configured addresses and header values
 * may be used. Both address checks take the host from hostOf and refuse the address when it comes
 * back empty; isLoopbackHost decides only for plain HTTP.
 */
#include "ServiceSettings.h"

namespace
{
constexpr const char* kHttps = "https://";
constexpr const char* kHttp = "http://";
// Letters and digits aside, what an address may hold (RFC 3986) but "$".
constexpr const char* kAddressPunctuation = "-._~:/?#[]@!&'()*+,;=%";

// The host of an http or https address (without brackets for IPv6), empty when the address has
// none, or has user credentials before it.
juce::String hostOf(const juce::String& url)
{
    const juce::String lower = url.toLowerCase();
    const juce::String scheme = lower.startsWith(kHttps) ? kHttps : (lower.startsWith(kHttp) ? kHttp : "");
    if (scheme.isEmpty())
        return {};
    const juce::String authority = lower.substring(scheme.length())
                                       .upToFirstOccurrenceOf("/", false, false)
                                       .upToFirstOccurrenceOf("?", false, false)
                                       .upToFirstOccurrenceOf("#", false, false);
    if (authority.containsChar('@'))
        return {};
    // Brackets are handled before the port, because an IPv6 host has colons of its own:
    // "[::1]:8080" gives "::1".
    if (authority.startsWithChar('['))
        return authority.fromFirstOccurrenceOf("[", false, false).upToFirstOccurrenceOf("]", false, false);
    return authority.upToFirstOccurrenceOf(":", false, false);
}

bool isLoopbackHost(const juce::String& host)
{
    if (host == "localhost" || host == "::1")
        return true;
    juce::StringArray parts;
    parts.addTokens(host, ".", {});
    // Exactly four parts are needed, so a name such as "127.0.0.1.other" is no loopback address.
    if (parts.size() != 4 || parts[0] != "127")
        return false;
    for (const juce::String& part : parts)
        if (part.isEmpty() || !part.containsOnly("0123456789") || part.length() > 3 || part.getIntValue() > 255)
            return false;
    return true;
}

bool isAddressCharacter(juce::juce_wchar c)
{
    const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return letterOrDigit || juce::String(kAddressPunctuation).containsChar(c);
}
} // namespace

bool isHeaderSafe(const juce::String& text)
{
    for (const juce::juce_wchar c : text)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

bool isHttpsAddress(const juce::String& url)
{
    for (const juce::juce_wchar c : url)
        if (!isAddressCharacter(c))
            return false;
    return url.startsWithIgnoreCase(kHttps) && hostOf(url).isNotEmpty();
}

bool isTrustedServiceUrl(const juce::String& url)
{
    // isHeaderSafe lets a space through, so it is excluded separately here.
    if (!isHeaderSafe(url) || url.containsChar(' '))
        return false;
    const juce::String host = hostOf(url);
    if (host.isEmpty())
        return false;
    return url.startsWithIgnoreCase(kHttps) || isLoopbackHost(host);
}
