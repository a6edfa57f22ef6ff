// The splitter's design (tuning, clamps) and its side-by-side block processing, which must give
// the filters' own per-sample results bit for bit.

#include "plugins/KoDeEsser/BandSplitter.h"
#include "core/dsp/simd/SimdLevel.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using ko::core::StateVariableFilter;
using ko::plugins::kodeesser::BandSplitter;

// Returns the four sections in the order lowPass1, lowPass2, highPass1, highPass2; the expected
// types in the design test and the blockwise-versus-reference state comparison index by this
// order, so reordering it breaks both.
std::vector<StateVariableFilter*> filtersOf (BandSplitter& splitter)
{
    return { &splitter.lowPass1, &splitter.lowPass2, &splitter.highPass1, &splitter.highPass2 };
}

TEST (KoDeEsserBandSplitter, PrepareGivesFourButterworthSectionsAt1kHzWithZeroedStates)
{
    BandSplitter splitter;
    // Dirties the states before prepare: lowPass1 shrinks to one channel, and highPass2's second
    // channel holds nonzero values. The size and zero checks below then show that prepare rebuilds
    // two zeroed channels per filter.
    splitter.lowPass1.state.assign (1, { 0.5f, 0.25f });
    splitter.highPass2.state[1] = { 1.0f, -1.0f };
    splitter.prepare (96000.0);

    const StateVariableFilter::Type types[] { StateVariableFilter::Type::LowPass, StateVariableFilter::Type::LowPass,
                                              StateVariableFilter::Type::HighPass,
                                              StateVariableFilter::Type::HighPass };
    int index = 0;

    for (auto* filter : filtersOf (splitter))
    {
        SCOPED_TRACE (index);
        EXPECT_EQ (filter->type, types[index++]);
        EXPECT_EQ (filter->sampleRate, 96000.0);
        EXPECT_EQ (filter->cutoffHz, 1000.0f);
        // The float nearest 1/sqrt 2, the Butterworth Q. It is compared exactly, so prepare must
        // produce this very float.
        EXPECT_EQ (filter->q, 0.70710677f);
        EXPECT_EQ (filter->gainDb, 0.0f);
        ASSERT_EQ (filter->state.size(), 2u);

        for (const auto& s : filter->state)
        {
            EXPECT_EQ (s.ic1eq, 0.0f);
            EXPECT_EQ (s.ic2eq, 0.0f);
        }

        // Coefficients recomputed for the new design: g = tan (pi 1000 / 96000), k = sqrt 2.
        const double g = std::tan (3.141592653589793 * 1000.0 / 96000.0);
        // Worked at 96 kHz: g = tan (pi / 96) is about 0.03274, g x (g + 1.41421) is about
        // 0.04737, so a1 is about 1 / 1.04737, or 0.95477.
        EXPECT_NEAR (filter->a1, 1.0 / (1.0 + g * (g + std::sqrt (2.0))), 1.0e-6);
        EXPECT_NEAR (filter->k, std::sqrt (2.0), 1.0e-6);
    }
}

struct ClampCase
{
    double sampleRate;
    float requestedHz;
    float expectedHz;
};

class KoDeEsserBandSplitterClamp : public ::testing::TestWithParam<ClampCase>
{
};

TEST_P (KoDeEsserBandSplitterClamp, HoldsTheCutoffBetween5HzAnd049TimesTheRate)
{
    const auto& c = GetParam();
    BandSplitter splitter;
    // Prepare comes first because the upper clamp is 0.49 times the prepared rate.
    splitter.prepare (c.sampleRate);

    // States survive a retune.
    splitter.highPass1.state[1] = { 0.125f, -0.5f };
    // Each case traces the clamp. At 48 kHz, 0 and 4.99 Hz rise to 5 Hz and 30000 Hz falls to
    // 23520 Hz. At 22050 Hz, 12000 Hz falls to 10804.5 Hz. At 192 kHz, 12000 Hz is under the 94080
    // Hz limit and passes unchanged.
    splitter.setFrequency (c.requestedHz);

    for (auto* filter : filtersOf (splitter))
    {
        EXPECT_EQ (filter->cutoffHz, c.expectedHz);
        EXPECT_EQ (filter->q, 0.70710677f);
    }

    EXPECT_EQ (splitter.highPass1.state[1].ic1eq, 0.125f);
    EXPECT_EQ (splitter.highPass1.state[1].ic2eq, -0.5f);
}

