// The settled gain follows the soft-knee curve: 0 below the knee, the quadratic inside it and
// (1/R - 1) times the overshoot above it, for DC and for the peaks of a 1 kHz sine.

#include "CompressorUnderTest.h"

namespace
{
using namespace ko::tests::compressor;

struct CurveCase
{
    const char* name;
    float threshold;
    float ratio;
    double levelDb;
};

void PrintTo (const CurveCase& c, std::ostream* os)
{
    *os << c.name;
}

// Rows per setting: below the knee (2 x overshoot <= -6), inside it, at the threshold and above.
const CurveCase curveCases[] = {
    { "Default_Below", -18.0f, 4.0f, -24.0 },      { "Default_KneeStart", -18.0f, 4.0f, -21.0 },
    { "Default_InsideKnee", -18.0f, 4.0f, -19.5 }, { "Default_AtThreshold", -18.0f, 4.0f, -18.0 },
    { "Default_KneeEnd", -18.0f, 4.0f, -15.0 },    { "Default_Above", -18.0f, 4.0f, 0.0 },
    { "Gentle_Inside", -30.0f, 1.5f, -28.0 },      { "Gentle_Above", -30.0f, 1.5f, -6.0 },
    { "Steep_Below", -40.0f, 20.0f, -50.0 },       { "Steep_Inside", -40.0f, 20.0f, -41.0 },
    { "Steep_Above", -40.0f, 20.0f, -12.0 },       { "TopThreshold_Inside", 0.0f, 10.0f, 1.0 },
    { "TopThreshold_Above", 0.0f, 10.0f, 6.0 },    { "LowestThreshold_Above", -60.0f, 8.0f, -20.0 },
};

class StaticCurve : public ::testing::TestWithParam<CurveCase>
{
protected:
    Settings settingsFor (const CurveCase& c) const
    {
        Settings s;
        s.threshold = c.threshold;
        s.ratio = c.ratio;
        s.attack = 1.0f;
        s.release = 1000.0f;
        return s;
    }

    /** The curve at the parameter values the processor actually reads. */
    static double expectedDb (const CompressorUnderTest& rig, double levelDb)
    {
        return curveDb (levelDb, rig.value ("threshold"), rig.value ("ratio"));
    }
};

TEST_P (StaticCurve, DcStepSettlesOnTheCurve)
{
    const auto& c = GetParam();
    CompressorUnderTest rig (settingsFor (c));

    const auto amplitude = static_cast<float> (std::pow (10.0, c.levelDb / 20.0));
    const auto input = constant (2, 24000, amplitude);
    const auto output = rig.processed (input);

    const double expected = expectedDb (rig, c.levelDb);
    const int last = input.getNumSamples() - 1;
    EXPECT_NEAR (gainAt (input, output, 0, last), expected, 0.001);
    EXPECT_NEAR (gainAt (input, output, 1, last), expected, 0.001);

    if (expected == 0.0)
    {
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (0, i), input.getSample (0, i)) << i;
    }
}

TEST_P (StaticCurve, SinePeaksSettleOnTheCurve)
{
    const auto& c = GetParam();
    auto s = settingsFor (c);
    s.attack = 0.1f; // the gain catches each peak, and the slow release barely lets go between them
    CompressorUnderTest rig (s);

    const auto amplitude = static_cast<float> (std::pow (10.0, c.levelDb / 20.0));
    const auto input = sine (2, 48000, 1000.0, 48000.0, amplitude);
    const auto output = rig.processed (input);

    // Peak to peak over the last 10 ms (1 kHz at 48 kHz puts a sample on every crest).
    const int n = input.getNumSamples();
    const double gain = toDb (output.getMagnitude (0, n - 480, 480) / input.getMagnitude (0, n - 480, 480));
    EXPECT_NEAR (gain, expectedDb (rig, c.levelDb), 0.05);
}

INSTANTIATE_TEST_SUITE_P (KoCompressor, StaticCurve, ::testing::ValuesIn (curveCases),
                          [] (const auto& test) { return std::string (test.param.name); });

TEST (KoCompressorStaticCurve, SilenceIsNeverReducedAtAnyThreshold)
{
    for (const float threshold : { -60.0f, -30.0f, 0.0f })
    {
        Settings s;
        s.threshold = threshold;
        s.ratio = 20.0f;
        CompressorUnderTest rig (s);
        auto silence = constant (2, 4096, 0.0f);
        rig.run (silence);

        EXPECT_EQ (rig.heldMinGain(), 0.0f) << threshold;
        EXPECT_EQ (silence.getMagnitude (0, 4096), 0.0f);
    }
}

TEST (KoCompressorStaticCurve, RatioOneLeavesEveryLevelUntouched)
{
    Settings s;
    s.ratio = 1.0f;
    s.threshold = -60.0f;
    s.autoMakeup = true; // (1 - 1/1) x T / 2 adds nothing
    CompressorUnderTest rig (s);

    const auto input = programme (48000, 48000.0);
    const auto output = rig.processed (input);

    for (int c = 0; c < 2; ++c)
        expectIdentical (output, c, input, c);

    EXPECT_EQ (rig.takeMinGain(), 0.0f);
    EXPECT_EQ (rig.heldMinGain(), 0.0f);
}

} // namespace
