#include "core/dsp/MeterSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using ko::core::MeterSource;

juce::AudioBuffer<float> constantBlock (int numChannels, int numSamples, float value)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numSamples);
    return buffer;
}

/** A block whose largest magnitude is `peak`, reached once, among quieter samples. */
juce::AudioBuffer<float> blockWithPeak (int numChannels, float peak, int at = 17)
{
    auto buffer = constantBlock (numChannels, 64, 0.1f * peak);
    for (int c = 0; c < numChannels; ++c)
        buffer.setSample (c, at, peak);
    return buffer;
}

float take (std::atomic<float>& reading)
{
    return reading.exchange (0.0f);
}

TEST (MeterSource, StartsAtZero)
{
    MeterSource meter;
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (meter.peak[c].load(), 0.0f);
        EXPECT_EQ (meter.rms[c].load(), 0.0f);
    }
    EXPECT_FALSE (meter.clip.load());
}

TEST (MeterSource, ReadingIsTheLargestSinceTheLastTake)
{
    struct Case
    {
        std::vector<float> peaks;
        float expected;
    };

    for (const auto& c : { Case { { 0.3f, 0.7f }, 0.7f }, Case { { 0.7f, 0.3f }, 0.7f },
                           Case { { 0.2f, -0.9f, 0.4f }, 0.9f }, Case { { 0.5f }, 0.5f } })
    {
        MeterSource meter;
        for (const float p : c.peaks)
            meter.measure (blockWithPeak (2, p));

        // 63 samples of 0.1 p and one of p: RMS = |p| sqrt (1.63 / 64).
        const auto loudestRms = static_cast<float> (c.expected * std::sqrt (1.63 / 64.0));

        EXPECT_EQ (take (meter.peak[0]), c.expected);
        EXPECT_EQ (take (meter.peak[1]), c.expected);
        EXPECT_FLOAT_EQ (take (meter.rms[0]), loudestRms);

        // Taken: the next take sees only what arrived since.
        EXPECT_EQ (take (meter.peak[0]), 0.0f);
        EXPECT_EQ (take (meter.rms[0]), 0.0f);

        meter.measure (blockWithPeak (2, 0.05f));
        EXPECT_EQ (take (meter.peak[0]), 0.05f);
    }
}

TEST (MeterSource, KnownLevels)
{
    MeterSource constant;
    constant.measure (constantBlock (2, 480, 0.5f));
    EXPECT_EQ (constant.peak[0].load(), 0.5f);
    EXPECT_FLOAT_EQ (constant.rms[0].load(), 0.5f);

    MeterSource negative;
    negative.measure (constantBlock (2, 480, -0.25f));
    EXPECT_EQ (negative.peak[1].load(), 0.25f);
    EXPECT_FLOAT_EQ (negative.rms[1].load(), 0.25f);

    // A full-scale 1 kHz sine over whole periods at 48 kHz.
    juce::AudioBuffer<float> sine (2, 4800);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4800; ++i)
            sine.setSample (c, i, static_cast<float> (std::sin (2.0 * 3.141592653589793 * 1000.0 * i / 48000.0 + 0.1)));

    MeterSource meter;
    meter.measure (sine);
    EXPECT_NEAR (meter.peak[0].load(), 1.0f, 1.0e-2f);
    EXPECT_LE (meter.peak[0].load(), 1.0f);
    EXPECT_NEAR (meter.rms[0].load(), 0.70710678f, 1.0e-5f);
    EXPECT_FALSE (meter.clip.load());
}

TEST (MeterSource, ClipIsAMagnitudeAboveOne)
{
    struct Case
    {
        float peak;
        bool clips;
    };

    for (const auto& c : { Case { 1.0f, false }, Case { -1.0f, false }, Case { 1.0001f, true }, Case { -1.0001f, true },
                           Case { 0.999f, false }, Case { 4.0f, true } })
    {
        MeterSource meter;
        meter.measure (blockWithPeak (2, c.peak));
        EXPECT_EQ (meter.clip.load(), c.clips) << c.peak;
    }

    // Clip stays set across blocks and takes until the meter clears it.
    MeterSource meter;
    meter.measure (blockWithPeak (2, 1.5f));
    for (int i = 0; i < 10; ++i)
    {
        meter.measure (blockWithPeak (2, 0.1f));
        take (meter.peak[0]);
    }
    EXPECT_TRUE (meter.clip.load());
    meter.clip.store (false);
    meter.measure (blockWithPeak (2, 1.0f));
    EXPECT_FALSE (meter.clip.load());
}

