/*
 * Finds once which SIMD level the processor and operating system support, and lets callers cap it
 * at run time. activeLevel() gives the lower of the two.
 */
#include "core/dsp/simd/SimdLevel.h"

#include <atomic>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#define KO_SIMD_X86 1
#else
#define KO_SIMD_X86 0
#endif

namespace ko::core::simd
{
namespace
{
#if KO_SIMD_X86
/** The operating system's extended-state mask: which register sets it saves on a task switch. */
unsigned long long enabledStateComponents() noexcept
{
    unsigned int low = 0, high = 0;
    // Reads extended control register 0; bits 1 and 2 are the SSE and AVX state.
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<unsigned long long> (high) << 32) | low;
}

Level detect() noexcept
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;

    if (__get_cpuid (1, &eax, &ebx, &ecx, &edx) == 0)
        return Level::sse;

    // CPUID leaf 1, ecx: bit 12 FMA, bit 27 OSXSAVE, bit 28 AVX.
    const bool fma = (ecx & (1u << 12)) != 0;
    const bool osSavesState = (ecx & (1u << 27)) != 0;
    const bool avx = (ecx & (1u << 28)) != 0;

    // AVX registers are usable only when the operating system saves them (SSE and AVX state).
    if (!(fma && avx && osSavesState) || (enabledStateComponents() & 0x6u) != 0x6u)
        return Level::sse;

    if (__get_cpuid_count (7, 0, &eax, &ebx, &ecx, &edx) == 0)
        return Level::sse;

    // Leaf 7, subleaf 0, ebx bit 5: AVX2.
    const bool avx2 = (ebx & (1u << 5)) != 0;
    return avx2 ? Level::avx2 : Level::sse;
}
#else
Level detect() noexcept
{
    return Level::scalar;
}
#endif

// Starts at avx2, so nothing is capped until limitLevel() lowers it.
std::atomic<int> levelLimit { static_cast<int> (Level::avx2) };
} // namespace

Level supportedLevel() noexcept
{
    // A function-local static, so detect() runs on the first call only.
    static const Level supported = detect();
    return supported;
}

Level activeLevel() noexcept
{
    const int supported = static_cast<int> (supportedLevel());
    const int limit = levelLimit.load (std::memory_order_relaxed);
    // Compares the integer values. For example, supported avx2 with a limit of sse gives sse.
    return static_cast<Level> (limit < supported ? limit : supported);
}

void limitLevel (Level limit) noexcept
{
    // Relaxed, because only the value itself is shared. Later calls to activeLevel() read it.
    levelLimit.store (static_cast<int> (limit), std::memory_order_relaxed);
}

const char* nameOf (Level level) noexcept
{
    switch (level)
    {
        case Level::scalar:
            return "scalar";
        case Level::sse:
            return "sse";
        case Level::avx2:
            return "avx2";
    }

    return "unknown";
}

} // namespace ko::core::simd
