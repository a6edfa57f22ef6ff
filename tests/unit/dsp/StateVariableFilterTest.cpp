/*
 * Checks StateVariableFilter's per-sample filtering, its getMagnitudeDb readout, block processing,
 * channel handling, retuning, clampCutoff, setDesign and resetIfNonFinite. Most checks compare the
 * response three ways: a sine run through processSample and read back with
 * ko::tests::fittedAmplitude, getMagnitudeDb, and the closed-form bilinear-warped analogue
 * prototype. makeFilter builds every filter by writing the public fields and calling
 * updateCoefficients, and setDesign is compared against that path. The parameterised suites are
 * built from case tables, with PrintTo overloads that name the design in failure messages.
 */
#include "core/dsp/StateVariableFilter.h"
#include "SineFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using ko::core::StateVariableFilter;
using Type = StateVariableFilter::Type;

// pi is written as a double literal so the prototype's warping is computed in double precision.
constexpr double pi = 3.141592653589793238462643383279502884;

// The tests iterate this list, so a new Type also needs an entry in typeName and a case in
// prototypeDb.
const Type allTypes[] = { Type::LowPass, Type::HighPass, Type::BandPass, Type::Notch,
                          Type::AllPass, Type::Bell,     Type::LowShelf, Type::HighShelf };

// Gives the type names used in failure messages and test names. "?" is returned only for a value
// outside the eight cases.
const char* typeName (Type type)
{
    switch (type)
    {
        case Type::LowPass:
            return "LowPass";
        case Type::HighPass:
            return "HighPass";
        case Type::BandPass:
            return "BandPass";
        case Type::Notch:
            return "Notch";
        case Type::AllPass:
            return "AllPass";
        case Type::Bell:
            return "Bell";
        case Type::LowShelf:
            return "LowShelf";
        case Type::HighShelf:
            return "HighShelf";
    }
    return "?";
}

struct Design
{
    Type type;
    double sampleRate;
    float cutoffHz;
    float q;
    float gainDb;
};

// gtest finds this overload for Design parameters and prints it instead of raw bytes.
void PrintTo (const Design& d, std::ostream* os)
{
    *os << typeName (d.type) << " " << d.cutoffHz << " Hz q " << d.q << " " << d.gainDb << " dB at " << d.sampleRate
        << " Hz";
}

// Writes the fields directly and then calls updateCoefficients. SetDesign tests compare setDesign
// against this path.
StateVariableFilter makeFilter (const Design& d, int numChannels = 2)
{
    StateVariableFilter f;
    f.prepare (d.sampleRate, numChannels);
    f.type = d.type;
    f.cutoffHz = d.cutoffHz;
    f.q = d.q;
    f.gainDb = d.gainDb;
    f.updateCoefficients();
    return f;
}

/** The textbook analogue prototypes (lowpass, highpass, constant-skirt bandpass, notch, allpass,
    peaking and shelves with the shelf's half-gain point at the corner), evaluated at the
    bilinear-warped frequency s = j tan (pi f / fs) / tan (pi fc / fs). */
double prototypeDb (const Design& d, double frequencyHz)
{
    // Half of the dB gain as an amplitude, e.g. 12 dB gives A = 10^0.3 ≈ 1.995. The bell at its
    // centre reaches A^2, which is the full gainDb.
    const double A = std::pow (10.0, d.gainDb / 40.0);
    const double rootA = std::sqrt (A);
    const double q = d.q;
    // At f = fc the ratio is 1, so s = j. For the lowpass, |h| = |1 / (j/q)| = q, and q = 0.7071
    // gives the -3.01 dB point case. For the band-pass, |h| = |j / (j/q)| = q, and q = 4 gives
    // 12.04 dB.
    const std::complex<double> s (0.0, std::tan (pi * frequencyHz / d.sampleRate) /
                                           std::tan (pi * d.cutoffHz / d.sampleRate));
    const auto s2 = s * s;
    // The denominator shared by the first five types.
    const auto poles = s2 + s / q + 1.0;

    std::complex<double> h;
    switch (d.type)
    {
        case Type::LowPass:
            h = 1.0 / poles;
            break;
        case Type::HighPass:
            h = s2 / poles;
            break;
        case Type::BandPass:
            h = s / poles;
            break;
        case Type::Notch:
            h = (s2 + 1.0) / poles;
            break;
        case Type::AllPass:
            h = (s2 - s / q + 1.0) / poles;
            break;
        case Type::Bell:
            h = (s2 + s * (A / q) + 1.0) / (s2 + s / (A * q) + 1.0);
            break;
        case Type::LowShelf:
            // At s = j the numerator is (A - 1) + j rootA/q and the denominator is (1 - A) + j
            // rootA/q. Both have the same magnitude, so |h| = A, half of gainDb, which is the
            // half-gain corner the point cases expect.
            h = A * (s2 + s * (rootA / q) + A) / (A * s2 + s * (rootA / q) + 1.0);
            break;
        case Type::HighShelf:
            h = A * (A * s2 + s * (rootA / q) + 1.0) / (s2 + s * (rootA / q) + A);
            break;
    }

    // At a notch centre h is 0 and this gives -inf, which the response test routes into its below
    // -60 dB branch.
    return 20.0 * std::log10 (std::abs (h));
}

