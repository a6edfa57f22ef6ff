// Recovery from NaN and infinite input, the smooth bypass with the meters read before it, and the
// whole audio path against the exact formulas (std::log10 and std::pow in single precision).

#include "CompressorUnderTest.h"

#include <limits>

namespace
{
using namespace ko::tests::compressor;

constexpr int block = 256;

struct BurstCase
{
    const char* name;
    float value;
    float scHpf;
    float mix;
};

void PrintTo (const BurstCase& c, std::ostream* os)
{
    *os << c.name;
}

class NonFiniteBurst : public ::testing::TestWithParam<BurstCase>
{
};

// 37 bad samples in the middle of programme material. From the first block that starts after the
// burst every output is finite, and once the envelopes have settled the output is what a fresh
// processor makes of the same material.
TEST_P (NonFiniteBurst, RecoversWithinOneBlock)
{
    const auto& c = GetParam();
    Settings s;
    s.threshold = -30.0f;
    s.scHpf = c.scHpf;
    s.mix = c.mix;

    constexpr int length = 4 * 48000, burstStart = 24100, burstEnd = burstStart + 37;
    auto input = programme (length, 48000.0);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = burstStart; i < burstEnd; ++i)
            input.setSample (ch, i, c.value);

    CompressorUnderTest hit (s);
    const auto output = hit.processed (input, block);

    const int recovered = (burstEnd + block - 1) / block * block;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = recovered; i < length; ++i)
            ASSERT_TRUE (std::isfinite (output.getSample (ch, i))) << ch << " " << i;

    EXPECT_TRUE (std::isfinite (hit.heldMinGain()));

    // No silence after the burst: from the next block on, the level is what it would have been,
    // but for the detectors starting again from nothing (a few dB in the first 20 ms).
    CompressorUnderTest clean (s);
    const auto reference = clean.processed (programme (length, 48000.0), block);
    ko::tests::expectLevelsFollowWithin100Ms (output, recovered, reference, recovered, 48000.0, 3.0);

    juce::AudioBuffer<float> after (2, length - recovered);
    for (int ch = 0; ch < 2; ++ch)
        after.copyFrom (ch, 0, input, ch, recovered, length - recovered);

    CompressorUnderTest fresh (s);
    const auto expected = fresh.processed (after, block);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = after.getNumSamples() - 48000; i < after.getNumSamples(); ++i)
        {
            const float e = expected.getSample (ch, i);
            ASSERT_NEAR (output.getSample (ch, recovered + i), e, 1.0e-5f * std::abs (e) + 1.0e-7f) << ch << " " << i;
        }
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P (KoCompressor, NonFiniteBurst,
                          ::testing::Values (BurstCase { "NaN", nan, 20.0f, 100.0f },
                                             BurstCase { "NaNFilteredParallel", nan, 300.0f, 60.0f },
                                             BurstCase { "PlusInf", inf, 20.0f, 100.0f },
                                             BurstCase { "MinusInfFiltered", -inf, 300.0f, 100.0f },
                                             BurstCase { "PlusInfFilteredParallel", inf, 300.0f, 60.0f }),
                          [] (const auto& test) { return std::string (test.param.name); });

class Bypass : public ::testing::TestWithParam<double>
{
};

