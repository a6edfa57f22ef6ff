// The fast level and gain conversions against std::log10 and std::pow over the whole range the
// dynamics processors use: levels from -120 dB to +24 dB, gains from -100 dB to +24 dB. Each check
// runs on the one-value functions and on the block kernels of the active level.

#include "core/dsp/Decibels.h"
#include "core/dsp/simd/CoreKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
namespace decibels = ko::core::decibels;
using ko::core::simd::coreKernels;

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

/** Floats from lo to hi: every stride-th one (a prime stride meets every mantissa pattern in
    turn), and hi. */
std::vector<float> sweep (float lo, float hi, std::uint32_t stride)
{
    std::vector<float> values;

    for (auto bits = bitsFromFloat (lo); bits <= bitsFromFloat (hi); bits += stride)
        values.push_back (floatFromBits (bits));

    values.push_back (hi);
    return values;
}

/** The conversion of every value one at a time and through the block kernel of the active level,
    which must give the same numbers (every version rounds as the plain one). The block runs at an
    odd offset and length, so that the last values take the kernel's short stretch. */
template <typename One, typename Block>
std::vector<float> convertBothWays (const std::vector<float>& in, One one, Block block)
{
    std::vector<float> single (in.size()), blocked (in.size() + 1);

    for (size_t i = 0; i < in.size(); ++i)
        single[i] = one (in[i]);

    block (in.data(), blocked.data() + 1, static_cast<int> (in.size()));

    for (size_t i = 0; i < in.size(); ++i)
    {
        EXPECT_TRUE (blocked[i + 1] == single[i] || (std::isnan (blocked[i + 1]) && std::isnan (single[i])))
            << "at " << in[i] << ": " << blocked[i + 1] << " and " << single[i];
    }

    blocked.erase (blocked.begin());
    return blocked;
}

double exactLevelDb (float x)
{
    return x > 0.0f ? std::max (20.0f * std::log10 (x), -120.0f) : -120.0f;
}

double exactGain (float gainDb)
{
    return gainDb > -100.0f ? std::pow (10.0f, gainDb * 0.05f) : 0.0f;
}

TEST (FastDecibels, LevelInDbWithinBoundFromMinus120ToPlus24Db)
{
    // -120 dB is 1e-6, +24 dB about 15.85; the sweep runs a little beyond both ends. Every float of
    // the octave [1, 2), where the mantissa fold at sqrt (2) sits, comes too.
    auto levels = sweep (0.9e-6f, 16.0f, 101);
    const auto octave = sweep (1.0f, 2.0f, 1);
    levels.insert (levels.end(), octave.begin(), octave.end());

    const auto block = convertBothWays (levels, decibels::fastFromLevel, coreKernels().levelsToDb);
    double worst = 0.0;

    for (size_t i = 0; i < levels.size(); ++i)
    {
        worst = std::max (worst, std::abs (decibels::fastFromLevel (levels[i]) - exactLevelDb (levels[i])));
        worst = std::max (worst, std::abs (block[i] - exactLevelDb (levels[i])));
    }

    EXPECT_LT (worst, boundDb);
}

TEST (FastDecibels, LevelEdgesFollowTheFloor)
{
    const std::vector<float> edges { 0.0f,
                                     -0.5f,
                                     1.0e-7f,
                                     std::numeric_limits<float>::denorm_min(),
                                     std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(),
                                     1.0f,
                                     0.5f,
                                     std::numeric_limits<float>::max() };
    const auto block = convertBothWays (edges, decibels::fastFromLevel, coreKernels().levelsToDb);

    for (const bool fromBlock : { false, true })
    {
        const auto at = [&] (size_t i) { return fromBlock ? block[i] : decibels::fastFromLevel (edges[i]); };

        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ (at (i), -120.0f) << edges[i];

        EXPECT_NEAR (at (6), 0.0, 1.0e-6);
        EXPECT_NEAR (at (7), -6.0206, 1.0e-4);
        EXPECT_NEAR (at (8), 770.63, 0.01);
    }
}

TEST (FastDecibels, GainWithinBoundFromMinus100ToPlus24Db)
{
    // Negative floats from -100 dB (exclusive) up to 0, then positive ones up to +24 dB, and every
    // float of one octave of gains, where 2^n changes at every step of log2 (10) / 20 dB.
    auto gains = sweep (-0.0f, std::nextafter (-100.0f, 0.0f), 97);
    for (const auto& part : { sweep (0.0f, 24.0f, 97), sweep (4.0f, 8.0f, 1) })
        gains.insert (gains.end(), part.begin(), part.end());

    const auto block = convertBothWays (gains, decibels::fastToGain, coreKernels().gainsFromDb);
    double worst = 0.0;

    for (size_t i = 0; i < gains.size(); ++i)
    {
        const double exact = exactGain (gains[i]);
        worst = std::max (worst, std::abs (20.0 * std::log10 (decibels::fastToGain (gains[i]) / exact)));
        worst = std::max (worst, std::abs (20.0 * std::log10 (block[i] / exact)));
    }

    EXPECT_LT (worst, boundDb);
}

TEST (FastDecibels, GainEdgesFollowTheSilenceRule)
{
    const std::vector<float> edges {
        0.0f,    -100.0f,  -250.0f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
        -99.99f, -6.0206f, 20.0f
    };
    const auto block = convertBothWays (edges, decibels::fastToGain, coreKernels().gainsFromDb);

    for (const bool fromBlock : { false, true })
    {
        const auto at = [&] (size_t i) { return fromBlock ? block[i] : decibels::fastToGain (edges[i]); };

        EXPECT_EQ (at (0), 1.0f);
        for (size_t i = 1; i < 5; ++i)
            EXPECT_EQ (at (i), 0.0f) << edges[i];

        EXPECT_GT (at (5), 0.0f);
        EXPECT_NEAR (at (6), 0.5, 1.0e-6);
        EXPECT_NEAR (at (7), 10.0, 1.0e-5);
    }
}

} // namespace
