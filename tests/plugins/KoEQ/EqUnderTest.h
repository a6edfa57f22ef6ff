#pragma once

// Drives the equaliser the way a host does: parameters set through the tree, audio through
// prepareToPlay and processBlock.

#include "EqResponse.h"
#include "PluginChecks.h"
#include "plugins/KoEQ/Processor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace ko::tests::koeq
{

class EqUnderTest
{
public:
    explicit EqUnderTest (double rate = 48000.0, int maximumBlockSize = 512)
        : sampleRate (rate)
    {
        processor.prepareToPlay (rate, maximumBlockSize);
    }

    /** Sets a parameter by its value in its own units, as a host gesture would. */
    void set (const juce::String& id, float value) { setParameter (processor, id, value); }

    void set (const EqSettings& s)
    {
        set ("hpf", s.hpf);
        set ("lowGain", s.lowGain);
        set ("midGain", s.midGain);
        set ("midFreq", s.midFreq);
        set ("highGain", s.highGain);
    }

    void setBypass (bool on) { processor.getBypassParameter()->setValueNotifyingHost (on ? 1.0f : 0.0f); }

    /** The values the processor reads (the tree's, after snapping to each parameter's step). */
    EqSettings settings()
    {
        auto& apvts = processor.getStateManager().apvts;
        const auto value = [&apvts] (const char* id) { return apvts.getRawParameterValue (id)->load(); };
        return { value ("hpf"), value ("lowGain"), value ("midGain"), value ("midFreq"), value ("highGain") };
    }

    /** Runs the buffer through the processor in host calls of blockSize samples. */
    void run (juce::AudioBuffer<float>& buffer, int blockSize)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const int n = std::min (blockSize, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            processor.processBlock (block, midi);
        }
    }

    double sampleRate;
    ko::plugins::koeq::Processor processor;
};

/** Uniform noise in [-amplitude, amplitude] on every channel, each channel its own sequence. */
inline juce::AudioBuffer<float> noiseBuffer (int channels, int samples, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, dist (rng));

    return buffer;
}

/** True when both channels' samples have the same bits. */
inline bool sameBits (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB,
                      int first, int count)
{
    return std::memcmp (a.getReadPointer (channelA, first), b.getReadPointer (channelB, first),
                        sizeof (float) * static_cast<size_t> (count)) == 0;
}

} // namespace ko::tests::koeq
