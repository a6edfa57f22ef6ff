#include "core/dsp/GainComputer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using ko::core::GainComputer;

GainComputer makeCurve (float thresholdDb, float ratio, float kneeDb)
{
    GainComputer c;
    c.thresholdDb = thresholdDb;
    c.ratio = ratio;
    c.kneeDb = kneeDb;
    return c;
}

TEST (GainComputer, Defaults)
{
    const GainComputer c;
    EXPECT_EQ (c.thresholdDb, -18.0f);
    EXPECT_EQ (c.ratio, 4.0f);
    EXPECT_EQ (c.kneeDb, 6.0f);
}

struct CurveCase
{
    float thresholdDb;
    float ratio;
    float kneeDb;
    float levelDb;
    float expectedDb;
};

void PrintTo (const CurveCase& c, std::ostream* os)
{
    *os << "threshold " << c.thresholdDb << " ratio " << c.ratio << " knee " << c.kneeDb << ", level " << c.levelDb;
}

class GainComputerCurve : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P (GainComputerCurve, MatchesTheCurve)
{
    const auto& c = GetParam();
    const auto curve = makeCurve (c.thresholdDb, c.ratio, c.kneeDb);
    EXPECT_NEAR (curve.gainDb (c.levelDb), c.expectedDb, 1.0e-5f);
}

// Expected values worked out by hand: below the knee 0; inside it (1/R - 1) (over + K/2)^2 / (2K);
// above it (1/R - 1) over.
INSTANTIATE_TEST_SUITE_P (
    Knees, GainComputerCurve,
    ::testing::Values (
        // Soft knee 6 dB, ratio 4 (slope -0.75).
        CurveCase { -18.0f, 4.0f, 6.0f, -60.0f, 0.0f },       // far below
        CurveCase { -18.0f, 4.0f, 6.0f, -24.0f, 0.0f },       // 2 over = -12, below the knee
        CurveCase { -18.0f, 4.0f, 6.0f, -21.0f, 0.0f },       // lower edge, 2 over = -6
        CurveCase { -18.0f, 4.0f, 6.0f, -19.5f, -0.140625f }, // -0.75 * 1.5^2 / 12
        CurveCase { -18.0f, 4.0f, 6.0f, -18.0f, -0.5625f },   // -0.75 * 9 / 12
        CurveCase { -18.0f, 4.0f, 6.0f, -16.5f, -1.265625f },
        CurveCase { -18.0f, 4.0f, 6.0f, -15.0f, -2.25f }, // upper edge, 2 over = 6
        CurveCase { -18.0f, 4.0f, 6.0f, 0.0f, -13.5f },
        // Soft knee 2 dB, ratio 10 (slope -0.9).
        CurveCase { -30.0f, 10.0f, 2.0f, -31.0f, 0.0f }, CurveCase { -30.0f, 10.0f, 2.0f, -30.0f, -0.225f },
        CurveCase { -30.0f, 10.0f, 2.0f, -20.0f, -9.0f }, CurveCase { -30.0f, 10.0f, 2.0f, -10.0f, -18.0f },
        // Wide knee 12 dB, ratio 2 (slope -0.5).
        CurveCase { -10.0f, 2.0f, 12.0f, -10.0f, -0.75f }, CurveCase { -10.0f, 2.0f, 12.0f, -4.0f, -3.0f },
        // Hard knee.
        CurveCase { -18.0f, 10.0f, 0.0f, -12.0f, -5.4f }, CurveCase { -18.0f, 10.0f, 0.0f, -18.0f, 0.0f },
        CurveCase { -18.0f, 10.0f, 0.0f, -40.0f, 0.0f },
        CurveCase { -18.0f, 4.0f, -3.0f, -10.0f, -6.0f }, // a negative knee is a hard one
        CurveCase { 0.0f, 2.0f, 0.0f, 6.0f, -3.0f },
        // Ratio 1: no change anywhere.
        CurveCase { -20.0f, 1.0f, 6.0f, -20.0f, 0.0f }, CurveCase { -20.0f, 1.0f, 6.0f, 0.0f, 0.0f },
        CurveCase { -20.0f, 1.0f, 0.0f, 0.0f, 0.0f }, CurveCase { -20.0f, 1.0f, 0.0f, -120.0f, 0.0f }));

