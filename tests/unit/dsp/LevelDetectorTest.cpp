/*
 * Tests a stereo-linked level detector that turns each left/right pair into either a peak (the
 * larger magnitude) or a mean square. It smooths that value through a one-pole envelope with
 * separate attack and release coefficients, and in RMS mode it returns the square root of the
 * smoothed mean square. Helpers build detectors with known times and a zeroed state. The cases
 * check zero-time readings exactly, settled readings of steady signals, the attack and release
 * time constants, recovery from a non-finite state, that prepare matches a hand-built detector,
 * and that the public static helpers are what process computes.
 */
#include "core/dsp/LevelDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using ko::core::LevelDetector;

constexpr double twoPi = 6.283185307179586476925286766559;

// Recomputes the coefficients after each field is set, so the last call sees the sample rate and
// both times together; the state is then zeroed so every detector starts from silence.
LevelDetector makeDetector (bool rms, double sampleRate, float attackMs, float releaseMs)
{
    LevelDetector d;
    d.rms = rms;
    d.envelope.sampleRate = sampleRate;
    d.envelope.attackWhenFalling = false;
    d.envelope.updateCoefficients();
    d.envelope.attackMs = attackMs;
    d.envelope.updateCoefficients();
    d.envelope.releaseMs = releaseMs;
    d.envelope.updateCoefficients();
    d.envelope.state = 0.0f;
    return d;
}

TEST (LevelDetector, DefaultsArePeakModeWithADefaultEnvelope)
{
    const LevelDetector d;
    EXPECT_FALSE (d.rms);
    EXPECT_FALSE (d.envelope.attackWhenFalling);
    EXPECT_EQ (d.envelope.attackMs, 10.0f);
    EXPECT_EQ (d.envelope.releaseMs, 100.0f);
    EXPECT_EQ (d.envelope.state, 0.0f);
}

// With zero times the detector shows its instantaneous, stereo-linked input exactly.
TEST (LevelDetector, InstantaneousPeakAndRmsOfOneSample)
{
    struct Case
    {
        float left;
        float right;
        float peak;
        float rms;
    };

    // RMS is the root of the mean of both squares. For -0.8 and 0.25: (0.64 + 0.0625) / 2 =
    // 0.35125, whose root is about 0.5926635. One full-scale channel gives sqrt (0.5) ≈ 0.7071.
    // Peak ignores sign and side.
    const Case cases[] = { { 0.5f, 0.5f, 0.5f, 0.5f },          { -0.8f, 0.25f, 0.8f, 0.59266353f },
                           { 0.25f, -0.8f, 0.8f, 0.59266353f }, { 1.0f, 0.0f, 1.0f, 0.70710678f },
                           { -1.0f, -1.0f, 1.0f, 1.0f },        { 0.0f, 0.0f, 0.0f, 0.0f } };

    for (const auto& c : cases)
    {
        // Zero attack and release make the envelope land on its input, so the reading can be
        // compared exactly.
        auto peak = makeDetector (false, 48000.0, 0.0f, 0.0f);
        auto rms = makeDetector (true, 48000.0, 0.0f, 0.0f);
        EXPECT_EQ (peak.process (c.left, c.right), c.peak);
        EXPECT_NEAR (rms.process (c.left, c.right), c.rms, 1.0e-7f);
        // In RMS mode the envelope holds the mean square, not its root.
        EXPECT_FLOAT_EQ (rms.envelope.state, (c.left * c.left + c.right * c.right) * 0.5f);
    }
}

// Settled readings of steady signals.
struct SettledCase
{
    const char* name;
    bool rms;
    // Each channel maps a sample index to a value, so a case can be a constant, a square or a
    // sine.
    std::function<float (int)> left;
    std::function<float (int)> right;
    float timeMs; // attack and release alike
    float expected;
    float tolerance;
};

void PrintTo (const SettledCase& c, std::ostream* os)
{
    *os << c.name;
}

class LevelDetectorSettled : public ::testing::TestWithParam<SettledCase>
{
};

