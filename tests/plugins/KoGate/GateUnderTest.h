#pragma once

#include "PluginChecks.h"
#include "plugins/KoGate/Processor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace ko::tests::kogate
{

using ko::plugins::kogate::GateState;

/** The gate's formulas, worked out here independently of the processor's code. */
namespace formula
{
/** One-pole coefficient exp (-1 / (ms * 0.001 * fs)), in double and stored as float. */
inline float coefficient (double ms, double sampleRate)
{
    return static_cast<float> (std::exp (-1.0 / (ms * 0.001 * sampleRate)));
}

/** A linear level in dB, floored at -120 dB. */
inline float levelDb (float level)
{
    return level > 0.0f ? std::max (20.0f * std::log10 (level), -120.0f) : -120.0f;
}

/** A gain in dB as a linear factor, 0 at -100 dB and below. */
inline float gain (float gainDb)
{
    return gainDb > -100.0f ? std::pow (10.0f, gainDb * 0.05f) : 0.0f;
}

/** One step of a one-pole smoother whose attack applies while the target is above the state. */
inline float step (float state, float target, float attackCoef, float releaseCoef)
{
    const float coef = target > state ? attackCoef : releaseCoef;
    return target + coef * (state - target);
}

/** The detector's coefficients at this rate: attack 0.1 ms, release 2 ms. */
struct DetectorCoefficients
{
    explicit DetectorCoefficients (double sampleRate)
        : attack (coefficient (0.1, sampleRate))
        , release (coefficient (2.0, sampleRate))
    {
    }

    float attack, release;
};

/** The level a peak detector settles at when it is fed the constant magnitude x from start. */
inline float settledDetectorLevel (float x, float start, const DetectorCoefficients& coefficients)
{
    float e = start;

    for (int i = 0; i < 100000; ++i)
    {
        const float next = step (e, x, coefficients.attack, coefficients.release);

        if (next == e)
            break;

        e = next;
    }

    return e;
}
} // namespace formula

/** A gate processor driven the way a host drives it, with parameters set through the tree. */
class GateUnderTest
{
public:
    /** Sets a parameter in its own units, as a host would. */
    void set (const juce::String& id, float value) { setParameter (processor, id, value); }

    /** The value the processor reads for a parameter (snapped to its steps). */
    float value (const juce::String& id) { return processor.getStateManager().apvts.getRawParameterValue (id)->load(); }

    void setBypassed (bool bypassed) { processor.getBypassParameter()->setValueNotifyingHost (bypassed ? 1.0f : 0.0f); }

    void prepare (double sampleRate, int maximumBlockSize = 512)
    {
        processor.prepareToPlay (sampleRate, maximumBlockSize);
    }

    /** Processes the buffer in place in consecutive blocks of blockSize samples. */
    void run (juce::AudioBuffer<float>& buffer, int blockSize)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
            runBlock (buffer, start, std::min (blockSize, buffer.getNumSamples() - start));
    }

    /** Processes the buffer one sample at a time and returns the gate's state after each one. */
    std::vector<GateState> runRecordingStates (juce::AudioBuffer<float>& buffer)
    {
        std::vector<GateState> states;
        states.reserve (static_cast<size_t> (buffer.getNumSamples()));

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            runBlock (buffer, i, 1);
            states.push_back (processor.getGateState());
        }

        return states;
    }

    ko::plugins::kogate::Processor processor;

private:
    void runBlock (juce::AudioBuffer<float>& buffer, int start, int numSamples)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, numSamples);
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
    }
};

/** A piecewise-constant signal: each segment is (number of samples, value), on every channel. */
inline juce::AudioBuffer<float> steps (int channels, const std::vector<std::pair<int, float>>& segments)
{
    int total = 0;
    for (const auto& segment : segments)
        total += segment.first;

    juce::AudioBuffer<float> buffer (channels, total);
    int start = 0;

    for (const auto& segment : segments)
    {
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c, start), segment.second, segment.first);

        start += segment.first;
    }

    return buffer;
}

/** Programme-like material: tones and noise in bursts that rise well above and fall well below
    a gate's threshold, different on the two channels. */
inline juce::AudioBuffer<float> programme (int channels, int samples, double sampleRate, std::uint32_t seed = 7)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (int c = 0; c < channels; ++c)
    {
        for (int i = 0; i < samples; ++i)
        {
            const double t = i / sampleRate;
            // Bursts every 150 ms with a decaying envelope, over a noise floor near -70 dB.
            const double phase = std::fmod (t + 0.037 * c, 0.15);
            const double envelope = phase < 0.06 ? std::exp (-phase * 40.0) : 0.0;
            const double tone = 0.6 * std::sin (juce::MathConstants<double>::twoPi * (220.0 + 110.0 * c) * t) +
                                0.2 * std::sin (juce::MathConstants<double>::twoPi * 3100.0 * t);
            buffer.setSample (c, i, static_cast<float> (envelope * tone) + 0.0003f * noise (rng));
        }
    }

    return buffer;
}

/** A copy of the buffer. */
inline juce::AudioBuffer<float> copyOf (const juce::AudioBuffer<float>& buffer)
{
    juce::AudioBuffer<float> copy;
    copy.makeCopyOf (buffer);
    return copy;
}

/** The first sample index at which two channels differ bitwise, or -1. */
inline int firstDifference (const float* a, const float* b, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        if (std::memcmp (a + i, b + i, sizeof (float)) != 0)
            return i;

    return -1;
}

/** The index of the first element equal to value at or after from, or -1. */
template <typename T>
int indexOf (const std::vector<T>& values, const T& value, int from = 0)
{
    for (int i = from; i < static_cast<int> (values.size()); ++i)
        if (values[static_cast<size_t> (i)] == value)
            return i;

    return -1;
}

} // namespace ko::tests::kogate