// The knee meets the straight parts: no step at either edge, and the curve never rises with level.
TEST (GainComputer, ContinuousAndMonotonicAcrossBothKneeEdges)
{
    const GainComputer curves[] = { makeCurve (-18.0f, 4.0f, 6.0f), makeCurve (-30.0f, 10.0f, 2.0f),
                                    makeCurve (-6.0f, 1.5f, 12.0f), makeCurve (-40.0f, 20.0f, 24.0f) };

    for (const auto& curve : curves)
    {
        const float slope = 1.0f / curve.ratio - 1.0f;
        const float lowerEdge = curve.thresholdDb - curve.kneeDb / 2.0f;
        const float upperEdge = curve.thresholdDb + curve.kneeDb / 2.0f;
        constexpr float delta = 1.0e-3f;

        EXPECT_EQ (curve.gainDb (lowerEdge), 0.0f);
        EXPECT_NEAR (curve.gainDb (lowerEdge + delta), 0.0f, 1.0e-6f);
        EXPECT_NEAR (curve.gainDb (upperEdge - delta), slope * (curve.kneeDb / 2.0f), 2.0e-3f);
        EXPECT_NEAR (curve.gainDb (upperEdge), slope * (curve.kneeDb / 2.0f), 1.0e-5f);
        EXPECT_NEAR (curve.gainDb (upperEdge + delta), slope * (curve.kneeDb / 2.0f + delta), 1.0e-5f);

        float previous = curve.gainDb (-130.0f);
        for (float level = -130.0f; level <= 20.0f; level += 0.01f)
        {
            const float gain = curve.gainDb (level);
            EXPECT_LE (gain, previous + 1.0e-5f) << "level " << level;
            EXPECT_LE (gain, 0.0f);
            previous = gain;
        }
    }
}

/** The curve region by region, one branch each, with the arithmetic the curve documents. */
float regionByRegion (const GainComputer& c, float levelDb)
{
    const float over = levelDb - c.thresholdDb;
    const float slope = 1.0f / c.ratio - 1.0f;

    if (c.kneeDb <= 0.0f)
        return over > 0.0f ? slope * over : 0.0f;

    if (2.0f * over <= -c.kneeDb)
        return 0.0f;

    if (2.0f * over < c.kneeDb)
    {
        const float intoKnee = over + c.kneeDb / 2.0f;
        return slope * (intoKnee * intoKnee) / (2.0f * c.kneeDb);
    }

    return slope * over;
}

// The curve picks its region by selects; every level, the knee edges and the floats next to them
// included, must give bit for bit what taking one branch per region gives, and a block loop the
// same as single calls.
TEST (GainComputer, SelectsTheRegionBitForBitAsBranchesWould)
{
    const float inf = std::numeric_limits<float>::infinity();

    for (const float kneeDb : { 0.0f, -0.0f, -3.0f, 2.0f, 6.0f, 12.0f })
        for (const float ratio : { 1.0f, 1.5f, 4.0f, 10.0f })
            for (const float thresholdDb : { -40.0f, -18.0f, 0.0f })
            {
                const auto curve = makeCurve (thresholdDb, ratio, kneeDb);
                std::vector<float> levels { -inf, inf, std::numeric_limits<float>::quiet_NaN(), -120.0f };

                for (float level = -90.0f; level <= 30.0f; level += 0.05f)
                    levels.push_back (level);

                for (const float edge : { thresholdDb, thresholdDb - kneeDb / 2.0f, thresholdDb + kneeDb / 2.0f })
                    for (const float level : { std::nextafter (edge, -inf), edge, std::nextafter (edge, inf) })
                        levels.push_back (level);

                std::vector<float> block (levels.size());
                for (std::size_t i = 0; i < levels.size(); ++i)
                    block[i] = curve.gainDb (levels[i]);

                for (std::size_t i = 0; i < levels.size(); ++i)
                {
                    const float expected = regionByRegion (curve, levels[i]);
                    const float single = curve.gainDb (levels[i]);
                    ASSERT_EQ (std::memcmp (&single, &expected, sizeof (float)), 0)
                        << "knee " << kneeDb << " ratio " << ratio << " threshold " << thresholdDb << " level "
                        << levels[i];
                    ASSERT_EQ (std::memcmp (&block[i], &expected, sizeof (float)), 0) << "level " << levels[i];
                }
            }
}

} // namespace