// Switched on while compressing hard: after 30 ms the output is the input, bit for bit. The output
// meter is read before the crossfade, so it still shows the compressed signal.
TEST_P (Bypass, ReachesTheDrySignalAfter30MsWithMetersBeforeIt)
{
    const double fs = GetParam();
    Settings s;
    s.attack = 0.1f;
    s.release = 1000.0f;
    CompressorUnderTest rig (s, fs);

    auto warmUp = sine (2, static_cast<int> (fs / 2), 1000.0, fs, 1.0f);
    rig.run (warmUp, block);
    rig.processor->getBypassParameter()->setValueNotifyingHost (1.0f);
    rig.processor->outputMeter.peak[0].exchange (0.0f);
    rig.processor->inputMeter.peak[0].exchange (0.0f);

    const int ramp = static_cast<int> (std::floor (0.03 * fs));
    const auto input = makeSignal (
        2, ramp + 4096, [=] (int, int i) { return sineSample (1000.0, fs, 1.0f, i + static_cast<int> (fs / 2)); });
    const auto output = rig.processed (input, block);

    EXPECT_NE (output.getSample (0, ramp / 2), input.getSample (0, ramp / 2));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = ramp - 1; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << ch << " " << i;

    const double compressedPeak = std::pow (10.0, curveDb (0.0, -18.0, 4.0) / 20.0);
    EXPECT_NEAR (rig.processor->outputMeter.peak[0].exchange (0.0f), compressedPeak, 0.01);
    EXPECT_NEAR (rig.processor->inputMeter.peak[0].exchange (0.0f), 1.0, 1.0e-3);
}

INSTANTIATE_TEST_SUITE_P (KoCompressor, Bypass, ::testing::Values (48000.0, 44100.0, 22050.0, 192000.0),
                          [] (const auto& test) { return std::to_string (static_cast<int> (test.param)) + "Hz"; });

/** The audio path written out from its formulas, in single precision, with std::log10 and std::pow
    for the level and the gain. Parameters stay as they were at prepare (no ramps, detector blend
    fixed at 0 or 1). */
class ExactModel
{
public:
    ExactModel (const CompressorUnderTest& rig, double fs)
    {
        threshold = rig.value ("threshold");
        ratio = std::max (rig.value ("ratio"), 1.0f);
        const float release = rig.value ("release");
        const float automatic = rig.value ("autoMakeup") > 0.5f ? (1.0f - 1.0f / ratio) * threshold * 0.5f : 0.0f;
        const float makeupDb = rig.value ("makeup") - automatic;
        makeup = makeupDb > -100.0f ? std::pow (10.0f, makeupDb * 0.05f) : 0.0f;
        mix = rig.value ("mix") * 0.01f;

        const float scHpf = rig.value ("scHpf");
        filterOn = scHpf > 20.05f;
        const auto g =
            static_cast<float> (std::tan (static_cast<double> (std::min (scHpf, static_cast<float> (0.49 * fs))) *
                                          juce::MathConstants<double>::pi / fs));
        k = 1.0f / 0.707f;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;

        peak = { coefficient (0.5f, fs), coefficient (50.0f, fs), false };
        meanSquare = { coefficient (5.0f, fs), coefficient (200.0f, fs), false };
        fast = { coefficient (rig.value ("attack"), fs), coefficient (std::clamp (0.5f * release, 20.0f, 2000.0f), fs),
                 true };
        slow = { coefficient (rig.value ("attack"), fs), coefficient (std::clamp (3.0f * release, 20.0f, 2000.0f), fs),
                 true };
    }

    void process (float& left, float& right)
    {
        const float xL = left, xR = right;
        float dL = xL, dR = xR;

        if (filterOn)
        {
            dL = xL + (highPass (xL, filterL) - xL) * 1.0f;
            dR = xR + (highPass (xR, filterR) - xR) * 1.0f;
        }

        const float a = std::max (std::abs (dL), std::abs (dR));
        const float level = a > 0.0f ? std::max (20.0f * std::log10 (a), -120.0f) : -120.0f;
        const float over = level - threshold;
        const float slope = 1.0f / ratio - 1.0f;
        const float curve = 2.0f * over <= -6.0f ? 0.0f
                            : 2.0f * over < 6.0f ? slope * ((over + 3.0f) * (over + 3.0f)) / 12.0f
                                                 : slope * over;

        const float p = peak.step (std::max (std::abs (dL), std::abs (dR)));
        const float r = std::sqrt (std::max (meanSquare.step ((dL * dL + dR * dR) * 0.5f), 0.0f));
        const float w = std::clamp ((p / std::max (r, 1.0e-6f) - 1.5f) / 3.0f, 0.0f, 1.0f);
        const float f = fast.step (curve);
        const float s = slow.step (curve);
        const float gr = (1.0f - w) * s + w * f;
        const float g = gr > -100.0f ? std::pow (10.0f, gr * 0.05f) : 0.0f;

        left = g * makeup * xL * mix + (1.0f - mix) * xL;
        right = g * makeup * xR * mix + (1.0f - mix) * xR;
    }

private:
    struct OnePole
    {
        float attack, release;
        bool attackWhenFalling;
        float state = 0.0f;

