#pragma once

namespace ko::core::simd
{

/** The instruction sets the hot loops come in, from the plainest up.

    Every build runs the plain loops; on x86-64 it assumes SSE4.2 throughout (every x86-64
    processor since about 2009) and adds versions of the hot loops for AVX2 with FMA, which run
    only where the processor and the operating system support them. Each hot loop asks
    activeLevel() once per call and runs the matching version; all versions compute the same
    results up to rounding.
*/
enum class Level : int
{
    scalar = 0, ///< plain C++, one value at a time: the reference the others are checked against
    sse = 1,    ///< four floats per instruction (SSE4.1), the least any x86-64 build runs on
    avx2 = 2    ///< eight floats per instruction with fused multiply-adds (AVX2 and FMA)
};

/** The highest level this processor and its operating system support, found once. */
Level supportedLevel() noexcept;

/** The level the hot loops run at: the supported one, or lower while limitLevel() asks for it. */
Level activeLevel() noexcept;

/** Caps the active level at `limit` (it never goes above the supported one), so that tests can
    run the plainer loops on a processor that has more. Call it while no audio is processed. */
void limitLevel (Level limit) noexcept;

/** The name of a level, as tests and benchmarks print it: "scalar", "sse" or "avx2". */
const char* nameOf (Level level) noexcept;

} // namespace ko::core::simd