TEST (MeterSource, ClearedAndEmptyBuffersReadZero)
{
    MeterSource meter;
    auto cleared = constantBlock (2, 64, 3.0f);
    cleared.clear();
    ASSERT_TRUE (cleared.hasBeenCleared());
    meter.measure (cleared);

    juce::AudioBuffer<float> empty (2, 0);
    meter.measure (empty);

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (meter.peak[c].load(), 0.0f);
        EXPECT_EQ (meter.rms[c].load(), 0.0f);
    }
    EXPECT_FALSE (meter.clip.load());
}

TEST (MeterSource, MeasuresChannelsZeroAndOneOnly)
{
    // Mono: channel 1 keeps what it held.
    MeterSource mono;
    mono.measure (blockWithPeak (2, 0.4f));
    mono.measure (blockWithPeak (1, 0.9f));
    EXPECT_EQ (mono.peak[0].load(), 0.9f);
    EXPECT_EQ (mono.peak[1].load(), 0.4f);

    // Four channels: the loud channels 2 and 3 are not measured and do not clip.
    MeterSource quad;
    auto block = constantBlock (4, 64, 0.0f);
    block.setSample (0, 3, 0.25f);
    block.setSample (1, 4, -0.5f);
    juce::FloatVectorOperations::fill (block.getWritePointer (2), 2.0f, 64);
    juce::FloatVectorOperations::fill (block.getWritePointer (3), -3.0f, 64);
    quad.measure (block);

    EXPECT_EQ (quad.peak[0].load(), 0.25f);
    EXPECT_EQ (quad.peak[1].load(), 0.5f);
    EXPECT_FLOAT_EQ (quad.rms[1].load(), 0.0625f); // sqrt (0.25 / 64)
    EXPECT_FALSE (quad.clip.load());
}

// One writer raising the readings while one reader takes them. With falling peaks every take
// returns the first peak written since the previous take, so the very first block must be taken
// (it is the largest of all: a take that raced it and lost it would show a smaller one first), and
// no value may come back twice (a writer that put back a value the reader had just taken).
TEST (MeterSource, ConcurrentWriterAndReaderLoseNothing)
{
    constexpr int numBlocks = 20000;

    std::vector<float> peaks (numBlocks);
    for (int i = 0; i < numBlocks; ++i)
        peaks[static_cast<std::size_t> (i)] = 0.9f - 0.8f * static_cast<float> (i) / numBlocks;

    MeterSource meter;
    std::atomic<bool> writing { true };
    std::vector<float> taken;
    taken.reserve (numBlocks + 1);

    std::thread reader (
        [&]
        {
            while (writing.load())
            {
                if (const float v = take (meter.peak[0]); v > 0.0f)
                    taken.push_back (v);
                meter.clip.load();
                std::this_thread::yield();
            }
        });

    std::thread writer (
        [&]
        {
            for (const float p : peaks)
                meter.measure (blockWithPeak (2, p));
            writing.store (false);
        });

    writer.join();
    reader.join();

    if (const float v = take (meter.peak[0]); v > 0.0f)
        taken.push_back (v);

    ASSERT_FALSE (taken.empty());
    EXPECT_EQ (taken.front(), peaks.front());

    for (std::size_t i = 1; i < taken.size(); ++i)
        ASSERT_LT (taken[i], taken[i - 1]) << "a reading was taken twice or out of order";

    for (const float v : taken)
        ASSERT_TRUE (std::binary_search (peaks.rbegin(), peaks.rend(), v)) << v << " was never written";

    EXPECT_EQ (meter.peak[0].load(), 0.0f);
    EXPECT_FALSE (meter.clip.load());
}

} // namespace
