#pragma once

#include "cRtMemory.h"

#include <cstddef>

// One corner of a piecewise-linear curve.
class cCurvePoint
{
public:
    cCurvePoint() = default;
    cCurvePoint(float x, float y) : m_x(x), m_y(y) {}
    cCurvePoint(const cCurvePoint&) = default;
    cCurvePoint(cCurvePoint&&) = default;
    cCurvePoint& operator=(const cCurvePoint&) = default;
    cCurvePoint& operator=(cCurvePoint&&) = default;
    virtual ~cCurvePoint() = default;

    float m_x = 0.0f;
    float m_y = 0.0f;
};

// A corner as constant tables hold it.
struct cCurveCorner
{
    float x;
    float y;
};

// A piecewise-linear curve through points added in ascending x, held flat beyond the first
// and the last point.
class cPluginCurve
{
public:
    cPluginCurve() = default;
    virtual ~cPluginCurve() = default;

    void add(const cCurvePoint& point);
    // 0 without points.
    float getValue(float x) const;
    void clear();
    // The corners of a table in place of the current points.
    template <std::size_t N>
    void setPoints(const cCurveCorner (&corners)[N])
    {
        clear();
        for (const cCurveCorner& corner : corners)
            add(cCurvePoint(corner.x, corner.y));
    }

private:
    cRtVector<cCurvePoint> m_points;
};
