// The pipelined filter cascade against the filters' own per-sample path: every output sample and
// every final state must be bit for bit what processSample gives, one sample through each filter in
// turn, for any number of filters, any block length and a mono or stereo block.

#include "plugins/KoEQ/FilterCascade.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
using ko::core::StateVariableFilter;
using ko::plugins::koeq::processCascade;
using Type = StateVariableFilter::Type;

// One filter's settings, which are used both to build each filter and to restore its base cutoff
// when the test retunes.
struct Design
{
    Type type;
    float cutoffHz, q, gainDb;
};

const std::vector<Design> designs {
    { Type::HighPass, 80.0f, 0.707f, 0.0f }, { Type::LowShelf, 100.0f, 0.7f, 9.5f },
    { Type::Bell, 2500.0f, 0.7f, -7.25f },   { Type::HighShelf, 8000.0f, 0.7f, 4.0f },
    { Type::LowPass, 12000.0f, 1.3f, 0.0f }, { Type::AllPass, 600.0f, 0.5f, 0.0f },
};

std::vector<StateVariableFilter> makeFilters (int count)
{
    std::vector<StateVariableFilter> filters (static_cast<size_t> (count));

    for (int i = 0; i < count; ++i)
    {
        auto& f = filters[static_cast<size_t> (i)];
        // The designs repeat by index when there are more filters than designs, so filter 6 of a
        // chain gets design 0, the 80 Hz high-pass.
        const auto& d = designs[static_cast<size_t> (i) % designs.size()];
        // Two channels are prepared so that state[0] and state[1] both exist. The stereo test runs
        // both, and the mono test checks that state[1] is left alone.
        f.prepare (48000.0, 2);
        f.setDesign (d.type, d.cutoffHz, d.q, d.gainDb);
    }

    return filters;
}

std::vector<float> noise (int numSamples, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> samples (static_cast<size_t> (numSamples));
    for (auto& s : samples)
        s = dist (rng);
    return samples;
}

// This compares bits rather than using ==, so a result of -0 where +0 was expected, or a NaN,
// still counts as a mismatch.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Both integrator states of both channels are compared, so a cascade that leaves a filter's state
// behind or ahead of the reference fails even when its samples match.
void expectSameStates (const std::vector<StateVariableFilter>& actual, const std::vector<StateVariableFilter>& expected)
{
    for (size_t i = 0; i < actual.size(); ++i)
        for (size_t c = 0; c < 2; ++c)
        {
            EXPECT_TRUE (sameBits (actual[i].state[c].ic1eq, expected[i].state[c].ic1eq))
                << "filter " << i << " ch " << c;
            EXPECT_TRUE (sameBits (actual[i].state[c].ic2eq, expected[i].state[c].ic2eq))
                << "filter " << i << " ch " << c;
        }
}

// processCascade takes an array of filter pointers. These pointers stay valid only because the
// vector is never resized after they are taken.
std::vector<StateVariableFilter*> pointersTo (std::vector<StateVariableFilter>& filters)
{
    std::vector<StateVariableFilter*> pointers;
    for (auto& f : filters)
        pointers.push_back (&f);
    return pointers;
}

struct CascadeCase
{
    int numFilters;
    int blockSize;
};

class KoEQFilterCascade : public ::testing::TestWithParam<CascadeCase>
{
};

