/*
 * Checks the decibel conversions and the atomic extreme helpers. fromLevel floors at -120 dB, so
 * zero and negative levels read -120. toGain gives exactly 0 at -100 dB and below. raiseTo and
 * lowerTo keep the largest or smallest value in a std::atomic<float>; one test runs raiseTo on
 * this thread while a reader empties the value.
 */
#include "core/dsp/Decibels.h"
#include "core/dsp/AtomicExtremes.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
namespace db = ko::core::decibels;

TEST (Decibels, LevelsAreFlooredAtMinus120)
{
    const struct
    {
        float level, expectedDb;
    } cases[] = { { 1.0f, 0.0f },       { 0.5f, -6.0206f },   { 2.0f, 6.0206f }, { 1.0e-3f, -60.0f },
                  { 1.0e-6f, -120.0f }, { 1.0e-7f, -120.0f }, { 0.0f, -120.0f }, { -0.5f, -120.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (db::fromLevel (c.level), c.expectedDb, 1.0e-3f) << c.level;
}

TEST (Decibels, GainsAtOrBelowMinus100AreSilence)
{
    const struct
    {
        float gainDb, expected;
    } cases[] = { { 0.0f, 1.0f },         { -6.0206f, 0.5f }, { 6.0206f, 2.0f },
                  { -99.9f, 1.0116e-5f }, { -100.0f, 0.0f },  { -120.0f, 0.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (db::toGain (c.gainDb), c.expected, c.expected * 1.0e-4f + 1.0e-9f) << c.gainDb;
}

// A writer raising and a reader taking by exchange never lose the largest value between takes.
TEST (AtomicExtremes, ConcurrentRaisesAreNeverLost)
{
    std::atomic<float> peak { 0.0f };
    std::atomic<bool> done { false };
    float largestTaken = 0.0f;

    // The reader empties peak by exchange with 0 and keeps the largest value it took.
    std::thread reader (
        [&]
        {
            while (!done.load())
                largestTaken = std::max (largestTaken, peak.exchange (0.0f));
        });

    for (int i = 1; i <= 200000; ++i)
        ko::core::raiseTo (peak, static_cast<float> (i));

    done = true;
    reader.join();
    // A last exchange after join picks up any raise made after the reader's final take.
    largestTaken = std::max (largestTaken, peak.exchange (0.0f));
    EXPECT_EQ (largestTaken, 200000.0f);
}

TEST (AtomicExtremes, LowerKeepsTheSmallest)
{
    std::atomic<float> gain { 0.0f };
    for (float value : { -3.0f, -1.0f, -6.5f, 0.0f, -2.0f })
        ko::core::lowerTo (gain, value);
    EXPECT_EQ (gain.load(), -6.5f);
}

} // namespace
