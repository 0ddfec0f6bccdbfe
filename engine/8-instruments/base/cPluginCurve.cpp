/*
 * Evaluates a piecewise-linear curve by searching its segments in order for the one that contains
 * x.
 */
#include "cPluginCurve.h"

void cPluginCurve::add(const cCurvePoint& point)
{
    m_points.push_back(point);
}

float cPluginCurve::getValue(float x) const
{
    if (m_points.empty())
        return 0.0f;
    if (x < m_points.front().m_x)
        return m_points.front().m_y;
    if (x >= m_points.back().m_x)
        return m_points.back().m_y;
    for (std::size_t i = 0; i + 1 < m_points.size(); ++i)
    {
        const cCurvePoint& p0 = m_points[i];
        const cCurvePoint& p1 = m_points[i + 1];
        // The test implies p1.m_x > p0.m_x, so corners sharing an x form a step and the division
        // never meets zero.
        if (x >= p0.m_x && x < p1.m_x)
            return p0.m_y + (p1.m_y - p0.m_y) * (x - p0.m_x) / (p1.m_x - p0.m_x);
    }
    return m_points.back().m_y;
}

void cPluginCurve::clear()
{
    m_points.clear();
}
