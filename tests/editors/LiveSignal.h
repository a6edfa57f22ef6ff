#pragma once

// A signal played through a plug-in while its editor is open, with the meters ticked on a clock that
// moves with the audio: what the editors look like, and cost, while something plays.

#include "core/ProcessorBase.h"
#include "gui/GainReductionMeter.h"
#include "gui/LevelMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

namespace ko::tests::editors
{

/** Something like a voice: a 180 Hz tone with its octave, swelling and fading about once a second,
    and every half second a 120 ms burst of bright noise like a sibilant, at one of five levels. The right channel is 2
   dB quieter than the left. The same samples on every run. */
class VoiceLikeSignal
{
public:
    explicit VoiceLikeSignal (double sampleRateToUse)
        : sampleRate (sampleRateToUse)
    {
    }

    double getSampleRate() const noexcept { return sampleRate; }

    /** Writes the next samples into every channel of the block. */
    void fill (juce::AudioBuffer<float>& block)
    {
        constexpr double twoPi = juce::MathConstants<double>::twoPi;
        const float rightGain = juce::Decibels::decibelsToGain (-2.0f);

        for (int i = 0; i < block.getNumSamples(); ++i, ++position)
        {
            const double t = static_cast<double> (position) / sampleRate;
            const double swell = 0.6 + 0.4 * std::sin (twoPi * 1.3 * t);
            const double voice = swell * (0.22 * std::sin (twoPi * 180.0 * t) + 0.08 * std::sin (twoPi * 360.0 * t));

            // Differenced white noise leans to the top octaves, where sibilants live.
            const float white = random.nextFloat() * 2.0f - 1.0f;
            const float bright = 0.5f * (white - lastWhite);
            lastWhite = white;
            const double inBurst = std::fmod (t, 0.5) / 0.12;
            const double burst = inBurst < 1.0 ? std::sin (juce::MathConstants<double>::pi * inBurst) : 0.0;
            const auto burstIndex = static_cast<int> (t / 0.5);
            const double burstLevel = 0.04 + 0.05 * ((burstIndex * 3) % 5);

            const auto sample = static_cast<float> (voice + burstLevel * burst * bright);

            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                block.setSample (channel, i, channel == 1 ? sample * rightGain : sample);
        }
    }

private:
    double sampleRate;
    juce::int64 position = 0;
    juce::Random random { 0x4b6f };
    float lastWhite = 0.0f;
};

/** Every component of that type below the parent, depth first. */
template <typename Part>
std::vector<Part*> findAll (juce::Component& parent)
{
    std::vector<Part*> found;

    for (auto* child : parent.getChildren())
    {
        if (auto* part = dynamic_cast<Part*> (child))
            found.push_back (part);

        const auto nested = findAll<Part> (*child);
        found.insert (found.end(), nested.begin(), nested.end());
    }

    return found;
}

/** Plays seconds of the signal through the processor, prepared at the signal's rate, in 20 ms steps (blocks of at most
    blockSize samples, stereo) and after each step ticks every meter below the editor, on a clock that
    moves 20 ms with each step, as their timers would while the audio plays. */
inline void play (ko::core::ProcessorBase& processor, juce::Component& editor, VoiceLikeSignal& signal, double seconds,
                  int blockSize = 480)
{
    const auto levelMeters = findAll<ko::gui::LevelMeter> (editor);
    const auto reductionMeters = findAll<ko::gui::GainReductionMeter> (editor);
    const int stepSamples = juce::roundToInt (signal.getSampleRate() * 0.02);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    double nowMs = juce::Time::getMillisecondCounterHiRes();

    for (double played = 0.0; played < seconds; played += 0.02)
    {
        for (int done = 0; done < stepSamples; done += blockSize)
        {
            block.setSize (2, juce::jmin (blockSize, stepSamples - done), false, false, true);
            signal.fill (block);
            processor.processBlock (block, midi);
        }

        nowMs += 20.0;

        for (auto* meter : levelMeters)
            meter->tick (nowMs);

        for (auto* meter : reductionMeters)
            meter->tick (nowMs);
    }
}

} // namespace ko::tests::editors