/** Runs a unit sine through processSample on one channel and returns its gain in dB, from a
    least-squares sine fit to the output once the transient has died away. */
double measuredDb (StateVariableFilter& f, int channel, double frequencyHz, double settleSeconds = 1.0,
                   double windowSeconds = 0.5)
{
    // With the defaults at 48000 Hz this is 48000 settling samples plus a 24000-sample fit window.
    const auto settle = static_cast<int> (settleSeconds * f.sampleRate);
    const auto window = static_cast<int> (windowSeconds * f.sampleRate);
    std::vector<float> output (static_cast<std::size_t> (settle + window));

    // The input is a unit sine starting at phase 0. Its start-up transient decays during the
    // settling samples.
    for (int n = 0; n < settle + window; ++n)
        output[static_cast<std::size_t> (n)] =
            f.processSample (channel, static_cast<float> (std::sin (2.0 * pi * frequencyHz / f.sampleRate * n)));

    // Because the input has unit amplitude, the fitted output amplitude is the gain itself.
    return 20.0 * std::log10 (ko::tests::fittedAmplitude (output.data(), settle, window, frequencyHz, f.sampleRate));
}

TEST (StateVariableFilter, ConstructionDefaults)
{
    const StateVariableFilter f;
    ASSERT_EQ (f.state.size(), 2u);
    for (const auto& s : f.state)
    {
        EXPECT_EQ (s.ic1eq, 0.0f);
        EXPECT_EQ (s.ic2eq, 0.0f);
    }
    EXPECT_EQ (f.sampleRate, 44100.0);
    EXPECT_EQ (f.type, Type::LowPass);
    EXPECT_EQ (f.cutoffHz, 1000.0f);
    EXPECT_EQ (f.q, 0.7071f);
    EXPECT_EQ (f.gainDb, 0.0f);
    // Before prepare or updateCoefficients runs, the coefficients keep these initial values. This
    // pins them.
    EXPECT_EQ (f.a1, 0.0f);
    EXPECT_EQ (f.a2, 0.0f);
    EXPECT_EQ (f.a3, 0.0f);
    EXPECT_EQ (f.m0, 0.0f);
    EXPECT_EQ (f.m1, 0.0f);
    EXPECT_EQ (f.m2, 1.0f);
    EXPECT_EQ (f.k, 1.414f);
}

//==============================================================================
// The response of every type, three ways: the sine through processSample, getMagnitudeDb and the
// analogue prototype's closed form.

struct ResponseCase
{
    Design design;
    std::vector<double> frequencies;
    double settleSeconds;
    double windowSeconds;
};

void PrintTo (const ResponseCase& c, std::ostream* os)
{
    PrintTo (c.design, os);
}

std::vector<ResponseCase> responseCases()
{
    struct Setting
    {
        double sampleRate;
        float cutoffHz;
        float q;
        float gainDb;
        std::vector<double> frequencies;
        double settleSeconds;
        double windowSeconds;
    };

    // Each row is crossed with all eight types, giving 48 cases. The last two cutoffs are exactly
    // 0.49 times their rates (23520 and 21609 Hz), the clampCutoff upper limit.
    const Setting settings[] = {
        { 48000.0, 1000.0f, 0.7071f, 6.0f, { 50.0, 250.0, 700.0, 1000.0, 1400.0, 4000.0, 15000.0 }, 1.0, 0.5 },
        { 48000.0, 6000.0f, 2.5f, -9.0f, { 200.0, 3000.0, 5500.0, 6000.0, 6500.0, 12000.0, 20000.0 }, 1.0, 0.5 },
        { 44100.0, 100.0f, 0.7f, 12.0f, { 20.0, 50.0, 100.0, 200.0, 1000.0 }, 1.0, 0.5 },
        { 48000.0, 5.0f, 0.7071f, 12.0f, { 1.0, 3.0, 5.0, 8.0, 20.0, 100.0 }, 2.0, 2.0 },
        { 48000.0, 23520.0f, 0.7071f, -6.0f, { 1000.0, 10000.0, 20000.0, 23000.0, 23900.0 }, 0.2, 0.5 },
        { 44100.0, 21609.0f, 1.0f, 6.0f, { 1000.0, 15000.0, 21000.0, 21609.0, 22000.0 }, 0.2, 0.5 },
    };

    // Settings form the outer loop and types the inner one, so the case index is row × 8 + type
    // position.
    std::vector<ResponseCase> cases;
    for (const auto& s : settings)
        for (const auto type : allTypes)
            cases.push_back (
                { { type, s.sampleRate, s.cutoffHz, s.q, s.gainDb }, s.frequencies, s.settleSeconds, s.windowSeconds });
    return cases;
}