TEST_P (LevelDetectorSettled, SettlesAtTheKnownLevel)
{
    const auto& c = GetParam();
    // Peak mode: a fast attack and a slow release hold the crest. RMS mode: equal times; long ones
    // average the ripple out of a sine's mean square, short ones settle a steady mean square
    // closer (a single-precision one-pole stops moving once a step is below half an ulp).
    auto d = c.rms ? makeDetector (true, 48000.0, c.timeMs, c.timeMs) : makeDetector (false, 48000.0, 0.5f, 2000.0f);

    // Five seconds at 48 kHz; only the final reading is checked.
    float level = 0.0f;
    for (int i = 0; i < 5 * 48000; ++i)
        level = d.process (c.left (i), c.right (i));

    EXPECT_NEAR (level, c.expected, c.tolerance) << c.name;
}

// 24 samples per half period gives a 48-sample period. Its magnitude is always 1, so its mean
// square is exactly 1 with no ripple to average out.
float square (int i)
{
    return (i / 24) % 2 == 0 ? 1.0f : -1.0f; // 1 kHz at 48 kHz
}

float sine (int i, float amplitude)
{
    return amplitude * static_cast<float> (std::sin (twoPi * 1000.0 * i / 48000.0));
}

// A full-scale sine's RMS is 1/sqrt 2 ≈ 0.7071, and half that at amplitude 0.5. The left-only
// square gives sqrt ((1 + 0) / 2). Peak cases expect the larger channel magnitude. Tests are named
// by index because the case names contain spaces.
INSTANTIATE_TEST_SUITE_P (
    Signals, LevelDetectorSettled,
    ::testing::Values (SettledCase { "rms square both", true, square, square, 5.0f, 1.0f, 1.0e-5f },
                       SettledCase { "rms square left only", true, square, [] (int) { return 0.0f; }, 5.0f, 0.70710678f,
                                     1.0e-5f },
                       SettledCase { "rms sine both", true, [] (int i) { return sine (i, 1.0f); },
                                     [] (int i) { return sine (i, 1.0f); }, 200.0f, 0.70710678f, 1.0e-3f },
                       SettledCase { "rms sine 0.5 mono", true, [] (int i) { return sine (i, 0.5f); },
                                     [] (int i) { return sine (i, 0.5f); }, 200.0f, 0.35355339f, 1.0e-3f },
                       SettledCase { "peak constants", false, [] (int) { return 0.5f; }, [] (int) { return -0.8f; },
                                     0.0f, 0.8f, 1.0e-6f },
                       SettledCase { "peak sine mono", false, [] (int i) { return sine (i, 0.6f); },
                                     [] (int i) { return sine (i, 0.6f); }, 0.0f, 0.6f, 2.0e-3f },
                       SettledCase { "peak sine louder right", false, [] (int i) { return sine (i, 0.2f); },
                                     [] (int i) { return sine (i, -0.9f); }, 0.0f, 0.9f, 3.0e-3f }),
    [] (const auto& testInfo) { return std::string ("case") + std::to_string (testInfo.index); });

// A one-pole with time constant T covers 1 - 1/e of a step after T samples' worth of time, and
// decays to 1/e after T. So 48 attack samples from 0 should land near 0.632, and 4800 release
// samples from 1 near 0.368.
TEST (LevelDetector, AttackGovernsRisingAndReleaseFallingLevels)
{
    const float oneOverE = static_cast<float> (std::exp (-1.0));

    for (const bool rms : { false, true })
    {
        // 1 ms attack = 48 samples, 100 ms release = 4800 samples at 48 kHz.
        auto d = makeDetector (rms, 48000.0, 1.0f, 100.0f);

        // (1, -1) has a peak of 1 and a mean square of 1, so both modes aim at 1 and the state can
        // be checked against the same number.
        for (int i = 0; i < 48; ++i)
            d.process (1.0f, -1.0f);
        EXPECT_NEAR (d.envelope.state, 1.0f - oneOverE, 5.0e-5f) << "rms " << rms;

        // Forty more time constants bring the state to 1, so the release starts from a known
        // value.
        for (int i = 0; i < 48 * 40; ++i)
            d.process (1.0f, 1.0f);
        ASSERT_NEAR (d.envelope.state, 1.0f, 1.0e-5f);

        for (int i = 0; i < 4800; ++i)
            d.process (0.0f, 0.0f);
        EXPECT_NEAR (d.envelope.state, oneOverE, 2.0e-4f) << "rms " << rms;
    }
}