        float step (float target)
        {
            const bool isAttack = attackWhenFalling ? target < state : target > state;
            state = target + (isAttack ? attack : release) * (state - target);
            return state;
        }
    };

    struct Integrators
    {
        float ic1 = 0.0f, ic2 = 0.0f;
    };

    static float coefficient (float ms, double fs)
    {
        return static_cast<float> (std::exp (-1.0 / (static_cast<double> (ms) * 0.001 * fs)));
    }

    float highPass (float x, Integrators& s) const
    {
        const float e = x - s.ic2;
        const float bp = a1 * s.ic1 + a2 * e;
        const float lp = s.ic2 + a2 * s.ic1 + a3 * e;
        s.ic1 = 2.0f * bp - s.ic1;
        s.ic2 = 2.0f * lp - s.ic2;
        return 1.0f * x + (-k) * bp + (-1.0f) * lp;
    }

    float threshold, ratio, makeup, mix;
    bool filterOn;
    float k, a1, a2, a3;
    Integrators filterL, filterR;
    OnePole peak, meanSquare, fast, slow;
};

struct ExactCase
{
    const char* name;
    Settings settings;
};

void PrintTo (const ExactCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExactFormulas : public ::testing::TestWithParam<ExactCase>
{
};

// The compressor's faster level and gain conversions keep every output sample within 0.001 dB of
// what the exact formulas give, on programme material with gaps, bursts and a swelling level.
TEST_P (ExactFormulas, OutputWithinAThousandthOfADecibel)
{
    constexpr double fs = 48000.0;
    CompressorUnderTest rig (GetParam().settings, fs);
    const auto input = programme (5 * 48000, fs, 3);
    const auto output = rig.processed (input, block);

    ExactModel model (rig, fs);
    const double bound = std::pow (10.0, 0.001 / 20.0) - 1.0;
    double worstDb = 0.0;

    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        float left = input.getSample (0, i), right = input.getSample (1, i);
        model.process (left, right);

        for (const auto& [expected, actual] :
             { std::pair { left, output.getSample (0, i) }, std::pair { right, output.getSample (1, i) } })
        {
            ASSERT_NEAR (actual, expected, bound * std::abs (expected) + 1.0e-9) << i;
            if (std::abs (expected) > 1.0e-6f)
                worstDb = std::max (worstDb, std::abs (toDb (actual / static_cast<double> (expected))));
        }
    }

    EXPECT_LT (worstDb, 0.001);
    EXPECT_LT (rig.heldMinGain(), -3.0f); // it did compress
}

// clang-format off
const ExactCase exactCases[] = {
    //                 threshold ratio  attack release makeup auto   mix     scHpf
    { "Default",      { -18.0f,  4.0f,  10.0f, 150.0f,  0.0f, false, 100.0f, 20.0f } },
    { "Busy",         { -30.0f,  6.0f,   3.0f, 120.0f,  4.0f, true,   70.0f, 150.0f } },
    { "Extreme",      { -60.0f, 20.0f,   0.1f,  10.0f, 24.0f, true,  100.0f, 500.0f } },
    { "SlowParallel", { -24.0f,  1.5f, 100.0f, 1000.0f, 1.0f, false,  30.0f, 20.0f } },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P (KoCompressor, ExactFormulas, ::testing::ValuesIn (exactCases),
                          [] (const auto& test) { return std::string (test.param.name); });

} // namespace
