#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace ko::core
{

/** The click-free bypass: a 30 ms linear crossfade between the processed block and a dry copy.

    Per block, on the audio thread: pushDry() with the block as it arrives, then the processor's
    own processing, then mix() with the bypass state. When the processor has latency, the dry
    copy is delayed by the same number of samples so that the two paths stay aligned during the
    fade and while bypassed. Only the first two channels take part; further channels are left as
    the processor made them.

    All memory is sized in prepare(); pushDry() and mix() never allocate.
*/
class SmoothBypass
{
public:
    SmoothBypass() = default;

    /** Sets the ramp to floor (0.03 * sampleRate) samples and the crossfade to processed, sizes
        the dry buffer for maxBlockSize samples and empties the dry delay of latencySamples.
        The layout is always two channels, whatever numChannels says. */
    void prepare (double sampleRate, int numChannels, int latencySamples, int maxBlockSize);

    /** Stores the dry signal of the block as it arrives, delayed by the latency. At most the
        prepared maximum block size is stored. */
    void pushDry (const juce::AudioBuffer<float>& buffer) noexcept;

    /** Moves the crossfade toward dry (bypassed true) or processed (false) and blends the
        processed block in place with the dry copy. Settled on processed, the block is left
        untouched; settled on dry, it is replaced by the dry copy itself, so nothing of the
        processed signal (not even a NaN) gets through a full bypass. */
    void mix (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;

    /** The crossfade position: 1 is processed only, 0 dry only. */
    const juce::SmoothedValue<float>& getGain() const noexcept { return gain; }

    /** The dry copy of the last block handed to pushDry(). */
    const juce::AudioBuffer<float>& getDryBuffer() const noexcept { return dryBuffer; }

    /** The dry delay in samples. */
    int getLatency() const noexcept { return latency; }

private:
    static constexpr int numRings = 2;

    /** Blends the samples of a ramp in progress and returns how many it blended. */
    int blendRamp (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    juce::SmoothedValue<float> gain { 1.0f };
    juce::AudioBuffer<float> dryBuffer;
    std::vector<std::vector<float>> delayLines;
    int latency = 0;
};

} // namespace ko::core
