// Cost of the de-esser's processBlock at 48 kHz, stereo, 256-sample blocks, on programme-like
// material: vocal-range tones, a little noise and a sibilant band that comes in bursts about
// 7 dB over the threshold, so the gain reduction engages and lets go. Counts one item per stereo
// frame; "per_sample" reads as the time of one frame.

#include "BenchmarkSupport.h"
#include "plugins/KoDeEsser/Processor.h"

#include <cmath>
#include <random>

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
