// The equaliser's block behaviour: transparency at the defaults, the high-pass state cleared when it
// leaves the chain, mono against stereo, independence of the host's block size, recovery from
// non-finite input, the bypass crossfade and where the meters listen.

#include "EqUnderTest.h"

#include <limits>

namespace
{
using namespace ko::tests::koeq;

const EqSettings telephone { 350.0f, -12.0f, 6.0f, 1500.0f, -9.0f };

TEST (KoEQProcessor, DefaultsPassTheInputBitForBit)
{
    EqUnderTest eq;
    const auto input = noiseBuffer (2, 5000, 11);

    for (const int blockSize : { 512, 37 })
    {
        auto output = input;
        eq.run (output, blockSize);
        EXPECT_TRUE (sameBits (output, 0, input, 0, 0, 5000)) << blockSize;
        EXPECT_TRUE (sameBits (output, 1, input, 1, 0, 5000)) << blockSize;
    }
}

// Switched out with its states full of signal, then in again, the high-pass starts from silence:
// its output equals that of an equaliser that was just prepared. (With flat gains the shelves and
// the bell pass the signal unchanged, so their states do not matter.)
TEST (KoEQProcessor, HighPassStartsFromZeroStateWhenSwitchedBackOn)
{
    EqUnderTest used;
    used.set ("hpf", 120.0f);
    auto warmUp = noiseBuffer (2, 4800, 21);
    used.run (warmUp, 512);

    const auto probe = noiseBuffer (2, 2048, 22);
    auto withoutSwitching = probe;
    {
        EqUnderTest copy;
        copy.set ("hpf", 120.0f);
        auto sameWarmUp = noiseBuffer (2, 4800, 21);
        copy.run (sameWarmUp, 512);
        copy.run (withoutSwitching, 512);
    }

    used.set ("hpf", 20.0f);
    auto offBlock = noiseBuffer (2, 512, 23);
    used.run (offBlock, 512);
    used.set ("hpf", 120.0f);
    auto afterSwitching = probe;
    used.run (afterSwitching, 512);

    EqUnderTest fresh;
    fresh.set ("hpf", 120.0f);
    auto fromFresh = probe;
    fresh.run (fromFresh, 512);

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_TRUE (sameBits (afterSwitching, c, fromFresh, c, 0, 2048)) << c;
        // Without the switch the old states would still ring in the first samples.
        EXPECT_FALSE (sameBits (withoutSwitching, c, fromFresh, c, 0, 64)) << c;
    }
}

TEST (KoEQProcessor, MonoEqualsTheLeftChannelOfStereo)
{
    for (const auto& settings : { telephone, EqSettings { 20.0f, 4.0f, -3.0f, 700.0f, 2.0f } })
    {
        EqUnderTest mono, stereo;
        mono.set (settings);
        stereo.set (settings);

        const auto left = noiseBuffer (1, 3000, 31);
        auto monoBuffer = left;
        auto stereoBuffer = noiseBuffer (2, 3000, 32);
        stereoBuffer.copyFrom (0, 0, left, 0, 0, 3000);

        mono.run (monoBuffer, 256);
        stereo.run (stereoBuffer, 256);
        EXPECT_TRUE (sameBits (monoBuffer, 0, stereoBuffer, 0, 0, 3000)) << settings.hpf;
    }
}

TEST (KoEQProcessor, OutputDoesNotDependOnTheHostBlockSize)
{
    constexpr int total = 4800;
    const auto input = noiseBuffer (2, total, 41);

    // The whole signal in one call.
    EqUnderTest whole (48000.0, total);
    whole.set (telephone);
    auto reference = input;
    whole.run (reference, total);

    for (const int blockSize : { 1, 7, 64, 512 })
    {
        EqUnderTest eq (48000.0, 512);
        eq.set (telephone);
        auto output = input;
        eq.run (output, blockSize);
        EXPECT_TRUE (sameBits (output, 0, reference, 0, 0, total)) << blockSize;
        EXPECT_TRUE (sameBits (output, 1, reference, 1, 0, total)) << blockSize;
    }
}

class KoEQNonFinite : public ::testing::TestWithParam<float>
{
};