TEST_P (KoEQFilterCascade, StereoMatchesSampleBySampleBitForBit)
{
    const auto [numFilters, blockSize] = GetParam();
    auto cascaded = makeFilters (numFilters);
    auto reference = makeFilters (numFilters);
    const auto pointers = pointersTo (cascaded);

    // 1500 is a whole number of blocks for only some of the cases, so most cases end on a shorter
    // block. For example, blockSize 256 gives five full blocks and a last block of 220 samples.
    constexpr int total = 1500;
    // The two channels use different seeds, so any mixing of left and right into each other's path
    // shows up in the output.
    auto left = noise (total, 1), right = noise (total, 2);
    auto expectedLeft = left, expectedRight = right;

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        processCascade (pointers.data(), numFilters, left.data() + start, right.data() + start, n);

        // The reference runs each sample through every filter in chain order before moving to the
        // next sample, which is the order the cascade must reproduce.
        for (int i = start; i < start + n; ++i)
            for (auto& f : reference)
            {
                expectedLeft[static_cast<size_t> (i)] = f.processSample (0, expectedLeft[static_cast<size_t> (i)]);
                expectedRight[static_cast<size_t> (i)] = f.processSample (1, expectedRight[static_cast<size_t> (i)]);
            }

        // A retune between blocks keeps the states, as in the processor.
        const float detune = (start / blockSize) % 2 == 0 ? 1.05f : 1.0f;
        for (size_t k = 0; k < reference.size(); ++k)
        {
            // Both chains get the same new coefficients, so the only thing under test is whether
            // the cascade carries its states across the change.
            for (auto* f : { &cascaded[k], &reference[k] })
            {
                // The cutoff is taken from the design each time, so the detune does not compound.
                // The 80 Hz filter goes 84, 80, 84 and so on, changing at every block boundary.
                f->cutoffHz = designs[k % designs.size()].cutoffHz * detune;
                f->updateCoefficients();
            }
        }
    }

    // ASSERT stops at the first mismatch, so a broken pipeline reports one sample instead of
    // hundreds.
    for (size_t i = 0; i < static_cast<size_t> (total); ++i)
    {
        ASSERT_TRUE (sameBits (left[i], expectedLeft[i])) << "left sample " << i;
        ASSERT_TRUE (sameBits (right[i], expectedRight[i])) << "right sample " << i;
    }

    expectSameStates (cascaded, reference);
}

TEST_P (KoEQFilterCascade, MonoFiltersTheLeftStatesOnly)
{
    const auto [numFilters, blockSize] = GetParam();
    auto cascaded = makeFilters (numFilters);
    auto reference = makeFilters (numFilters);
    const auto pointers = pointersTo (cascaded);

    // Give the right states values of their own, which a mono block must not touch.
    for (auto* filters : { &cascaded, &reference })
        for (auto& f : *filters)
            f.state[1] = { 0.25f, -0.5f };

    constexpr int total = 700;
    auto samples = noise (total, 3);
    auto expected = samples;

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        // A null right pointer asks for a mono block.
        processCascade (pointers.data(), numFilters, samples.data() + start, nullptr, n);

        for (int i = start; i < start + n; ++i)
            for (auto& f : reference)
                expected[static_cast<size_t> (i)] = f.processSample (0, expected[static_cast<size_t> (i)]);
    }

    for (size_t i = 0; i < static_cast<size_t> (total); ++i)
        ASSERT_TRUE (sameBits (samples[i], expected[i])) << "sample " << i;

    expectSameStates (cascaded, reference);
}

// Lengths around the pipeline's fill and drain (shorter than the chain, one vector of four, odd).
INSTANTIATE_TEST_SUITE_P (FiltersAndBlockSizes, KoEQFilterCascade,
                          ::testing::Values (CascadeCase { 1, 1 }, CascadeCase { 1, 7 }, CascadeCase { 2, 3 },
                                             CascadeCase { 2, 64 }, CascadeCase { 3, 1 }, CascadeCase { 3, 2 },
                                             CascadeCase { 3, 5 }, CascadeCase { 3, 256 }, CascadeCase { 4, 1 },
                                             CascadeCase { 4, 3 }, CascadeCase { 4, 4 }, CascadeCase { 4, 7 },
                                             CascadeCase { 4, 256 }, CascadeCase { 4, 1500 }, CascadeCase { 6, 33 }),
                          [] (const auto& testCase) {
                              // Each case's name comes from its two numbers, so CascadeCase { 4,
                              // 256 } is reported as 4Filters_Blocks256.
                              return std::to_string (testCase.param.numFilters) + "Filters_Blocks" +
                                     std::to_string (testCase.param.blockSize);
                          });

} // namespace