// 0.49 x 22050 = 10804.5, 0.49 x 48000 = 23520.
INSTANTIATE_TEST_SUITE_P (Cases, KoDeEsserBandSplitterClamp,
                          ::testing::Values (ClampCase { 48000.0, 0.0f, 5.0f }, ClampCase { 48000.0, 4.99f, 5.0f },
                                             ClampCase { 48000.0, 5.0f, 5.0f }, ClampCase { 48000.0, 6000.0f, 6000.0f },
                                             ClampCase { 22050.0, 12000.0f, 10804.5f },
                                             ClampCase { 48000.0, 30000.0f, 23520.0f },
                                             ClampCase { 192000.0, 12000.0f, 12000.0f }));

/** The reference: each filter's own processSample, sample by sample, as the design describes. */
struct PerSampleBands
{
    std::vector<float> lowL, lowR, highL, highR;
};

// Each band is two cascaded sections fed one sample at a time, with channel 0 for left and channel
// 1 for right. When right is null, the channel 1 states are never touched and the R vectors stay
// empty.
PerSampleBands perSample (BandSplitter& s, const std::vector<float>& left, const std::vector<float>* right)
{
    PerSampleBands out;

    for (size_t i = 0; i < left.size(); ++i)
    {
        out.lowL.push_back (s.lowPass2.processSample (0, s.lowPass1.processSample (0, left[i])));
        out.highL.push_back (s.highPass2.processSample (0, s.highPass1.processSample (0, left[i])));

        if (right != nullptr)
        {
            out.lowR.push_back (s.lowPass2.processSample (1, s.lowPass1.processSample (1, (*right)[i])));
            out.highR.push_back (s.highPass2.processSample (1, s.highPass1.processSample (1, (*right)[i])));
        }
    }

    return out;
}

struct SplitCase
{
    double sampleRate;
    float firstHz, secondHz;
    bool stereo;
};