class StateVariableFilterResponse : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P (StateVariableFilterResponse, SineMagnitudeAndPrototypeAgree)
{
    const auto& c = GetParam();
    // Tuned once per case. reset below clears the states between frequencies so one measurement
    // does not carry into the next.
    auto filter = makeFilter (c.design);

    for (const double f : c.frequencies)
    {
        const double expected = prototypeDb (c.design, f);
        const double reported = filter.getMagnitudeDb (static_cast<float> (f));

        filter.reset();
        // Channel 1 is measured here, and the point cases use channel 0.
        const double measured = measuredDb (filter, 1, f, c.settleSeconds, c.windowSeconds);

        // getMagnitudeDb floors at -120 dB and the prototype can be -inf, so below -60 dB only the
        // depth is compared.
        if (expected < -60.0)
        {
            // Deep in a notch or a stop band only the depth matters.
            EXPECT_LT (reported, -60.0) << f << " Hz";
            EXPECT_LT (measured, -60.0) << f << " Hz";
            continue;
        }

        // A chain of tolerances: the readout must be within 0.001 dB of the formula, and the sine
        // measurement within 0.01 dB of the readout.
        EXPECT_NEAR (reported, expected, 1.0e-3) << f << " Hz";
        EXPECT_NEAR (measured, reported, 0.01) << f << " Hz";
    }
}

// Names look like LowPass_1000Hz_48000_0. The cutoff is truncated to an int, and the index keeps
// names unique even if two rows ever share type, cutoff and rate.
INSTANTIATE_TEST_SUITE_P (AllTypes, StateVariableFilterResponse, ::testing::ValuesIn (responseCases()),
                          [] (const auto& testInfo)
                          {
                              const auto& d = testInfo.param.design;
                              return std::string (typeName (d.type)) + "_" +
                                     std::to_string (static_cast<int> (d.cutoffHz)) + "Hz_" +
                                     std::to_string (static_cast<int> (d.sampleRate)) + "_" +
                                     std::to_string (testInfo.index);
                          });

//==============================================================================
// Readings that are known in advance.

struct PointCase
{
    Design design;
    float frequencyHz;
    float expectedDb;
    float tolerance;
    // When set, the sine measurement must also hit expectedDb within the same tolerance.
    bool alsoMeasure;
};

void PrintTo (const PointCase& c, std::ostream* os)
{
    PrintTo (c.design, os);
    *os << ", read at " << c.frequencyHz << " Hz";
}

class StateVariableFilterPoints : public ::testing::TestWithParam<PointCase>
{
};

TEST_P (StateVariableFilterPoints, ReadsTheKnownLevel)
{
    const auto& c = GetParam();
    auto filter = makeFilter (c.design);
    EXPECT_NEAR (filter.getMagnitudeDb (c.frequencyHz), c.expectedDb, c.tolerance);

    // Skipped for readings only the readout can give, such as the notch centre, whose -120 dB is
    // the readout's floor rather than a level a sine would show.
    if (c.alsoMeasure)
    {
        // Channel 0 is measured here with the default 1 s settle and 0.5 s window.
        EXPECT_NEAR (measuredDb (filter, 0, c.frequencyHz), c.expectedDb, c.tolerance);
    }
}

