#include "core/dsp/SmoothBypass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
using ko::core::SmoothBypass;

/** A signal that tells channels and samples apart: channel c, sample n. */
float signalAt (int channel, int n)
{
    return static_cast<float> (std::sin (0.01 * (n + 1) + 1.7 * channel)) * 0.8f + 0.05f * static_cast<float> (channel);
}

/** A processed signal different from the dry one. */
float processedAt (int channel, int n)
{
    return 0.3f * signalAt (channel, n) - 0.2f;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

/** Runs a stream through pushDry, a stand-in "processing" that writes processedAt, and mix,
    with the bypass state asked for at the start of each block (by its first sample's index).
    Returns every output channel as one long vector. */
template <typename BypassAt>
std::vector<std::vector<float>> runStream (SmoothBypass& bypass, int numChannels, int total,
                                           const std::vector<int>& blockSizes, int latency, BypassAt bypassAt)
{
    std::vector<std::vector<float>> result (static_cast<std::size_t> (numChannels),
                                            std::vector<float> (static_cast<std::size_t> (total)));

    int start = 0;
    std::size_t block = 0;

    while (start < total)
    {
        const int n = std::min (blockSizes[block++ % blockSizes.size()], total - start);
        juce::AudioBuffer<float> buffer (numChannels, n);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, signalAt (c, start + i));

        bypass.pushDry (buffer);

        // The processed signal arrives `latency` samples late, like the gate's lookahead.
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, start + i >= latency ? processedAt (c, start + i - latency) : 0.0f);

        bypass.mix (buffer, bypassAt (start));

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                result[static_cast<std::size_t> (c)][static_cast<std::size_t> (start + i)] = buffer.getSample (c, i);

        start += n;
    }

    return result;
}

/** Where the first block at or after `sample` starts. */
int firstBlockStartFrom (const std::vector<int>& blockSizes, int sample)
{
    int start = 0;
    for (std::size_t block = 0; start < sample; ++block)
        start += blockSizes[block % blockSizes.size()];
    return start;
}

float delayedDry (int channel, int n, int latency)
{
    return n >= latency ? signalAt (channel, n - latency) : 0.0f;
}

float delayedProcessed (int channel, int n, int latency)
{
    return n >= latency ? processedAt (channel, n - latency) : 0.0f;
}

TEST (SmoothBypass, PrepareSetsRampLengthAndProcessedGain)
{
    struct Case
    {
        double sampleRate;
        int rampLength;
    };

    for (const auto& c : { Case { 48000.0, 1440 }, Case { 44100.0, 1323 }, Case { 96000.0, 2880 } })
    {
        SmoothBypass bypass;
        bypass.prepare (c.sampleRate, 2, -5, 512);
        EXPECT_EQ (bypass.getLatency(), 0);
        EXPECT_EQ (bypass.getGain().getCurrentValue(), 1.0f);
        EXPECT_EQ (bypass.getGain().getTargetValue(), 1.0f);
        EXPECT_FALSE (bypass.getGain().isSmoothing());
        EXPECT_EQ (bypass.getDryBuffer().getNumChannels(), 2);
        EXPECT_EQ (bypass.getDryBuffer().getNumSamples(), 512);

        // The ramp toward dry lasts rampLength samples: the sample before its end is still a
        // blend, the last one is the dry signal exactly.
        const auto result = runStream (bypass, 2, c.rampLength + 10, { 256 }, 0, [] (int) { return true; });
        const auto last = static_cast<std::size_t> (c.rampLength - 1);
        EXPECT_NE (result[0][last - 1], signalAt (0, c.rampLength - 2));
        EXPECT_EQ (result[0][last], signalAt (0, c.rampLength - 1));
    }
}

TEST (SmoothBypass, SettledProcessedLeavesTheBlockBitIdentical)
{
    SmoothBypass bypass;
    bypass.prepare (48000.0, 2, 0, 64);

    juce::AudioBuffer<float> buffer (3, 64);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-2.0f, 2.0f);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (c, i, noise (rng));
    buffer.setSample (0, 5, -0.0f);
    buffer.setSample (1, 9, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 10, 1.0e-40f);

    juce::AudioBuffer<float> dry (2, 64);
    dry.clear();
    bypass.pushDry (dry);

    juce::AudioBuffer<float> copy (buffer);
    bypass.mix (buffer, false);

    for (int c = 0; c < 3; ++c)
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (c), copy.getReadPointer (c), 64 * sizeof (float)), 0);
}

