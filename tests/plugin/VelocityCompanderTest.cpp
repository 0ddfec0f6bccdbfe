/*
 * Checks how cVelocityCompander turns nine curve points into a map from velocity to velocity, and
 * how the user curves 21 to 23 are kept as XML. Point i lies at velocity 16 * i, so the last one
 * lies at 128, just past the highest velocity. The map tests work on points directly; the file
 * tests save and load under a temporary home.
 */
#include "PluginTestSupport.h"

#include "plugin/cVelocityCompander.h"

#include <gtest/gtest.h>

namespace
{
using Points = cVelocityCompander::Points;

TEST(VelocityCompanderTest, MapInterpolatesSixteenWideSegmentsAndClampsToOneAndAbove)
{
    struct Case
    {
        const char* name;
        Points points;
        int velocity;
        int expected;
    };
    // Two traces: linear at 127 is 112 + 15 * 15 / 16, about 126.06, which gives 126. The falling
    // segment at 1 changes by -40 / 16 = -2.5, which is cut to -2 and gives 98.
    const Case cases[] = {
        { "linear 0 clamps to 1", cVelocityCompander::kLinearPoints, 0, 1 },
        { "linear 16", cVelocityCompander::kLinearPoints, 16, 16 },
        { "linear 64", cVelocityCompander::kLinearPoints, 64, 64 },
        { "linear 120", cVelocityCompander::kLinearPoints, 120, 120 },
        { "linear 127 stops short of p8", cVelocityCompander::kLinearPoints, 127, 126 },
        { "trig high clamps up to 80", cVelocityCompander().getCurve(20), 80, 1 },
        { "trig high 81", cVelocityCompander().getCurve(20), 81, 2 },
        { "trig high 96", cVelocityCompander().getCurve(20), 96, 24 },
        { "trig high 127", cVelocityCompander().getCurve(20), 127, 123 },
        { "falling segment truncates toward zero", { 100, 60, 60, 60, 60, 60, 60, 60, 60 }, 1, 98 },
        { "half rounds up on a rising segment", { 0, 1, 32, 48, 64, 80, 96, 112, 127 }, 8, 1 },
        { "never above 127", { 127, 127, 127, 127, 127, 127, 127, 127, 127 }, 127, 127 },
    };
    for (const Case& test : cases)
        EXPECT_EQ(cVelocityCompander().makeVelocityMap(test.points)[static_cast<std::size_t>(test.velocity)],
                  test.expected)
            << test.name;

    const cVelocityCompander::VelocityMap trigHigh =
        cVelocityCompander().makeVelocityMap(cVelocityCompander().getCurve(20));
    // The flat part up to 80 must give 1 and not 0, since a MIDI note-on with velocity 0 counts as
    // a note-off.
    for (int velocity = 0; velocity <= 80; ++velocity)
        EXPECT_EQ(trigHigh[static_cast<std::size_t>(velocity)], 1) << velocity;
}

TEST(VelocityCompanderTest, NamesAndBuiltInCurves)
{
    const cVelocityCompander curves;
    EXPECT_STREQ(curves.getName(0), "Linear");
    EXPECT_STREQ(curves.getName(7), "Compress High");
    EXPECT_STREQ(curves.getName(20), "Trig High");
    EXPECT_STREQ(curves.getName(21), "USER 1");
    EXPECT_STREQ(curves.getName(23), "USER 3");
    EXPECT_STREQ(curves.getName(24), "");
    EXPECT_EQ(curves.getCurve(13), Points({ 33, 48, 64, 80, 96, 111, 127, 127, 127 }));
    // 30 is no curve number; it falls back to the linear points.
    EXPECT_EQ(curves.getCurve(30), cVelocityCompander::kLinearPoints);
}

class VelocityCompanderFileTest : public testing::Test
{
protected:
    juce::File folder() const { return home.getUserFolder().getChildFile("Velocity Curve"); }

    // Declared before curves, so the temporary home is in place for the whole life of that object.
    q8m_test::TemporaryHome home;
    cVelocityCompander curves;
};

TEST_F(VelocityCompanderFileTest, UserCurvesRoundTripThroughTheirFiles)
{
    const Points points = { 5, 20, 35, 50, 65, 80, 95, 110, 120 };
    // Only 21 to 23 can be saved: 5 is a built-in curve and 24 lies past the last user slot.
    EXPECT_EQ(curves.saveUser(5, points), -1);
    EXPECT_EQ(curves.saveUser(24, points), -1);
    ASSERT_EQ(curves.saveUser(21, points), 0);

    const juce::File file = folder().getChildFile("velocity_curve_user_1.xml");
    EXPECT_EQ(curves.getUserFile(21), file.getFullPathName().toStdString());
    const std::unique_ptr<juce::XmlElement> xml = juce::parseXML(file);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("velocity_curve"));
    EXPECT_EQ(xml->getStringAttribute("version"), "1.0");
    EXPECT_EQ(xml->getStringAttribute("name"), "curve");
    EXPECT_EQ(xml->getNumChildElements(), 9);
    // Ids count from 0, so child 3 carries the fourth value, 50.
    EXPECT_EQ(xml->getChildElement(3)->getIntAttribute("id"), 3);
    EXPECT_EQ(xml->getChildElement(3)->getIntAttribute("value"), 50);

    EXPECT_EQ(curves.getCurve(21), points);
    EXPECT_EQ(curves.getCurve(22), cVelocityCompander::kLinearPoints) << "no file yet";
    EXPECT_EQ(curves.getUserFile(2), folder().getChildFile("unknow.xml").getFullPathName().toStdString());
}

TEST_F(VelocityCompanderFileTest, ReadingSkipsWhatIsNotAPointAndClampsValues)
{
    // The lambda below writes its text into this folder, so the folder must exist before the first
    // load.
    folder().createDirectory();
    const juce::File file = folder().getChildFile("curve.xml");
    const auto load = [&](const juce::String& xml, Points& points) {
        file.replaceWithText(xml);
        return curves.loadUserFile(file.getFullPathName().toStdString(), points);
    };

    // Starts as zeros, so the 16, 32 and 80 expected below must come from the loader, which
    // supplies linear values for points the file does not give.
    Points points {};
    EXPECT_EQ(load("<velocity_curve><point id=\"9\" value=\"1\"/><point id=\"-1\" value=\"1\"/>"
                   "<point id=\"3\" value=\"300\"/><point id=\"4\" value=\"-5\"/><other id=\"5\" value=\"1\"/>"
                   "<point value=\"7\"/></velocity_curve>",
                   points),
              0);
    // Ids 9 and -1 are skipped, 300 is clamped to 127 and -5 to 0. The point without an id counts
    // as id 0 and puts 7 there.
    EXPECT_EQ(points, Points({ 7, 16, 32, 127, 0, 80, 96, 112, 127 }));

    // A wrong root element gives -2, text that does not parse or a missing file -1. The variable
    // still holds the curve loaded before, so the linear values show that a failed load resets it.
    EXPECT_EQ(load("<curve/>", points), -2);
    EXPECT_EQ(points, cVelocityCompander::kLinearPoints);
    EXPECT_EQ(load("not xml", points), -1);
    EXPECT_EQ(curves.loadUserFile(folder().getChildFile("missing.xml").getFullPathName().toStdString(), points), -1);
    // The folder no/such is not there, and the expected -1 means that saving fails instead of
    // making it.
    EXPECT_EQ(curves.saveUserFile(folder().getChildFile("no/such/folder.xml").getFullPathName().toStdString(), points),
              -1);
}
} // namespace
