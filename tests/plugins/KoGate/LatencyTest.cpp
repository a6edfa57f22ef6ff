// The lookahead: its length at each sample rate, what the host is told, and that the audio and
// the bypassed dry signal leave the gate with that same delay.

#include "GateUnderTest.h"

namespace
{
using namespace ko::tests::kogate;

struct RateAndLookahead
{
    double sampleRate;
    int lookahead; // 0.0015 * rate, halves away from zero
};

void PrintTo (const RateAndLookahead& row, std::ostream* out)
{
    *out << row.sampleRate << "Hz";
}

class KoGateLookahead : public ::testing::TestWithParam<RateAndLookahead>
{
};

TEST_P (KoGateLookahead, IsOnePointFiveMillisecondsRounded)
{
    const auto [sampleRate, expected] = GetParam();
    GateUnderTest gate;
    gate.prepare (sampleRate);
    EXPECT_EQ (gate.processor.getLatencySamples(), expected);

    // With the range at 0 dB the gate only delays: an impulse leaves exactly that many samples
    // later, and everything before it is silence.
    gate.set ("range", 0.0f);
    gate.prepare (sampleRate);
    auto buffer = steps (2, { { 1, 1.0f }, { expected + 10, 0.0f } });
    gate.run (buffer, 512);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            EXPECT_EQ (buffer.getSample (c, i), i == expected ? 1.0f : 0.0f) << "channel " << c << " sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Rates, KoGateLookahead,
                          ::testing::Values (RateAndLookahead { 22050.0, 33 },   // 33.075
                                             RateAndLookahead { 44100.0, 66 },   // 66.15
                                             RateAndLookahead { 48000.0, 72 },   // 72
                                             RateAndLookahead { 88200.0, 132 },  // 132.3
                                             RateAndLookahead { 96000.0, 144 },  // 144
                                             RateAndLookahead { 176400.0, 265 }, // 264.6
                                             RateAndLookahead { 192000.0, 288 }, // 288
                                             RateAndLookahead { 1000.0, 2 },     // 1.5: a half rounds up
                                             RateAndLookahead { 3000.0, 5 }),    // 4.5: up, not to even
                          [] (const auto& row) { return std::to_string (static_cast<int> (row.param.sampleRate)); });

/** Counts the host notifications that say the latency changed. */
struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyChanges;
    }

    int latencyChanges = 0;
};

TEST (KoGateLatency, HostIsToldOnlyWhenTheLookaheadChanges)
{
    GateUnderTest gate;
    LatencyListener listener;
    gate.processor.addListener (&listener);

    gate.prepare (48000.0);
    EXPECT_EQ (listener.latencyChanges, 1);

    gate.prepare (48000.0, 64);
    EXPECT_EQ (listener.latencyChanges, 1);

    gate.prepare (44100.0);
    EXPECT_EQ (listener.latencyChanges, 2);
    EXPECT_EQ (gate.processor.getLatencySamples(), 66);

    gate.processor.removeListener (&listener);
}

TEST (KoGateLatency, BypassKeepsTheAudioInPlace)
{
    // An impulse lands on the same sample whether the gate processes it or bypasses it.
    constexpr double sampleRate = 48000.0;
    constexpr int lookahead = 72;
    constexpr int impulseAt = 2400; // after the 30 ms crossfade (1440 samples)

    for (const bool bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "processing");
        GateUnderTest gate;
        gate.set ("range", 0.0f);
        gate.prepare (sampleRate);
        gate.setBypassed (bypassed);

        auto buffer = steps (2, { { impulseAt, 0.0f }, { 1, 0.5f }, { 500, 0.0f } });
        gate.run (buffer, 256);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ (buffer.getSample (c, i), i == impulseAt + lookahead ? 0.5f : 0.0f) << "sample " << i;
    }
}

TEST (KoGateLatency, TogglingBypassNeverShiftsTheAudio)
{
    // Processed and dry paths carry the same delay, so a fade between them, even one reversed
    // half-way, only blends two copies of the same delayed signal.
    constexpr double sampleRate = 44100.0;
    constexpr int lookahead = 66;
    GateUnderTest gate;
    gate.set ("range", 0.0f);
    gate.prepare (sampleRate);

    const auto input = programme (2, 8192, sampleRate);
    auto buffer = copyOf (input);

    for (int start = 0; start < buffer.getNumSamples(); start += 128)
    {
        if (start == 1024)
            gate.setBypassed (true);
        if (start == 1024 + 640)
            gate.setBypassed (false);
        if (start == 5120)
            gate.setBypassed (true);

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, 128);
        juce::MidiBuffer midi;
        gate.processor.processBlock (block, midi);
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float expected = i < lookahead ? 0.0f : input.getSample (c, i - lookahead);
            ASSERT_NEAR (buffer.getSample (c, i), expected, 1.0e-6f * std::abs (expected) + 1.0e-9f) << "sample " << i;
        }
}

} // namespace
