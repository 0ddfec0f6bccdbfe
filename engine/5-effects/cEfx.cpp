/*
 * Supplies what an effect inherits unless it overrides it, an input fade and no tail, and passes
 * parameter log lines to the shared logger.
 */
#include "cEfx.h"

#include "cLog.h"

#include <cstdarg>
#include <cstdio>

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