// The band-pass reading of 12.0412 dB is 20 log10 (4) for q = 4. The notch case has tolerance 0,
// so its floor of -120 must come out exactly.
INSTANTIATE_TEST_SUITE_P (
    KnownLevels, StateVariableFilterPoints,
    ::testing::Values (
        // Butterworth-like q at the corner: 20 log10 (0.7071) = -3.01 dB.
        PointCase { { Type::LowPass, 48000.0, 1000.0f, 0.7071f, 0.0f }, 1000.0f, -3.01f, 0.01f, true },
        PointCase { { Type::HighPass, 48000.0, 1000.0f, 0.7071f, 0.0f }, 1000.0f, -3.01f, 0.01f, true },
        PointCase { { Type::LowPass, 44100.0, 200.0f, 0.7071f, 0.0f }, 200.0f, -3.01f, 0.01f, false },
        // Band-pass peaks at q; all-pass is flat.
        PointCase { { Type::BandPass, 48000.0, 2000.0f, 4.0f, 0.0f }, 2000.0f, 12.0412f, 0.01f, true },
        PointCase { { Type::AllPass, 48000.0, 2000.0f, 0.5f, 0.0f }, 300.0f, 0.0f, 1.0e-4f, true },
        PointCase { { Type::AllPass, 48000.0, 2000.0f, 0.5f, 0.0f }, 9000.0f, 0.0f, 1.0e-4f, true },
        // Bell: full gain at the centre; notch: nothing at its centre.
        PointCase { { Type::Bell, 48000.0, 1000.0f, 0.7f, 6.0f }, 1000.0f, 6.0f, 0.01f, true },
        PointCase { { Type::Bell, 48000.0, 3000.0f, 2.0f, -12.0f }, 3000.0f, -12.0f, 0.01f, true },
        PointCase { { Type::Notch, 48000.0, 1000.0f, 0.7071f, 0.0f }, 1000.0f, -120.0f, 0.0f, false },
        // Shelves: half the gain at the corner.
        PointCase { { Type::LowShelf, 48000.0, 100.0f, 0.7f, 12.0f }, 100.0f, 6.0f, 0.01f, true },
        PointCase { { Type::LowShelf, 48000.0, 100.0f, 0.7f, 12.0f }, 50.0f, 11.0543f, 0.01f, true },
        PointCase { { Type::HighShelf, 48000.0, 8000.0f, 0.7f, 12.0f }, 8000.0f, 6.0f, 0.01f, true },
        PointCase { { Type::HighShelf, 48000.0, 8000.0f, 0.7f, 12.0f }, 4000.0f, 0.7307f, 0.01f, true },
        // Shelves: the full gain far on the shelf side, nothing far on the other.
        PointCase { { Type::LowShelf, 48000.0, 100.0f, 0.7f, 12.0f }, 1.0f, 12.0f, 0.01f, false },
        PointCase { { Type::LowShelf, 48000.0, 100.0f, 0.7f, 12.0f }, 10000.0f, 0.0f, 0.01f, false },
        PointCase { { Type::LowShelf, 48000.0, 200.0f, 0.7f, -9.0f }, 2.0f, -9.0f, 0.01f, false },
        PointCase { { Type::LowShelf, 48000.0, 200.0f, 0.7f, -9.0f }, 20000.0f, 0.0f, 0.01f, false },
        PointCase { { Type::HighShelf, 48000.0, 200.0f, 0.7f, 12.0f }, 2.0f, 0.0f, 0.01f, false },
        PointCase { { Type::HighShelf, 48000.0, 200.0f, 0.7f, 12.0f }, 20000.0f, 12.0f, 0.01f, false },
        PointCase { { Type::HighShelf, 48000.0, 100.0f, 0.7f, -6.0f }, 1.0f, 0.0f, 0.01f, false },
        // At 0 dB the bell and the shelves are flat.
        PointCase { { Type::Bell, 48000.0, 1000.0f, 0.7f, 0.0f }, 1000.0f, 0.0f, 1.0e-5f, false },
        PointCase { { Type::LowShelf, 48000.0, 100.0f, 0.7f, 0.0f }, 60.0f, 0.0f, 1.0e-5f, false },
        PointCase { { Type::HighShelf, 48000.0, 8000.0f, 0.7f, 0.0f }, 9000.0f, 0.0f, 1.0e-5f, false }));

TEST (StateVariableFilter, MagnitudeNeverBelowMinus120)
{
    auto filter = makeFilter ({ Type::LowPass, 48000.0, 5.0f, 0.7071f, 0.0f });
    // The readout is clamped at -120 dB rather than giving the far lower theoretical value.
    EXPECT_EQ (filter.getMagnitudeDb (23999.0f), -120.0f); // about -330 dB in theory

    auto notch = makeFilter ({ Type::Notch, 48000.0, 1000.0f, 0.7071f, 0.0f });
    EXPECT_EQ (notch.getMagnitudeDb (1000.0f), -120.0f);
    // Just beside the notch centre the level is above the floor, so the clamp does not apply
    // everywhere.
    EXPECT_GT (notch.getMagnitudeDb (900.0f), -120.0f);
}

//==============================================================================
// Corners at both ends of the allowed range stay stable for every type.

