#pragma once

// Every version of a processor's hot loops (SimdLevel.h) against the plain one, on the same input:
// the versions may differ only by rounding.

#include "core/ProcessorBase.h"
#include "core/dsp/simd/SimdLevel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ko::tests
{

/** Renders input through a fresh processor from make() at each level this processor supports, in
    blocks of blockSize, and returns the largest difference of any output sample from the plain
    level's. The level limit is put back as it was. */
template <typename Make>
float largestDifferenceFromPlainLevel (Make make, const juce::AudioBuffer<float>& input, double sampleRate,
                                       int blockSize)
{
    using ko::core::simd::Level;
    const Level before = ko::core::simd::activeLevel();

    const auto render = [&] (Level level)
    {
        ko::core::simd::limitLevel (level);
        std::unique_ptr<ko::core::ProcessorBase> processor = make();
        processor->prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> output (input);
        juce::MidiBuffer midi;

        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start,
                                            std::min (blockSize, output.getNumSamples() - start));
            processor->processBlock (block, midi);
        }

        return output;
    };

    const auto plain = render (Level::scalar);
    float largest = 0.0f;

    for (const auto level : { Level::sse, Level::avx2 })
    {
        if (static_cast<int> (level) > static_cast<int> (ko::core::simd::supportedLevel()))
            break;

        const auto other = render (level);

        for (int c = 0; c < plain.getNumChannels(); ++c)
            for (int i = 0; i < plain.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (other.getSample (c, i) - plain.getSample (c, i)));
    }

    ko::core::simd::limitLevel (before);
    return largest;
}

} // namespace ko::tests