class KoDeEsserBandSplitterBlocks : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P (KoDeEsserBandSplitterBlocks, SplitMatchesTheFiltersSampleBySampleBitForBit)
{
    const auto& c = GetParam();
    // A fixed seed keeps the noise identical on every run, which the bit-exact comparisons need.
    // The right channel is scaled by 0.5 so the two channels differ.
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> left (700), right (700);

    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = noise (rng);
        right[i] = 0.5f * noise (rng);
    }

    // A loud impulse and silence too, so the states swing far and decay.
    left[100] = 8.0f;
    // The right channel goes silent from sample 400, inside the second block, so its states decay
    // while the frequency differs from the first block's.
    std::fill (right.begin() + 400, right.end(), 0.0f);

    BandSplitter blockwise, reference;
    blockwise.prepare (c.sampleRate);
    reference.prepare (c.sampleRate);

    // Distinct second-channel states, to see that a mono block leaves them alone.
    for (auto* s : { &blockwise, &reference })
        for (auto* f : filtersOf (*s))
            f->state[1] = { 0.375f, -0.25f };

    std::vector<float> lowL (left.size()), lowR (left.size()), highL (left.size()), highR (left.size());
    int start = 0;

    // The blocks are 300 and 400 samples long, 700 in all, with a retune between them. The
    // reference below splits at the same 300, so changing a length here means changing it there as
    // well.
    for (const auto& [frequency, length] : { std::pair { c.firstHz, 300 }, std::pair { c.secondHz, 400 } })
    {
        blockwise.setFrequency (frequency);
        reference.setFrequency (frequency);
        const auto at = static_cast<size_t> (start);
        // A null right pointer selects a mono split. The checks below still read lowR and highR,
        // expecting them to equal the left bands.
        blockwise.split (left.data() + start, c.stereo ? right.data() + start : nullptr,
                         { lowL.data() + at, lowR.data() + at, highL.data() + at, highR.data() + at }, length);
        start += length;
    }

    reference.setFrequency (c.firstHz);
    const std::vector<float> left1 (left.begin(), left.begin() + 300), right1 (right.begin(), right.begin() + 300);
    // The reference runs on its own object with the same prepare and seeded states, so its filter
    // states follow the same path as the blockwise ones.
    const auto first = perSample (reference, left1, c.stereo ? &right1 : nullptr);
    reference.setFrequency (c.secondHz);
    const std::vector<float> left2 (left.begin() + 300, left.end()), right2 (right.begin() + 300, right.end());
    const auto second = perSample (reference, left2, c.stereo ? &right2 : nullptr);

    for (size_t i = 0; i < left.size(); ++i)
    {
        // Maps the global index i onto the block that produced it, e.g. i = 450 reads sample 150
        // of the second block.
        const auto& part = i < 300 ? first : second;
        const size_t j = i < 300 ? i : i - 300;
        SCOPED_TRACE (i);
        ASSERT_EQ (lowL[i], part.lowL[j]);
        ASSERT_EQ (highL[i], part.highL[j]);
        ASSERT_EQ (lowR[i], c.stereo ? part.lowR[j] : part.lowL[j]);
        ASSERT_EQ (highR[i], c.stereo ? part.highR[j] : part.highL[j]);
    }

    auto blockFilters = filtersOf (blockwise);
    auto referenceFilters = filtersOf (reference);

    // After both blocks, every channel state must match exactly. In mono, channel 1 still holds
    // the seeded 0.375 and -0.25 on both sides.
    for (size_t f = 0; f < blockFilters.size(); ++f)
        for (size_t channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ (blockFilters[f]->state[channel].ic1eq, referenceFilters[f]->state[channel].ic1eq);
            EXPECT_EQ (blockFilters[f]->state[channel].ic2eq, referenceFilters[f]->state[channel].ic2eq);
        }

    // Compares against the seeded value directly, so mono is shown to leave channel 1 alone and
    // not merely to change both objects in the same way.
    if (!c.stereo)
    {
        EXPECT_EQ (blockwise.lowPass1.state[1].ic1eq, 0.375f);
    }
}

// The 22050 Hz case first clamps 12000 Hz to 10804.5 Hz and then retunes to the 5 Hz floor. The
// 192 kHz case retunes upward. Only the last case is mono.
INSTANTIATE_TEST_SUITE_P (Cases, KoDeEsserBandSplitterBlocks,
                          ::testing::Values (SplitCase { 48000.0, 6000.0f, 2000.0f, true },
                                             SplitCase { 44100.0, 12000.0f, 3500.0f, true },
                                             SplitCase { 192000.0, 7800.0f, 10500.0f, true },
                                             SplitCase { 22050.0, 12000.0f, 5.0f, true },
                                             SplitCase { 48000.0, 6000.0f, 9000.0f, false }));

TEST (KoDeEsserBandSplitter, ResetIfNonFiniteZeroesOnlyTheBrokenChannels)
{
    BandSplitter splitter;
    splitter.prepare (48000.0);
    // Channel 0 of lowPass2 gets a NaN and channel 1 of highPass1 gets an infinity, while channel
    // 0 of highPass2 stays finite and must survive the reset unchanged.
    splitter.lowPass2.state[0] = { std::numeric_limits<float>::quiet_NaN(), 1.0f };
    splitter.highPass1.state[1] = { 0.5f, std::numeric_limits<float>::infinity() };
    splitter.highPass2.state[0] = { 0.25f, -0.25f };

    EXPECT_TRUE (splitter.resetIfNonFinite());
    EXPECT_EQ (splitter.lowPass2.state[0].ic1eq, 0.0f);
    EXPECT_EQ (splitter.lowPass2.state[0].ic2eq, 0.0f);
    EXPECT_EQ (splitter.highPass1.state[1].ic2eq, 0.0f);
    EXPECT_EQ (splitter.highPass2.state[0].ic1eq, 0.25f);
    // Everything is finite after the first reset, so a second call finds nothing to zero and
    // returns false.
    EXPECT_FALSE (splitter.resetIfNonFinite());
}

} // namespace
