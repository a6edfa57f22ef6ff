// Cost of the gate's processBlock at 48 kHz, stereo, 256-sample blocks, on programme-like
// material that keeps the gate opening and closing: a tone and noise swelling from silence to
// -6 dB and dying away again every 1.4 s, with short hits in between. One item per stereo frame,
// so "per_sample" reads as the time of one frame.
//
// Argument hpf: 0 = the defaults (threshold -40 dB, attack 1 ms, hold 50 ms, release 200 ms,
// range -80 dB, detector high-pass off), 1 = the same with the detector high-pass at 150 Hz.

#include "BenchmarkSupport.h"
#include "core/dsp/Ballistics.h"
#include "core/dsp/Decibels.h"
#include "plugins/KoGate/DelayLine.h"
#include "plugins/KoGate/DetectorThresholds.h"
#include "plugins/KoGate/Processor.h"
#include "plugins/KoGate/StateMachine.h"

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

// The gate's parts on the same material and default settings: the meters, the per-sample loop (the
// detector, the state machine, the gain envelope, the conversion of its gains and their
// application through the lookahead) and the lookahead delay alone.
namespace
{
void BM_KoGateMeters (benchmark::State& state)
{
    const AtLevel level (state, state.range (0));
    runMeters (state, programme());
}
BENCHMARK (BM_KoGateMeters)->ArgName ("level")->ArgsProduct ({ everyLevel });

void BM_KoGateStateMachine (benchmark::State& state)
{
    using namespace ko::plugins::kogate;
    const AtLevel level (state, state.range (0));

    ko::core::Ballistics detector, gain;
    detector.prepare (sampleRate, ko::core::Ballistics::AttackWhen::rising, 0.1f, 2.0f, 0.0f);
    gain.prepare (sampleRate, ko::core::Ballistics::AttackWhen::rising, 1.0f, 200.0f, -80.0f);
    DetectorThresholds thresholds;
    thresholds.setThreshold (-40.0f);

    GateLoop loop { 0.0f,
                    -80.0f,
                    GateState::Closed,
                    0,
                    detector.attackCoef,
                    detector.releaseCoef,
                    gain.attackCoef,
                    gain.releaseCoef,
                    -80.0f,
                    static_cast<int> (std::lround (0.05 * sampleRate)),
                    thresholds.openLevel,
                    thresholds.hysteresisLevel };
    DelayLine lookahead;
    lookahead.prepare (2, static_cast<int> (std::lround (0.0015 * sampleRate)));
    const float rangeGain = ko::core::decibels::toGain (-80.0f);

    runOnBlocks (state, programme(),
                 [&] (juce::AudioBuffer<float>& block, int)
                 {
                     float* const left = block.getWritePointer (0);
                     float* const right = block.getWritePointer (1);
                     runGate (loop, left, right, left, right, lookahead, rangeGain, blockSize);
                 });
}
BENCHMARK (BM_KoGateStateMachine)->ArgName ("level")->ArgsProduct ({ everyLevel });

void BM_KoGateLookahead (benchmark::State& state)
{
    ko::plugins::kogate::DelayLine lookahead;
    lookahead.prepare (2, static_cast<int> (std::lround (0.0015 * sampleRate)));

    runOnBlocks (state, programme(),
                 [&] (juce::AudioBuffer<float>& block, int)
                 {
                     lookahead.processBlock (0, block.getWritePointer (0), blockSize);
                     lookahead.processBlock (1, block.getWritePointer (1), blockSize);
                 });
}
BENCHMARK (BM_KoGateLookahead);
} // namespace
