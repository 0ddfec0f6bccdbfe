/*
 * Writes log lines to standard error and supplies the clock that stamps them. A message passes its
 * level's atomic switch before anything is formatted, then goes into a stack buffer and out in one
 * line. The clock counts from a start time set by a static object, or returns a stored value while
 * it is in manual mode.
 */
#include "cLog.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>

namespace
{
// Indexed by level; the plain level prints without a name.
constexpr const char* kLevelNames[] = { "", "INFO", "WARNING", "ERROR" };

std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<std::int64_t> g_startTime { 0 };
std::atomic<bool> g_startTimeSet { false };
std::atomic<bool> g_manual { false };
std::atomic<std::int64_t> g_manualElapsed { 0 };

// Sets the start time at process start.
cCurTime g_processClock;
} // namespace

cLog* cLog::getInstance()
{
    static cLog instance;
    return &instance;
}

void cLog::enableLevel(int level, bool on)
{
    if (level < 0 || level >= kLevelCount)
        return;
    m_enabled[level].store(on ? 1 : 0, std::memory_order_relaxed);
}

bool cLog::isEnabled(int level) const
{
    return level >= 0 && level < kLevelCount && m_enabled[level].load(std::memory_order_relaxed) != 0;
}

void cLog::print(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprint(level, format, args);
    va_end(args);
}

void cLog::vprint(int level, const char* format, va_list args)
{
    if (!isEnabled(level))
        return;

    // Longer messages are cut to 255 characters, which avoids a heap allocation.
    char message[256];
    std::vsnprintf(message, sizeof(message), format, args);

    if (level == kPlain)
    {
        std::fprintf(stderr, "%s\n", message);
    }
    else
    {
        char timeText[32];
        std::snprintf(timeText, sizeof(timeText), "[%f]", cCurTime::getSeconds());
        std::fprintf(stderr, "q8m_synth: [%s]%s %s\n", kLevelNames[level], timeText, message);
    }
    std::fflush(stderr);
}

cCurTime::cCurTime()
{
    // Only the first cCurTime constructed sets the start time; later ones leave the clock alone.
    bool expected = false;
    if (g_startTimeSet.compare_exchange_strong(expected, true))
        g_startTime.store(steadyNanoseconds());
}

std::int64_t cCurTime::elapsedNanoseconds()
{
    if (g_manual.load(std::memory_order_relaxed))
        return g_manualElapsed.load(std::memory_order_relaxed);
    return steadyNanoseconds() - g_startTime.load(std::memory_order_relaxed);
}

std::int64_t cCurTime::getMilliseconds()
{
    return elapsedNanoseconds() / 1000000;
}

double cCurTime::getSeconds()
{
    return static_cast<double>(elapsedNanoseconds()) / 1e9;
}

void cCurTime::setManual(bool manual)
{
    // Manual time takes over from the current elapsed time, so switching does not jump. Repeating
    // the call while already manual keeps the time reached so far.
    if (manual && !g_manual.load())
        g_manualElapsed.store(steadyNanoseconds() - g_startTime.load());
    g_manual.store(manual);
}

void cCurTime::advanceManual(std::int64_t nanoseconds)
{
    // Zero and negative steps are ignored, so manual time cannot be advanced backwards.
    if (nanoseconds > 0)
        g_manualElapsed.fetch_add(nanoseconds);
}