// One NaN input leaves the state NaN through a hundred later finite samples. The reset reports
// true once, zeroes the state, then reports false.
TEST (LevelDetector, ResetIfNonFiniteZeroesTheEnvelope)
{
    for (const bool rms : { false, true })
    {
        auto d = makeDetector (rms, 48000.0, 1.0f, 100.0f);
        d.process (std::numeric_limits<float>::quiet_NaN(), 0.0f);
        for (int i = 0; i < 100; ++i)
            d.process (0.5f, 0.5f);
        EXPECT_TRUE (std::isnan (d.envelope.state));

        EXPECT_TRUE (d.resetIfNonFinite());
        EXPECT_EQ (d.envelope.state, 0.0f);
        EXPECT_FALSE (d.resetIfNonFinite());

        // After the reset the detector must track a freshly built one exactly.
        auto fresh = makeDetector (rms, 48000.0, 1.0f, 100.0f);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ (d.process (0.5f, -0.25f), fresh.process (0.5f, -0.25f));
    }
}

TEST (LevelDetector, PrepareSetsTheModeTheTimesAndALevelOf0)
{
    for (const bool rms : { false, true })
    {
        // Starts from the opposite mode, with attackWhenFalling set and a nonzero state, so every
        // field prepare must overwrite visibly changes.
        LevelDetector d;
        d.rms = !rms;
        d.envelope.attackWhenFalling = true;
        d.envelope.state = 0.7f;

        d.prepare (44100.0, rms ? LevelDetector::Mode::rms : LevelDetector::Mode::peak, 0.5f, 60.0f);
        auto expected = makeDetector (rms, 44100.0, 0.5f, 60.0f);

        EXPECT_EQ (d.rms, rms);
        EXPECT_FALSE (d.envelope.attackWhenFalling);
        EXPECT_EQ (d.envelope.sampleRate, 44100.0);
        EXPECT_EQ (d.envelope.attackMs, 0.5f);
        EXPECT_EQ (d.envelope.releaseMs, 60.0f);
        // Coefficients must equal the hand-built ones bit for bit, so prepare computes them the
        // same way.
        EXPECT_EQ (d.envelope.attackCoef, expected.envelope.attackCoef);
        EXPECT_EQ (d.envelope.releaseCoef, expected.envelope.releaseCoef);
        EXPECT_EQ (d.envelope.state, 0.0f);

        for (int i = 0; i < 200; ++i)
        {
            const float x = std::sin (0.05f * static_cast<float> (i));
            EXPECT_EQ (d.process (x, 0.5f * x), expected.process (x, 0.5f * x));
        }
    }
}

TEST (LevelDetector, ItsInputsAndRmsLevelAreThoseProcessUses)
{
    EXPECT_EQ (LevelDetector::peakOf (-0.5f, 0.25f), 0.5f);
    EXPECT_EQ (LevelDetector::peakOf (0.125f, -0.75f), 0.75f);
    EXPECT_EQ (LevelDetector::meanSquareOf (1.0f, 0.0f), 0.5f);
    EXPECT_EQ (LevelDetector::meanSquareOf (-0.5f, 0.5f), 0.25f);
    EXPECT_EQ (LevelDetector::rmsOf (0.25f), 0.5f);
    // A slightly negative mean square reads 0 rather than the NaN that a square root of a negative
    // number gives.
    EXPECT_EQ (LevelDetector::rmsOf (-1.0e-9f), 0.0f);

    // With zero times the envelope lands on its input, so process shows exactly what it smooths.
    for (const bool rms : { false, true })
    {
        auto d = makeDetector (rms, 48000.0, 0.0f, 0.0f);

        for (int i = 0; i < 100; ++i)
        {
            const float l = std::sin (0.1f * static_cast<float> (i)),
                        r = 0.3f * std::cos (0.07f * static_cast<float> (i));
            const float expected =
                rms ? LevelDetector::rmsOf (LevelDetector::meanSquareOf (l, r)) : LevelDetector::peakOf (l, r);
            EXPECT_EQ (d.process (l, r), expected);
        }
    }
}

} // namespace
