#pragma once

#include <array>
#include <cstdint>
#include <string>

// Velocity curves: 21 built-in curves and three user curves of nine points each, and the
// 128-entry map that note-ons go through. Points p0..p7 are the outputs at input velocities
// 0, 16, ... 112; p8 is where the last segment would arrive at input 128.
class cVelocityCompander
{
public:
    static constexpr int kPointCount = 9;
    static constexpr int kBuiltInCurveCount = 21;
    static constexpr int kFirstUserCurve = 21;
    static constexpr int kUserCurveCount = 3;
    static constexpr int kCurveCount = kBuiltInCurveCount + kUserCurveCount;
    static constexpr int kVelocityCount = 128;

    using Points = std::array<std::uint8_t, kPointCount>; // 0..127 each
    using VelocityMap = std::array<std::uint8_t, kVelocityCount>;

    static constexpr Points kLinearPoints = { 0, 16, 32, 48, 64, 80, 96, 112, 127 };

    virtual ~cVelocityCompander() = default;

    // The curve's name for 0..23, an empty text from 24 on.
    const char* getName(int index) const;

    // Built-in curves from the table, user curves from their files (linear when unreadable),
    // the linear curve for any other index.
    Points getCurve(int index) const;

    // Each output clamped to 1..127.
    VelocityMap makeVelocityMap(const Points& points) const;

    // Full path (UTF-8) of the user curve's file; "unknow.xml" in that folder for an index
    // that is no user curve. Creates the folder when missing.
    std::string getUserFile(int index) const;

    // 0, -1 no readable XML document, -2 root is not "velocity_curve". The points start
    // linear, so whatever the file does not give stays linear.
    int loadUserFile(const std::string& path, Points& points) const;
    // 0 written, -1 not.
    int saveUserFile(const std::string& path, const Points& points) const;
    // User curves 21..23 only; -1 for any other index, which writes nothing.
    int saveUser(int index, const Points& points) const;
};
