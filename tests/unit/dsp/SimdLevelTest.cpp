// The run-time choice of the hot loops' version: the active level never exceeds what the processor
// supports, and a limit holds it lower until it is lifted.

#include "core/dsp/simd/SimdLevel.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using ko::core::simd::Level;
namespace simd = ko::core::simd;

TEST (SimdLevel, ALimitCapsTheActiveLevelBelowWhatTheProcessorSupports)
{
    const Level before = simd::activeLevel();
    const Level supported = simd::supportedLevel();

#if defined(__x86_64__)
    // An x86-64 build assumes SSE4.1 at least.
    EXPECT_GE (static_cast<int> (supported), static_cast<int> (Level::sse));
#endif

    for (const auto limit : { Level::scalar, Level::sse, Level::avx2 })
    {
        simd::limitLevel (limit);
        const auto expected = static_cast<int> (limit) < static_cast<int> (supported) ? limit : supported;
        EXPECT_EQ (simd::activeLevel(), expected) << simd::nameOf (limit);
        EXPECT_EQ (simd::supportedLevel(), supported);
    }

    simd::limitLevel (before);
    EXPECT_EQ (simd::activeLevel(), before);
}

TEST (SimdLevel, NamesAreThoseTheTestsAskFor)
{
    EXPECT_EQ (std::string (simd::nameOf (Level::scalar)), "scalar");
    EXPECT_EQ (std::string (simd::nameOf (Level::sse)), "sse");
    EXPECT_EQ (std::string (simd::nameOf (Level::avx2)), "avx2");
}

} // namespace