TEST (StateVariableFilter, ExtremeCutoffsStayStable)
{
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    // 3 rates × 2 cutoffs × 3 q × 8 types gives 144 filters. The upper cutoff is the clampCutoff
    // limit, and the 12 dB gain affects only the bell and shelves.
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (const float cutoffHz : { 5.0f, static_cast<float> (0.49 * sampleRate) })
            for (const float q : { 0.5f, 0.7071f, 10.0f })
                for (const auto type : allTypes)
                {
                    auto filter = makeFilter ({ type, sampleRate, cutoffHz, q, 12.0f });

                    // Peak absolute output over two seconds of uniform noise in -1 to 1. It must
                    // be finite and below 200.
                    float largest = 0.0f;
                    for (int n = 0; n < 2 * static_cast<int> (sampleRate); ++n)
                        largest = std::max (largest, std::abs (filter.processSample (0, noise (rng))));

                    ASSERT_TRUE (std::isfinite (largest)) << typeName (type) << " " << cutoffHz << " Hz q " << q;
                    EXPECT_LT (largest, 200.0f) << typeName (type) << " " << cutoffHz << " Hz q " << q;

                    // With silence in, the integrators die away.
                    for (int n = 0; n < 10 * static_cast<int> (sampleRate); ++n)
                        filter.processSample (0, 0.0f);

                    // After ten seconds of zeros both integrator states must have decayed below
                    // 1e-3.
                    EXPECT_LT (std::abs (filter.state[0].ic1eq), 1.0e-3f) << typeName (type) << " " << cutoffHz;
                    EXPECT_LT (std::abs (filter.state[0].ic2eq), 1.0e-3f) << typeName (type) << " " << cutoffHz;
                }
}

//==============================================================================
// Channels, retuning and block processing.

TEST (StateVariableFilter, PrepareSizesAndZeroesTheChannelStates)
{
    struct Case
    {
        int numChannels;
        std::size_t expected;
    };

    // prepare keeps at least one channel state, so 0 and -3 both give one state.
    for (const auto& c : { Case { 0, 1 }, Case { 1, 1 }, Case { 2, 2 }, Case { 5, 5 }, Case { -3, 1 } })
    {
        StateVariableFilter filter;
        // Three non-zero states are loaded first, so both the resize and the zeroing are visible.
        filter.state.assign (3, { 0.5f, -0.25f });
        filter.prepare (48000.0, c.numChannels);

        ASSERT_EQ (filter.state.size(), c.expected) << c.numChannels;
        for (const auto& s : filter.state)
        {
            EXPECT_EQ (s.ic1eq, 0.0f);
            EXPECT_EQ (s.ic2eq, 0.0f);
        }
        EXPECT_EQ (filter.sampleRate, 48000.0);
        // A non-zero a1 shows that prepare recomputed the coefficients.
        EXPECT_NE (filter.a1, 0.0f); // coefficients were computed
    }
}

TEST (StateVariableFilter, ChannelWithoutStatePassesTheSampleThrough)
{
    auto filter = makeFilter ({ Type::Bell, 48000.0, 1000.0f, 1.0f, 9.0f });
    // Warms both real channels so that any stray write from an out-of-range call would change
    // their states.
    for (int n = 0; n < 50; ++n)
    {
        filter.processSample (0, 0.5f);
        filter.processSample (1, -0.25f);
    }

    const auto before = filter.state;

    // Channels past the end and negative ones, down to INT_MIN, must all pass samples through
    // unchanged.
    for (const int channel : { 2, 3, -1, std::numeric_limits<int>::min() })
    {
        EXPECT_EQ (filter.processSample (channel, 0.123f), 0.123f);

        // The huge 1.0e30f shows that no filtering or limiting touches an out-of-range block.
        float block[] = { 0.5f, -0.75f, 1.0e30f };
        filter.processBlock (channel, block, 3);
        EXPECT_EQ (block[0], 0.5f);
        EXPECT_EQ (block[1], -0.75f);
        EXPECT_EQ (block[2], 1.0e30f);
    }

    ASSERT_EQ (filter.state.size(), before.size());
    for (std::size_t c = 0; c < before.size(); ++c)
    {
        EXPECT_EQ (filter.state[c].ic1eq, before[c].ic1eq);
        EXPECT_EQ (filter.state[c].ic2eq, before[c].ic2eq);
    }
}

TEST (StateVariableFilter, ChannelsKeepIndependentStates)
{
    auto stereo = makeFilter ({ Type::LowPass, 48000.0, 500.0f, 0.7071f, 0.0f });
    auto mono = makeFilter ({ Type::LowPass, 48000.0, 500.0f, 0.7071f, 0.0f }, 1);

    for (int n = 0; n < 1000; ++n)
    {
        const float x = std::sin (0.01f * static_cast<float> (n));
        // Channel 1 gets a constant every step. The exact match against a one-channel filter shows
        // channel 0 never sees it.
        stereo.processSample (1, 0.9f); // the other channel must not disturb channel 0
        EXPECT_EQ (stereo.processSample (0, x), mono.processSample (0, x));
    }
}

