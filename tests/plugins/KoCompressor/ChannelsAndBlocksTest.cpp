// Stereo linking, mono against stereo, and independence from the host's block size.

#include "CompressorUnderTest.h"

namespace
{
using namespace ko::tests::compressor;

/** Settings that keep every path busy: the detector filter, a parallel mix and make-up. */
Settings busy()
{
    Settings s;
    s.threshold = -30.0f;
    s.ratio = 6.0f;
    s.attack = 3.0f;
    s.release = 120.0f;
    s.makeup = 4.0f;
    s.mix = 70.0f;
    s.scHpf = 150.0f;
    return s;
}

// A loud left channel reduces a quiet right one by the same gain, sample for sample: the detector
// hears max (|left|, |right|), and one gain serves both channels.
TEST (KoCompressorChannels, LoudLeftReducesTheRightEqually)
{
    Settings s;
    s.attack = 0.1f;
    s.release = 1000.0f;
    CompressorUnderTest rig (s);

    const auto input =
        makeSignal (2, 48000, [] (int c, int i) { return c == 0 ? sineSample (1000.0, 48000.0, 1.0f, i) : 0.01f; });
    const auto output = rig.processed (input);

    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        if (std::abs (input.getSample (0, i)) < 1.0e-3f)
            continue;

        ASSERT_NEAR (gainAt (input, output, 1, i), gainAt (input, output, 0, i), 1.0e-5) << i;
    }

    // The right channel, alone, is 40 dB under the knee; linked, it follows the left's -13.5 dB.
    EXPECT_NEAR (gainAt (input, output, 1, 47999), curveDb (0.0, -18.0, 4.0), 0.05);
}

// A mono block is the stereo case with two identical channels: the same output, bit for bit.
TEST (KoCompressorChannels, MonoEqualsStereoWithIdenticalChannels)
{
    const auto material = programme (96000, 48000.0);
    juce::AudioBuffer<float> mono (1, material.getNumSamples());
    mono.copyFrom (0, 0, material, 0, 0, material.getNumSamples());
    juce::AudioBuffer<float> stereo (2, material.getNumSamples());
    stereo.copyFrom (0, 0, material, 0, 0, material.getNumSamples());
    stereo.copyFrom (1, 0, material, 0, 0, material.getNumSamples());

    CompressorUnderTest monoRig (busy());
    CompressorUnderTest stereoRig (busy());
    monoRig.run (mono);
    stereoRig.run (stereo);

    expectIdentical (mono, 0, stereo, 0);
    expectIdentical (mono, 0, stereo, 1);
    EXPECT_EQ (monoRig.heldMinGain(), stereoRig.heldMinGain());
    EXPECT_LT (monoRig.heldMinGain(), -10.0f);
}

class BlockSize : public ::testing::TestWithParam<int>
{
};

// The host's block size changes nothing: blocks of 1, 7, 64 or 512 samples give what one block of
// the whole signal gives. The parameters change after prepare, so ramps (make-up, mix, detector
// blend) run across block boundaries too.
TEST_P (BlockSize, OutputIsTheSameForAnyBlockSize)
{
    constexpr int length = 48000;
    const auto input = programme (length, 48000.0, 11);

    CompressorUnderTest whole ({}, 48000.0, length);
    whole.apply (busy());
    const auto reference = whole.processed (input, length);

    CompressorUnderTest sliced ({}, 48000.0, 512);
    sliced.apply (busy());
    const auto output = sliced.processed (input, GetParam());

    expectIdentical (output, 0, reference, 0);
    expectIdentical (output, 1, reference, 1);
    EXPECT_EQ (sliced.heldMinGain(), whole.heldMinGain());
}

INSTANTIATE_TEST_SUITE_P (KoCompressor, BlockSize, ::testing::Values (1, 7, 64, 256, 512, 4096),
                          [] (const auto& test) { return "Blocks" + std::to_string (test.param); });

// Channels beyond the second are neither read nor written.
TEST (KoCompressorChannels, FurtherChannelsPassUntouched)
{
    CompressorUnderTest rig (busy());
    const auto input =
        makeSignal (4, 4096, [] (int c, int i) { return sineSample (300.0 + 100.0 * c, 48000.0, 0.9f, i); });
    const auto output = rig.processed (input);

    for (int c = 2; c < 4; ++c)
        expectIdentical (output, c, input, c);
}

} // namespace
