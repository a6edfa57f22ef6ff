// Cost of the compressor's processBlock at 48 kHz, stereo, 256-sample blocks, on programme-like
// material. One item is one stereo frame, so "per_sample" reads as the time one frame costs.

#include "BenchmarkSupport.h"
#include "core/dsp/Ballistics.h"
#include "core/dsp/Decibels.h"
#include "core/dsp/GainComputer.h"
#include "core/dsp/LevelDetector.h"
#include "core/dsp/simd/CoreKernels.h"
#include "plugins/KoCompressor/Envelopes.h"
#include "plugins/KoCompressor/Processor.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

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

// The compressor's parts on the same material and default settings, so that a change in
// processBlock shows where it comes from: the meters, the core's level and gain conversions on
// their own, and the gain loop (the static curve, the four recursions, the release blend and the
// gain conversion, from the detector's samples to the linear gain).
namespace
{
/** The detector's peaks and the static curve's gains of the whole material, worked out once. */
struct CompressorInputs
{
    CompressorInputs()
        : material (programmeMaterial())
    {
        for (int i = 0; i < material.getNumSamples(); ++i)
        {
            peak.push_back (ko::core::LevelDetector::peakOf (material.getSample (0, i), material.getSample (1, i)));
            staticGainDb.push_back (curve.gainDb (ko::core::decibels::fastFromLevel (peak.back())));
        }
    }

    const ko::core::GainComputer curve { -18.0f, 4.0f, 6.0f };
    juce::AudioBuffer<float> material;
    std::vector<float> peak, staticGainDb;
};

void BM_KoCompressorMeters (benchmark::State& state)
{
    const AtLevel level (state, state.range (0));
    runMeters (state, programmeMaterial());
}
BENCHMARK (BM_KoCompressorMeters)->ArgName ("level")->ArgsProduct ({ everyLevel });

void BM_KoCompressorLevelsToDb (benchmark::State& state)
{
    const AtLevel level (state, state.range (0));
    const CompressorInputs inputs;
    float db[blockSize];

    runOnBlocks (state, inputs.material,
                 [&] (juce::AudioBuffer<float>&, int start)
                 { ko::core::simd::coreKernels().levelsToDb (inputs.peak.data() + start, db, blockSize); });
}
BENCHMARK (BM_KoCompressorLevelsToDb)->ArgName ("level")->ArgsProduct ({ everyLevel });

void BM_KoCompressorGainLoop (benchmark::State& state)
{
    using namespace ko::plugins::kocompressor;
    const AtLevel level (state, state.range (0));
    const CompressorInputs inputs;

    ko::core::Ballistics envelopes[4];
    envelopes[0].prepare (sampleRate, ko::core::Ballistics::AttackWhen::rising, 0.5f, 50.0f, 0.0f);
    envelopes[1].prepare (sampleRate, ko::core::Ballistics::AttackWhen::rising, 5.0f, 200.0f, 0.0f);
    envelopes[2].prepare (sampleRate, ko::core::Ballistics::AttackWhen::falling, 10.0f, 75.0f, 0.0f);
    envelopes[3].prepare (sampleRate, ko::core::Ballistics::AttackWhen::falling, 10.0f, 450.0f, 0.0f);

    EnvelopeSet set {
        { 0.0f, 0.0f, 0.0f, 0.0f },
        { envelopes[0].attackCoef, envelopes[1].attackCoef, envelopes[2].attackCoef, envelopes[3].attackCoef },
        { envelopes[0].releaseCoef, envelopes[1].releaseCoef, envelopes[2].releaseCoef, envelopes[3].releaseCoef }
    };

    // The processor's curve: 0 dB straight away below the knee's foot, with its 0.01 dB margin.
    const BlockCurve curve { inputs.curve, std::pow (10.0f, (-18.0f - 3.0f - 0.01f) / 20.0f) };
    float rows[4 * blockSize], gainDb[blockSize], gains[blockSize];

    runOnBlocks (state, inputs.material,
                 [&] (juce::AudioBuffer<float>& block, int) {
                     gainLoop() (block.getReadPointer (0), block.getReadPointer (1), curve, set, rows, gainDb, gains,
                                 blockSize);
                 });
}
BENCHMARK (BM_KoCompressorGainLoop)->ArgName ("level")->ArgsProduct ({ everyLevel });

void BM_KoCompressorGainsFromDb (benchmark::State& state)
{
    const AtLevel level (state, state.range (0));
    const CompressorInputs inputs;
    float gains[blockSize];

    runOnBlocks (state, inputs.material,
                 [&] (juce::AudioBuffer<float>&, int start)
                 { ko::core::simd::coreKernels().gainsFromDb (inputs.staticGainDb.data() + start, gains, blockSize); });
}
BENCHMARK (BM_KoCompressorGainsFromDb)->ArgName ("level")->ArgsProduct ({ everyLevel });
} // namespace
