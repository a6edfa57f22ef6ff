// Cost of the shared signal-processing blocks at 48 kHz, stereo, 256-sample blocks.
// Every benchmark counts one item per stereo sample frame (both channels), so the counter
// "per_sample" reads directly as the time one frame costs, and items_per_second is its inverse.
// Denormals are flushed, as they are in the plug-ins' process calls.

#include "BenchmarkSupport.h"
#include "core/dsp/Ballistics.h"
#include "core/dsp/GainComputer.h"
#include "core/dsp/LevelDetector.h"
#include "core/dsp/MeterSource.h"
#include "core/dsp/SmoothBypass.h"
#include "core/dsp/StateVariableFilter.h"

#include <cmath>
#include <random>

namespace
{
using namespace ko::benchmarks;
using namespace ko::core;

// Fills a stereo block with uniform noise in [-amplitude, amplitude]. The seed is fixed, so every
// run and every benchmark times the same samples.
juce::AudioBuffer<float> noiseBlock (float amplitude = 0.5f)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::mt19937 rng (42);
    std::uniform_real_distribution<float> noise (-amplitude, amplitude);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, noise (rng));
    return buffer;
}

// Two envelopes stand for the two channels; the right one is fed targets 1 dB below the left, so
// they do not hold identical state.
void BM_Ballistics (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    Ballistics envelopes[2];
    for (auto& b : envelopes)
    {
        b.sampleRate = sampleRate;
        b.attackWhenFalling = true;
        b.attackMs = 5.0f;
        b.releaseMs = 120.0f;
        b.updateCoefficients();
    }

    // Gain targets in dB that move both ways.
    float targets[blockSize];
    for (int i = 0; i < blockSize; ++i)
        targets[i] = -12.0f + 10.0f * std::sin (0.05f * static_cast<float> (i));

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // DoNotOptimize keeps each returned value alive, so the compiler cannot drop the calls
            // whose results are otherwise unused.
            benchmark::DoNotOptimize (envelopes[0].process (targets[i]));
            benchmark::DoNotOptimize (envelopes[1].process (targets[i] - 1.0f));
        }
    }

    reportPerFrame (state);
}
BENCHMARK (BM_Ballistics);

void BM_LevelDetector (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    LevelDetector detector;
    // The argument selects the detector's mode: registration runs 0 (rms off) and 1 (rms on).
    detector.rms = state.range (0) != 0;
    detector.envelope.sampleRate = sampleRate;
    detector.envelope.attackMs = 0.5f;
    detector.envelope.releaseMs = 60.0f;
    detector.envelope.updateCoefficients();

    // The same block is replayed every iteration, while the detector's envelope carries its state
    // from one iteration to the next.
    const auto input = noiseBlock();
    const float* left = input.getReadPointer (0);
    const float* right = input.getReadPointer (1);

    for (auto _ : state)
        for (int i = 0; i < blockSize; ++i)
            benchmark::DoNotOptimize (detector.process (left[i], right[i]));

    reportPerFrame (state);
}
BENCHMARK (BM_LevelDetector)->ArgName ("rms")->Arg (0)->Arg (1);

void BM_GainComputer (benchmark::State& state)
{
    GainComputer curve;
    curve.thresholdDb = -18.0f;
    curve.ratio = 4.0f;
    curve.kneeDb = 6.0f;

    // Levels sweeping through below, inside and above the knee.
    float levels[blockSize];
    for (int i = 0; i < blockSize; ++i)
        levels[i] = -40.0f + 40.0f * static_cast<float> (i) / blockSize;

    for (auto _ : state)
        for (int i = 0; i < blockSize; ++i)
            benchmark::DoNotOptimize (curve.gainDb (levels[i]));

    reportPerFrame (state);
}
BENCHMARK (BM_GainComputer);

// Every filter in these benchmarks gets the same tuning: 1 kHz, q 0.7, gain 6 dB. prepare runs
// first, then updateCoefficients; the filter is returned by value.
StateVariableFilter makeFilter (StateVariableFilter::Type type)
{
    StateVariableFilter filter;
    filter.prepare (sampleRate, 2);
    filter.type = type;
    filter.cutoffHz = 1000.0f;
    filter.q = 0.7f;
    filter.gainDb = 6.0f;
    filter.updateCoefficients();
    return filter;
}

// Both channels sample by sample, the way the dynamics processors interleave them.
void BM_StateVariableFilter_ProcessSample (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    auto filter = makeFilter (static_cast<StateVariableFilter::Type> (state.range (0)));
    const auto input = noiseBlock();
    // The output is filled only to get a stereo buffer of the right size; the loop overwrites
    // every sample of it.
    auto output = noiseBlock();

    for (auto _ : state)
    {
        const float* inL = input.getReadPointer (0);
        const float* inR = input.getReadPointer (1);
        float* outL = output.getWritePointer (0);
        float* outR = output.getWritePointer (1);

        for (int i = 0; i < blockSize; ++i)
        {
            outL[i] = filter.processSample (0, inL[i]);
            outR[i] = filter.processSample (1, inR[i]);
        }
        // ClobberMemory makes the compiler treat the stores to outL and outR as observed, so the
        // filtering cannot be optimised away.
        benchmark::ClobberMemory();
    }

    reportPerFrame (state);
}
// DenseRange (0, 7) times arguments 0 to 7, each cast straight to StateVariableFilter::Type.
BENCHMARK (BM_StateVariableFilter_ProcessSample)->ArgName ("type")->DenseRange (0, 7);

