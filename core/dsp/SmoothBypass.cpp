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

    positions.assign (numRings, 0);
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

        // Each sample leaves the ring exactly `latency` samples after it went in. Done in runs up
        // to the ring's end, which read and write the same positions as a sample-by-sample pass.
        float* ring = delayLines[static_cast<std::size_t> (c)].data();
        int& position = positions[static_cast<std::size_t> (c)];

        for (int i = 0; i < numSamples;)
        {
            const int run = std::min (numSamples - i, latency - position);
            std::copy_n (ring + position, run, dry + i);
            std::copy_n (input + i, run, ring + position);
            i += run;
            position += run;

            if (position == latency)
                position = 0;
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
