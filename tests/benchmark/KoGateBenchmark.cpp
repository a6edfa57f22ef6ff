// Cost of the gate's processBlock at 48 kHz, stereo, 256-sample blocks, on programme-like
// material that keeps the gate opening and closing: a tone and noise swelling from silence to
// -6 dB and dying away again every 1.4 s, with short hits in between. One item per stereo frame,
// so "per_sample" reads as the time of one frame.
//
// Argument hpf: 0 = the defaults (threshold -40 dB, attack 1 ms, hold 50 ms, release 200 ms,
// range -80 dB, detector high-pass off), 1 = the same with the detector high-pass at 150 Hz.

#include "plugins/KoGate/Processor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numBlocks = 525; // 2.8 s, two swells, played in a loop

juce::AudioBuffer<float> programme()
{
    juce::AudioBuffer<float> material (2, blockSize * numBlocks);
    std::mt19937 rng (3);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    const double twoPi = juce::MathConstants<double>::twoPi;

    for (int i = 0; i < material.getNumSamples(); ++i)
    {
        const double t = i / sampleRate;
        const double swell = std::pow (0.5 * (1.0 + std::sin (twoPi * t / 1.4)), 4.0);
        const double hit = std::fmod (t, 0.35) < 0.02 ? 0.3 : 0.0;
        const double tones = 0.4 * std::sin (twoPi * 200.0 * t) + 0.15 * std::sin (twoPi * 7000.0 * t);

        for (int c = 0; c < 2; ++c)
            material.setSample (c, i, static_cast<float> ((swell + hit) * (tones + 0.1 * noise (rng))));
    }

    return material;
}

void setParameter (ko::plugins::kogate::Processor& processor, const char* id, float value)
{
    auto* parameter = processor.getStateManager().apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void BM_KoGateProcessBlock (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ko::plugins::kogate::Processor processor;
    setParameter (processor, "scHpf", state.range (0) != 0 ? 150.0f : 20.0f);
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
BENCHMARK (BM_KoGateProcessBlock)->ArgName ("hpf")->Arg (0)->Arg (1);

} // namespace
