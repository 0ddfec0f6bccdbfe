#pragma once

#include "cDspBase.h"

// Sets the process-wide engine rate for one scope and restores the previous rate.
class EngineRateGuard
{
public:
    explicit EngineRateGuard(float rate) : m_saved(getEngineSampleRate()) { setEngineSampleRate(rate); }
    ~EngineRateGuard() { setEngineSampleRate(m_saved); }

    EngineRateGuard(const EngineRateGuard&) = delete;
    EngineRateGuard& operator=(const EngineRateGuard&) = delete;

private:
    float m_saved;
};
