#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace ko::core
{

/** Level readings carried from the audio thread to a level meter without locks.

    The audio thread calls measure() once per block; each reading only grows until the meter
    takes it, so no block's peak is lost however many blocks pass between two meter frames.
    The meter reads the atomics directly: it takes peak and rms by exchanging them with 0 and
    clears clip when the user clicks it. Values are linear amplitudes of channels 0 and 1.
*/
class MeterSource
{
public:
    MeterSource() = default;

    /** Raises the readings of channels 0 and 1 to this block's magnitude and RMS level and sets
        clip when a magnitude exceeds 1.0. Further channels are not measured, and with a mono
        block channel 1 keeps what it held. A buffer marked clear reads 0. */
    void measure (const juce::AudioBuffer<float>& buffer) noexcept;

    /** Largest block magnitude (absolute sample value) per channel since the meter last took it. */
    std::atomic<float> peak[2] { 0.0f, 0.0f };

    /** Largest block RMS level per channel since the meter last took it. */
    std::atomic<float> rms[2] { 0.0f, 0.0f };

    /** A block magnitude above 1.0 has been seen since the meter was last clicked. */
    std::atomic<bool> clip { false };
};

} // namespace ko::core