// A burst on the left channel in block 10: from block 11 on the left output is finite and equals
// that of an equaliser prepared just then; the right channel never notices.
TEST_P (KoEQNonFinite, BurstRecoversWithinOneBlock)
{
    constexpr int blockSize = 256, burstBlock = 10, total = 40 * blockSize;
    const auto input = noiseBuffer (2, total, 51);
    auto withBurst = input;
    for (int i = burstBlock * blockSize + 100; i < burstBlock * blockSize + 140; ++i)
        withBurst.setSample (0, i, GetParam());

    for (const auto& settings : { telephone, EqSettings {} })
    {
        EqUnderTest eq (48000.0, blockSize), clean (48000.0, blockSize), fresh (48000.0, blockSize);
        for (auto* e : { &eq, &clean, &fresh })
            e->set (settings);

        auto output = withBurst;
        eq.run (output, blockSize);

        auto cleanOutput = input;
        clean.run (cleanOutput, blockSize);

        const int after = (burstBlock + 1) * blockSize;
        juce::AudioBuffer<float> freshOutput (2, total - after);
        freshOutput.copyFrom (0, 0, input, 0, after, total - after);
        freshOutput.copyFrom (1, 0, input, 1, after, total - after);
        fresh.run (freshOutput, blockSize);

        for (int i = after; i < total; ++i)
            ASSERT_TRUE (std::isfinite (output.getSample (0, i))) << i;

        ko::tests::expectLevelsFollowWithin100Ms (output, after, freshOutput, 0, 48000.0, 0.1);
        EXPECT_TRUE (std::memcmp (output.getReadPointer (0, after), freshOutput.getReadPointer (0),
                                  sizeof (float) * static_cast<size_t> (total - after)) == 0);
        EXPECT_TRUE (sameBits (output, 1, cleanOutput, 1, 0, total));
    }
}

INSTANTIATE_TEST_SUITE_P (Bursts, KoEQNonFinite,
                          ::testing::Values (std::numeric_limits<float>::quiet_NaN(),
                                             std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity()),
                          [] (const auto& testCase)
                          {
                              return std::isnan (testCase.param)
                                         ? std::string ("NaN")
                                         : std::string (testCase.param > 0 ? "PlusInf" : "MinusInf");
                          });

// Bypassed, the output fades to the dry input over 30 ms (1440 samples at 48 kHz) and is then the
// input itself, while the output meter still reads the equalised signal and the input meter the
// input.
TEST (KoEQProcessor, BypassReachesTheDryInputWhileTheMetersReadBeforeTheCrossfade)
{
    constexpr int block = 4800; // ten whole periods of 100 Hz
    EqUnderTest eq (48000.0, block);
    eq.set (telephone);

    const auto sine = sineWave (100.0, 48000.0, 0.5f, 4 * block);
    juce::AudioBuffer<float> warmUp (2, 3 * block);
    for (int c = 0; c < 2; ++c)
        warmUp.copyFrom (c, 0, sine.data(), 3 * block);
    eq.run (warmUp, block);

    eq.setBypass (true);
    for (auto* meter : { &eq.processor.inputMeter, &eq.processor.outputMeter })
        for (auto& reading : meter->rms)
            reading.exchange (0.0f);

    juce::AudioBuffer<float> input (2, block);
    for (int c = 0; c < 2; ++c)
        input.copyFrom (c, 0, sine.data() + 3 * block, block);
    auto output = input;
    eq.run (output, block);

    EXPECT_TRUE (sameBits (output, 0, input, 0, 1440, block - 1440));
    EXPECT_TRUE (sameBits (output, 1, input, 1, 1440, block - 1440));
    EXPECT_FALSE (sameBits (output, 0, input, 0, 0, 1440));

    const double sineRms = 0.5 / std::sqrt (2.0);
    const double equalisedRms = sineRms * std::pow (10.0, responseDb (telephone, 100.0, 48000.0) / 20.0);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_NEAR (eq.processor.inputMeter.rms[c].load(), sineRms, sineRms * 1.0e-3);
        EXPECT_NEAR (eq.processor.outputMeter.rms[c].load(), equalisedRms, equalisedRms * 1.0e-2);
    }
}

} // namespace
