// The detector: its threshold tests on the linear level decide exactly as comparing decibels
// would, and its high-pass keeps low tones from opening the gate.

#include "GateUnderTest.h"

#include "plugins/KoGate/DetectorThresholds.h"

namespace
{
using namespace ko::tests::kogate;
using ko::plugins::kogate::DetectorThresholds;

/** Checks both tests of thresholds against the decibel comparisons for one level. */
void expectSameDecisions (const DetectorThresholds& thresholds, float level)
{
    const float levelDb = formula::levelDb (level);
    const float T = thresholds.thresholdDb;
    ASSERT_EQ (thresholds.isAbove (level), levelDb > T) << "level " << level << " threshold " << T;
    ASSERT_EQ (thresholds.isBelowHysteresis (level), levelDb < T - 4.0f) << "level " << level << " threshold " << T;
}

/** Every float within `reach` steps of x, on both sides. */
template <typename Check>
void aroundFloat (float x, int reach, Check check)
{
    float below = x, above = x;
    check (x);

    for (int i = 0; i < reach; ++i)
    {
        below = std::nextafter (below, -1.0f);
        above = std::nextafter (above, 2.0f);
        check (below);
        check (above);
    }
}

TEST (KoGateDetectorThresholds, DecideLikeDecibelsForEveryThresholdSetting)
{
    // Every threshold the parameter can hold (its 0.01 dB steps from -80 to 0 dB, as the tree
    // snaps them), and for each one every level near the two edges, near the nominal edges
    // 10^(T/20), and a coarse sweep from silence to far above full scale.
    GateUnderTest gate;
    auto* parameter = gate.processor.getStateManager().apvts.getParameter ("threshold");
    const auto& range = parameter->getNormalisableRange();

    DetectorThresholds thresholds;
    int settings = 0;

    for (int step = 0; step <= 8000; ++step)
    {
        const float T = range.snapToLegalValue (range.start + 0.01f * static_cast<float> (step));
        thresholds.setThreshold (T);
        ++settings;

        auto check = [&thresholds] (float level) { expectSameDecisions (thresholds, level); };
        aroundFloat (thresholds.openLevel, 40, check);
        aroundFloat (thresholds.hysteresisLevel, 40, check);
        aroundFloat (std::pow (10.0f, T / 20.0f), 40, check);
        aroundFloat (std::pow (10.0f, (T - 4.0f) / 20.0f), 40, check);

        if (step % 100 == 0)
            for (float level = 1.0e-9f; level < 100.0f; level *= 1.001f)
                check (level);

        if (HasFatalFailure())
            return;
    }

    EXPECT_EQ (settings, 8001);
}

TEST (KoGateDetectorThresholds, EdgesOfTheLevelRange)
{
    // Silence and anything at or below -120 dB read -120 dB; infinity is above every threshold;
    // with both thresholds above the floor a NaN level decides like silence.
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    for (const float T : { -80.0f, -40.0f, -20.0f, 0.0f, -115.9f, -116.0f, -116.1f })
    {
        DetectorThresholds thresholds;
        thresholds.setThreshold (T);

        for (const float level : { 0.0f, -0.0f, 1.0e-30f, 1.0e-7f, 1.0e-6f, 1.0000001e-6f, 1.0f, inf })
            expectSameDecisions (thresholds, level);

        if (T - 4.0f > -120.0f)
        {
            EXPECT_FALSE (thresholds.isAbove (nan));
            EXPECT_TRUE (thresholds.isBelowHysteresis (nan));
        }
    }

    // Thresholds below the floor: every level is above them, none below the hysteresis one.
    DetectorThresholds low;
    low.setThreshold (-130.0f);
    EXPECT_EQ (low.openLevel, -inf);
    EXPECT_EQ (low.hysteresisLevel, -inf);

    for (const float level : { 0.0f, 1.0e-9f, 0.5f, inf })
        expectSameDecisions (low, level);

    // The edge of exactly -120 dB: silence does not pass a -120 dB threshold, but reaches it.
    EXPECT_GT (DetectorThresholds::lowestLevelAbove (-120.0f), 0.0f);
    EXPECT_EQ (DetectorThresholds::lowestLevelReaching (-120.0f), -inf);
}

struct LowToneCase
{
    float scHpf;
    bool opens;
};

void PrintTo (const LowToneCase& row, std::ostream* out)
{
    *out << "HighPass" << row.scHpf << "Hz";
}

class KoGateLowTone : public ::testing::TestWithParam<LowToneCase>
{
};

TEST_P (KoGateLowTone, OpensOnlyWithoutTheHighPass)
{
    constexpr double sampleRate = 48000.0;
    GateUnderTest gate;
    gate.set ("threshold", -30.0f);
    gate.set ("scHpf", GetParam().scHpf);
    gate.prepare (sampleRate);

    // A loud 30 Hz tone, 24 dB above the threshold; the 2 kHz high-pass takes it about 73 dB down.
    auto buffer = ko::tests::kogate::steps (2, { { 48000, 0.0f } });
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (
                c, i,
                0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 30.0 * i / sampleRate)));

    const auto states = gate.runRecordingStates (buffer);
    EXPECT_EQ (indexOf (states, GateState::Attack) >= 0, GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P (HighPass, KoGateLowTone,
                          ::testing::Values (LowToneCase { 2000.0f, false }, LowToneCase { 20.0f, true }),
                          [] (const auto& row) { return std::to_string (static_cast<int> (row.param.scHpf)); });

TEST (KoGateDetectorHighPass, SwitchedOnWhileRunningClosesAGateOpenedByALowTone)
{
    constexpr double sampleRate = 48000.0;
    GateUnderTest gate;
    gate.set ("threshold", -30.0f);
    gate.set ("hold", 10.0f);
    gate.set ("release", 20.0f);
    gate.prepare (sampleRate, 480);

    auto tone = [sampleRate] (int start, int length)
    {
        auto buffer = ko::tests::kogate::steps (2, { { length, 0.0f } });
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i,
                                  0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 30.0 *
                                                                       (start + i) / sampleRate)));
        return buffer;
    };

    auto first = tone (0, 24000);
    gate.run (first, 480);
    EXPECT_NE (gate.processor.getGateState(), GateState::Closed);

    // The filtered signal fades in over 10 ms; then the tone no longer reaches the threshold and
    // the gate holds, releases and closes.
    gate.set ("scHpf", 2000.0f);
    auto second = tone (24000, 24000);
    const auto states = gate.runRecordingStates (second);
    EXPECT_EQ (states.back(), GateState::Closed);
    EXPECT_GE (indexOf (states, GateState::Release), 480); // not before the fade has taken the tone down
}

} // namespace
