// The compressor's fast level and gain conversions against std::log10 and std::pow over the whole
// range the compressor uses: levels from -120 dB to +24 dB, gains from -100 dB to +24 dB.

#include "plugins/KoCompressor/FastMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
namespace fastmath = ko::plugins::kocompressor::fastmath;

constexpr double boundDb = 0.001;

float floatFromBits (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

std::uint32_t bitsFromFloat (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

/** Calls f on floats from lo to hi: every stride-th one (a prime stride meets every mantissa
    pattern in turn), plus every float of the octaves listed in full. */
template <typename F>
void sweep (float lo, float hi, std::uint32_t stride, F&& f)
{
    const auto first = bitsFromFloat (lo);
    const auto last = bitsFromFloat (hi);

    for (auto bits = first; bits <= last; bits += stride)
        f (floatFromBits (bits));

    f (hi);
}

double exactLevelDb (float x)
{
    return x > 0.0f ? std::max (20.0f * std::log10 (x), -120.0f) : -120.0f;
}

double exactGain (float gainDb)
{
    return gainDb > -100.0f ? std::pow (10.0f, gainDb * 0.05f) : 0.0f;
}

TEST (KoCompressorFastMath, LevelInDbWithinBoundFromMinus120ToPlus24Db)
{
    double worst = 0.0;
    const auto check = [&worst] (float x)
    { worst = std::max (worst, std::abs (fastmath::levelToDb (x) - exactLevelDb (x))); };

    // -120 dB is 1e-6, +24 dB about 15.85; the sweep runs a little beyond both ends.
    sweep (0.9e-6f, 16.0f, 101, check);
    // Every float of the octave [1, 2), where the mantissa fold at sqrt (2) sits.
    sweep (1.0f, 2.0f, 1, check);

    EXPECT_LT (worst, boundDb);
}

TEST (KoCompressorFastMath, LevelEdgesFollowTheFloor)
{
    EXPECT_EQ (fastmath::levelToDb (0.0f), -120.0f);
    EXPECT_EQ (fastmath::levelToDb (-0.5f), -120.0f);
    EXPECT_EQ (fastmath::levelToDb (1.0e-7f), -120.0f);
    EXPECT_EQ (fastmath::levelToDb (std::numeric_limits<float>::denorm_min()), -120.0f);
    EXPECT_EQ (fastmath::levelToDb (std::numeric_limits<float>::quiet_NaN()), -120.0f);
    EXPECT_EQ (fastmath::levelToDb (std::numeric_limits<float>::infinity()), -120.0f);
    EXPECT_NEAR (fastmath::levelToDb (1.0f), 0.0, 1.0e-6);
    EXPECT_NEAR (fastmath::levelToDb (0.5f), -6.0206, 1.0e-4);
    EXPECT_NEAR (fastmath::levelToDb (std::numeric_limits<float>::max()), 770.63, 0.01);
}

TEST (KoCompressorFastMath, GainWithinBoundFromMinus100ToPlus24Db)
{
    double worst = 0.0;
    const auto check = [&worst] (float gainDb)
    {
        const double ratio = fastmath::dbToGain (gainDb) / exactGain (gainDb);
        worst = std::max (worst, std::abs (20.0 * std::log10 (ratio)));
    };

    // Negative floats from -100 dB (exclusive) up to 0, then positive ones up to +24 dB.
    sweep (-0.0f, std::nextafter (-100.0f, 0.0f), 97, check);
    sweep (0.0f, 24.0f, 97, check);
    // Every float of one octave of gains, where 2^n changes at every step of log2 (10) / 20 dB.
    sweep (4.0f, 8.0f, 1, check);

    EXPECT_LT (worst, boundDb);
}

TEST (KoCompressorFastMath, GainEdgesFollowTheSilenceRule)
{
    EXPECT_EQ (fastmath::dbToGain (0.0f), 1.0f);
    EXPECT_EQ (fastmath::dbToGain (-100.0f), 0.0f);
    EXPECT_EQ (fastmath::dbToGain (-250.0f), 0.0f);
    EXPECT_EQ (fastmath::dbToGain (-std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ (fastmath::dbToGain (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_GT (fastmath::dbToGain (-99.99f), 0.0f);
    EXPECT_NEAR (fastmath::dbToGain (-6.0206f), 0.5, 1.0e-6);
    EXPECT_NEAR (fastmath::dbToGain (20.0f), 10.0, 1.0e-5);
}

} // namespace
