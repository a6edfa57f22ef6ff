// Cost of the equaliser's processBlock at 48 kHz, stereo, 256-sample blocks, on programme-like
// material: a bass line, two tones and noise hits every quarter second. One item per stereo frame,
// so "per_sample" reads as the time of one frame.
//
// Argument hpf: 1 = high-pass at 100 Hz and all three bands at +3 dB (four filters per channel),
// 0 = the same with the high-pass out of the chain (three filters).

#include "plugins/KoEQ/Processor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numBlocks = 375; // two seconds, played in a loop

juce::AudioBuffer<float> programme()
{
    juce::AudioBuffer<float> material (2, blockSize * numBlocks);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const double twoPi = juce::MathConstants<double>::twoPi;

    for (int i = 0; i < material.getNumSamples(); ++i)
    {
        const double t = i / sampleRate;
        const double hit = std::exp (-40.0 * std::fmod (t, 0.25)); // decaying noise hit every 250 ms
        const double tones = 0.3 * std::sin (twoPi * 55.0 * t) + 0.1 * std::sin (twoPi * 440.0 * t) +
                             0.05 * std::sin (twoPi * 3100.0 * t);

        material.setSample (0, i, static_cast<float> (tones + 0.3 * hit * noise (rng)));
        material.setSample (1, i, static_cast<float> (0.8 * tones + 0.3 * hit * noise (rng)));
    }

    return material;
}

void setParameter (ko::plugins::koeq::Processor& processor, const char* id, float value)
{
    auto* parameter = processor.getStateManager().apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void BM_KoEQProcessBlock (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ko::plugins::koeq::Processor processor;
    setParameter (processor, "hpf", state.range (0) != 0 ? 100.0f : 20.0f);
    setParameter (processor, "lowGain", 3.0f);
    setParameter (processor, "midGain", 3.0f);
    setParameter (processor, "highGain", 3.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto material = programme();
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, material, c, position * blockSize, blockSize);
        position = (position + 1) % numBlocks;

        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const auto frames = static_cast<double> (state.iterations()) * blockSize;
    state.SetItemsProcessed (static_cast<int64_t> (frames));
    state.counters["per_sample"] =
        benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_KoEQProcessBlock)->ArgName ("hpf")->Arg (1)->Arg (0);

} // namespace
