// The two bands without gain reduction: their sum is the crossover's all-pass (flat magnitude,
// the phase of LP^2 + HP^2), and the listen mode leaves the high band alone, fading the low
// band out linearly over 30 ms.

#include "DeEsserUnderTest.h"

#include <gtest/gtest.h>

namespace
{
using namespace ko::tests::deesser;

/** Sine frequencies from 20 Hz up to 20 kHz (or 0.45 times the rate), log-spaced. */
std::vector<double> sweepFrequencies (double rate)
{
    std::vector<double> frequencies;
    const double top = std::min (20000.0, 0.45 * rate);

    for (int i = 0; i < 14; ++i)
        frequencies.push_back (20.0 * std::pow (top / 20.0, i / 13.0));

    return frequencies;
}

/** The complex response of the processor to a sine: settle, then fit the last part. */
std::complex<double> measuredResponse (DeEsserUnderTest& rig, double frequency, int channel = 0)
{
    const double rate = rig.sampleRate;
    const int settle = static_cast<int> (std::max (0.05 * rate, 4.0 * rate / frequency));
    const int measure = static_cast<int> (std::max (0.05 * rate, 10.0 * rate / frequency));
    auto buffer = tone (2, settle + measure, frequency, rate, 0.5);

    rig.prepare();
    rig.run (buffer);
    return fitSine (buffer.getReadPointer (channel), settle, measure, frequency, rate) / 0.5;
}

struct SplitCase
{
    double sampleRate;
    float freqHz;
    double expectedCutoffHz; // after the clamp to 0.49 times the rate
};

class KoDeEsserCrossover : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P (KoDeEsserCrossover, WithNoRangeTheBandsSumFlatWithTheSplitFiltersPhase)
{
    const auto& c = GetParam();
    DeEsserUnderTest rig (c.sampleRate);
    rig.set ("freq", c.freqHz);
    rig.set ("range", 0.0f);
    rig.set ("threshold", -60.0f);

    for (const double frequency : sweepFrequencies (c.sampleRate))
    {
        SCOPED_TRACE (frequency);
        const auto measured = measuredResponse (rig, frequency);
        const ButterworthSections sections (frequency, c.expectedCutoffHz, c.sampleRate);
        const auto expected = sections.lowBand() + sections.highBand();

        EXPECT_NEAR (std::abs (expected), 1.0, 1.0e-9); // the crossover is an all-pass
        EXPECT_NEAR (toDb (std::abs (measured)), 0.0, 0.01);
        EXPECT_NEAR (std::remainder (std::arg (measured) - std::arg (expected), 2.0 * pi), 0.0, 1.0e-3);
    }
}

TEST_P (KoDeEsserCrossover, ListenOutputsTheHighBandAlone)
{
    const auto& c = GetParam();
    DeEsserUnderTest rig (c.sampleRate);
    rig.set ("freq", c.freqHz);
    rig.set ("range", 0.0f);
    rig.set ("listen", 1.0f);

    for (const double ratio : { 0.5, 0.8, 1.0, 1.3, 2.0 })
    {
        const double frequency = std::min (ratio * c.expectedCutoffHz, 0.45 * c.sampleRate);
        SCOPED_TRACE (frequency);
        const auto measured = measuredResponse (rig, frequency, 1);
        const auto expected = ButterworthSections (frequency, c.expectedCutoffHz, c.sampleRate).highBand();

        EXPECT_NEAR (std::abs (measured - expected), 0.0, 2.0e-4);
    }
}

INSTANTIATE_TEST_SUITE_P (
    RatesAndSplits, KoDeEsserCrossover,
    ::testing::Values (SplitCase { 48000.0, 6000.0f, 6000.0 }, SplitCase { 48000.0, 2000.0f, 2000.0 },
                       SplitCase { 44100.0, 12000.0f, 12000.0 }, SplitCase { 22050.0, 12000.0f, 0.49 * 22050.0 },
                       SplitCase { 22050.0, 4500.0f, 4500.0 }, SplitCase { 96000.0, 7800.0f, 7800.0 },
                       SplitCase { 192000.0, 3500.0f, 3500.0 }));

/** Listen switched on or off at a block boundary, against the same signal run with listen held
    off (low + high) and held on (high alone): sample j of the fade weighs the low band by
    1 - (j + 1) / 1440 going out and (j + 1) / 1440 coming back, and the fade ends exactly on the
    held signal. */
class KoDeEsserListenFade : public ::testing::Test
{
protected:
    static constexpr int fadeSamples = 1440; // 30 ms at 48 kHz
    static constexpr int switchAt = 2048;
    static constexpr int length = switchAt + fadeSamples + 1000;

