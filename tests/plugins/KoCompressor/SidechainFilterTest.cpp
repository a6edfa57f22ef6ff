// The detector high-pass ("SC Filter"): it shapes what the detector hears, never the audio, fades
// in and out over 10 ms, and starts from rest each time it is switched on.

#include "CompressorUnderTest.h"

namespace
{
using namespace ko::tests::compressor;

/** A 0 dBFS 50 Hz tone with a 100 ms raised-cosine fade-in, so its onset has no high content. */
juce::AudioBuffer<float> lowTone (int samples, double sampleRate)
{
    const int fade = static_cast<int> (0.1 * sampleRate);
    return makeSignal (2, samples,
                       [=] (int, int i)
                       {
                           const double ramp =
                               i < fade ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / fade) : 1.0;
                           return static_cast<float> (ramp) * sineSample (50.0, sampleRate, 1.0f, i);
                       });
}

// A second-order high-pass at 500 Hz hears a 50 Hz tone about 40 dB down, below the knee
// (-21 dB): no reduction at all. Without it the same tone is squashed.
TEST (KoCompressorSidechainFilter, KeepsALowToneOutOfTheDetector)
{
    const auto input = lowTone (96000, 48000.0);

    Settings filtered;
    filtered.scHpf = 500.0f;
    CompressorUnderTest withFilter (filtered);
    const auto output = withFilter.processed (input);

    EXPECT_EQ (withFilter.heldMinGain(), 0.0f);
    for (int c = 0; c < 2; ++c)
        expectIdentical (output, c, input, c);

    CompressorUnderTest withoutFilter; // scHpf 20 Hz: "off"
    const auto squashed = withoutFilter.processed (input);
    EXPECT_LT (withoutFilter.heldMinGain(), -10.0f);
    EXPECT_LT (squashed.getMagnitude (0, 48000, 48000), 0.4f);
}

// Settled on 0 dBFS DC with the filter at 500 Hz, the detector hears nothing (a high-pass removes
// DC) and the gain is 1. Switching the filter off blends the plain input back in over 10 ms: the
// detector hears d(n) = x (1 - b(n)), b(n) = 1 - n / 480 at 48 kHz, a level of 20 log10 (n / 480).
// With a 0.1 ms attack the gain follows the curve at that level through the envelope's one pole.
TEST (KoCompressorSidechainFilter, SwitchingOffBlendsThePlainInputBackOver10Ms)
{
    constexpr double fs = 48000.0;
    Settings s;
    s.attack = 0.1f;
    s.release = 10.0f; // recovers quickly from the moment the filter passes the onset of the DC
    s.scHpf = 500.0f;
    CompressorUnderTest rig (s, fs);

    auto settle = constant (2, 48000, 1.0f);
    rig.run (settle);
    EXPECT_EQ (settle.getSample (0, 47999), 1.0f);

    rig.set ("scHpf", 20.0f);
    const auto input = constant (2, 2048, 1.0f);
    const auto output = rig.processed (input);

    const double threshold = rig.value ("threshold"), ratio = rig.value ("ratio");
    const double c = static_cast<float> (std::exp (-1.0 / (rig.value ("attack") * 0.001 * fs)));
    double envelope = 0.0;

    for (int n = 1; n <= 2048; ++n)
    {
        const double blend = std::max (1.0 - n / 480.0, 0.0);
        const double target = curveDb (toDb (1.0 - blend), threshold, ratio);
        envelope = target + c * (envelope - target); // attack all the way: the target only falls
        ASSERT_NEAR (gainAt (input, output, 0, n - 1), envelope, 0.01) << n;
    }

    // From 10 ms on the detector hears the full scale again.
    EXPECT_NEAR (gainAt (input, output, 0, 2047), curveDb (0.0, threshold, ratio), 0.001);
}

// Switching the filter on again zeroes its states first: a processor whose filter ran before
// behaves from then on like one whose filter never ran. Old states (a high-pass settled on DC)
// would instead hide the DC step that a filter starting from rest passes for a moment, and with
// a 30 ms release the difference would show in the gain.
TEST (KoCompressorSidechainFilter, SwitchingOnStartsFromRest)
{
    Settings s;
    s.attack = 0.1f;
    s.release = 10.0f;

    CompressorUnderTest ranBefore (
        [&]
        {
            auto on = s;
            on.scHpf = 500.0f;
            return on;
        }());
    CompressorUnderTest neverRan (s);

    auto first = constant (2, 24000, 1.0f);
    auto second = constant (2, 24000, 1.0f);
    ranBefore.run (first); // filter on
    neverRan.run (second); // filter off

    ranBefore.set ("scHpf", 20.0f);
    first = constant (2, 24000, 1.0f);
    second = constant (2, 24000, 1.0f);
    ranBefore.run (first); // filter off: it fades out and stops, its states stay as they were
    neverRan.run (second);

    ranBefore.set ("scHpf", 500.0f);
    neverRan.set ("scHpf", 500.0f);
    const auto input = constant (2, 4800, 1.0f);
    const auto a = ranBefore.processed (input);
    const auto b = neverRan.processed (input);

    double largest = 0.0;
    for (int i = 0; i < input.getNumSamples(); ++i)
        largest = std::max (largest, std::abs (toDb (a.getSample (0, i) / static_cast<double> (b.getSample (0, i)))));

    EXPECT_LT (largest, 1.0e-4);
}

} // namespace