TEST (StateVariableFilter, RetuningKeepsTheStatesAndUsesTheNewCoefficientsAtOnce)
{
    auto filter = makeFilter ({ Type::LowPass, 48000.0, 300.0f, 0.7071f, 0.0f });
    // A square wave with a 20-sample period, so both states end up non-zero, which the ASSERTs
    // require.
    for (int n = 0; n < 200; ++n)
        filter.processSample (0, n % 20 < 10 ? 1.0f : -1.0f);

    const auto before = filter.state[0];
    ASSERT_NE (before.ic1eq, 0.0f);
    ASSERT_NE (before.ic2eq, 0.0f);

    filter.type = Type::Bell;
    filter.cutoffHz = 2500.0f;
    filter.q = 1.3f;
    filter.gainDb = -4.0f;
    filter.updateCoefficients();

    EXPECT_EQ (filter.state[0].ic1eq, before.ic1eq);
    EXPECT_EQ (filter.state[0].ic2eq, before.ic2eq);

    // The next sample is the step from the old states with the new coefficients: exactly what a
    // filter designed that way from the start gives from those states.
    const float x = 0.3f;
    // A filter designed as Bell from the start, given the same states, sets the exact result the
    // retuned filter must produce.
    auto fresh = makeFilter ({ Type::Bell, 48000.0, 2500.0f, 1.3f, -4.0f });
    fresh.state[0] = before;
    const float expected = fresh.processSample (0, x);

    EXPECT_EQ (filter.processSample (0, x), expected);
    EXPECT_EQ (filter.state[0].ic1eq, fresh.state[0].ic1eq);
    EXPECT_EQ (filter.state[0].ic2eq, fresh.state[0].ic2eq);

    // And that step is the trapezoidal one, in double precision from the float coefficients: the
    // filter runs its equations rearranged, which changes only the rounding.
    const double e = x - static_cast<double> (before.ic2eq);
    // The double-precision step from the old states: e = x - ic2eq, bp = a1 ic1eq + a2 e, lp =
    // ic2eq + a2 ic1eq + a3 e. The output is m0 x + m1 bp + m2 lp, and the new states are 2 bp -
    // ic1eq and 2 lp - ic2eq. The float results must be within 1e-6 of these.
    const double bp = filter.a1 * static_cast<double> (before.ic1eq) + filter.a2 * e;
    const double lp = before.ic2eq + filter.a2 * static_cast<double> (before.ic1eq) + filter.a3 * e;
    EXPECT_NEAR (expected, filter.m0 * x + filter.m1 * bp + filter.m2 * lp, 1.0e-6);
    EXPECT_NEAR (filter.state[0].ic1eq, 2.0 * bp - before.ic1eq, 1.0e-6);
    EXPECT_NEAR (filter.state[0].ic2eq, 2.0 * lp - before.ic2eq, 1.0e-6);
}

TEST (StateVariableFilter, ResetZeroesEveryChannel)
{
    auto filter = makeFilter ({ Type::HighPass, 48000.0, 100.0f, 0.7071f, 0.0f }, 3);
    for (int c = 0; c < 3; ++c)
        filter.processSample (c, 1.0f);

    // Reset clears the states but keeps all three of them.
    filter.reset();
    ASSERT_EQ (filter.state.size(), 3u);
    for (const auto& s : filter.state)
    {
        EXPECT_EQ (s.ic1eq, 0.0f);
        EXPECT_EQ (s.ic2eq, 0.0f);
    }
}

