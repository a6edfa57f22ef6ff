// Cost of the gate's processBlock at 48 kHz, stereo, 256-sample blocks, on programme-like
// material that keeps the gate opening and closing: a tone and noise swelling from silence to
// -6 dB and dying away again every 1.4 s, with short hits in between. One item per stereo frame,
// so "per_sample" reads as the time of one frame.
//
// Argument hpf: 0 = the defaults (threshold -40 dB, attack 1 ms, hold 50 ms, release 200 ms,
// range -80 dB, detector high-pass off), 1 = the same with the detector high-pass at 150 Hz.

#include "BenchmarkSupport.h"
#include "plugins/KoGate/Processor.h"

#include <cmath>
#include <random>

namespace
{
using namespace ko::benchmarks;

/** 2.8 s, two swells, played in a loop. */
juce::AudioBuffer<float> programme()
{
    std::mt19937 rng (3);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    const double twoPi = juce::MathConstants<double>::twoPi;

    return renderMaterial (525,
                           [&] (double t)
                           {
                               const double swell = std::pow (0.5 * (1.0 + std::sin (twoPi * t / 1.4)), 4.0);
                               const double hit = std::fmod (t, 0.35) < 0.02 ? 0.3 : 0.0;
                               const double tones =
                                   0.4 * std::sin (twoPi * 200.0 * t) + 0.15 * std::sin (twoPi * 7000.0 * t);
                               const auto left = static_cast<float> ((swell + hit) * (tones + 0.1 * noise (rng)));
                               const auto right = static_cast<float> ((swell + hit) * (tones + 0.1 * noise (rng)));
                               return std::pair { left, right };
                           });
}

void BM_KoGateProcessBlock (benchmark::State& state)
{
    const ProcessorEnvironment environment;
    const AtLevel level (state, state.range (1));
    ko::plugins::kogate::Processor processor;
    setParameter (processor, "scHpf", state.range (0) != 0 ? 150.0f : 20.0f);
    processor.prepareToPlay (sampleRate, blockSize);
    runProcessBlock (state, processor, programme());
}
BENCHMARK (BM_KoGateProcessBlock)->ArgNames ({ "hpf", "level" })->ArgsProduct ({ { 0, 1 }, everyLevel });

} // namespace
