/*
 * Asks a web service for the latest version and compares it with the running one. startCheck sends
 * the form, and webRequestFinished hands the result to readAnswer, which stores the outcome in the
 * fields the getters show, before the delegate is told. A check can end in three ways: newer
 * version, failure, or nothing newer, which is reported to nobody.
 */
#include "UpdateChecker.h"

#include "ProductInfo.h"
#include "cXmlReader.h"

#include <memory>
#include <tuple>

namespace
{
constexpr const char* kVersionTag = "version";
constexpr const char* kNumberAttribute = "number";
constexpr const char* kLinkAttribute = "link";
constexpr const char* kLineAndTabCharacters = "\r\n\t";

// The platform names sent as "os", by the framework's family flags.
struct PlatformRow
{
    int family;
    const char* name;
};
constexpr PlatformRow kPlatforms[] = {
    { juce::SystemStats::Windows, "Windows" }, { juce::SystemStats::MacOSX, "macOS" },
    { juce::SystemStats::iOS, "iOS" },         { juce::SystemStats::Android, "Android" },
    { juce::SystemStats::Linux, "Linux" },
};

bool isSuccessStatus(int statusCode)
{
    return statusCode >= 200 && statusCode <= 299;
}
} // namespace

bool UpdateChecker::Version::isNewerThan(const Version& other) const
{
    // The tuples compare from left to right as numbers, so 2.0.10 is newer than 2.0.9, and 1.9.9
    // is not newer than 2.0.0.
    return std::tie(major, minor, patch) > std::tie(other.major, other.minor, other.patch);
}

juce::String UpdateChecker::Version::toString() const
{
    return juce::String(major) + "." + juce::String(minor) + "." + juce::String(patch);
}

UpdateChecker::UpdateChecker(const ServiceSettings& serviceSettings)
    : settings(serviceSettings), currentVersion(parseVersion(getProductInfo().version))
{
    request.setOwner(this);
    request.setResponseLimit(kResponseLimit);
}

UpdateChecker::~UpdateChecker() = default;

bool UpdateChecker::startCheck()
{
    const juce::String serviceUrl = settings.getServiceConfiguration().versionCheckUrl;
    // An empty address has no host and fails here too, so this also covers a service that is not
    // set up.
    if (!isTrustedServiceUrl(serviceUrl))
        return false;
    return request.startRequest(getRequestUrl(serviceUrl), kConnectionTimeoutMs, {});
}

juce::URL UpdateChecker::getRequestUrl(const juce::String& serviceUrl)
{
    // Without POST data the parameters travel as the form body.
    return juce::URL(serviceUrl)
        .withParameter("app", getProductInfo().productId)
        .withParameter("os", getPlatformName());
}

juce::String UpdateChecker::getPlatformName()
{
    const int type = juce::SystemStats::getOperatingSystemType();
    // The type may carry a version beside its family bit, so the bit is masked rather than
    // compared for equality. The first matching row wins.
    for (const PlatformRow& row : kPlatforms)
        if ((type & row.family) != 0)
            return row.name;
    return juce::SystemStats::getOperatingSystemName();
}

UpdateChecker::Version UpdateChecker::parseVersion(const juce::String& text)
{
    const juce::StringArray parts = juce::StringArray::fromTokens(text, ".", "\"");
    // An index past the end of a StringArray gives an empty string, which reads as 0: "2.1"
    // becomes 2.1.0. A fourth part is ignored.
    return { parts[0].getIntValue(), parts[1].getIntValue(), parts[2].getIntValue() };
}

bool UpdateChecker::readAnswer(int statusCode, const juce::String& answer)
{
    // The outcome of an earlier answer is cleared first, since webRequestFinished tells failure
    // from "nothing newer" by the error text alone.
    errorText.clear();
    newVersionFound = false;
    if (!isSuccessStatus(statusCode))
        return fail();
    const std::unique_ptr<juce::XmlElement> root =
        cXmlReader::parse(answer.removeCharacters(kLineAndTabCharacters), "an update answer");
    // The root's own name does not matter; only its direct children are searched.
    const juce::XmlElement* version = root != nullptr ? root->getChildByName(kVersionTag) : nullptr;
    if (version == nullptr)
        return fail();
    latestVersion = parseVersion(version->getStringAttribute(kNumberAttribute));
    downloadLink = version->getStringAttribute(kLinkAttribute);
    // False with an empty error text means the answer was read and the running version is the same
    // or later.
    if (!latestVersion.isNewerThan(currentVersion))
        return false;
    // A newer version that cannot be fetched safely is not offered.
    if (!isHttpsAddress(downloadLink))
        return fail();
    newVersionFound = true;
    return true;
}

bool UpdateChecker::fail()
{
    errorText = kErrorText;
    return false;
}

bool UpdateChecker::openLink(const juce::String& link, const LinkOpener& opener)
{
    // Before an answer has been read the download link is empty, and it is refused here like an
    // address that is not HTTPS.
    if (!isHttpsAddress(link) || opener == nullptr)
        return false;
    return opener(juce::URL(link));
}

bool UpdateChecker::openInBrowser(const juce::URL& link)
{
    return link.launchInDefaultBrowser();
}

void UpdateChecker::webRequestFinished(const WebRequestResult& result)
{
    // The answer is read even without a delegate, so the getters show the outcome either way.
    const bool newer = readAnswer(result.statusCode, result.response);
    if (delegate == nullptr)
        return;
    // The delegate is called last, when the fields are final and can be read from inside the call.
    if (newer)
        delegate->newVersionAvailable();
    else if (errorText.isNotEmpty())
        delegate->updateCheckFailed(errorText);
}
