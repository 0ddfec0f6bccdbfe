#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

// The process-wide logger: one line per message on standard error.
// Levels: 0 plain, 1 INFO, 2 WARNING, 3 ERROR, each switched on separately; all off at start.
class cLog
{
public:
    enum Level
    {
        kPlain = 0,
        kInfo = 1,
        kWarning = 2,
        kError = 3
    };

    virtual ~cLog() = default;

    static cLog* getInstance();

    void print(int level, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;

    void vprint(int level, const char* format, va_list args);

    void enableLevel(int level, bool on);

    // Lets callers skip building costly arguments (hex dumps, names) for a silent level.
    bool isEnabled(int level) const;

private:
    cLog() = default;

    static constexpr int kLevelCount = 4;
    std::atomic<std::uint8_t> m_enabled[kLevelCount] = {};
};

// Monotonic engine time since process start.
// Tests can switch to a manual clock and advance it without sleeping.
class cCurTime
{
public:
    cCurTime();
    virtual ~cCurTime() = default;

    static std::int64_t getMilliseconds();
    static double getSeconds();

    // Test seam: while manual, time stands still except for advanceManual.
    static void setManual(bool manual);
    static void advanceManual(std::int64_t nanoseconds);
    static void advanceManualMilliseconds(std::int64_t milliseconds) { advanceManual(milliseconds * 1000000); }

private:
    static std::int64_t elapsedNanoseconds();
};
