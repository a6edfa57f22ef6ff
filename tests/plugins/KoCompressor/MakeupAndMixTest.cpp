// Make-up gain M = makeup - (autoMakeup ? (1 - 1/R) x T / 2 : 0) dB, the 30 ms linear ramps of
// make-up and mix, and the parallel mix out = g x mk x x x m + (1 - m) x dry.

#include "CompressorUnderTest.h"

namespace
{
using namespace ko::tests::compressor;

struct MakeupCase
{
    const char* name;
    float threshold, ratio;
    bool autoMakeup;
    float makeup;
    double expectedDb;
};

void PrintTo (const MakeupCase& c, std::ostream* os)
{
    *os << c.name;
}

const MakeupCase makeupCases[] = {
    { "Default", -18.0f, 4.0f, true, 0.0f, 6.75 },        // (1 - 1/4) x 18 / 2
    { "Extreme", -60.0f, 20.0f, true, 24.0f, 52.5 },      // 24 + 0.95 x 60 / 2
    { "RatioOne", -30.0f, 1.0f, true, 3.0f, 3.0 },        // nothing automatic at 1:1
    { "ThresholdZero", 0.0f, 10.0f, true, 0.0f, 0.0 },    // nothing automatic at 0 dB
    { "Manual", -18.0f, 4.0f, false, 5.0f, 5.0 },         // automatic part off
    { "ManualPlusAuto", -40.0f, 2.0f, true, 1.5f, 11.5 }, // 1.5 + 0.5 x 40 / 2
};

class Makeup : public ::testing::TestWithParam<MakeupCase>
{
};

// A level far below every knee (-80 dB) is not reduced, so the output is the input times the
// make-up factor 10^(M / 20), in place from the first sample after prepare (no ramp).
TEST_P (Makeup, FactorFollowsThresholdRatioAndSwitch)
{
    const auto& c = GetParam();
    Settings s;
    s.threshold = c.threshold;
    s.ratio = c.ratio;
    s.autoMakeup = c.autoMakeup;
    s.makeup = c.makeup;
    CompressorUnderTest rig (s);

    const auto input = constant (2, 1024, 1.0e-4f);
    const auto output = rig.processed (input);

    for (const int i : { 0, 1, 1023 })
        EXPECT_NEAR (gainAt (input, output, 1, i), c.expectedDb, 1.0e-4) << i;
}

INSTANTIATE_TEST_SUITE_P (KoCompressor, Makeup, ::testing::ValuesIn (makeupCases),
                          [] (const auto& test) { return std::string (test.param.name); });

/** Ramp length in samples: 30 ms, rounded down. */
struct RampCase
{
    double sampleRate;
    int rampSamples;
};

void PrintTo (const RampCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz";
}

class Ramps : public ::testing::TestWithParam<RampCase>
{
};

// Make-up from 0 to +12 dB at a block boundary, below the knee: the factor climbs in equal steps
// from 1 to 10^0.6 over the ramp and then stays there.
TEST_P (Ramps, MakeupRampsLinearlyOver30Ms)
{
    const auto [sampleRate, rampSamples] = GetParam();
    CompressorUnderTest rig ({}, sampleRate);
    auto quiet = constant (2, 1000, 0.01f);
    rig.run (quiet);

    rig.set ("makeup", 12.0f);
    const double target = std::pow (10.0, 12.0 / 20.0);
    const auto input = constant (2, rampSamples + 500, 0.01f);
    const auto output = rig.processed (input);

    for (int n = 1; n <= rampSamples + 500; ++n)
    {
        const double expected = n < rampSamples ? 1.0 + (target - 1.0) * n / rampSamples : target;
        ASSERT_NEAR (output.getSample (0, n - 1) / 0.01, expected, 2.0e-4 * expected) << n;
        ASSERT_EQ (output.getSample (1, n - 1), output.getSample (0, n - 1)) << n;
    }

    EXPECT_NE (output.getSample (0, rampSamples - 2), output.getSample (0, rampSamples - 1));
    EXPECT_EQ (output.getSample (0, rampSamples - 1), output.getSample (0, rampSamples + 400));
}

// Mix from 100 % to 0 % on a settled, compressed DC level: the output moves from the compressed
// level to the dry one along m(n) = 1 - n / ramp, out = x (g m + 1 - m), and then equals the input
// exactly: mix 0 gives the block's own input.
TEST_P (Ramps, MixRampsToTheDryInput)
{
    const auto [sampleRate, rampSamples] = GetParam();
    Settings s;
    s.attack = 1.0f;
    CompressorUnderTest rig (s, sampleRate);
    auto loud = constant (2, static_cast<int> (sampleRate / 2), 1.0f);
    rig.run (loud);
    const double g = std::pow (10.0, curveDb (0.0, rig.value ("threshold"), rig.value ("ratio")) / 20.0);

    rig.set ("mix", 0.0f);
    const auto input = constant (2, rampSamples + 500, 1.0f);
    const auto output = rig.processed (input);

    for (int n = 1; n <= rampSamples + 500; ++n)
    {
        const double m = n < rampSamples ? 1.0 - static_cast<double> (n) / rampSamples : 0.0;
        ASSERT_NEAR (output.getSample (0, n - 1), g * m + 1.0 - m, 2.0e-4) << n;
    }

    for (int i = rampSamples - 1; i < input.getNumSamples(); ++i)
        ASSERT_EQ (output.getSample (0, i), input.getSample (0, i)) << i;
}

INSTANTIATE_TEST_SUITE_P (KoCompressor, Ramps,
                          ::testing::Values (RampCase { 48000.0, 1440 }, RampCase { 44100.0, 1323 },
                                             RampCase { 96000.0, 2880 }),
                          [] (const auto& test)
                          { return std::to_string (static_cast<int> (test.param.sampleRate)) + "Hz"; });

// From prepare on, mix 0 passes any material through bit for bit, however hard it compresses.
TEST (KoCompressorMix, ZeroGivesTheInput)
{
    Settings s;
    s.threshold = -60.0f;
    s.ratio = 20.0f;
    s.makeup = 24.0f;
    s.mix = 0.0f;
    s.scHpf = 200.0f;
    CompressorUnderTest rig (s);

    const auto input = programme (48000, 48000.0);
    const auto output = rig.processed (input);

    for (int c = 0; c < 2; ++c)
        expectIdentical (output, c, input, c);

    EXPECT_LT (rig.heldMinGain(), -20.0f); // the reduction itself still runs
}

// A steady parallel mix adds the compressed and the dry signal in the given shares.
TEST (KoCompressorMix, ParallelShares)
{
    Settings s;
    s.attack = 1.0f;
    s.mix = 40.0f;
    s.makeup = 6.0f;
    CompressorUnderTest rig (s);
    const auto input = constant (2, 24000, 1.0f);
    const auto output = rig.processed (input);

    const double g = std::pow (10.0, curveDb (0.0, rig.value ("threshold"), rig.value ("ratio")) / 20.0);
    const double mk = std::pow (10.0, rig.value ("makeup") / 20.0);
    const double m = rig.value ("mix") * 0.01;
    EXPECT_NEAR (output.getSample (0, 23999), g * mk * m + (1.0 - m), 1.0e-4);
    EXPECT_NEAR (output.getSample (1, 23999), g * mk * m + (1.0 - m), 1.0e-4);
}

} // namespace
