#include "core/dsp/SmoothBypass.h"

#include <algorithm>

namespace ko::core
{

void SmoothBypass::prepare (double sampleRate, int numChannels, int latencySamples, int maxBlockSize)
{
    // The crossfader always keeps two channels: the processors pass 2, and mono blocks use the first.
    juce::ignoreUnused (numChannels);

    latency = std::max (latencySamples, 0);

    gain.reset (sampleRate, 0.03);
    gain.setCurrentAndTargetValue (1.0f);

    dryBuffer.setSize (numRings, std::max (maxBlockSize, 0));

    delayLines.resize (numRings);
    for (auto& ring : delayLines)
        ring.assign (static_cast<std::size_t> (latency), 0.0f);
}

void SmoothBypass::pushDry (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = std::min (buffer.getNumChannels(), static_cast<int> (delayLines.size()));
    const int numSamples = std::min (buffer.getNumSamples(), dryBuffer.getNumSamples());

    for (int c = 0; c < numChannels; ++c)
    {
        const float* input = buffer.getReadPointer (c);
        float* dry = dryBuffer.getWritePointer (c);

        if (latency == 0)
        {
            std::copy_n (input, numSamples, dry);
            continue;
        }

        // The ring holds the last `latency` samples in order, oldest first, so that the block's dry
        // copy is the ring followed by the block's start, in at most three copies.
        float* ring = delayLines[static_cast<std::size_t> (c)].data();

        if (numSamples >= latency)
        {
            std::copy_n (ring, latency, dry);
            std::copy_n (input, numSamples - latency, dry + latency);
            std::copy_n (input + numSamples - latency, latency, ring);
        }
        else
        {
            std::copy_n (ring, numSamples, dry);
            std::copy (ring + numSamples, ring + latency, ring);
            std::copy_n (input, numSamples, ring + latency - numSamples);
        }
    }
}

void SmoothBypass::mix (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    gain.setTargetValue (bypassed ? 0.0f : 1.0f);

    if (!gain.isSmoothing() && gain.getTargetValue() >= 1.0f)
        return;

    const int numChannels = std::min (buffer.getNumChannels(), static_cast<int> (delayLines.size()));
    const int numSamples = std::min (buffer.getNumSamples(), dryBuffer.getNumSamples());

    const int rampSamples = blendRamp (buffer, numChannels, numSamples);

    // Settled on dry: the dry copy itself, so that a NaN or infinity in the processed signal
    // cannot leak through as 0 * NaN. Settled on processed: the samples are already right.
    if (rampSamples < numSamples && gain.getTargetValue() < 1.0f)
        for (int c = 0; c < numChannels; ++c)
            std::copy_n (dryBuffer.getReadPointer (c, rampSamples), numSamples - rampSamples,
                         buffer.getWritePointer (c, rampSamples));
}

int SmoothBypass::blendRamp (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    float* out[numRings] {};
    const float* dry[numRings] {};

    for (int c = 0; c < numChannels; ++c)
    {
        out[c] = buffer.getWritePointer (c);
        dry[c] = dryBuffer.getReadPointer (c);
    }

    int i = 0;

    while (i < numSamples && gain.isSmoothing())
    {
        const float g = gain.getNextValue();

        // The last step of a ramp lands exactly on the target: from that sample on it is settled.
        if (!gain.isSmoothing())
            break;

        for (int c = 0; c < numChannels; ++c)
            out[c][i] = (1.0f - g) * dry[c][i] + g * out[c][i];

        ++i;
    }

    return i;
}

} // namespace ko::core
