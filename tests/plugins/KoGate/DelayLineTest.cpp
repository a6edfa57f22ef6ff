// The lookahead delay on its own: every sample leaves exactly `length` steps after it went in,
// sample by sample and block by block alike.

#include "GateUnderTest.h"

#include "core/dsp/simd/Lanes.h"
#include "plugins/KoGate/DelayLine.h"
#include "plugins/KoGate/StateMachineLoop.h"

namespace
{
using ko::plugins::kogate::DelayLine;

class KoGateDelayLine : public ::testing::TestWithParam<int>
{
};

TEST_P (KoGateDelayLine, ReturnsWhatWentInLengthStepsEarlier)
{
    const int length = GetParam();
    DelayLine perSample, perBlock;
    perSample.prepare (2, length);
    perBlock.prepare (2, length);
    EXPECT_EQ (perSample.length, length);
    EXPECT_EQ (perSample.rings.size(), 2u);
    EXPECT_EQ (perSample.rings[0].size(), static_cast<size_t> (std::max (length, 1)));

    // Two channels of distinct ramps, the second processed in blocks of changing sizes.
    constexpr int total = 500;
    std::vector<float> input[2], blockOutput[2];
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i)
            input[c].push_back (static_cast<float> (1 + i + 1000 * c));

    for (int c = 0; c < 2; ++c)
    {
        blockOutput[c] = input[c];
        for (int start = 0, size = 1; start < total; start += size, size = size % 37 + 5)
            perBlock.processBlock (c, blockOutput[c].data() + start, std::min (size, total - start));
    }

    for (int i = 0; i < total; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const float expected = i < length ? 0.0f : input[c][static_cast<size_t> (i - length)];
            ASSERT_EQ (perSample.process (c, input[c][static_cast<size_t> (i)]), expected) << "sample " << i;
            ASSERT_EQ (blockOutput[c][static_cast<size_t> (i)], expected) << "sample " << i;
        }
}

// The gate's loop delays its audio through the rings itself, a vector of samples at a time, and
// multiplies each delayed sample by its gain on the way out: exactly the delay followed by the
// multiplication, whatever the block sizes (a vector may wrap round the ring's end), and the ring
// keeps the input.
template <typename L>
void expectScaledVectorsAreTheDelayTimesTheGains (int length)
{
    using ko::plugins::kogate::LookaheadRing;
    DelayLine plain, scaled;
    plain.prepare (1, length);
    scaled.prepare (1, length);

    constexpr int total = 480;
    std::vector<float> input, gains, expected, output;
    for (int i = 0; i < total; ++i)
    {
        input.push_back (static_cast<float> (1 + i) * 0.37f);
        gains.push_back (1.0f / static_cast<float> (3 + i % 11));
    }

    expected = input;
    output = input;
    LookaheadRing ring { scaled.ringOf (0), scaled.positionOf (0) };

    for (int start = 0, size = L::width; start < total; start += size, size = size % 36 + L::width)
    {
        const int n = std::min (size, total - start);
        plain.processBlock (0, expected.data() + start, n);

        for (int i = start; i < start + n; ++i)
            expected[static_cast<size_t> (i)] *= gains[static_cast<size_t> (i)];

        for (int i = start; i < start + n; i += L::width)
            ko::plugins::kogate::delayAndApply<L> (output.data() + i, ring, scaled.length, L::load (gains.data() + i));
    }

    scaled.setPosition (0, ring.position);
    EXPECT_EQ (output, expected) << L::width << " lanes";
    EXPECT_EQ (scaled.rings, plain.rings);
    EXPECT_EQ (scaled.positions, plain.positions);
}

TEST_P (KoGateDelayLine, ScaledVectorsAreTheDelayTimesTheGains)
{
    expectScaledVectorsAreTheDelayTimesTheGains<ko::core::simd::ScalarLanes> (GetParam());
    expectScaledVectorsAreTheDelayTimesTheGains<ko::core::simd::RegisterLanes> (GetParam());
}

INSTANTIATE_TEST_SUITE_P (Lengths, KoGateDelayLine, ::testing::Values (0, 1, 3, 72, 288));

TEST (KoGateDelayLineEdges, ChannelsWithoutARingAndNegativeLengthsPassThrough)
{
    DelayLine delay;
    delay.prepare (2, 4);
    EXPECT_EQ (delay.process (2, 0.5f), 0.5f);
    EXPECT_EQ (delay.process (-1, 0.25f), 0.25f);

    float samples[3] { 1.0f, 2.0f, 3.0f };
    delay.processBlock (5, samples, 3);
    EXPECT_EQ (samples[2], 3.0f);

    delay.prepare (2, -3);
    EXPECT_EQ (delay.length, 0);
    EXPECT_EQ (delay.process (0, 0.75f), 0.75f);
}

TEST (KoGateDelayLineEdges, NonFiniteRingsAreZeroedAndFiniteOnesKept)
{
    DelayLine delay;
    delay.prepare (2, 3);
    EXPECT_FALSE (delay.resetIfNonFinite());

    for (const float x : { 1.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f })
    {
        delay.process (0, x);
        delay.process (1, x == 2.0f ? -std::numeric_limits<float>::infinity() : 4.0f);
    }

    EXPECT_TRUE (delay.resetIfNonFinite());
    EXPECT_EQ (delay.rings[0], std::vector<float> (3, 0.0f));
    EXPECT_EQ (delay.rings[1], std::vector<float> (3, 0.0f));

    delay.process (0, 5.0f);
    EXPECT_FALSE (delay.resetIfNonFinite());
    EXPECT_EQ (delay.process (0, 6.0f), 0.0f);
}

} // namespace
