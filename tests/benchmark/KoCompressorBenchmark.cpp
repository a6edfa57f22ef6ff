// Cost of the compressor's processBlock at 48 kHz, stereo, 256-sample blocks, on programme-like
// material. One item is one stereo frame, so "per_frame" reads as the time one frame costs.

#include "plugins/KoCompressor/Processor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int materialBlocks = 1875; // 10 s

/** A low tone and a high tone with noise, swelling and dying away to silence every 1.4 s. */
juce::AudioBuffer<float> programmeMaterial()
{
    juce::AudioBuffer<float> buffer (2, blockSize * materialBlocks);
    std::mt19937 rng (1);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    const double twoPi = juce::MathConstants<double>::twoPi;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = i / sampleRate;
        const double swell = std::pow (0.5 * (1.0 + std::sin (twoPi * 0.7 * t)), 3.0);
        const double tone = 0.4 * std::sin (twoPi * 200.0 * t) + 0.15 * std::sin (twoPi * 7000.0 * t);

        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, static_cast<float> (swell * (tone + 0.1 * noise (rng))));
    }

    return buffer;
}

enum Variant
{
    defaults,       // threshold -18, ratio 4, attack 10, release 150, no detector filter
    detectorFilter, // as defaults, with the detector high-pass at 120 Hz
    parallel,       // a parallel mix of 50 % with make-up
    heavy,          // threshold -40, ratio 10, attack 1, release 80, detector filter, mix 70 %
    bypassed        // defaults, settled in bypass
};

/** What a processor needs around it: JUCE's message manager, and an application-data folder of its
    own for the session log, so that a run never writes into the user's folder. */
struct ProcessorEnvironment
{
    ProcessorEnvironment()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("ko-benchmark-appdata", "", false);
        folder.createDirectory();
        setenv ("APPDATA", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ProcessorEnvironment() { folder.deleteRecursively(); }

    juce::File folder;
    juce::ScopedJuceInitialiser_GUI juce;
};

void set (ko::plugins::kocompressor::Processor& processor, const char* id, float value)
{
    auto* parameter = processor.getStateManager().apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void BM_KoCompressorProcessBlock (benchmark::State& state)
{
    const ProcessorEnvironment environment;
    const auto variant = static_cast<Variant> (state.range (0));
    ko::plugins::kocompressor::Processor processor;

    if (variant == detectorFilter || variant == heavy)
        set (processor, "scHpf", 120.0f);
    if (variant == parallel)
    {
        set (processor, "mix", 50.0f);
        set (processor, "makeup", 6.0f);
    }
    if (variant == heavy)
    {
        set (processor, "threshold", -40.0f);
        set (processor, "ratio", 10.0f);
        set (processor, "attack", 1.0f);
        set (processor, "release", 80.0f);
        set (processor, "mix", 70.0f);
    }
    if (variant == bypassed)
        processor.getBypassParameter()->setValueNotifyingHost (1.0f);

    processor.prepareToPlay (sampleRate, blockSize);

    const auto material = programmeMaterial();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        // The copy stands for the host handing over a new block; it costs well under a
        // nanosecond per frame.
        buffer.copyFrom (0, 0, material, 0, position * blockSize, blockSize);
        buffer.copyFrom (1, 0, material, 1, position * blockSize, blockSize);
        processor.processBlock (buffer, midi);
        benchmark::ClobberMemory();
        position = (position + 1) % materialBlocks;
    }

    const auto frames = static_cast<double> (state.iterations()) * blockSize;
    state.SetItemsProcessed (static_cast<int64_t> (frames));
    state.counters["per_frame"] =
        benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_KoCompressorProcessBlock)
    ->ArgName ("variant")
    ->Arg (defaults)
    ->Arg (detectorFilter)
    ->Arg (parallel)
    ->Arg (heavy)
    ->Arg (bypassed);

} // namespace