// One channel after the other through processBlock.
void BM_StateVariableFilter_ProcessBlockPerChannel (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    auto filter = makeFilter (StateVariableFilter::Type::Bell);
    const auto input = noiseBlock();
    auto buffer = noiseBlock();

    for (auto _ : state)
    {
        // The input is copied back in before each pass. Without it the filter would keep
        // reprocessing its own output instead of the same noise.
        buffer.makeCopyOf (input, true);
        filter.processBlock (0, buffer.getWritePointer (0), blockSize);
        filter.processBlock (1, buffer.getWritePointer (1), blockSize);
        benchmark::ClobberMemory();
    }

    reportPerFrame (state);
}
BENCHMARK (BM_StateVariableFilter_ProcessBlockPerChannel);

// Both channels at once through the stereo processBlock (includes a 2 x 256 copy of the input).
void BM_StateVariableFilter_ProcessBlockStereo (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    auto filter = makeFilter (static_cast<StateVariableFilter::Type> (state.range (0)));
    const auto input = noiseBlock();
    auto buffer = noiseBlock();

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        filter.processBlock (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::ClobberMemory();
    }

    reportPerFrame (state);
}
BENCHMARK (BM_StateVariableFilter_ProcessBlockStereo)->ArgName ("type")->DenseRange (0, 7);

// The equaliser's chain of four filters over a stereo block.
void BM_StateVariableFilter_FourFilterChain (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    StateVariableFilter chain[] = { makeFilter (StateVariableFilter::Type::HighPass),
                                    makeFilter (StateVariableFilter::Type::LowShelf),
                                    makeFilter (StateVariableFilter::Type::Bell),
                                    makeFilter (StateVariableFilter::Type::HighShelf) };
    const auto input = noiseBlock();
    auto buffer = noiseBlock();

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        // The filters run in place in array order, each on the previous one's output: high-pass,
        // low shelf, bell, high shelf.
        for (auto& filter : chain)
            filter.processBlock (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::ClobberMemory();
    }

    reportPerFrame (state);
}
BENCHMARK (BM_StateVariableFilter_FourFilterChain);

// The per-block retune the equaliser and the de-esser make.
void BM_StateVariableFilter_UpdateCoefficients (benchmark::State& state)
{
    auto filter = makeFilter (StateVariableFilter::Type::HighShelf);

    for (auto _ : state)
    {
        // Only the coefficient update is timed. reportPerFrame still counts 256 frames per
        // iteration, so per_sample reads as one update's cost spread over a block.
        filter.updateCoefficients();
        benchmark::DoNotOptimize (filter.a1);
    }

    reportPerFrame (state);
}
BENCHMARK (BM_StateVariableFilter_UpdateCoefficients);

// pushDry + mix per block. Arguments: latency in samples, and whether the crossfade is ramping
// (bypass toggled every 30 ms) or settled (processed).
void BM_SmoothBypass (benchmark::State& state)
{
    const int latency = static_cast<int> (state.range (0));
    const bool ramping = state.range (1) != 0;

    SmoothBypass bypass;
    bypass.prepare (sampleRate, 2, latency, blockSize);
    auto input = noiseBlock();
    // The wet buffer is filled at half the dry input's amplitude.
    auto buffer = noiseBlock (0.25f);
    bool bypassed = false;
    int block = 0;

    for (auto _ : state)
    {
        // The prefix increment runs only when ramping, because of the short-circuit. bypassed then
        // flips on every sixth block: 6 * 256 = 1536 samples, 32 ms at 48 kHz.
        if (ramping && ++block % 6 == 0)
            bypassed = !bypassed;

        // pushDry comes before mix on every block, the same order for the untimed warm-up in the
        // settled-bypassed benchmark.
        bypass.pushDry (input);
        bypass.mix (buffer, bypassed);
        benchmark::ClobberMemory();
    }

    reportPerFrame (state);
}
BENCHMARK (BM_SmoothBypass)
    ->ArgNames ({ "latency", "ramping" })
    ->Args ({ 0, 0 })
    ->Args ({ 72, 0 })
    ->Args ({ 0, 1 })
    ->Args ({ 72, 1 });

void BM_SmoothBypass_SettledBypassed (benchmark::State& state)
{
    SmoothBypass bypass;
    bypass.prepare (sampleRate, 2, 0, blockSize);
    auto input = noiseBlock();
    auto buffer = noiseBlock (0.25f);

    // Ten untimed blocks in bypass come first, 2560 samples or about 53 ms, so the timed blocks
    // measure the settled state rather than the crossfade into it.
    for (int i = 0; i < 10; ++i)
    {
        bypass.pushDry (input);
        bypass.mix (buffer, true);
    }

    for (auto _ : state)
    {
        bypass.pushDry (input);
        bypass.mix (buffer, true);
        benchmark::ClobberMemory();
    }

    reportPerFrame (state);
}
BENCHMARK (BM_SmoothBypass_SettledBypassed);

void BM_MeterSource (benchmark::State& state)
{
    // AtLevel holds the hot loops at the argument's level for this run and sets the limit back to
    // AVX2 when it goes out of scope.
    const AtLevel level (state, state.range (0));
    MeterSource meter;
    const auto input = noiseBlock();

    for (auto _ : state)
    {
        meter.measure (input);
        // Resetting the left peak each block stands in for a reader taking it, so measure always
        // starts from zero there.
        meter.peak[0].exchange (0.0f); // as if the meter took a reading every block
    }

    reportPerFrame (state);
}
// ArgsProduct over everyLevel times the meter at levels 0, 1 and 2.
BENCHMARK (BM_MeterSource)->ArgName ("level")->ArgsProduct ({ everyLevel });

} // namespace
