// Cost of the equaliser's processBlock at 48 kHz, stereo, 256-sample blocks, on programme-like
// material: a bass line, two tones and noise hits every quarter second. One item per stereo frame,
// so "per_sample" reads as the time of one frame.
//
// Argument hpf: 1 = high-pass at 100 Hz and all three bands at +3 dB (four filters per channel),
// 0 = the same with the high-pass out of the chain (three filters).

#include "BenchmarkSupport.h"
#include "plugins/KoEQ/FilterCascade.h"
#include "plugins/KoEQ/Processor.h"

#include <cmath>
#include <random>

namespace
{
using namespace ko::benchmarks;

/** Two seconds, played in a loop. */
juce::AudioBuffer<float> programme()
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const double twoPi = juce::MathConstants<double>::twoPi;

    return renderMaterial (375,
                           [&] (double t)
                           {
                               const double hit =
                                   std::exp (-40.0 * std::fmod (t, 0.25)); // decaying noise hit every 250 ms
                               const double tones = 0.3 * std::sin (twoPi * 55.0 * t) +
                                                    0.1 * std::sin (twoPi * 440.0 * t) +
                                                    0.05 * std::sin (twoPi * 3100.0 * t);
                               const auto left = static_cast<float> (tones + 0.3 * hit * noise (rng));
                               const auto right = static_cast<float> (0.8 * tones + 0.3 * hit * noise (rng));
                               return std::pair { left, right };
                           });
}

void BM_KoEQProcessBlock (benchmark::State& state)
{
    const ProcessorEnvironment environment;
    const AtLevel level (state, state.range (1));
    ko::plugins::koeq::Processor processor;
    setParameter (processor, "hpf", state.range (0) != 0 ? 100.0f : 20.0f);
    setParameter (processor, "lowGain", 3.0f);
    setParameter (processor, "midGain", 3.0f);
    setParameter (processor, "highGain", 3.0f);
    processor.prepareToPlay (sampleRate, blockSize);
    runProcessBlock (state, processor, programme());
}
BENCHMARK (BM_KoEQProcessBlock)->ArgNames ({ "hpf", "level" })->ArgsProduct ({ { 1, 0 }, everyLevel });

// The equaliser's parts on the same material and settings: the meters and the filter passes.
void BM_KoEQMeters (benchmark::State& state)
{
    const AtLevel level (state, state.range (0));
    runMeters (state, programme());
}
BENCHMARK (BM_KoEQMeters)->ArgName ("level")->ArgsProduct ({ everyLevel });

// The equaliser's filter passes alone: high-pass, low shelf, bell and high shelf over a stereo block.
void BM_KoEQFilters (benchmark::State& state)
{
    const AtLevel level (state, state.range (0));
    using ko::core::StateVariableFilter;
    using Type = StateVariableFilter::Type;

    StateVariableFilter filters[4];
    const std::pair<Type, float> designs[] {
        { Type::HighPass, 100.0f }, { Type::LowShelf, 100.0f }, { Type::Bell, 1000.0f }, { Type::HighShelf, 8000.0f }
    };
    StateVariableFilter* chain[4];

    for (int f = 0; f < 4; ++f)
    {
        filters[f].prepare (sampleRate, 2);
        filters[f].setDesign (designs[f].first, designs[f].second, f == 0 ? 0.707f : 0.7f, f == 0 ? 0.0f : 3.0f);
        chain[f] = &filters[f];
    }

    runOnBlocks (state, programme(),
                 [&] (juce::AudioBuffer<float>& block, int) {
                     ko::plugins::koeq::processCascade (chain, 4, block.getWritePointer (0), block.getWritePointer (1),
                                                        blockSize);
                 });
}
BENCHMARK (BM_KoEQFilters)->ArgName ("level")->ArgsProduct ({ everyLevel });
} // namespace
