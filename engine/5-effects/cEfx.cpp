#include "cEfx.h"

#include "cLog.h"

#include <cstdarg>
#include <cstdio>

cEfxPrm::cEfxPrm(int index, int minimum, int maximum, int defaultValue, const char* name, int auxiliary)
    : m_index(index), m_minimum(minimum), m_maximum(maximum), m_default(defaultValue), m_name(name),
      m_auxiliary(auxiliary), m_value(defaultValue)
{}

int cEfxPrm::clamp(int value) const
{
    if (value < m_minimum)
        return m_minimum;
    if (value > m_maximum)
        return m_maximum;
    return value;
}

cEfx::cEfx() : m_name("EFX")
{}

cEfx::~cEfx() = default;

bool cEfx::usesInputFade()
{
    return true;
}

float cEfx::getTailTime()
{
    return 0.0f;
}

void cEfx::setName(const char* name)
{
    m_name = name;
}

void cEfx::logParameter(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    cLog::getInstance()->vprint(cLog::kInfo, format, args);
    va_end(args);
}
