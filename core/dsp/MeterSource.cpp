#include "core/dsp/MeterSource.h"

#include <algorithm>

namespace ko::core
{
namespace
{
/** Stores value unless the reading already holds at least as much. A failed exchange reloads the
    newer reading (perhaps a 0 the meter just took) and tries again, so nothing is lost. */
void raiseTo (std::atomic<float>& reading, float value) noexcept
{
    float held = reading.load (std::memory_order_relaxed);

    while (value > held)
        if (reading.compare_exchange_weak (held, value, std::memory_order_relaxed))
            break;
}
} // namespace

void MeterSource::measure (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();

    for (int c = 0; c < numChannels; ++c)
    {
        // Both read 0 from a buffer marked clear.
        const float magnitude = buffer.getMagnitude (c, 0, numSamples);
        const float level = buffer.getRMSLevel (c, 0, numSamples);

        raiseTo (peak[c], magnitude);
        raiseTo (rms[c], level);

        if (magnitude > 1.0f)
            clip.store (true, std::memory_order_relaxed);
    }
}

} // namespace ko::core
