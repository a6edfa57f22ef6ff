// Four filter lanes against the filters' own per-sample path: every output and every state stored
// back must be bit for bit what processSample gives, on the vector arithmetic and on the scalar
// fallback alike.

#include "core/dsp/StateVariableFilterLanes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
using ko::core::StateVariableFilter;
using Type = StateVariableFilter::Type;

// One filter setup as passed to setDesign by makeFilter.
struct Design
{
    Type type;
    float cutoffHz, q, gainDb;
};

// Each Type appears once. The stereo test pairs every entry with entries 0, 5 and 7 (LowPass,
// Bell, HighShelf) as the second filter.
const Design designs[] {
    { Type::LowPass, 1200.0f, 0.70710677f, 0.0f }, { Type::HighPass, 1200.0f, 0.70710677f, 0.0f },
    { Type::BandPass, 300.0f, 4.0f, 0.0f },        { Type::Notch, 5000.0f, 0.7071f, 0.0f },
    { Type::AllPass, 600.0f, 0.5f, 0.0f },         { Type::Bell, 2500.0f, 0.7f, -7.25f },
    { Type::LowShelf, 100.0f, 0.7f, 9.5f },        { Type::HighShelf, 8000.0f, 0.7f, 4.0f },
};

// Prepared for two channels, so state has entries 0 and 1 for the left and right lanes to read and
// write.
StateVariableFilter makeFilter (const Design& d, double sampleRate = 48000.0)
{
    StateVariableFilter f;
    f.prepare (sampleRate, 2);
    f.setDesign (d.type, d.cutoffHz, d.q, d.gainDb);
    return f;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// The ASSERT on the sizes returns only from this helper, so a size mismatch skips the per-channel
// comparisons but not the rest of the test.
void expectSameStates (const StateVariableFilter& actual, const StateVariableFilter& expected, const char* what)
{
    ASSERT_EQ (actual.state.size(), expected.state.size()) << what;

    for (std::size_t c = 0; c < actual.state.size(); ++c)
    {
        EXPECT_TRUE (sameBits (actual.state[c].ic1eq, expected.state[c].ic1eq)) << what << " channel " << c;
        EXPECT_TRUE (sameBits (actual.state[c].ic2eq, expected.state[c].ic2eq)) << what << " channel " << c;
    }
}

/** The four lanes of v. */
template <typename LaneMath>
std::vector<float> lanesOf (const typename LaneMath::Vector& v)
{
    // Sized to four before store writes the four lane values into it.
    std::vector<float> values (4);
    LaneMath::store (values.data(), v);
    return values;
}

/** Runs each test on the vector arithmetic and on the scalar fallback (TypeParam). */
template <typename LaneMath>
class StateVariableFilterLanesTest : public ::testing::Test
{
};

using LaneMaths = ::testing::Types<ko::core::ScalarLaneMath, ko::core::NativeLaneMath>;
// Every TYPED_TEST below runs twice, once with ScalarLaneMath and once with NativeLaneMath.
TYPED_TEST_SUITE (StateVariableFilterLanesTest, LaneMaths);

// Lane order, as checked below: first filter left, first filter right, second filter left, second
// filter right.
TYPED_TEST (StateVariableFilterLanesTest, StereoStepsMatchProcessSampleBitForBit)
{
    using Lanes = ko::core::BasicStateVariableFilterLanes<TypeParam>;
    using Math = TypeParam;

    // A fixed seed makes the noise, and so any failure, the same on every run.
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (const auto& firstDesign : designs)
        for (const auto& secondDesign : { designs[0], designs[5], designs[7] })
        {
            // The references are copied before any processing, so they start from the same zero
            // states and coefficients as the filters the lanes read.
            auto first = makeFilter (firstDesign), second = makeFilter (secondDesign);
            auto firstReference = first, secondReference = second;

            // Blocks with a retune in between, as the owners run them; a loud sample swings the states.
            for (const int blockSize : { 1, 37, 256 })
            {
                // A new Lanes is built for each block, so it starts from the states stored back at
                // the end of the previous block and from the design retuned after it.
                Lanes lanes (&first, &second, true);

                for (int i = 0; i < blockSize; ++i)
                {
                    // The 8.0 lies outside the noise range of -1 to 1 and only reaches the first
                    // filter's left lane. With blockSize 1 only i = 0 runs, so it appears in the
                    // 37- and 256-sample blocks.
                    const float l = i == 3 ? 8.0f : noise (rng), r = noise (rng), l2 = noise (rng), r2 = noise (rng);
                    const auto y = lanesOf<Math> (lanes.step (Math::set (l, r, l2, r2)));

                    // Each reference channel is stepped exactly once per sample, in step with the
                    // lanes. An extra or missing call would shift its state.
                    ASSERT_TRUE (sameBits (y[0], firstReference.processSample (0, l)));
                    ASSERT_TRUE (sameBits (y[1], firstReference.processSample (1, r)));
                    ASSERT_TRUE (sameBits (y[2], secondReference.processSample (0, l2)));
                    ASSERT_TRUE (sameBits (y[3], secondReference.processSample (1, r2)));
                }

                // Without this store the filters would keep their pre-block states, and
                // expectSameStates would compare stale values.
                lanes.store (&first, &second, true);
                expectSameStates (first, firstReference, "first");
                expectSameStates (second, secondReference, "second");

                // All four filters get the same retune, e.g. the HighShelf at 8000 Hz goes to 8800
                // Hz and then about 9680 Hz.
                for (auto* f : { &first, &second, &firstReference, &secondReference })
                {
                    f->cutoffHz *= 1.1f;
                    f->updateCoefficients();
                }
            }
        }
}

TYPED_TEST (StateVariableFilterLanesTest, WithoutStereoTheRightLanesRepeatTheLeftAndOnlyChannel0IsStored)
{
    using Lanes = ko::core::BasicStateVariableFilterLanes<TypeParam>;
    using Math = TypeParam;

    auto first = makeFilter (designs[0]), second = makeFilter (designs[6]);
    // The states are distinct and non-zero, so a lane reading the wrong channel or filter gives a
    // different output.
    first.state[0] = { 0.125f, -0.25f };
    first.state[1] = { 0.375f, -0.5f };
    second.state[1] = { -0.75f, 0.625f };
    auto firstReference = first, secondReference = second;

    Lanes lanes (&first, &second, false);

    for (int i = 0; i < 100; ++i)
    {
        // The same sample goes into both lanes of each filter, as a mono caller would feed them.
        const float x = std::sin (0.3f * static_cast<float> (i)), x2 = 0.5f - 0.01f * static_cast<float> (i);
        const auto y = lanesOf<Math> (lanes.step (Math::set (x, x, x2, x2)));
        const float expected = firstReference.processSample (0, x);
        const float expected2 = secondReference.processSample (0, x2);

        // Both lanes of a filter must equal channel 0's output, so without stereo the right lane
        // also runs on channel 0's state.
        ASSERT_TRUE (sameBits (y[0], expected) && sameBits (y[1], expected));
        ASSERT_TRUE (sameBits (y[2], expected2) && sameBits (y[3], expected2));
    }

    lanes.store (&first, &second, false);
    expectSameStates (first, firstReference, "first");
    expectSameStates (second, secondReference, "second");
    // The channel 1 values set above must survive store with stereo false.
    EXPECT_EQ (first.state[1].ic1eq, 0.375f);
    EXPECT_EQ (second.state[1].ic2eq, 0.625f);
}

TYPED_TEST (StateVariableFilterLanesTest, AMissingFilterGivesSilentLanesAndIsNotStored)
{
    using Lanes = ko::core::BasicStateVariableFilterLanes<TypeParam>;
    using Math = TypeParam;

    auto first = makeFilter (designs[5]);
    auto reference = first;
    // With a null second filter the upper two lanes still get inputs (1 and -1 below) but must
    // output exactly 0.
    Lanes lanes (&first, nullptr, true);

    for (int i = 0; i < 50; ++i)
    {
        const float l = 0.02f * static_cast<float> (i), r = -0.5f;
        const auto y = lanesOf<Math> (lanes.step (Math::set (l, r, 1.0f, -1.0f)));

        ASSERT_TRUE (sameBits (y[0], reference.processSample (0, l)));
        ASSERT_TRUE (sameBits (y[1], reference.processSample (1, r)));
        ASSERT_EQ (y[2], 0.0f);
        ASSERT_EQ (y[3], 0.0f);
    }

    // store accepts the same null, and only the first filter's states are compared afterwards.
    lanes.store (&first, nullptr, true);
    expectSameStates (first, reference, "first");

    // The upper lanes' integrator states stay at 0 despite the non-zero inputs.
    const auto states = lanesOf<Math> (lanes.ic1);
    EXPECT_EQ (states[2], 0.0f);
    EXPECT_EQ (states[3], 0.0f);
}

TYPED_TEST (StateVariableFilterLanesTest, MaskedStepsMoveOnlyTheActiveFilter)
{
    using Lanes = ko::core::BasicStateVariableFilterLanes<TypeParam>;
    using Math = TypeParam;

    auto first = makeFilter (designs[1]), second = makeFilter (designs[7]);
    auto firstReference = first, secondReference = second;
    Lanes lanes (&first, &second, true);

    for (int i = 0; i < 64; ++i)
    {
        // i = 0 runs only the second filter and i = 1 only the first. Every sixth step (i % 6 ==
        // 3) runs neither.
        const bool firstActive = i % 3 != 0, secondActive = i % 2 == 0;
        const float l = std::cos (0.2f * static_cast<float> (i)), r = 0.25f, l2 = -l, r2 = 0.5f * l;
        const auto y =
            lanesOf<Math> (lanes.maskedStep (Math::set (l, r, l2, r2), Lanes::filterMask (firstActive, secondActive)));

        // A reference is stepped only when its mask bit is on, so the final state comparison shows
        // that masked-off lanes kept their states.
        if (firstActive)
        {
            ASSERT_TRUE (sameBits (y[0], firstReference.processSample (0, l)));
            ASSERT_TRUE (sameBits (y[1], firstReference.processSample (1, r)));
        }

        if (secondActive)
        {
            ASSERT_TRUE (sameBits (y[2], secondReference.processSample (0, l2)));
            ASSERT_TRUE (sameBits (y[3], secondReference.processSample (1, r2)));
        }
    }

    lanes.store (&first, &second, true);
    expectSameStates (first, firstReference, "first");
    expectSameStates (second, secondReference, "second");
}

TYPED_TEST (StateVariableFilterLanesTest, NonFiniteInputsSpreadAsInTheFilter)
{
    using Lanes = ko::core::BasicStateVariableFilterLanes<TypeParam>;
    using Math = TypeParam;

    auto first = makeFilter (designs[2]), second = makeFilter (designs[3]);
    auto firstReference = first, secondReference = second;
    Lanes lanes (&first, &second, true);
    // The loop feeds an infinity to the first filter's left lane, and its negation to the right
    // lane, at the second step.
    const float inputs[] { 0.5f, std::numeric_limits<float>::infinity(), 0.25f, -1.0f };

    for (const float x : inputs)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // The second filter gets NaN on its left lane and the finite but huge 1.0e30f on its right
        // lane at every step, so non-finite values must spread exactly as processSample spreads
        // them.
        const auto y = lanesOf<Math> (lanes.step (Math::set (x, -x, nan, 1.0e30f)));

        EXPECT_TRUE (sameBits (y[0], firstReference.processSample (0, x)));
        EXPECT_TRUE (sameBits (y[1], firstReference.processSample (1, -x)));
        EXPECT_TRUE (sameBits (y[2], secondReference.processSample (0, nan)));
        EXPECT_TRUE (sameBits (y[3], secondReference.processSample (1, 1.0e30f)));
    }

    // The stored states may be non-finite by now, so the byte comparison in expectSameStates is
    // what matches them.
    lanes.store (&first, &second, true);
    expectSameStates (first, firstReference, "first");
    expectSameStates (second, secondReference, "second");
}

} // namespace
