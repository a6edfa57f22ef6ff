#include "core/dsp/MeterSource.h"

#include "core/dsp/AtomicExtremes.h"

#include <algorithm>

namespace ko::core
{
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
