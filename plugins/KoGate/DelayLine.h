#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ko::plugins::kogate
{

/** A fixed delay of a few channels: each sample leaves exactly `length` samples after it went in.

    The gate's lookahead: the audio passes through it while the detector sees the input as it
    arrives, so the gain can move before the sound that caused it. One ring per channel, each
    with its own position, so a channel that is not processed in a block keeps its place.

    Memory is sized in prepare(); processing never allocates.
*/
class DelayLine
{
public:
    /** Sets the delay to max (delaySamples, 0) and gives numChannels rings of max (length, 1)
        zeros, all positions at 0. */
    void prepare (int numChannels, int delaySamples);

    /** Returns the sample written `length` steps earlier on that channel (0 during the first
        `length` steps after prepare()) and stores x in its place. With a length of 0, or a channel
        without a ring, x comes back unchanged. */
    float process (int channel, float x) noexcept
    {
        if (length == 0 || !hasRing (channel))
            return x;

        auto& ring = rings[static_cast<std::size_t> (channel)];
        auto& position = positions[static_cast<std::size_t> (channel)];
        const float y = ring[static_cast<std::size_t> (position)];
        ring[static_cast<std::size_t> (position)] = x;
        position = position + 1 == length ? 0 : position + 1;
        return y;
    }

    /** Delays numSamples samples of one channel in place: the same results as process() on each of
        them in order, done as runs of swaps up to the ring's end. */
    void processBlock (int channel, float* samples, int numSamples) noexcept
    {
        if (length == 0 || !hasRing (channel))
            return;

        float* const ring = rings[static_cast<std::size_t> (channel)].data();
        int& position = positions[static_cast<std::size_t> (channel)];

        for (int i = 0; i < numSamples;)
        {
            const int run = std::min (numSamples - i, length - position);
            std::swap_ranges (samples + i, samples + i + run, ring + position);
            i += run;
            position += run;

            if (position == length)
                position = 0;
        }
    }

    /** The ring of a channel, for loops that delay samples themselves (each sample written where
        it is read, the position then moved on by one and wrapped at `length`): null when there is
        no delay or no ring for the channel. */
    float* ringOf (int channel) noexcept
    {
        return length > 0 && hasRing (channel) ? rings[static_cast<std::size_t> (channel)].data() : nullptr;
    }

    /** The read-and-write position of a channel's ring (0 without a ring). */
    int positionOf (int channel) const noexcept
    {
        return hasRing (channel) ? positions[static_cast<std::size_t> (channel)] : 0;
    }

    /** Moves a channel's position, as a loop working on ringOf() left it; without a ring, nothing. */
    void setPosition (int channel, int position) noexcept
    {
        if (hasRing (channel))
            positions[static_cast<std::size_t> (channel)] = position;
    }

    /** Zeroes every ring that holds a NaN or an infinity, and says whether any did. Such a sample
        would otherwise still leave the delay after the input has become finite again. */
    bool resetIfNonFinite() noexcept;

    /** One ring of samples per channel. */
    std::vector<std::vector<float>> rings;

    /** The read-and-write position of each ring. */
    std::vector<int> positions;

    /** The delay in samples; 0 means no delay. */
    int length = 0;

private:
    bool hasRing (int channel) const noexcept
    {
        return static_cast<std::size_t> (static_cast<unsigned int> (channel)) < rings.size();
    }
};

} // namespace ko::plugins::kogate
