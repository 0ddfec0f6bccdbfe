/*
 * Produces the tuning of a temperament type as 128 per-key offsets. getTuning clears the output,
 * then picks the source by type number: a stretch table copied onto the piano keys, a twelve-note
 * table repeated over all octaves, or a user file read from disk. For user files getUserFile gives
 * the path, and loadUserFile and saveUserFile handle the XML. JUCE types stay inside this source,
 * so the interface needs only standard ones. No state is held, so a user type is read again at
 * each request.
 */
#include "cTemperament.h"

#include "ParameterChoices.h"
#include "cPluginPath.h"
#include "cXmlReader.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <iterator>

namespace
{
static_assert(std::size(ParameterChoiceNames::kTemperaments) == cTemperament::kTypeCount, "one name per type");

constexpr int kEqualStretch = 1;
constexpr int kQ8mStretch = 2;

// The stretch tunings cover A0 (21) to C8 (108); every other key stays at 0.
constexpr int kFirstStretchedKey = 21;
constexpr int kStretchedKeyCount = 88;

// Entry 0 belongs to key 21 and entry 87 to key 108: -300 lowers A0 by 3 cents and 4300 raises C8
// by 43.
constexpr std::int16_t kEqualStretchTable[] = {
    -300, -245, -270, -240, -190, -180, -155, -140, -20,  -30,  0,    -70,  -80,  -30,  0,    -90,  -89,  -70,
    -70,  -70,  -120, -40,  -40,  -200, -145, -60,  -170, -182, -160, 120,  131,  61,   17,   70,   150,  -30,
    65,   131,  80,   40,   130,  120,  0,    63,   140,  230,  300,  50,   131,  80,   150,  90,   250,  300,
    310,  380,  480,  630,  650,  630,  660,  740,  400,  600,  600,  800,  800,  870,  770,  1000, 1060, 1100,
    1200, 1300, 1400, 1400, 1600, 1700, 1800, 1901, 2200, 2500, 2700, 3400, 3500, 3600, 4000, 4300,
};
constexpr std::int16_t kQ8mStretchTable[] = {
    -600, -400, -1000, -1200, -1000, -900, -1070, -690, -460, -450, -430, -320, -380, -370, -120, -180, -20,  -240,
    -180, -190, -40,   -130,  -90,   -110, -120,  -140, -460, -440, -140, -30,  -110, -110, -120, 190,  60,   -140,
    80,   80,   -90,   -120,  20,    70,   310,   240,  190,  210,  490,  -60,  220,  260,  260,  510,  520,  460,
    340,  420,  560,   820,   930,   550,  560,   840,  930,  860,  1160, 1130, 1170, 1280, 1390, 1340, 1280, 1740,
    1730, 1330, 1440,  1680,  2070,  2010, 2020,  2400, 3700, 3700, 3600, 3500, 3700, 3700, 3800, 3100,
};
static_assert(std::size(kEqualStretchTable) == kStretchedKeyCount);
static_assert(std::size(kQ8mStretchTable) == kStretchedKeyCount);

// Types 3 to 22, entries C, C#, D, ... B.
constexpr std::int16_t kScaleTables[cTemperament::kScaleCount][cTemperament::kNoteCount] = {
    { 1564, -1369, 1955, 3128, 196, 1369, 586, 1760, 2933, 0, 3324, 3910 },     // Just Major
    { -587, 782, -196, -1173, 196, -782, 587, -391, -1369, 0, -978, 391 },      // Phytagorean
    { 1027, 2737, 342, 2053, -342, 1369, 3079, 684, 2396, 0, 1711, -684 },      // Meantone b(-1/4)
    { 1027, -1369, 342, -2053, -342, 342, 684, -1711, 0, -2396, -684, 0 },      // Meantone #(-1/4)
    { 1564, -2086, 521, 3128, -521, 2086, -1564, 1043, -2607, 0, 2607, -1043 }, // Salinas
    { 1173, 196, 391, 587, 196, 978, 0, 782, 391, 0, 782, 391 },                // Werckmeister I (III)
    { 978, -782, 587, 391, 196, 782, -196, 391, -587, 0, 1369, -391 },          // Werckmeister II (IV)
    { 0, -391, 391, 0, -391, 391, 0, 196, -782, 0, 196, -196 },                 // Werckmeister III (V)
    { 754, -224, -531, 503, 196, 558, 251, 609, -28, 0, 698, 391 },             // Werckmeister IV (VI)
    { 587, 0, 196, 391, -196, 587, -196, 391, 196, 0, 587, -196 },              // Young I
    { 587, -391, 196, 0, -196, 391, -587, 391, -196, 0, 196, -391 },            // Young II
    { 1564, 587, 1956, 978, 196, 1369, 587, 1760, 782, 0, 1173, 391 },          // Kirnberger I
    { 489, -489, 880, -98, -880, 293, -489, 684, -293, 0, 98, -684 },           // Kirnberger II
    { 1026, 49, 342, 440, -342, 831, 49, 684, 244, 0, 635, -147 },              // Kirnberger III
    { 1173, -391, 391, 0, -391, 1564, -587, 782, -196, 0, 782, -782 },          // Rameau
    { 821, -156, 274, 235, -274, 626, -352, 547, 39, 0, 430, -78 },             // Bach (Kellner)
    { 489, -652, 163, 978, -163, 652, -489, 326, -815, 0, 815, -326 },          // Silberman (-1/6)
    { 587, -782, 196, 1173, -196, 782, -587, 391, -978, 0, 978, -391 },         // Silberman (1/6)
    { 1257, -1676, 419, 2514, -419, 1676, -1257, 838, -2095, 0, 2095, -838 },   // Zarlino
    { 587, 0, 196, 391, -196, 782, -196, 391, 196, 0, 587, -391 },              // Vallotti
};

// The order follows the type numbers: type 23 uses the first name and 25 the last.
constexpr const char* kUserFileNames[cTemperament::kUserCount] = { "temperament_user_1.xml", "temperament_user_2.xml",
                                                                   "temperament_user_3.xml" };
constexpr const char* kUnknownUserFileName = "unknow.xml";

constexpr const char* kRootTag = "temperament";
constexpr const char* kTypeAttribute = "type";
constexpr const char* kNormalType = "normal";
constexpr const char* kTuningTag = "tuning";

bool isUserType(int type)
{
    return type >= cTemperament::kFirstUserType && type < cTemperament::kFirstUserType + cTemperament::kUserCount;
}

// Writes only keys 21 to 108, so the caller must have filled the rest beforehand. The array
// reference accepts a table of exactly 88 entries and nothing else.
void copyStretchTable(const std::int16_t (&table)[kStretchedKeyCount], cTemperament::Tuning& out)
{
    std::copy(std::begin(table), std::end(table), out.begin() + kFirstStretchedKey);
}

// The public methods pass paths as UTF-8 text, so the conversion is spelled out to keep folder
// names with non-ASCII letters intact.
juce::File fileOf(const std::string& path)
{
    return juce::File(juce::String::fromUTF8(path.c_str()));
}
} // namespace

