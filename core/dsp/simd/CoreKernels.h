#pragma once

namespace ko::core::simd
{

/** What a level meter takes from one channel of a block. */
struct ChannelLevels
{
    /** The largest absolute sample value (NaN samples are passed over). */
    float magnitude = 0.0f;

    /** The sum of the squares, each formed in single precision. The plain version adds them in
        double precision; the vector versions add them in float lanes over stretches of
        widenEvery samples and those sums in double precision, which keeps the result within a
        few roundings of a float (far below anything a meter shows). */
    double sumOfSquares = 0.0;
};

/** How many samples the vector versions of measureChannel sum in float lanes before widening. */
constexpr int widenEvery = 256;

/** The core's hot loops, in the version of one level (SimdLevel.h). */
struct CoreKernels
{
    /** Largest magnitude and sum of squares of numSamples samples. */
    ChannelLevels (*measureChannel) (const float* samples, int numSamples) noexcept;

    /** db[i] = the level levels[i] in dB, floored at -120 dB, within 1e-4 dB (fastLevelToDb). */
    void (*levelsToDb) (const float* levels, float* db, int n) noexcept;

    /** gains[i] = the gain db[i] as a linear factor, 0 at -100 dB and below, within 1e-4 dB
        (fastDbToGain). */
    void (*gainsFromDb) (const float* db, float* gains, int n) noexcept;
};

/** The kernels of the active level: looked up once per call of a processing function. */
const CoreKernels& coreKernels() noexcept;

namespace avx2
{
/** The AVX2 kernels (CoreKernelsAvx2.cpp); only activeLevel() avx2 may run them. */
extern const CoreKernels coreKernels;
} // namespace avx2

} // namespace ko::core::simd
