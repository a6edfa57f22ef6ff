#pragma once

// What the benchmarks share: the block format, the per-frame counter, the surroundings a processor
// needs, parameter setting, programme material and the processBlock loop over it.

#include "core/ProcessorBase.h"
#include "core/dsp/MeterSource.h"
#include "core/dsp/simd/SimdLevel.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace ko::benchmarks
{

/** Every benchmark runs at 48 kHz in 256-sample stereo blocks. */
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** Counts one item per stereo frame (both channels), so that the counter "per_sample" reads as
    the time one frame costs and items_per_second as its inverse. */
inline void reportPerFrame (benchmark::State& state)
{
    const auto frames = static_cast<double> (state.iterations()) * blockSize;
    state.SetItemsProcessed (static_cast<int64_t> (frames));
    state.counters["per_sample"] =
        benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** The levels of the hot loops (SimdLevel.h) as a benchmark argument: 0 plain, 1 SSE, 2 AVX2. */
const std::vector<int64_t> everyLevel { 0, 1, 2 };

/** Holds the hot loops at the level of a benchmark argument while it runs (a level the processor
    lacks runs as the highest it has, and the label says so). */
class AtLevel
{
public:
    AtLevel (benchmark::State& state, int64_t level)
    {
        ko::core::simd::limitLevel (static_cast<ko::core::simd::Level> (level));
        state.SetLabel (ko::core::simd::nameOf (ko::core::simd::activeLevel()));
    }

    ~AtLevel() { ko::core::simd::limitLevel (ko::core::simd::Level::avx2); }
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

/** Sets a parameter to a value in its own units through the tree, as the host would. */
inline void setParameter (ko::core::ProcessorBase& processor, const char* id, float value)
{
    auto* parameter = processor.getStateManager().apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** numBlocks blocks of stereo material: frame (t), with t the time in seconds of each sample in
    turn, gives that sample's left and right values. */
template <typename Frame>
juce::AudioBuffer<float> renderMaterial (int numBlocks, Frame frame)
{
    juce::AudioBuffer<float> material (2, blockSize * numBlocks);

    for (int i = 0; i < material.getNumSamples(); ++i)
    {
        const std::pair<float, float> sample = frame (i / sampleRate);
        material.setSample (0, i, sample.first);
        material.setSample (1, i, sample.second);
    }

    return material;
}

/** Times work (block, its first sample's position in the material) on one block after another of
    the material, played in a loop, with denormals flushed as in a processor's process call.
    Copying each block in stands for the host handing it over; it costs well under a nanosecond per
    frame. */
template <typename Work>
void runOnBlocks (benchmark::State& state, const juce::AudioBuffer<float>& material, Work&& work)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numBlocks = material.getNumSamples() / blockSize;
    juce::AudioBuffer<float> block (2, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, material, c, position * blockSize, blockSize);

        work (block, position * blockSize);
        position = (position + 1) % numBlocks;
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    reportPerFrame (state);
}

/** Times processBlock on one block after another of the material, played in a loop. */
inline void runProcessBlock (benchmark::State& state, juce::AudioProcessor& processor,
                             const juce::AudioBuffer<float>& material)
{
    juce::MidiBuffer midi;
    runOnBlocks (state, material, [&] (juce::AudioBuffer<float>& block, int) { processor.processBlock (block, midi); });
}

/** The level meters' part of a processor: an input and an output MeterSource on each block. */
inline void runMeters (benchmark::State& state, const juce::AudioBuffer<float>& material)
{
    ko::core::MeterSource input, output;
    runOnBlocks (state, material,
                 [&] (juce::AudioBuffer<float>& block, int)
                 {
                     input.measure (block);
                     output.measure (block);
                 });
}

} // namespace ko::benchmarks
