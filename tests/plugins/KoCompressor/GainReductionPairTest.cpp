// The gain-reduction pair: both values are lowered once per block to the block's lowest gain
// (before make-up and mix), never raised by the audio thread; the display takes [0] by exchange
// with 0, a click resets [1].

#include "CompressorUnderTest.h"

namespace
{
using namespace ko::tests::compressor;

constexpr int block = 256;

class KoCompressorGainReductionPair : public ::testing::Test
{
protected:
    KoCompressorGainReductionPair()
    {
        Settings s;
        s.attack = 5.0f;
        s.release = 20.0f;
        s.makeup = 9.0f; // make-up and mix are not part of the reduction
        s.mix = 50.0f;
        rig = std::make_unique<CompressorUnderTest> (s);
    }

    /** Runs one block of DC and returns the lowest gain the compressor applied in it, in dB,
        worked out from the output: out = x (g mk m + 1 - m). */
    double runBlock (float level)
    {
        const auto input = constant (2, block, level);
        const auto output = rig->processed (input, block);
        const double mk = std::pow (10.0, rig->value ("makeup") / 20.0);
        const double m = rig->value ("mix") * 0.01;

        double lowest = 0.0;
        for (int i = 0; i < block; ++i)
        {
            const double g = (output.getSample (0, i) / static_cast<double> (level) - (1.0 - m)) / (mk * m);
            lowest = std::min (lowest, toDb (g));
        }

        return lowest;
    }

    std::unique_ptr<CompressorUnderTest> rig;
};

TEST_F (KoCompressorGainReductionPair, LoweredPerBlockNeverRaisedTakenByExchange)
{
    // Attacking: every block goes deeper, and both values follow block by block.
    double deepest = 0.0;
    for (int b = 0; b < 4; ++b)
    {
        const double lowest = runBlock (1.0f);
        EXPECT_LT (lowest, deepest - 0.1) << b;
        deepest = lowest;
        EXPECT_NEAR (rig->processor->minGainDb[0].load(), lowest, 1.0e-3) << b;
        EXPECT_NEAR (rig->heldMinGain(), lowest, 1.0e-3) << b;
    }

    // Releasing: the blocks' gains rise, but nothing raises the pair.
    for (int b = 0; b < 8; ++b)
    {
        EXPECT_GT (runBlock (0.01f), deepest);
        EXPECT_NEAR (rig->processor->minGainDb[0].load(), deepest, 1.0e-3);
        EXPECT_NEAR (rig->heldMinGain(), deepest, 1.0e-3);
    }

    // The display takes [0]; the next block then leaves its own lowest gain there. [1] stays.
    EXPECT_NEAR (rig->takeMinGain(), deepest, 1.0e-3);
    EXPECT_EQ (rig->processor->minGainDb[0].load(), 0.0f);
    const double next = runBlock (0.01f);
    EXPECT_LT (next, -0.01);
    EXPECT_NEAR (rig->processor->minGainDb[0].load(), next, 1.0e-3);
    EXPECT_NEAR (rig->heldMinGain(), deepest, 1.0e-3);

    // A click resets [1]; it then holds the lowest gain from there on.
    rig->processor->minGainDb[1].store (0.0f);
    const double after = runBlock (0.01f);
    EXPECT_NEAR (rig->heldMinGain(), after, 1.0e-3);
    EXPECT_GT (after, next);
}

TEST_F (KoCompressorGainReductionPair, UnreducedBlocksLeaveItAtZero)
{
    for (int b = 0; b < 20; ++b)
        EXPECT_NEAR (runBlock (0.05f), 0.0, 1.0e-5); // -26 dB, below the knee

    EXPECT_EQ (rig->takeMinGain(), 0.0f);
    EXPECT_EQ (rig->heldMinGain(), 0.0f);
}

// Ratio 1 never reduces, so nothing lowers the pair, whatever the level.
TEST_F (KoCompressorGainReductionPair, RatioOneNeverLowersIt)
{
    Settings s;
    s.ratio = 1.0f;
    s.threshold = -60.0f;
    s.attack = 0.1f;
    rig = std::make_unique<CompressorUnderTest> (s);
    auto loud = sine (2, 48000, 1000.0, 48000.0, 4.0f);
    rig->run (loud);

    EXPECT_EQ (rig->takeMinGain(), 0.0f);
    EXPECT_EQ (rig->heldMinGain(), 0.0f);
}

} // namespace
