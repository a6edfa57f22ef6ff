#include "core/dsp/MeterSource.h"

#include "core/dsp/AtomicExtremes.h"

#include <algorithm>
#include <cmath>

namespace ko::core
{
namespace
{
struct ChannelLevels
{
    float magnitude = 0.0f;
    float rms = 0.0f;
};

/** The largest absolute sample and the RMS level of one channel in a single pass. Squares are
    formed in single precision and summed in double precision, in four running sums so that the
    additions do not wait on each other; the square root is taken in double. */
ChannelLevels measureChannel (const float* samples, int numSamples) noexcept
{
    constexpr int lanes = 4;
    float largest[lanes] {};
    double sums[lanes] {};
    int i = 0;

    for (; i + lanes <= numSamples; i += lanes)
    {
        for (int j = 0; j < lanes; ++j)
        {
            const float x = samples[i + j];
            largest[j] = std::max (largest[j], std::abs (x));
            sums[j] += static_cast<double> (x * x);
        }
    }

    for (; i < numSamples; ++i)
    {
        const float x = samples[i];
        largest[0] = std::max (largest[0], std::abs (x));
        sums[0] += static_cast<double> (x * x);
    }

    const float magnitude = std::max (std::max (largest[0], largest[1]), std::max (largest[2], largest[3]));
    const double sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    return { magnitude, static_cast<float> (std::sqrt (sum / numSamples)) };
}
} // namespace

void MeterSource::measure (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();

    // A buffer marked clear, or an empty one, reads 0.
    if (buffer.hasBeenCleared() || numSamples < 1)
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto levels = measureChannel (buffer.getReadPointer (c), numSamples);

        raiseTo (peak[c], levels.magnitude);
        raiseTo (rms[c], levels.rms);

        if (levels.magnitude > 1.0f)
            clip.store (true, std::memory_order_relaxed);
    }
}

} // namespace ko::core
