// Cost of the de-esser's processBlock at 48 kHz, stereo, 256-sample blocks, on programme-like
// material: vocal-range tones, a little noise and a sibilant band that comes in bursts about
// 7 dB over the threshold, so the gain reduction engages and lets go. Counts one item per stereo frame; "per_sample"
// reads as the time of one frame.

#include "plugins/KoDeEsser/Processor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numBlocks = 375; // two seconds of material, played in a loop

juce::AudioBuffer<float> programme()
{
    juce::AudioBuffer<float> material (2, blockSize * numBlocks);
    std::mt19937 rng (7);
    std::normal_distribution<float> noise (0.0f, 0.01f);
    const double twoPi = juce::MathConstants<double>::twoPi;

    for (int i = 0; i < material.getNumSamples(); ++i)
    {
        const double t = i / sampleRate;
        const double burst = std::fmod (t, 0.25) < 0.1 ? 1.0 : 0.1; // 100 ms of "s" every 250 ms
        const double voice = 0.3 * std::sin (twoPi * 220.0 * t) + 0.1 * std::sin (twoPi * 660.0 * t);
        const double sibilant = burst * (0.08 * std::sin (twoPi * 7300.0 * t) + 0.05 * std::sin (twoPi * 9100.0 * t));

        material.setSample (0, i, static_cast<float> (voice + sibilant) + noise (rng));
        material.setSample (1, i, static_cast<float> (0.9 * voice + sibilant) + noise (rng));
    }

    return material;
}

void setParameter (ko::plugins::kodeesser::Processor& processor, const char* id, float value)
{
    auto* parameter = processor.getStateManager().apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void BM_KoDeEsserProcessBlock (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ko::plugins::kodeesser::Processor processor;
    setParameter (processor, "freq", 6000.0f);
    setParameter (processor, "threshold", -30.0f);
    setParameter (processor, "range", 12.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto material = programme();
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        // Copying a fresh block costs a small fraction of a nanosecond per frame.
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
BENCHMARK (BM_KoDeEsserProcessBlock);

} // namespace
