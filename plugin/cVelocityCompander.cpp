/*
 * Turns a velocity curve of nine points into a lookup table for incoming velocities. getCurve
 * supplies the points, from the built-in table or from a user's XML file, and makeVelocityMap
 * interpolates linearly between neighbouring points to fill in one output per velocity. The two
 * steps are separate, so a map has to be made again after its points change. None of the methods
 * here stores anything between calls, and a user curve is read from disk each time it is
 * requested.
 */
#include "cVelocityCompander.h"

#include "ParameterChoices.h"
#include "cPluginPath.h"
#include "cXmlReader.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <iterator>

namespace
{
// The built-in curves, in the order of their names (ParameterChoiceNames::kVelocityCurves).
constexpr cVelocityCompander::Points kBuiltInCurves[cVelocityCompander::kBuiltInCurveCount] = {
    { 0, 16, 32, 48, 64, 80, 96, 112, 127 },     { 0, 15, 29, 44, 58, 72, 86, 99, 112 },
    { 0, 13, 25, 37, 49, 60, 71, 81, 90 },       { 0, 10, 19, 28, 38, 48, 58, 68, 78 },
    { 17, 33, 48, 63, 78, 93, 106, 116, 121 },   { 24, 43, 58, 71, 83, 93, 100, 107, 112 },
    { 32, 44, 55, 66, 76, 85, 92, 98, 100 },     { 46, 53, 60, 66, 71, 76, 81, 85, 88 },
    { 0, 16, 32, 48, 64, 80, 101, 127, 127 },    { 0, 16, 32, 48, 64, 88, 127, 127, 127 },
    { 0, 16, 32, 48, 75, 127, 127, 127, 127 },   { 16, 22, 32, 46, 62, 81, 101, 127, 127 },
    { 23, 30, 41, 55, 71, 94, 127, 127, 127 },   { 33, 48, 64, 80, 96, 111, 127, 127, 127 },
    { 46, 56, 68, 83, 103, 127, 127, 127, 127 }, { 17, 28, 39, 52, 66, 80, 96, 112, 127 },
    { 27, 33, 42, 52, 66, 80, 96, 112, 127 },    { 35, 38, 44, 54, 66, 80, 96, 112, 127 },
    { 0, 0, 0, 22, 42, 63, 83, 104, 127 },       { 0, 0, 0, 0, 24, 48, 72, 97, 127 },
    { 0, 0, 0, 0, 0, 0, 24, 60, 127 },
};

static_assert(std::size(ParameterChoiceNames::kVelocityCurves) ==
                  cVelocityCompander::kBuiltInCurveCount + cVelocityCompander::kUserCurveCount,
              "one name per curve");
constexpr const char* kUserFileNames[cVelocityCompander::kUserCurveCount] = { "velocity_curve_user_1.xml",
                                                                              "velocity_curve_user_2.xml",
                                                                              "velocity_curve_user_3.xml" };
constexpr const char* kUnknownUserFileName = "unknow.xml";

// Every segment spans 16 input velocities.
constexpr int kSegmentWidth = 16;
// In MIDI a note-on with velocity 0 means note off, so even input 0 or a curve point of 0 maps to
// at least 1.
constexpr int kMinMappedVelocity = 1;
constexpr int kMaxVelocity = 127;

constexpr const char* kRootTag = "velocity_curve";
constexpr const char* kPointTag = "point";
constexpr const char* kVersion = "1.0";
constexpr const char* kCurveName = "curve";

bool isUserCurve(int index)
{
    return index >= cVelocityCompander::kFirstUserCurve &&
           index < cVelocityCompander::kFirstUserCurve + cVelocityCompander::kUserCurveCount;
}
} // namespace

const char* cVelocityCompander::getName(int index) const
{
    const char* name = getChoiceName(ParameterChoices::velocityCurves, index);
    return name != nullptr ? name : "";
}

