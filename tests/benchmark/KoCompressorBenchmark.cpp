// Cost of the compressor's processBlock at 48 kHz, stereo, 256-sample blocks, on programme-like
// material. One item is one stereo frame, so "per_sample" reads as the time one frame costs.

#include "BenchmarkSupport.h"
#include "plugins/KoCompressor/Processor.h"

#include <cmath>
#include <random>

namespace
{
using namespace ko::benchmarks;

/** A low tone and a high tone with noise, swelling and dying away to silence every 1.4 s; 10 s. */
juce::AudioBuffer<float> programmeMaterial()
{
    std::mt19937 rng (1);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    const double twoPi = juce::MathConstants<double>::twoPi;

    return renderMaterial (1875,
                           [&] (double t)
                           {
                               const double swell = std::pow (0.5 * (1.0 + std::sin (twoPi * 0.7 * t)), 3.0);
                               const double tone =
                                   0.4 * std::sin (twoPi * 200.0 * t) + 0.15 * std::sin (twoPi * 7000.0 * t);
                               const auto left = static_cast<float> (swell * (tone + 0.1 * noise (rng)));
                               const auto right = static_cast<float> (swell * (tone + 0.1 * noise (rng)));
                               return std::pair { left, right };
                           });
}

enum Variant
{
    defaults,       // threshold -18, ratio 4, attack 10, release 150, no detector filter
    detectorFilter, // as defaults, with the detector high-pass at 120 Hz
    parallel,       // a parallel mix of 50 % with make-up
    heavy,          // threshold -40, ratio 10, attack 1, release 80, detector filter, mix 70 %
    bypassed        // defaults, settled in bypass
};

void BM_KoCompressorProcessBlock (benchmark::State& state)
{
    const ProcessorEnvironment environment;
    const AtLevel level (state, state.range (1));
    const auto variant = static_cast<Variant> (state.range (0));
    ko::plugins::kocompressor::Processor processor;

    if (variant == detectorFilter || variant == heavy)
        setParameter (processor, "scHpf", 120.0f);
    if (variant == parallel)
    {
        setParameter (processor, "mix", 50.0f);
        setParameter (processor, "makeup", 6.0f);
    }
    if (variant == heavy)
    {
        setParameter (processor, "threshold", -40.0f);
        setParameter (processor, "ratio", 10.0f);
        setParameter (processor, "attack", 1.0f);
        setParameter (processor, "release", 80.0f);
        setParameter (processor, "mix", 70.0f);
    }
    if (variant == bypassed)
        processor.getBypassParameter()->setValueNotifyingHost (1.0f);

    processor.prepareToPlay (sampleRate, blockSize);
    runProcessBlock (state, processor, programmeMaterial());
}
BENCHMARK (BM_KoCompressorProcessBlock)
    ->ArgNames ({ "variant", "level" })
    ->ArgsProduct ({ { defaults, detectorFilter, parallel, heavy, bypassed }, everyLevel });

} // namespace
