#pragma once

// Drives the compressor's Processor directly: parameters through the tree, audio through
// prepareToPlay and processBlock, plus the signals and the closed-form curve the tests compare with.

#include "PluginChecks.h"
#include "plugins/KoCompressor/Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

namespace ko::tests::compressor
{

/** The compressor's parameters in their own units. */
struct Settings
{
    float threshold = -18.0f;
    float ratio = 4.0f;
    float attack = 10.0f;
    float release = 150.0f;
    float makeup = 0.0f;
    bool autoMakeup = false;
    float mix = 100.0f;
    float scHpf = 20.0f;
};

/** One processor with helpers to set parameters and to run audio through it. */
class CompressorUnderTest
{
public:
    explicit CompressorUnderTest (const Settings& settings = {}, double rate = 48000.0, int maxBlockSize = 512)
    {
        apply (settings);
        prepare (rate, maxBlockSize);
    }

    /** Sets a parameter through the tree, as the host or the editor would. */
    void set (const char* id, float value) { setParameter (*processor, id, value); }

    /** The value the processor reads for a parameter (after the range has snapped it). */
    float value (const char* id) const { return processor->getStateManager().apvts.getRawParameterValue (id)->load(); }

    void apply (const Settings& s)
    {
        set ("threshold", s.threshold);
        set ("ratio", s.ratio);
        set ("attack", s.attack);
        set ("release", s.release);
        set ("makeup", s.makeup);
        set ("autoMakeup", s.autoMakeup ? 1.0f : 0.0f);
        set ("mix", s.mix);
        set ("scHpf", s.scHpf);
    }

    void prepare (double newSampleRate, int maxBlockSize)
    {
        sampleRate = newSampleRate;
        processor->prepareToPlay (sampleRate, maxBlockSize);
    }

    /** Processes the whole buffer in place, handing it to the processor in blocks of blockSize. */
    void run (juce::AudioBuffer<float>& buffer, int blockSize = 256)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const int n = std::min (blockSize, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            processor->processBlock (block, midi);
        }
    }

    /** Processes a copy of the input and returns it. */
    juce::AudioBuffer<float> processed (const juce::AudioBuffer<float>& input, int blockSize = 256)
    {
        juce::AudioBuffer<float> output (input);
        run (output, blockSize);
        return output;
    }

    float takeMinGain() { return processor->minGainDb[0].exchange (0.0f); }
    float heldMinGain() const { return processor->minGainDb[1].load(); }

    std::unique_ptr<ko::plugins::kocompressor::Processor> processor =
        std::make_unique<ko::plugins::kocompressor::Processor>();
    double sampleRate = 48000.0;
};

/** A buffer of the given size whose every sample is f (channel, index). */
inline juce::AudioBuffer<float> makeSignal (int channels, int samples, const std::function<float (int, int)>& f)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, f (c, i));

    return buffer;
}

inline juce::AudioBuffer<float> constant (int channels, int samples, float value)
{
    return makeSignal (channels, samples, [value] (int, int) { return value; });
}

inline float sineSample (double frequency, double sampleRate, float amplitude, int index)
{
    return amplitude *
           static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * index / sampleRate));
}

inline juce::AudioBuffer<float> sine (int channels, int samples, double frequency, double sampleRate, float amplitude)
{
    return makeSignal (channels, samples,
                       [=] (int, int i) { return sineSample (frequency, sampleRate, amplitude, i); });
}

/** Programme-like material: a swelling low tone, a high tone, noise bursts and silent gaps, on
    two different channels, so that every part of the compressor has work to do. */
inline juce::AudioBuffer<float> programme (int samples, double sampleRate, unsigned seed = 7)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    juce::AudioBuffer<float> buffer (2, samples);
    const double twoPi = juce::MathConstants<double>::twoPi;

    for (int i = 0; i < samples; ++i)
    {
        const double t = i / sampleRate;
        const double swell = std::pow (0.5 * (1.0 + std::sin (twoPi * 1.3 * t)), 3.0);
        const bool burst = std::fmod (t, 0.37) < 0.04;
        const bool gap = std::fmod (t, 1.1) > 1.0;
        const float n = noise (rng);

        for (int c = 0; c < 2; ++c)
        {
            const double tone =
                0.6 * std::sin (twoPi * (c == 0 ? 110.0 : 165.0) * t) + 0.2 * std::sin (twoPi * 5000.0 * t);
            const double x = swell * tone + (burst ? 0.8 : 0.02) * n * (c == 0 ? 1.0 : 0.7);
            buffer.setSample (c, i, gap ? 0.0f : static_cast<float> (x));
        }
    }

    return buffer;
}

/** The soft-knee curve (knee 6 dB) in closed form, in double: the gain change in dB at a level. */
inline double curveDb (double levelDb, double thresholdDb, double ratio)
{
    const double over = levelDb - thresholdDb;
    const double slope = 1.0 / ratio - 1.0;

    if (over <= -3.0)
        return 0.0;

    if (over < 3.0)
        return slope * (over + 3.0) * (over + 3.0) / 12.0;

    return slope * over;
}

inline double toDb (double x)
{
    return 20.0 * std::log10 (std::abs (x));
}

/** Channel channelA of a and channel channelB of b hold the same samples. */
inline void expectIdentical (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b,
                             int channelB)
{
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int i = 0; i < a.getNumSamples(); ++i)
        ASSERT_EQ (a.getSample (channelA, i), b.getSample (channelB, i)) << "channel " << channelA << " sample " << i;
}

/** The gain the compressor applied at one sample, in dB. */
inline double gainAt (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int channel,
                      int index)
{
    return toDb (output.getSample (channel, index) / static_cast<double> (input.getSample (channel, index)));
}

} // namespace ko::tests::compressor
