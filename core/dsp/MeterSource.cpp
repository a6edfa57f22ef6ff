/*
 * Measures one block's per-channel peak and RMS, then merges them into the meter's atomics with
 * raiseTo, so a reading only grows until the meter exchanges it with 0.
 */
#include "core/dsp/MeterSource.h"

#include "core/dsp/AtomicExtremes.h"
#include "core/dsp/simd/CoreKernels.h"

#include <algorithm>
#include <cmath>

namespace ko::core
{

void MeterSource::measure (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();

    // A buffer marked clear, or an empty one, reads 0.
    if (buffer.hasBeenCleared() || numSamples < 1)
        return;

    const auto& kernels = simd::coreKernels();

    for (int c = 0; c < numChannels; ++c)
    {
        const auto levels = kernels.measureChannel (buffer.getReadPointer (c), numSamples);
        // numSamples is at least 1 here; for example, four samples of 0.5 give a sum of squares of
        // 1 and an RMS of 0.5.
        const auto rmsLevel = static_cast<float> (std::sqrt (levels.sumOfSquares / numSamples));

        raiseTo (peak[c], levels.magnitude);
        raiseTo (rms[c], rmsLevel);

        // The clip flag only ever turns on here; the meter clears it.
        if (levels.magnitude > 1.0f)
            clip.store (true, std::memory_order_relaxed);
    }
}

} // namespace ko::core
