// The high band's gain: the static curve (ratio 10, 2 dB knee) at the high band's RMS level,
// limited by the range, reached with the 0.5 ms / 60 ms envelopes, and never touching the low band.

#include "DeEsserUnderTest.h"

#include <gtest/gtest.h>

namespace
{
using namespace ko::tests::deesser;

/** Amplitude of a quadrature tone whose high band (split at cutoffHz) has this RMS level. */
double amplitudeForHighBandLevel (double levelDb, double frequency, double cutoffHz, double rate)
{
    const double highBand = std::abs (ButterworthSections (frequency, cutoffHz, rate).highBand());
    return std::pow (10.0, levelDb / 20.0) * std::sqrt (2.0) / highBand;
}

struct StaticCase
{
    double sampleRate;
    float freqHz, thresholdDb;
    double levelOverThresholdDb; // the high band's RMS level, relative to the threshold
    float rangeDb;
    double expectedGainDb; // from the curve by hand
};

class KoDeEsserStaticCurve : public ::testing::TestWithParam<StaticCase>
{
};

TEST_P (KoDeEsserStaticCurve, SettlesOnTheCurveAtTheHighBandRmsLevelAndReducesOnlyTheHighBand)
{
    const auto& c = GetParam();
    const double levelDb = c.thresholdDb + c.levelOverThresholdDb;
    ASSERT_NEAR (expectedTargetDb (levelDb, c.thresholdDb, c.rangeDb), c.expectedGainDb, 1.0e-9);

    DeEsserUnderTest rig (c.sampleRate, 256);
    rig.set ("freq", c.freqHz);
    rig.set ("threshold", c.thresholdDb);
    rig.set ("range", c.rangeDb);
    rig.prepare();

    const int settle = static_cast<int> (0.3 * c.sampleRate);
    const int measure = static_cast<int> (0.1 * c.sampleRate);
    const double amplitude = amplitudeForHighBandLevel (levelDb, sibilantHz, c.freqHz, c.sampleRate);
    auto buffer = quadratureTone (settle + measure, sibilantHz, c.sampleRate, amplitude);

    rig.runRange (buffer, 0, settle);
    rig.takeMinGainDb();
    rig.runRange (buffer, settle, measure);
    EXPECT_NEAR (rig.takeMinGainDb(), c.expectedGainDb, 2.0e-3);

    // The output is the reduced high band plus the untouched low band.
    const ButterworthSections sections (sibilantHz, c.freqHz, c.sampleRate);
    const double gain = std::pow (10.0, c.expectedGainDb / 20.0);
    const auto expected = gain * sections.highBand() + sections.lowBand();
    const auto measured = fitSine (buffer.getReadPointer (0), settle, measure, sibilantHz, c.sampleRate) / amplitude;
    EXPECT_NEAR (std::abs (measured - expected), 0.0, 3.0e-4);
}

// Ratio 10 gives a slope of -0.9 above the knee; inside it, -0.9 (over + 1)^2 / 4.
INSTANTIATE_TEST_SUITE_P (
    Curve, KoDeEsserStaticCurve,
    ::testing::Values (StaticCase { 48000.0, 2000.0f, -30.0f, 10.0, 24.0f, -9.0 },    // on the slope
                       StaticCase { 48000.0, 6000.0f, -30.0f, 0.0, 12.0f, -0.225 },   // at the threshold
                       StaticCase { 48000.0, 4000.0f, -20.0f, 0.5, 12.0f, -0.50625 }, // in the knee
                       StaticCase { 48000.0, 6000.0f, -40.0f, -0.9, 12.0f, -0.00225 },
                       StaticCase { 48000.0, 6000.0f, -40.0f, -1.0, 12.0f, 0.0 }, // the knee's lower edge
                       StaticCase { 48000.0, 6000.0f, -40.0f, -1.05, 12.0f, 0.0 },
                       StaticCase { 48000.0, 2000.0f, -10.0f, 6.0, 24.0f, -5.4 },
                       StaticCase { 48000.0, 8000.0f, -50.0f, 20.0, 24.0f, -18.0 },
                       StaticCase { 44100.0, 3000.0f, -25.0f, 10.0, 24.0f, -9.0 },
                       StaticCase { 96000.0, 5500.0f, -34.0f, 5.0, 14.0f, -4.5 }));

// The range caps the reduction, on the slope and (for ranges under 0.9 dB) inside the knee.
INSTANTIATE_TEST_SUITE_P (
    Range, KoDeEsserStaticCurve,
    ::testing::Values (StaticCase { 48000.0, 2000.0f, -30.0f, 20.0, 12.0f, -12.0 },  // curve -18
                       StaticCase { 48000.0, 2000.0f, -50.0f, 30.0, 24.0f, -24.0 },  // curve -27
                       StaticCase { 48000.0, 3000.0f, -25.0f, 13.2, 12.0f, -11.88 }, // just short of the range
                       StaticCase { 48000.0, 3000.0f, -25.0f, 13.5, 12.0f, -12.0 },  // just past it
                       StaticCase { 48000.0, 6000.0f, -60.0f, 5.0, 3.0f, -3.0 },
                       StaticCase { 48000.0, 6000.0f, -30.0f, 0.0, 0.5f, -0.225 },
                       StaticCase { 48000.0, 6000.0f, -30.0f, 1.0, 0.5f, -0.5 },
                       StaticCase { 48000.0, 6000.0f, -30.0f, 15.0, 0.0f, 0.0 }, // range 0: no reduction
                       StaticCase { 192000.0, 12000.0f, -30.0f, 10.0, 6.0f, -6.0 }));

struct LowToneCase
{
    float freqHz, thresholdDb;
};

class KoDeEsserLowTone : public ::testing::TestWithParam<LowToneCase>
{
};

// The tone fades in over 20 ms: an abrupt start is a click, with energy at every frequency.
TEST_P (KoDeEsserLowTone, A300HzToneAtFullScaleIsNeverReduced)
{
    DeEsserUnderTest rig;
    rig.set ("freq", GetParam().freqHz);
    rig.set ("threshold", GetParam().thresholdDb);
    rig.set ("range", 24.0f);
    rig.prepare();

    auto buffer = tone (2, 48000, 300.0, 48000.0, 1.0);
    const int fadeIn = 960;

    for (int i = 0; i < fadeIn; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (
                ch, i, buffer.getSample (ch, i) * 0.5f * (1.0f - std::cos (static_cast<float> (pi) * i / fadeIn)));

    rig.run (buffer);

    EXPECT_EQ (rig.processor.minGainDb[0].load(), 0.0f);
    EXPECT_EQ (rig.processor.minGainDb[1].load(), 0.0f);
    EXPECT_NEAR (std::abs (fitSine (buffer.getReadPointer (0), 24000, 24000, 300.0, 48000.0)), 1.0, 1.0e-3);
}

INSTANTIATE_TEST_SUITE_P (Settings, KoDeEsserLowTone,
                          ::testing::Values (LowToneCase { 6000.0f, -30.0f }, LowToneCase { 2000.0f, -30.0f },
                                             LowToneCase { 3500.0f, -38.0f }, LowToneCase { 12000.0f, -60.0f }));

/** The gain in dB of each sample, read through the gain-reduction pair one sample at a time. */
std::vector<double> gainsPerSample (DeEsserUnderTest& rig, juce::AudioBuffer<float>& buffer, int start, int count)
{
    std::vector<double> gains;

    for (int i = start; i < start + count; ++i)
    {
        rig.takeMinGainDb();
        rig.runRange (buffer, i, 1, 1);
        gains.push_back (rig.takeMinGainDb());
    }

    return gains;
}

class KoDeEsserTiming : public ::testing::TestWithParam<double>
{
};

// A tone 20 dB over the threshold asks for -18 dB. With range 0 the gain rests at 0; the range
// then jumps to 10 dB and back to 0, so the gain envelope alone steps: toward -10 dB with the
// 0.5 ms attack, g (n) = -10 (1 - a^(n + 1)), and back with the 60 ms release, g (n) = g0 r^(n + 1).
TEST_P (KoDeEsserTiming, TheGainEnvelopeAttacksIn05msAndReleasesIn60ms)
{
    const double rate = GetParam();
    const double attack = coefficientOf (0.5, rate);
    const double release = coefficientOf (60.0, rate);
    const int attackSamples = static_cast<int> (std::lround (0.005 * rate));
    const int releaseSamples = static_cast<int> (std::lround (0.18 * rate));
    const int settle = static_cast<int> (0.1 * rate);

    DeEsserUnderTest rig (rate, 64);
    rig.set ("freq", 4000.0f);
    rig.set ("threshold", -40.0f);
    rig.set ("range", 0.0f);
    rig.prepare();

    auto buffer = quadratureTone (settle + attackSamples + releaseSamples, sibilantHz, rate,
                                  amplitudeForHighBandLevel (-20.0, sibilantHz, 4000.0, rate));
    rig.runRange (buffer, 0, settle);
    EXPECT_EQ (rig.takeMinGainDb(), 0.0f);

    rig.set ("range", 10.0f);
    const auto attacking = gainsPerSample (rig, buffer, settle, attackSamples);

    for (int n = 0; n < attackSamples; ++n)
        ASSERT_NEAR (attacking[static_cast<size_t> (n)], -10.0 * (1.0 - std::pow (attack, n + 1)), 1.0e-4) << n;

    // 63 % of the way after 0.5 ms.
    EXPECT_NEAR (attacking[static_cast<size_t> (std::lround (0.0005 * rate)) - 1], -10.0 * (1.0 - std::exp (-1.0)),
                 0.02);

    rig.set ("range", 0.0f);
    const double start = attacking.back();
    const auto releasing = gainsPerSample (rig, buffer, settle + attackSamples, releaseSamples);

    for (int n = 0; n < releaseSamples; ++n)
    {
        const double expected = start * std::pow (release, n + 1);
        ASSERT_NEAR (releasing[static_cast<size_t> (n)], expected, 2.0e-5 * std::abs (expected) + 1.0e-6) << n;
    }

    EXPECT_NEAR (releasing[static_cast<size_t> (std::lround (0.06 * rate)) - 1], start * std::exp (-1.0), 0.01);
}

/** The first sample at which the gains reach a fraction of the way from their first to their
    last value. */
int crossing (const std::vector<double>& gains, size_t from, size_t to, double fraction)
{
    const double level = gains[from] + fraction * (gains[to - 1] - gains[from]);
    const bool falling = gains[to - 1] < gains[from];

    for (size_t k = from; k < to; ++k)
        if (falling ? gains[k] <= level : gains[k] >= level)
            return static_cast<int> (k - from);

    return -1;
}

// The detector follows the high band's mean square with 0.5 ms rising and 60 ms falling: after a
// step of the tone from L1 to L2 its mean square is m (k) = M2 + (M1 - M2) c^k, with c the
// attack coefficient going up and the release coefficient going down. The gain follows the
// curve of that level with its own envelope; both are worked out here in double precision from
// those closed forms. The split filters smear the step over a sample or two, so the rise is
// compared by the times at which it passes 10, 50 and 90 % of the way, the slow fall sample by
// sample.
TEST_P (KoDeEsserTiming, TheDetectorRisesIn05msAndFallsIn60ms)
{
    const double rate = GetParam();
    const double attack = coefficientOf (0.5, rate);
    const double release = coefficientOf (60.0, rate);
    const double threshold = -40.0, range = 24.0;
    const int settle = static_cast<int> (0.3 * rate);
    const int stepLength = static_cast<int> (0.25 * rate);

    // Below the knee, then 15 dB over the threshold, then 5 dB over it.
    const double levels[] { threshold - 10.0, threshold + 15.0, threshold + 5.0 };
    juce::AudioBuffer<float> buffer (2, settle + 2 * stepLength);
    const double highBand = std::abs (ButterworthSections (sibilantHz, 3000.0, rate).highBand());

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const int segment = i < settle ? 0 : (i < settle + stepLength ? 1 : 2);
        const double amplitude = std::pow (10.0, levels[segment] / 20.0) * std::sqrt (2.0) / highBand;
        buffer.setSample (0, i, static_cast<float> (amplitude * std::sin (2.0 * pi * sibilantHz * i / rate)));
        buffer.setSample (1, i, static_cast<float> (amplitude * std::cos (2.0 * pi * sibilantHz * i / rate)));
    }

    DeEsserUnderTest rig (rate, 64);
    rig.set ("freq", 3000.0f);
    rig.set ("threshold", static_cast<float> (threshold));
    rig.set ("range", static_cast<float> (range));
    rig.prepare();
    rig.runRange (buffer, 0, settle);
    EXPECT_EQ (rig.takeMinGainDb(), 0.0f);

    const auto measured = gainsPerSample (rig, buffer, settle, 2 * stepLength);
    std::vector<double> model;
    double gainDb = 0.0;

    for (int k = 0; k < 2 * stepLength; ++k)
    {
        const bool rising = k < stepLength;
        const int steps = (rising ? k : k - stepLength) + 1;
        const double from = std::pow (10.0, (rising ? levels[0] : levels[1]) / 10.0);
        const double to = std::pow (10.0, (rising ? levels[1] : levels[2]) / 10.0);
        const double meanSquare = to + (from - to) * std::pow (rising ? attack : release, steps);
        const double target = expectedTargetDb (10.0 * std::log10 (meanSquare), threshold, range);
        gainDb = target + (target < gainDb ? attack : release) * (gainDb - target);
        model.push_back (gainDb);
    }

    const auto rise = static_cast<size_t> (stepLength);
    EXPECT_NEAR (model[rise - 1], -13.5, 1.0e-6);
    EXPECT_NEAR (measured[rise - 1], -13.5, 2.0e-3);

    // The filters' group delay at the tone is about 15 us, whatever the rate.
    const double smear = 2.0 + 20.0e-6 * rate;

    for (const double fraction : { 0.1, 0.5, 0.9 })
    {
        SCOPED_TRACE (fraction);
        EXPECT_NEAR (crossing (measured, 0, rise, fraction), crossing (model, 0, rise, fraction), smear);
    }

    for (size_t k = rise + 50; k < measured.size(); ++k)
        ASSERT_NEAR (measured[k], model[k], 0.02) << k;
}

INSTANTIATE_TEST_SUITE_P (Rates, KoDeEsserTiming, ::testing::Values (22050.0, 44100.0, 48000.0, 96000.0, 192000.0));

} // namespace
