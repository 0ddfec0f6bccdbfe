#pragma once

#include <cstdint>

#if defined(__SSE__) || defined(_M_X64) || defined(_M_AMD64)
#include <xmmintrin.h>
#define Q8M_FLUSH_MXCSR 1
#endif

// Flush-to-zero and denormals-are-zero for the life of the object, restoring the caller's mode
// afterwards: decaying filters and reverb tails would otherwise crawl through denormals. The
// engine's process sets it itself, so every caller (processor, tests, benches) renders alike.
class cScopedFlushDenormals
{
public:
    cScopedFlushDenormals() noexcept : m_saved(read()) { write(m_saved | kFlushBits); }
    ~cScopedFlushDenormals() { write(m_saved); }

    cScopedFlushDenormals(const cScopedFlushDenormals&) = delete;
    cScopedFlushDenormals& operator=(const cScopedFlushDenormals&) = delete;

    // The mode is on for the calling thread.
    static bool isOn() noexcept { return (read() & kFlushBits) == kFlushBits; }

private:
#if defined(Q8M_FLUSH_MXCSR)
    static constexpr std::uint64_t kFlushBits = 0x8040; // FTZ | DAZ
    static std::uint64_t read() noexcept
    {
        return _mm_getcsr();
    }
    static void write(std::uint64_t mode) noexcept
    {
        _mm_setcsr(static_cast<unsigned int>(mode));
    }
#elif defined(__aarch64__)
    static constexpr std::uint64_t kFlushBits = std::uint64_t(1) << 24; // FPCR.FZ
    static std::uint64_t read() noexcept
    {
        std::uint64_t mode;
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(mode));
        return mode;
    }
    static void write(std::uint64_t mode) noexcept
    {
        __asm__ __volatile__("msr fpcr, %0" : : "r"(mode));
    }
#else
    static constexpr std::uint64_t kFlushBits = 0;
    static std::uint64_t read() noexcept
    {
        return 0;
    }
    static void write(std::uint64_t) noexcept
    {}
#endif

    std::uint64_t m_saved;
};