const char* cTemperament::getName(int type) const
{
    const char* name = getChoiceName(ParameterChoices::temperaments, type);
    return name != nullptr ? name : "";
}

bool cTemperament::hasRootNote(int type) const
{
    return type >= kFirstScaleType && type < kFirstScaleType + kScaleCount;
}

// Clearing first matters because the stretch branches fill only part of the array. The root
// affects the twelve-note types alone; type 3 becomes table row 0 and type 22 row 19. User types
// read a file during the call, so it does not belong on the audio thread.
void cTemperament::getTuning(int type, Tuning& out, int root) const
{
    out.fill(0); // "Equal Flat" and unknown types
    if (type == kEqualStretch)
        copyStretchTable(kEqualStretchTable, out);
    else if (type == kQ8mStretch)
        copyStretchTable(kQ8mStretchTable, out);
    else if (hasRootNote(type))
        fillScaleTuning(type - kFirstScaleType, root, out);
    else if (isUserType(type))
        loadUserFile(getUserFile(type), out); // a missing file leaves equal temperament
}

void cTemperament::fillScaleTuning(int scaleIndex, int root, Tuning& out) const
{
    // Checked here too because the method is public and can be called without getTuning's range
    // test.
    if (scaleIndex < 0 || scaleIndex >= kScaleCount)
    {
        out.fill(0);
        return;
    }
    // The root is added to the key: with root 2, C takes the table's D entry.
    const int shift = ((root % kNoteCount) + kNoteCount) % kNoteCount;
    // The double remainder has already made a negative root usable: -1 becomes 11. Key 60 with
    // root 2 reads entry 62 % 12 = 2, which for Just Major is 1955, or 19.55 cents sharp.
    for (int key = 0; key < kKeyCount; ++key)
        out[static_cast<std::size_t>(key)] = kScaleTables[scaleIndex][(key + shift) % kNoteCount];
}

std::string cTemperament::getUserFile(int type) const
{
    const char* name = isUserType(type) ? kUserFileNames[type - kFirstUserType] : kUnknownUserFileName;
    return cPluginPath().getPath(cPluginPath::kTemperament).getChildFile(name).getFullPathName().toStdString();
}

int cTemperament::loadUserFile(const std::string& path, Tuning& out) const
{
    out.fill(0);

    const std::unique_ptr<juce::XmlElement> root = cXmlReader::parseFile(fileOf(path));
    if (root == nullptr)
        return -1;
    if (!root->hasTagName(kRootTag))
        return -2;
    // A document of another type counts as read: the result is 0 and the offsets stay at zero.
    if (root->getStringAttribute(kTypeAttribute) != kNormalType)
        return 0;

    for (const juce::XmlElement* tuning : root->getChildWithTagNameIterator(kTuningTag))
    {
        // A missing attribute reads as 0, so an element without a key addresses key 0.
        // Out-of-range entries are skipped, not clamped: a value of 12000 leaves the key as it
        // was. If a key appears twice, the later valid element wins.
        const int key = tuning->getIntAttribute("key", 0);
        const int value = tuning->getIntAttribute("value", 0);
        if (key >= 0 && key < kKeyCount && value >= -kMaxUserOffset && value <= kMaxUserOffset)
            out[static_cast<std::size_t>(key)] = static_cast<std::int16_t>(value);
    }
    return 0;
}

int cTemperament::saveUserFile(const std::string& path, const Tuning& values) const
{
    juce::XmlElement root(kRootTag);
    root.setAttribute(kTypeAttribute, kNormalType);
    // All 128 keys are written, zeros included. Values are not checked here, so keep them within
    // plus or minus kMaxUserOffset, or loading will skip them.
    for (int key = 0; key < kKeyCount; ++key)
    {
        juce::XmlElement* tuning = root.createNewChildElement(kTuningTag);
        tuning->setAttribute("key", key);
        tuning->setAttribute("value", values[static_cast<std::size_t>(key)]);
    }
    return root.writeTo(fileOf(path)) ? 0 : -1;
}

int cTemperament::saveUser(int type, const Tuning& values) const
{
    // Without this test the values would end up in the fallback file that getUserFile names for
    // other types.
    if (!isUserType(type))
        return -1;
    return saveUserFile(getUserFile(type), values);
}