TEST (SmoothBypass, RampFollowsOneMinusNOverRampLength)
{
    SmoothBypass bypass;
    bypass.prepare (48000.0, 2, 0, 256);

    const int total = 2000;
    const auto result = runStream (bypass, 2, total, { 256 }, 0, [] (int) { return true; });

    // Sample n of the ramp (n = 1 for the first sample of the block that switched) uses
    // g = 1 - n / 1440.
    for (const int n : { 1, 2, 255, 256, 257, 720, 1000, 1439, 1440, 1441, 1999 })
    {
        const float g = std::max (1.0f - static_cast<float> (n) / 1440.0f, 0.0f);
        for (int c = 0; c < 2; ++c)
        {
            const float expected = (1.0f - g) * signalAt (c, n - 1) + g * processedAt (c, n - 1);
            EXPECT_NEAR (result[static_cast<std::size_t> (c)][static_cast<std::size_t> (n - 1)], expected, 1.0e-4f)
                << "n " << n;
        }
    }

    // From the end of the ramp on, the output is the dry input exactly.
    for (int n = 1440; n <= total; ++n)
        for (int c = 0; c < 2; ++c)
            ASSERT_TRUE (
                sameBits (result[static_cast<std::size_t> (c)][static_cast<std::size_t> (n - 1)], signalAt (c, n - 1)))
                << "n " << n;
}

TEST (SmoothBypass, ReversalMidRampTurnsBackOverAFullRamp)
{
    SmoothBypass bypass;
    bypass.prepare (48000.0, 2, 0, 240);

    // Bypass on for 720 samples (g reaches 0.5), then off again.
    const int total = 720 + 1440 + 100;
    const auto result = runStream (bypass, 2, total, { 240 }, 0, [] (int start) { return start < 720; });

    // Sample m after the reversal uses g = 0.5 + 0.5 m / 1440.
    for (const int m : { 1, 2, 360, 720, 1000, 1439 })
    {
        const float g = 0.5f + 0.5f * static_cast<float> (m) / 1440.0f;
        const int n = 720 + m - 1;
        const float expected = (1.0f - g) * signalAt (0, n) + g * processedAt (0, n);
        EXPECT_NEAR (result[0][static_cast<std::size_t> (n)], expected, 1.0e-4f) << "m " << m;
    }

    // Back at processed, the block passes untouched.
    for (int n = 720 + 1439; n < total; ++n)
        ASSERT_TRUE (sameBits (result[1][static_cast<std::size_t> (n)], processedAt (1, n))) << n;
}

TEST (SmoothBypass, PrepareWhileBypassedRampsFromProcessed)
{
    SmoothBypass bypass;
    bypass.prepare (48000.0, 2, 0, 128);
    runStream (bypass, 2, 3000, { 128 }, 0, [] (int) { return true; }); // settled on dry
    ASSERT_EQ (bypass.getGain().getCurrentValue(), 0.0f);

    bypass.prepare (48000.0, 2, 0, 128);
    const auto result = runStream (bypass, 2, 2, { 128 }, 0, [] (int) { return true; });
    const float g = 1.0f - 1.0f / 1440.0f;
    EXPECT_NEAR (result[0][0], (1.0f - g) * signalAt (0, 0) + g * processedAt (0, 0), 1.0e-6f);
}

// With latency the dry copy leaves exactly `latency` samples late, whatever the block sizes, so it
// lines up with the processed signal during the ramp and replaces it exactly once bypassed.
struct DelayCase
{
    int latency;
    std::vector<int> blockSizes;
    int maxBlockSize;
};

void PrintTo (const DelayCase& c, std::ostream* os)
{
    *os << "latency " << c.latency << ", blocks";
    for (const int size : c.blockSizes)
        *os << " " << size;
}

class SmoothBypassDelay : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P (SmoothBypassDelay, DryPathIsAlignedAcrossBlocks)
{
    const auto& c = GetParam();
    SmoothBypass bypass;
    bypass.prepare (48000.0, 2, c.latency, c.maxBlockSize);
    ASSERT_EQ (bypass.getLatency(), c.latency);

    const int switchAt = 2000;
    const int total = switchAt + 1440 + 3000;
    const auto result =
        runStream (bypass, 2, total, c.blockSizes, c.latency, [switchAt] (int start) { return start >= switchAt; });

    const int rampStart = firstBlockStartFrom (c.blockSizes, switchAt);

    for (int n = 0; n < total; ++n)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const float out = result[static_cast<std::size_t> (ch)][static_cast<std::size_t> (n)];
            const float dry = delayedDry (ch, n, c.latency);
            const float processed = delayedProcessed (ch, n, c.latency);

            if (n < rampStart)
            {
                ASSERT_TRUE (sameBits (out, processed)) << "n " << n;
                continue;
            }

