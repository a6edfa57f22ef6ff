// Cost of the de-esser's processBlock at 48 kHz, stereo, 256-sample blocks, on programme-like
// material: vocal-range tones, a little noise and a sibilant band that comes in bursts about
// 7 dB over the threshold, so the gain reduction engages and lets go. Counts one item per stereo
// frame; "per_sample" reads as the time of one frame.

#include "BenchmarkSupport.h"
#include "core/dsp/Ballistics.h"
#include "plugins/KoDeEsser/BandSplitter.h"
#include "plugins/KoDeEsser/DeEssKernels.h"
#include "plugins/KoDeEsser/Processor.h"

#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace ko::benchmarks;

/** Two seconds of material, played in a loop. */
juce::AudioBuffer<float> programme()
{
    std::mt19937 rng (7);
    std::normal_distribution<float> noise (0.0f, 0.01f);
    const double twoPi = juce::MathConstants<double>::twoPi;

    return renderMaterial (375,
                           [&] (double t)
                           {
                               const double burst = std::fmod (t, 0.25) < 0.1 ? 1.0 : 0.1; // 100 ms of "s" every 250 ms
                               const double voice =
                                   0.3 * std::sin (twoPi * 220.0 * t) + 0.1 * std::sin (twoPi * 660.0 * t);
                               const double sibilant = burst * (0.08 * std::sin (twoPi * 7300.0 * t) +
                                                                0.05 * std::sin (twoPi * 9100.0 * t));
                               const float left = static_cast<float> (voice + sibilant) + noise (rng);
                               const float right = static_cast<float> (0.9 * voice + sibilant) + noise (rng);
                               return std::pair { left, right };
                           });
}

void BM_KoDeEsserProcessBlock (benchmark::State& state)
{
    const ProcessorEnvironment environment;
    const AtLevel level (state, state.range (0));
    ko::plugins::kodeesser::Processor processor;
    setParameter (processor, "freq", 6000.0f);
    setParameter (processor, "threshold", -30.0f);
    setParameter (processor, "range", 12.0f);
    processor.prepareToPlay (sampleRate, blockSize);
    runProcessBlock (state, processor, programme());
}
BENCHMARK (BM_KoDeEsserProcessBlock)->ArgName ("level")->ArgsProduct ({ everyLevel });

} // namespace

// The de-esser's parts on the same material and settings: the meters, the band split alone, and the
// whole per-sample kernel (split, detector, curve, gain envelope and output).
namespace
{
using namespace ko::plugins::kodeesser;

void BM_KoDeEsserMeters (benchmark::State& state)
{
    const AtLevel level (state, state.range (0));
    runMeters (state, programme());
}
BENCHMARK (BM_KoDeEsserMeters)->ArgName ("level")->ArgsProduct ({ everyLevel });

/** A splitter at 6 kHz and the kernel's work space for one block. */
struct DeEsserParts
{
    DeEsserParts()
        : work (4 * blockSize)
        , meanSquare (blockSize)
        , gains (blockSize)
        , weights (blockSize, 1.0f)
    {
        splitter.prepare (sampleRate);
        splitter.setFrequency (6000.0f);
    }

    SplitBands bands()
    {
        return { work.data(), work.data() + blockSize, work.data() + 2 * blockSize, work.data() + 3 * blockSize };
    }

    BandSplitter splitter;
    std::vector<float> work, meanSquare, gains, weights;
};

void BM_KoDeEsserSplit (benchmark::State& state)
{
    const AtLevel level (state, state.range (0));
    DeEsserParts parts;

    runOnBlocks (
        state, programme(),
        [&] (juce::AudioBuffer<float>& block, int)
        { parts.splitter.split (block.getReadPointer (0), block.getReadPointer (1), parts.bands(), blockSize); });
}
BENCHMARK (BM_KoDeEsserSplit)->ArgName ("level")->ArgsProduct ({ everyLevel });

void BM_KoDeEsserKernel (benchmark::State& state)
{
    const AtLevel level (state, state.range (0));
    DeEsserParts parts;
    ko::core::Ballistics detector, envelope;
    detector.prepare (sampleRate, ko::core::Ballistics::AttackWhen::rising, 0.5f, 60.0f, 0.0f);
    envelope.prepare (sampleRate, ko::core::Ballistics::AttackWhen::falling, 0.5f, 60.0f, 0.0f);
    Smoother detectorState { 0.0f, detector.attackCoef, detector.releaseCoef };
    Smoother envelopeState { 0.0f, envelope.attackCoef, envelope.releaseCoef };

    runOnBlocks (state, programme(),
                 [&] (juce::AudioBuffer<float>& block, int)
                 {
                     float* const left = block.getWritePointer (0);
                     float* const right = block.getWritePointer (1);
                     DeEssBlock b { parts.splitter.loadBank (true),
                                    left,
                                    right,
                                    left,
                                    right,
                                    blockSize,
                                    parts.bands(),
                                    parts.meanSquare.data(),
                                    parts.gains.data(),
                                    parts.weights.data(),
                                    detectorState,
                                    envelopeState,
                                    -30.0f,
                                    12.0f,
                                    0.0f };
                     deEssKernels().deEss (b);
                     parts.splitter.storeBank (b.bank, true);
                     detectorState = b.detector;
                     envelopeState = b.envelope;
                 });
}
BENCHMARK (BM_KoDeEsserKernel)->ArgName ("level")->ArgsProduct ({ everyLevel });
} // namespace