TEST (StateVariableFilter, BlockProcessingEqualsProcessSampleBitForBit)
{
    std::mt19937 rng (99);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (const auto type : allTypes)
    {
        // Three identical copies: one stepped sample by sample, one by per-channel blocks, one by
        // stereo blocks.
        auto bySample = makeFilter ({ type, 48000.0, 1200.0f, 0.9f, 7.5f });
        auto byChannel = bySample;
        auto byStereo = bySample;

        // The zero-length block must change nothing, so the 64-sample block after it still lines
        // up with the per-sample filter.
        for (const int blockSize : { 1, 7, 256, 0, 64 })
        {
            std::vector<float> input[2];
            for (auto& channel : input)
            {
                channel.resize (static_cast<std::size_t> (blockSize));
                for (auto& x : channel)
                    x = noise (rng);
            }

            auto left = input[0], right = input[1];
            byStereo.processBlock (left.data(), right.data(), blockSize);
            // Lets one loop check both stereo outputs against the same expected value.
            const std::vector<float>* stereoOut[] = { &left, &right };

            for (int c = 0; c < 2; ++c)
            {
                // processBlock works in place, so it gets a copy and input keeps the original
                // samples for the per-sample filter.
                auto block = input[c];
                byChannel.processBlock (c, block.data(), blockSize);

                for (std::size_t n = 0; n < block.size(); ++n)
                {
                    // The per-sample filter runs channel 0's whole block before channel 1's.
                    // Channels do not interact, so its states still match the others.
                    const float expected = bySample.processSample (c, input[c][n]);
                    ASSERT_TRUE (std::memcmp (&block[n], &expected, sizeof (float)) == 0 &&
                                 std::memcmp (&(*stereoOut[c])[n], &expected, sizeof (float)) == 0)
                        << typeName (type) << " channel " << c << " sample " << n;
                }
            }

            // Retune between blocks, as owners do.
            for (auto* f : { &bySample, &byChannel, &byStereo })
            {
                // The cutoff goes 1200 → 1560 → 2028 → about 2636 → about 3427 Hz, so the five
                // blocks run four different tunings.
                f->cutoffHz *= 1.3f;
                f->updateCoefficients();
            }
        }

        // After all blocks the block-processed states must equal the per-sample states exactly.
        for (std::size_t c = 0; c < 2; ++c)
            for (const auto* f : { &byChannel, &byStereo })
            {
                EXPECT_EQ (f->state[c].ic1eq, bySample.state[c].ic1eq);
                EXPECT_EQ (f->state[c].ic2eq, bySample.state[c].ic2eq);
            }
    }
}

TEST (StateVariableFilter, StereoBlockOnAOneChannelFilterFiltersTheLeftOnly)
{
    auto stereo = makeFilter ({ Type::LowPass, 48000.0, 800.0f, 0.7071f, 0.0f }, 1);
    auto reference = stereo;

    float left[32], right[32];
    for (int n = 0; n < 32; ++n)
    {
        // A square wave with a 4-sample period on the left and a ramp on the right. The ramp must
        // come out untouched.
        left[n] = (n % 4 < 2) ? 0.5f : -0.5f;
        right[n] = 0.25f * static_cast<float> (n);
    }

    // The filter has only channel 0, so the stereo call filters the left only.
    stereo.processBlock (left, right, 32);

    for (int n = 0; n < 32; ++n)
    {
        EXPECT_EQ (left[n], reference.processSample (0, (n % 4 < 2) ? 0.5f : -0.5f));
        EXPECT_EQ (right[n], 0.25f * static_cast<float> (n));
    }
}

TEST (StateVariableFilter, ResetIfNonFiniteZeroesOnlyTheBrokenChannels)
{
    constexpr float inf = std::numeric_limits<float>::infinity();

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), inf, -inf })
    {
        auto filter = makeFilter ({ Type::Bell, 48000.0, 1000.0f, 0.7f, 6.0f });
        for (int n = 0; n < 10; ++n)
            filter.processSample (0, 0.25f);

        // One bad sample, then ten finite ones. The states do not recover on their own, as the
        // ASSERT below requires.
        filter.processSample (1, bad);
        for (int n = 0; n < 10; ++n)
            filter.processSample (1, 0.25f);

        ASSERT_FALSE (std::isfinite (filter.state[1].ic1eq) && std::isfinite (filter.state[1].ic2eq));
        const auto goodChannel = filter.state[0];

        // The return value says whether any channel was zeroed, so the second call, with nothing
        // left to fix, returns false.
        EXPECT_TRUE (filter.resetIfNonFinite());
        EXPECT_EQ (filter.state[1].ic1eq, 0.0f);
        EXPECT_EQ (filter.state[1].ic2eq, 0.0f);
        EXPECT_EQ (filter.state[0].ic1eq, goodChannel.ic1eq);
        EXPECT_EQ (filter.state[0].ic2eq, goodChannel.ic2eq);
        EXPECT_FALSE (filter.resetIfNonFinite());
    }

    // Large but finite states are left alone.
    auto filter = makeFilter ({ Type::LowPass, 48000.0, 1000.0f, 0.7f, 0.0f });
    // Values close to the float maximum but still finite must count as healthy.
    filter.state[0] = { 3.0e38f, -3.0e38f };
    EXPECT_FALSE (filter.resetIfNonFinite());
    EXPECT_EQ (filter.state[0].ic1eq, 3.0e38f);
}

//==============================================================================
// Design changes as the owners make them: held cutoffs, coefficients redone only on a change.