            const int step = n - rampStart + 1;
            if (step >= 1440)
            {
                ASSERT_TRUE (sameBits (out, dry)) << "n " << n << " ch " << ch;
            }
            else
            {
                const float g = 1.0f - static_cast<float> (step) / 1440.0f;
                ASSERT_NEAR (out, (1.0f - g) * dry + g * processed, 1.0e-4f) << "n " << n;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (LatenciesAndBlocks, SmoothBypassDelay,
                          ::testing::Values (DelayCase { 0, { 256 }, 256 }, DelayCase { 1, { 256 }, 256 },
                                             DelayCase { 3, { 1 }, 8 }, DelayCase { 3, { 64 }, 64 },
                                             DelayCase { 72, { 256 }, 256 }, DelayCase { 72, { 7, 100, 1, 64 }, 128 },
                                             DelayCase { 300, { 256 }, 256 }, DelayCase { 300, { 13 }, 13 },
                                             DelayCase { 512, { 512 }, 512 }, DelayCase { 1000, { 5, 333 }, 512 }));

TEST (SmoothBypass, DryBufferHoldsTheDelayedOrExactInput)
{
    // Latency 3: an impulse at sample 0 appears at sample 3.
    SmoothBypass delayed;
    delayed.prepare (48000.0, 2, 3, 16);
    juce::AudioBuffer<float> impulse (2, 16);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, -1.0f);
    delayed.pushDry (impulse);

    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (delayed.getDryBuffer().getSample (0, i), i == 3 ? 1.0f : 0.0f) << i;
        EXPECT_EQ (delayed.getDryBuffer().getSample (1, i), i == 3 ? -1.0f : 0.0f) << i;
    }

    // Latency 0: an exact copy.
    SmoothBypass direct;
    direct.prepare (48000.0, 2, 0, 16);
    juce::AudioBuffer<float> input (2, 16);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 16; ++i)
            input.setSample (c, i, signalAt (c, i));
    direct.pushDry (input);

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (
            std::memcmp (direct.getDryBuffer().getReadPointer (c), input.getReadPointer (c), 16 * sizeof (float)), 0);
}

TEST (SmoothBypass, MonoBlocksUseChannelZeroOnly)
{
    for (const int latency : { 0, 5 })
    {
        SmoothBypass bypass;
        bypass.prepare (48000.0, 2, latency, 64);

        // A stereo block leaves a known value in the second dry channel.
        juce::AudioBuffer<float> stereo (2, 64);
        stereo.clear();
        for (int i = 0; i < 64; ++i)
            stereo.setSample (1, i, 0.625f);
        bypass.pushDry (stereo);
        const float heldInChannel1 = bypass.getDryBuffer().getSample (1, 63);

        const auto result = runStream (bypass, 1, 3000, { 64 }, latency, [] (int) { return true; });

        EXPECT_EQ (bypass.getDryBuffer().getSample (1, 63), heldInChannel1);

        // The earlier stereo block sits in the delay ahead of the mono stream.
        for (int n = 1440 + latency; n < 3000; ++n)
            ASSERT_TRUE (sameBits (result[0][static_cast<std::size_t> (n)], delayedDry (0, n, latency))) << n;
    }
}

TEST (SmoothBypass, SettledBypassPassesTheExactDryEvenWhenTheProcessedSignalIsNotFinite)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    SmoothBypass bypass;
    bypass.prepare (48000.0, 2, 0, 100);

    // 1440 ramp samples end inside the 15th block of 100; its last 60 samples are settled.
    juce::AudioBuffer<float> buffer (2, 100);
    for (int block = 0; block < 20; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 100; ++i)
                buffer.setSample (c, i, i % 2 == 0 ? signalAt (c, block * 100 + i) : -0.0f);
        bypass.pushDry (buffer);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 100; ++i)
                buffer.setSample (c, i, i % 3 == 0 ? nan : (i % 3 == 1 ? inf : -inf));
        bypass.mix (buffer, true);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 100; ++i)
            {
                const int n = block * 100 + i + 1;
                if (n < 1440)
                    continue;

                const float dry = bypass.getDryBuffer().getSample (c, i);
                ASSERT_TRUE (sameBits (buffer.getSample (c, i), dry)) << "block " << block << " sample " << i;
            }
    }
}

TEST (SmoothBypass, TouchesOnlyTheFirstTwoChannelsAndThePreparedLength)
{
    SmoothBypass bypass;
    bypass.prepare (48000.0, 2, 0, 32);

    juce::AudioBuffer<float> buffer (4, 48);
    for (int block = 0; block < 60; ++block)
    {
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 48; ++i)
                buffer.setSample (c, i, signalAt (c, i));
        bypass.pushDry (buffer);

        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 48; ++i)
                buffer.setSample (c, i, processedAt (c, i));
        bypass.mix (buffer, true);
    }

    // Settled on dry: channels 0 and 1 are dry up to the prepared length and processed beyond it;
    // channels 2 and 3 are as processed.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 48; ++i)
        {
            const bool crossfaded = c < 2 && i < 32;
            EXPECT_EQ (buffer.getSample (c, i), crossfaded ? signalAt (c, i) : processedAt (c, i)) << c << " " << i;
        }
}

TEST (SmoothBypass, UnpreparedDoesNothing)
{
    SmoothBypass bypass;
    juce::AudioBuffer<float> buffer (2, 8);
    for (int i = 0; i < 8; ++i)
        buffer.setSample (0, i, 0.5f);

    bypass.pushDry (buffer);
    bypass.mix (buffer, true);
    EXPECT_EQ (buffer.getSample (0, 7), 0.5f);
}

} // namespace
