// Attack and release: the reduction deepens with the attack time and recovers with the slow
// release (3 x release, clamped to 20..2000 ms) unless the detector sees transients, whose crest
// factor blends in the fast release (0.5 x release, clamped likewise).

#include "CompressorUnderTest.h"

#include <algorithm>

namespace
{
using namespace ko::tests::compressor;

/** The one-pole coefficient for a time: worked out in double and kept in single precision, as the
    envelopes keep it (over a 2 s release the rounding of the coefficient alone shows in c^n). */
double coefficient (double timeMs, double sampleRate)
{
    return static_cast<float> (std::exp (-1.0 / (timeMs * 0.001 * sampleRate)));
}

struct AttackCase
{
    double sampleRate;
    float attackMs;
};

/** "48000Hz_0_1ms": a test name from a rate and a time. */
std::string nameOf (double sampleRate, double ms)
{
    auto text = std::to_string (static_cast<int> (sampleRate)) + "Hz_" + juce::String (ms, 1).toStdString() + "ms";
    std::replace (text.begin(), text.end(), '.', '_');
    return text;
}

void PrintTo (const AttackCase& c, std::ostream* os)
{
    *os << nameOf (c.sampleRate, c.attackMs);
}

class Attack : public ::testing::TestWithParam<AttackCase>
{
};

// A DC step from silence to 0 dBFS (threshold -18, ratio 4: -13.5 dB on the curve). Both gain
// envelopes start at 0 and attack toward the same target, so the gain after n samples of the
// step is -13.5 x (1 - c^n), c = exp (-1 / (attack x rate)), whatever the crest weight.
TEST_P (Attack, ReductionDeepensWithTheAttackTime)
{
    const auto [sampleRate, attackMs] = GetParam();
    Settings s;
    s.attack = attackMs;
    CompressorUnderTest rig (s, sampleRate);

    const double target = curveDb (0.0, rig.value ("threshold"), rig.value ("ratio"));
    const double c = coefficient (rig.value ("attack"), sampleRate);
    const double tau = rig.value ("attack") * 0.001 * sampleRate;

    const int length = static_cast<int> (std::ceil (6.0 * tau)) + 64;
    const auto input = constant (2, length, 1.0f);
    const auto output = rig.processed (input);

    for (const double fraction : { 0.25, 0.5, 1.0, 2.0, 5.0 })
    {
        const int n = std::max (1, static_cast<int> (fraction * tau));
        SCOPED_TRACE (n);
        EXPECT_NEAR (gainAt (input, output, 0, n - 1), target * (1.0 - std::pow (c, n)), 0.001);
        EXPECT_NEAR (gainAt (input, output, 1, n - 1), target * (1.0 - std::pow (c, n)), 0.001);
    }
}

INSTANTIATE_TEST_SUITE_P (KoCompressor, Attack,
                          ::testing::Values (AttackCase { 48000.0, 10.0f }, AttackCase { 48000.0, 0.1f },
                                             AttackCase { 48000.0, 100.0f }, AttackCase { 22050.0, 10.0f },
                                             AttackCase { 44100.0, 1.0f }, AttackCase { 96000.0, 10.0f },
                                             AttackCase { 192000.0, 0.5f }, AttackCase { 192000.0, 30.0f }),
                          [] (const auto& test) { return nameOf (test.param.sampleRate, test.param.attackMs); });

struct ReleaseCase
{
    double sampleRate;
    float releaseMs;
    double slowMs;
};

void PrintTo (const ReleaseCase& c, std::ostream* os)
{
    *os << nameOf (c.sampleRate, c.releaseMs);
}

class SlowRelease : public ::testing::TestWithParam<ReleaseCase>
{
};

// Settled at 0 dBFS DC, then a step down to -40 dB (no reduction on the curve). A DC level has a
// crest factor of 1 and both detectors fall, the peak faster than the RMS, so the crest weight
// stays 0 and the gain recovers with the slow envelope alone: g(n) = g0 x c^n.
TEST_P (SlowRelease, SteadyMaterialRecoversWithTheSlowRelease)
{
    const auto [sampleRate, releaseMs, slowMs] = GetParam();
    Settings s;
    s.attack = 1.0f;
    s.release = releaseMs;
    CompressorUnderTest rig (s, sampleRate);

    auto loud = constant (2, static_cast<int> (sampleRate / 2), 1.0f);
    rig.run (loud);
    const double settled = curveDb (0.0, rig.value ("threshold"), rig.value ("ratio"));
    ASSERT_NEAR (toDb (loud.getSample (0, loud.getNumSamples() - 1)), settled, 0.001);

    const double c = coefficient (slowMs, sampleRate);
    const double tau = slowMs * 0.001 * sampleRate;
    const auto input = constant (2, static_cast<int> (3.0 * tau), 0.01f);
    const auto output = rig.processed (input);

    for (const double fraction : { 0.01, 0.5, 1.0, 2.0, 3.0 })
    {
        const int n = std::max (1, static_cast<int> (fraction * tau));
        SCOPED_TRACE (n);
        EXPECT_NEAR (gainAt (input, output, 0, n - 1), settled * std::pow (c, n), 0.002);
    }
}

INSTANTIATE_TEST_SUITE_P (KoCompressor, SlowRelease,
                          ::testing::Values (ReleaseCase { 48000.0, 150.0f, 450.0 },   // 3 x 150
                                             ReleaseCase { 48000.0, 10.0f, 30.0 },     // 3 x 10
                                             ReleaseCase { 48000.0, 1000.0f, 2000.0 }, // 3000, clamped
                                             ReleaseCase { 44100.0, 60.0f, 180.0 },
                                             ReleaseCase { 96000.0, 150.0f, 450.0 }),
                          [] (const auto& test) { return nameOf (test.param.sampleRate, test.param.releaseMs); });

struct BlendCase
{
    float releaseMs;
    double fastMs;
    double slowMs;
};

void PrintTo (const BlendCase& c, std::ostream* os)
{
    *os << nameOf (48000.0, c.releaseMs);
}

class CrestBlend : public ::testing::TestWithParam<BlendCase>
{
};

// A 1 ms burst at 0 dBFS on the left channel only, between silences; the right channel carries a
// -60 dB DC probe that shows the linked gain (and keeps every level below the knee outside the
// burst). Everything here is piecewise constant, so each recursion is a closed-form exponential:
//   detectors (peak 0.5 / 50 ms on max |x|, RMS 5 / 200 ms on the mean square of both channels),
//   envelopes (attack 0.1 ms toward -22.5 dB during the burst, then the fast and the slow release
//   toward 0), crest weight w = clamp ((peak / rms - 1.5) / 3, 0, 1), gain (1 - w) slow + w fast.
// The burst's crest factor (about 2.9) makes the early release markedly faster than the slow one.
TEST_P (CrestBlend, TransientsBlendInTheFastRelease)
{
    const auto [releaseMs, fastMs, slowMs] = GetParam();
    constexpr double fs = 48000.0;
    constexpr float probe = 0.001f;
    constexpr int settle = 48000, burst = 48;
    const int tail = static_cast<int> (2.5 * slowMs * 0.001 * fs);

    Settings s;
    s.threshold = -30.0f;
    s.ratio = 4.0f;
    s.attack = 0.1f;
    s.release = releaseMs;
    CompressorUnderTest rig (s, fs);

    const auto input =
        makeSignal (2, settle + burst + tail,
                    [=] (int c, int i) { return c == 1 ? probe : (i >= settle && i < settle + burst ? 1.0f : 0.0f); });
    const auto output = rig.processed (input);

    // Closed forms. State after k steps toward a fixed target: target + (start - target) c^k.
    const auto toward = [] (double start, double target, double c, double k)
    { return target + (start - target) * std::pow (c, k); };

    const double p = probe;
    const double peakQuiet = p, meanSquareQuiet = p * p / 2.0;
    const double peakLoud = 1.0, meanSquareLoud = (1.0 + p * p) / 2.0;
    const double target = curveDb (0.0, rig.value ("threshold"), rig.value ("ratio"));

    const double peakAfterBurst = toward (peakQuiet, peakLoud, coefficient (0.5, fs), burst);
    const double meanSquareAfterBurst = toward (meanSquareQuiet, meanSquareLoud, coefficient (5.0, fs), burst);
    const double envelopeAfterBurst = toward (0.0, target, coefficient (rig.value ("attack"), fs), burst);

    double largestBlend = 0.0;
    double largestGainOverSlow = 0.0;

    for (int k = 1; k <= tail; k += 7)
    {
        const double peak = toward (peakAfterBurst, peakQuiet, coefficient (50.0, fs), k);
        const double rms = std::sqrt (toward (meanSquareAfterBurst, meanSquareQuiet, coefficient (200.0, fs), k));
        const double w = std::clamp ((peak / std::max (rms, 1.0e-6) - 1.5) / 3.0, 0.0, 1.0);
        const double fast = toward (envelopeAfterBurst, 0.0, coefficient (fastMs, fs), k);
        const double slow = toward (envelopeAfterBurst, 0.0, coefficient (slowMs, fs), k);
        const double expected = (1.0 - w) * slow + w * fast;

        const int index = settle + burst + k - 1;
        ASSERT_NEAR (gainAt (input, output, 1, index), expected, 0.005) << "k = " << k << ", w = " << w;

        largestBlend = std::max (largestBlend, w);
        largestGainOverSlow = std::max (largestGainOverSlow, expected - slow);
    }

    // The case is one that tells the blend apart from either envelope alone.
    EXPECT_GT (largestBlend, 0.4);
    EXPECT_GT (largestGainOverSlow, 0.1);
}

INSTANTIATE_TEST_SUITE_P (KoCompressor, CrestBlend,
                          ::testing::Values (BlendCase { 100.0f, 50.0, 300.0 },
                                             BlendCase { 10.0f, 20.0, 30.0 },      // fast clamped up to 20 ms
                                             BlendCase { 1000.0f, 500.0, 2000.0 }, // slow clamped down to 2 s
                                             BlendCase { 30.0f, 20.0, 90.0 }),
                          [] (const auto& test) { return nameOf (48000.0, test.param.releaseMs); });

} // namespace