    // The fade's position is a running float sum of 1440 steps of 1/1440: it may drift from
    // (j + 1) / 1440 by up to 1440 half-ulps of 1 (4.3e-5), times a low band below 0.5.
    static constexpr double fadeTolerance = 2.5e-5;

    juce::AudioBuffer<float> input()
    {
        auto signal = tone (2, length, 300.0, 48000.0, 0.4);
        const auto high = tone (2, length, sibilantHz, 48000.0, 0.2, 1.0);

        for (int ch = 0; ch < 2; ++ch)
            signal.addFrom (ch, 0, high, ch, 0, length);

        return signal;
    }

    juce::AudioBuffer<float> processed (bool listenFirst, bool listenThen)
    {
        DeEsserUnderTest rig;
        rig.set ("range", 0.0f);
        rig.set ("listen", listenFirst ? 1.0f : 0.0f);
        rig.prepare();
        auto buffer = input();
        rig.runRange (buffer, 0, switchAt, 64);
        rig.set ("listen", listenThen ? 1.0f : 0.0f);
        rig.runRange (buffer, switchAt, length - switchAt, 64);
        return buffer;
    }

    void expectFade (bool fadingOut)
    {
        const auto full = processed (false, false);
        const auto highOnly = processed (true, true);
        const auto switched = processed (!fadingOut, fadingOut);
        const auto& before = fadingOut ? full : highOnly;
        const auto& after = fadingOut ? highOnly : full;

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < switchAt; ++i)
                ASSERT_EQ (switched.getSample (ch, i), before.getSample (ch, i)) << i;

            for (int j = 0; j < fadeSamples; ++j)
            {
                const int i = switchAt + j;
                const double e = (j + 1.0) / fadeSamples;
                const double lowWeight = fadingOut ? 1.0 - e : e;
                const double high = highOnly.getSample (ch, i);
                const double low = full.getSample (ch, i) - high;
                ASSERT_NEAR (switched.getSample (ch, i), high + lowWeight * low, fadeTolerance) << i;
            }

            for (int i = switchAt + fadeSamples; i < length; ++i)
                ASSERT_EQ (switched.getSample (ch, i), after.getSample (ch, i)) << i;
        }
    }
};

TEST_F (KoDeEsserListenFade, SwitchedOnTheLowBandFadesOutOver30ms)
{
    expectFade (true);
}

TEST_F (KoDeEsserListenFade, SwitchedOffTheLowBandFadesBackIn)
{
    expectFade (false);
}

TEST (KoDeEsserListen, LoadingAPresetSwitchesListenOffAndFadesTheLowBandBackIn)
{
    DeEsserUnderTest rig;
    rig.set ("listen", 1.0f);
    rig.prepare();

    // A low tone: the high band holds almost nothing of it, so listening is nearly silent.
    auto buffer = tone (2, 4800, 300.0, 48000.0, 0.5);
    rig.runRange (buffer, 0, 2400, 64);
    EXPECT_LT (buffer.getMagnitude (0, 1200, 1200), 1.0e-3f);

    ASSERT_TRUE (rig.processor.getPresetManager().loadPreset ("Vocals - Broadcast"));
    rig.runRange (buffer, 2400, 2400, 64);
    EXPECT_LT (buffer.getMagnitude (0, 2400, 64), 0.05f);         // the fade has just begun
    EXPECT_GT (buffer.getMagnitude (0, 2400 + 1440, 960), 0.49f); // and has ended
}

} // namespace