cVelocityCompander::Points cVelocityCompander::getCurve(int index) const
{
    if (index >= 0 && index < kBuiltInCurveCount)
        return kBuiltInCurves[index];

    Points points = kLinearPoints;
    // The return code can be ignored: loadUserFile leaves the linear points in place when the file
    // cannot be used.
    if (isUserCurve(index))
        loadUserFile(getUserFile(index), points);
    return points;
}

cVelocityCompander::VelocityMap cVelocityCompander::makeVelocityMap(const Points& points) const
{
    VelocityMap map {};
    for (int velocity = 0; velocity < kVelocityCount; ++velocity)
    {
        // Velocity 127 falls in segment 7, which reads points 7 and 8; nine points bound eight
        // segments.
        const int segment = velocity / kSegmentWidth;
        const int from = points[static_cast<std::size_t>(segment)];
        const int to = points[static_cast<std::size_t>(segment + 1)];
        // Integer division truncates toward zero: the +8 rounds half up on rising segments.
        const int out = from + ((to - from) * (velocity - kSegmentWidth * segment) + kSegmentWidth / 2) / kSegmentWidth;
        // On the first built-in curve, velocity 100 gives 96 + (16 * 4 + 8) / 16 = 100. Velocity
        // 127 gives 112 + (15 * 15 + 8) / 16 = 126, one below the last point, which stands for
        // position 128.
        map[static_cast<std::size_t>(velocity)] =
            static_cast<std::uint8_t>(std::clamp(out, kMinMappedVelocity, kMaxVelocity));
    }
    return map;
}

std::string cVelocityCompander::getUserFile(int index) const
{
    const char* name = isUserCurve(index) ? kUserFileNames[index - kFirstUserCurve] : kUnknownUserFileName;
    return cPluginPath().getPath(cPluginPath::kVelocityCurve).getChildFile(name).getFullPathName().toStdString();
}

int cVelocityCompander::loadUserFile(const std::string& path, Points& points) const
{
    // Set before parsing, so both error returns give the linear curve and points absent from the
    // file keep their linear value.
    points = kLinearPoints;

    const std::unique_ptr<juce::XmlElement> root =
        cXmlReader::parseFile(juce::File(juce::String::fromUTF8(path.c_str())));
    if (root == nullptr)
        return -1;
    if (!root->hasTagName(kRootTag))
        return -2;

    for (const juce::XmlElement* point : root->getChildWithTagNameIterator(kPointTag))
    {
        // A missing id reads as 0 and so addresses the first point.
        const int id = point->getIntAttribute("id", 0);
        if (id < 0 || id >= kPointCount)
            continue;
        // Unlike an id, a value out of range is clamped and kept: 300 becomes 127 and -5 becomes
        // 0, so the cast to eight bits cannot wrap.
        points[static_cast<std::size_t>(id)] =
            static_cast<std::uint8_t>(std::clamp(point->getIntAttribute("value", 0), 0, kMaxVelocity));
    }
    return 0;
}

int cVelocityCompander::saveUserFile(const std::string& path, const Points& points) const
{
    juce::XmlElement root(kRootTag);
    // loadUserFile checks neither the version nor the name, only the root tag and the points.
    root.setAttribute("version", kVersion);
    root.setAttribute("name", kCurveName);
    for (int id = 0; id < kPointCount; ++id)
    {
        juce::XmlElement* point = root.createNewChildElement(kPointTag);
        point->setAttribute("id", id);
        point->setAttribute("value", points[static_cast<std::size_t>(id)]);
    }
    return root.writeTo(juce::File(juce::String::fromUTF8(path.c_str()))) ? 0 : -1;
}

int cVelocityCompander::saveUser(int index, const Points& points) const
{
    // Refusing here keeps the points of a built-in curve from being written under the fallback
    // file name.
    if (!isUserCurve(index))
        return -1;
    return saveUserFile(getUserFile(index), points);
}