TEST (StateVariableFilter, ClampCutoffHoldsTheCornerBetween5HzAnd049TimesTheRate)
{
    struct Case
    {
        float requestedHz;
        double sampleRate;
        float expectedHz;
    };

    // 0.49 x 22050 = 10804.5, 0.49 x 48000 = 23520, 0.49 x 4000 = 1960.
    const Case cases[] {
        { 0.0f, 48000.0, 5.0f },         { 4.99f, 48000.0, 5.0f },        { -100.0f, 48000.0, 5.0f },
        { 5.0f, 48000.0, 5.0f },         { 20.1f, 48000.0, 20.1f },       { 6000.0f, 48000.0, 6000.0f },
        { 12000.0f, 22050.0, 10804.5f }, { 30000.0f, 48000.0, 23520.0f }, { 2000.0f, 4000.0, 1960.0f },
        { 8000.0f, 16000.0, 7840.0f },   { 100.0f, 192000.0, 100.0f },
    };

    // The floor of 5 Hz is inclusive and anything below, negatives included, rises to it. The
    // ceiling is 0.49 × rate, e.g. 10804.5 Hz at 22050. For the second loop's rates the ceiling
    // must equal the double product rounded to float once, e.g. 3919.51 Hz at 7999.
    for (const auto& c : cases)
        EXPECT_EQ (StateVariableFilter::clampCutoff (c.requestedHz, c.sampleRate), c.expectedHz)
            << c.requestedHz << " Hz at " << c.sampleRate;

    // The upper limit is the product in double precision, rounded to float once.
    for (const double sampleRate : { 44100.0, 88200.0, 11025.0, 7999.0 })
        EXPECT_EQ (StateVariableFilter::clampCutoff (1.0e6f, sampleRate), static_cast<float> (0.49 * sampleRate));
}

TEST (StateVariableFilter, SetDesignWritesTheFieldsAndRecomputesAsUpdateCoefficientsDoes)
{
    for (const auto type : allTypes)
    {
        const Design design { type, 48000.0, 2500.0f, 1.3f, -4.5f };
        // Built through the direct-field path, against which setDesign's fields and coefficients
        // must match exactly.
        const auto expected = makeFilter (design);

        StateVariableFilter filter;
        filter.prepare (design.sampleRate, 2);
        // A preset channel 1 state shows that setDesign leaves the states alone.
        filter.state[1] = { 0.25f, -0.125f };
        filter.setDesign (design.type, design.cutoffHz, design.q, design.gainDb);

        EXPECT_EQ (filter.type, type);
        EXPECT_EQ (filter.cutoffHz, design.cutoffHz);
        EXPECT_EQ (filter.q, design.q);
        EXPECT_EQ (filter.gainDb, design.gainDb);

        for (const auto& [actual, wanted] :
             { std::pair { filter.a1, expected.a1 }, std::pair { filter.a2, expected.a2 },
               std::pair { filter.a3, expected.a3 }, std::pair { filter.m0, expected.m0 },
               std::pair { filter.m1, expected.m1 }, std::pair { filter.m2, expected.m2 },
               std::pair { filter.k, expected.k } })
            EXPECT_EQ (actual, wanted) << typeName (type);

        EXPECT_EQ (filter.state[1].ic1eq, 0.25f);
        EXPECT_EQ (filter.state[1].ic2eq, -0.125f);
    }
}

TEST (StateVariableFilter, SetDesignRecomputesOnlyWhenAFieldChanged)
{
    StateVariableFilter filter;
    filter.prepare (44100.0, 2);
    filter.setDesign (Type::Bell, 1000.0f, 0.7f, 6.0f);

    // An unchanged design keeps the coefficients as they are (a marked value shows they were not redone).
    filter.a1 = 123.0f;
    // The same four values again must leave the marked a1 in place, so no recompute happened.
    filter.setDesign (Type::Bell, 1000.0f, 0.7f, 6.0f);
    EXPECT_EQ (filter.a1, 123.0f);

    // Any one field that changes redoes them all.
    const Design changes[] { { Type::LowShelf, 44100.0, 1000.0f, 0.7f, 6.0f },
                             { Type::LowShelf, 44100.0, 1200.0f, 0.7f, 6.0f },
                             { Type::LowShelf, 44100.0, 1200.0f, 2.0f, 6.0f },
                             { Type::LowShelf, 44100.0, 1200.0f, 2.0f, -3.0f } };

    // Each row changes exactly one field from the row before it: type, cutoff, q, then gain. Each
    // row must overwrite the marker.
    for (const auto& d : changes)
    {
        filter.a1 = 123.0f;
        filter.setDesign (d.type, d.cutoffHz, d.q, d.gainDb);
        // Compared with a fresh filter built at the same 44100 Hz rate, so the recompute used the
        // prepared sample rate.
        EXPECT_EQ (filter.a1, makeFilter (d).a1);
        EXPECT_EQ (filter.m2, makeFilter (d).m2);
    }
}

} // namespace
