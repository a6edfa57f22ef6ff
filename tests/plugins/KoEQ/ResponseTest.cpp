// Sine gains measured through the processor against the bilinear-transformed analogue prototypes:
// single bands, every factory preset, several sample rates, the corner clamps and the high-pass
// switching point.

#include "EqUnderTest.h"

#include "core/dsp/StateVariableFilter.h"

namespace
{
using namespace ko::tests::koeq;

constexpr double toleranceDb = 0.02;

/** Sine frequencies from 20 Hz up to 0.45 times the sample rate. */
std::vector<double> probeFrequencies (double sampleRate)
{
    std::vector<double> frequencies;

    for (const double f :
         { 20.0,   31.5,   50.0,   80.0,   100.0,   160.0,   250.0,   400.0,   630.0,   1000.0,  1600.0,
           2500.0, 4000.0, 6300.0, 8000.0, 10000.0, 14000.0, 18000.0, 21000.0, 30000.0, 45000.0, 80000.0 })
        if (f < 0.45 * sampleRate)
            frequencies.push_back (f);

    return frequencies;
}

/** Runs a sine at each frequency (0.5 on the left, 0.25 on the right) for a quarter second to let
    the filters settle, measures the next quarter second of both channels, and compares with the
    response of the settings the processor holds. */
void expectResponse (EqUnderTest& eq, const std::vector<double>& frequencies)
{
    const auto settings = eq.settings();
    const int settle = static_cast<int> (0.25 * eq.sampleRate);
    const int measure = settle;

    for (const double f : frequencies)
    {
        const auto left = sineWave (f, eq.sampleRate, 0.5f, settle + measure);
        const auto right = sineWave (f, eq.sampleRate, 0.25f, settle + measure);
        juce::AudioBuffer<float> buffer (2, settle + measure);
        buffer.copyFrom (0, 0, left.data(), settle + measure);
        buffer.copyFrom (1, 0, right.data(), settle + measure);

        eq.run (buffer, 512);

        const double expected = responseDb (settings, f, eq.sampleRate);
        EXPECT_NEAR (measuredGainDb (buffer.getReadPointer (0), settle, measure, f, eq.sampleRate, 0.5), expected,
                     toleranceDb)
            << f << " Hz, left";
        EXPECT_NEAR (measuredGainDb (buffer.getReadPointer (1), settle, measure, f, eq.sampleRate, 0.25), expected,
                     toleranceDb)
            << f << " Hz, right";
    }
}

// The prototypes agree with the filter's own magnitude query: both describe one response.
TEST (KoEQResponseModel, AgreesWithTheFiltersMagnitudeQuery)
{
    using ko::core::StateVariableFilter;
    using Type = StateVariableFilter::Type;

    struct Row
    {
        Type type;
        float cutoff, q, gain;
        EqSettings settings;
    };

    // Each row isolates one filter of the chain (the others flat).
    const Row rows[] {
        { Type::HighPass, 120.0f, 0.707f, 0.0f, { 120.0f, 0.0f, 0.0f, 1000.0f, 0.0f } },
        { Type::LowShelf, 100.0f, 0.7f, -7.5f, { 20.0f, -7.5f, 0.0f, 1000.0f, 0.0f } },
        { Type::Bell, 2700.0f, 0.7f, 9.0f, { 20.0f, 0.0f, 9.0f, 2700.0f, 0.0f } },
        { Type::HighShelf, 8000.0f, 0.7f, 4.5f, { 20.0f, 0.0f, 0.0f, 1000.0f, 4.5f } },
    };

    for (const auto& row : rows)
    {
        StateVariableFilter filter;
        filter.prepare (48000.0, 2);
        filter.setDesign (row.type, row.cutoff, row.q, row.gain);

        for (const double f : probeFrequencies (48000.0))
            EXPECT_NEAR (filter.getMagnitudeDb (static_cast<float> (f)), responseDb (row.settings, f, 48000.0), 1.0e-3)
                << static_cast<int> (row.type) << " at " << f << " Hz";
    }
}

struct BandCase
{
    const char* name;
    EqSettings settings;
};

void PrintTo (const BandCase& band, std::ostream* os)
{
    *os << band.name;
}

class KoEQBandResponse : public ::testing::TestWithParam<BandCase>
{
};

TEST_P (KoEQBandResponse, MeasuredGainsFollowTheAnalyticResponse)
{
    EqUnderTest eq;
    eq.set (GetParam().settings);
    expectResponse (eq, probeFrequencies (48000.0));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (SingleBands, KoEQBandResponse, ::testing::Values (
    BandCase { "LowPlus12",      { 20.0f,  12.0f,   0.0f, 1000.0f,   0.0f } },
    BandCase { "LowMinus12",     { 20.0f, -12.0f,   0.0f, 1000.0f,   0.0f } },
    BandCase { "LowPlus6",       { 20.0f,   6.0f,   0.0f, 1000.0f,   0.0f } },
    BandCase { "LowMinus6",      { 20.0f,  -6.0f,   0.0f, 1000.0f,   0.0f } },
    BandCase { "HighPlus12",     { 20.0f,   0.0f,   0.0f, 1000.0f,  12.0f } },
    BandCase { "HighMinus12",    { 20.0f,   0.0f,   0.0f, 1000.0f, -12.0f } },
    BandCase { "HighPlus6",      { 20.0f,   0.0f,   0.0f, 1000.0f,   6.0f } },
    BandCase { "HighMinus6",     { 20.0f,   0.0f,   0.0f, 1000.0f,  -6.0f } },
    BandCase { "MidPlus12At1k",  { 20.0f,   0.0f,  12.0f, 1000.0f,   0.0f } },
    BandCase { "MidMinus12At1k", { 20.0f,   0.0f, -12.0f, 1000.0f,   0.0f } },
    BandCase { "MidPlus6At1k",   { 20.0f,   0.0f,   6.0f, 1000.0f,   0.0f } },
    BandCase { "MidMinus6At1k",  { 20.0f,   0.0f,  -6.0f, 1000.0f,   0.0f } },
    BandCase { "MidPlus12At200", { 20.0f,   0.0f,  12.0f,  200.0f,   0.0f } },
    BandCase { "MidMinus6At450", { 20.0f,   0.0f,  -6.0f,  450.0f,   0.0f } },
    BandCase { "MidPlus6At3k3",  { 20.0f,   0.0f,   6.0f, 3300.0f,   0.0f } },
    BandCase { "MidMinus12At8k", { 20.0f,   0.0f, -12.0f, 8000.0f,   0.0f } },
    BandCase { "Hpf20p1",        { 20.1f,   0.0f,   0.0f, 1000.0f,   0.0f } },
    BandCase { "Hpf40",          { 40.0f,   0.0f,   0.0f, 1000.0f,   0.0f } },
    BandCase { "Hpf100",         { 100.0f,  0.0f,   0.0f, 1000.0f,   0.0f } },
    BandCase { "Hpf350",         { 350.0f,  0.0f,   0.0f, 1000.0f,   0.0f } },
    BandCase { "Hpf500",         { 500.0f,  0.0f,   0.0f, 1000.0f,   0.0f } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
// clang-format on

class KoEQPresetResponse : public ::testing::TestWithParam<const char*>
{
};

TEST_P (KoEQPresetResponse, MeasuredGainsFollowTheAnalyticResponse)
{
    EqUnderTest eq;
    ASSERT_TRUE (eq.processor.getPresetManager().loadPreset (GetParam()));
    expectResponse (eq, probeFrequencies (48000.0));
}

INSTANTIATE_TEST_SUITE_P (
    FactoryPresets, KoEQPresetResponse,
    ::testing::Values ("Vocals - Air", "Vocals - Presence", "Vocals - De-Mud", "Vocals - De-Harsh", "Drums - Kick Body",
                       "Drums - Snare Crack", "Drums - Overhead Sheen", "Drums - Tom Punch", "Bass - Focus",
                       "Bus - Brighten", "Bus - Warmth", "Master - Tilt Bright", "Master - Tilt Warm", "Master - Smile",
                       "Cleanup - Rumble Cut", "Cleanup - Mud Cut", "Creative - Telephone", "Creative - Lo-Fi Warm"),
    [] (const auto& testCase)
    {
        auto name =
            juce::String (testCase.param).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
        return name.toStdString();
    });

class KoEQSampleRate : public ::testing::TestWithParam<double>
{
};

TEST_P (KoEQSampleRate, FollowsTheAnalyticResponseWithNoLatency)
{
    const double rate = GetParam();
    EqUnderTest eq (rate, 512);
    EXPECT_EQ (eq.processor.getLatencySamples(), 0);

    for (const char* preset : { "Creative - Telephone", "Vocals - Presence" })
    {
        SCOPED_TRACE (preset);
        ASSERT_TRUE (eq.processor.getPresetManager().loadPreset (preset));
        expectResponse (eq, probeFrequencies (rate));
    }
}

INSTANTIATE_TEST_SUITE_P (OddRates, KoEQSampleRate, ::testing::Values (22050.0, 44100.0, 96000.0, 192000.0),
                          [] (const auto& testCase) { return std::to_string (static_cast<int> (testCase.param)); });

/** The measured gain of one sine through the equaliser, in dB. */
double gainAt (EqUnderTest& eq, double frequency)
{
    const int settle = static_cast<int> (0.25 * eq.sampleRate);
    const auto sine = sineWave (frequency, eq.sampleRate, 0.5f, 2 * settle);
    juce::AudioBuffer<float> buffer (2, 2 * settle);
    buffer.copyFrom (0, 0, sine.data(), 2 * settle);
    buffer.copyFrom (1, 0, sine.data(), 2 * settle);
    eq.run (buffer, 512);
    return measuredGainDb (buffer.getReadPointer (0), settle, settle, frequency, eq.sampleRate, 0.5);
}

// At 16 kHz the high shelf sits at 0.49 x 16000 = 7840 Hz, where it gives half its gain, and a
// bell asked for 8000 Hz peaks at 7840 Hz with its full gain; at 44.1 kHz nothing is clamped.
TEST (KoEQCorners, AreClampedBelowNyquistOnlyWhereNeeded)
{
    struct Row
    {
        double rate;
        EqSettings settings;
        double probeHz, expectedDb;
    };

    const Row rows[] {
        { 16000.0, { 20.0f, 0.0f, 0.0f, 1000.0f, 12.0f }, 7840.0, 6.0 },
        { 16000.0, { 20.0f, 0.0f, 12.0f, 8000.0f, 0.0f }, 7840.0, 12.0 },
        { 44100.0, { 20.0f, 0.0f, 0.0f, 1000.0f, 12.0f }, 8000.0, 6.0 },
        { 44100.0, { 20.0f, 0.0f, 12.0f, 8000.0f, 0.0f }, 8000.0, 12.0 },
        { 48000.0, { 20.0f, 0.0f, -12.0f, 8000.0f, -12.0f }, 8000.0, -18.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.rate);
        EqUnderTest eq (row.rate);
        eq.set (row.settings);
        EXPECT_NEAR (gainAt (eq, row.probeHz), row.expectedDb, toleranceDb) << row.probeHz << " Hz";
    }

    EqUnderTest at16k (16000.0);
    at16k.set (EqSettings { 20.0f, 0.0f, 9.0f, 8000.0f, -6.0f });
    expectResponse (at16k, { 100.0, 1000.0, 3000.0, 5000.0, 6500.0, 7500.0, 7840.0 });
}

// The high-pass joins the chain only above 20.05 Hz: at 20.0 Hz the output is the input itself,
// at 20.1 Hz a 20.1 Hz sine comes out at the high-pass's Q, 0.707 (-3.01 dB).
TEST (KoEQHighPass, SwitchesOnAbove20Point05Hz)
{
    EqUnderTest off;
    off.set ("hpf", 20.0f);
    auto input = noiseBuffer (2, 4096, 7);
    auto output = input;
    off.run (output, 512);
    EXPECT_TRUE (sameBits (output, 0, input, 0, 0, 4096));
    EXPECT_TRUE (sameBits (output, 1, input, 1, 0, 4096));

    EqUnderTest on;
    on.set ("hpf", 20.1f);
    EXPECT_NEAR (gainAt (on, 20.1), 20.0 * std::log10 (0.707), toleranceDb);
}

} // namespace
