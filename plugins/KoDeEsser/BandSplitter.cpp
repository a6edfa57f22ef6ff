#include "BandSplitter.h"

#include "core/dsp/StateVariableFilterLanes.h"

#include <algorithm>
#include <initializer_list>

namespace ko::plugins::kodeesser
{
namespace
{
using ko::core::StateVariableFilter;
using ko::core::StateVariableFilterLanes;

void tune (StateVariableFilter& filter, StateVariableFilter::Type type, float cutoffHz) noexcept
{
    filter.type = type;
    filter.cutoffHz = cutoffHz;
    filter.q = BandSplitter::butterworthQ;
    filter.gainDb = 0.0f;
    filter.updateCoefficients();
}
} // namespace

void BandSplitter::prepare (double sampleRate)
{
    for (auto* filter : { &lowPass1, &lowPass2, &highPass1, &highPass2 })
        filter->prepare (sampleRate, 2);

    setFrequency (1000.0f);
}

void BandSplitter::setFrequency (float frequencyHz) noexcept
{
    // All four filters share one sample rate; the upper limit keeps the corner below Nyquist.
    const auto highest = static_cast<float> (0.49 * lowPass1.sampleRate);
    const float cutoffHz = frequencyHz < 5.0f ? 5.0f : std::min (highest, frequencyHz);

    tune (lowPass1, StateVariableFilter::Type::LowPass, cutoffHz);
    tune (lowPass2, StateVariableFilter::Type::LowPass, cutoffHz);
    tune (highPass1, StateVariableFilter::Type::HighPass, cutoffHz);
    tune (highPass2, StateVariableFilter::Type::HighPass, cutoffHz);
}

void BandSplitter::reset() noexcept
{
    for (auto* filter : { &lowPass1, &lowPass2, &highPass1, &highPass2 })
        filter->reset();
}

bool BandSplitter::resetIfNonFinite() noexcept
{
    bool anyReset = false;

    for (auto* filter : { &lowPass1, &lowPass2, &highPass1, &highPass2 })
        anyReset = filter->resetIfNonFinite() || anyReset;

    return anyReset;
}

void BandSplitter::split (const float* left, const float* right, float* bands, int numSamples) noexcept
{
    using Math = StateVariableFilterLanes::Math;

    const bool stereo = right != nullptr;
    const float* const rightInput = stereo ? right : left;

    // One section of each band side by side: lanes 0 and 1 the low band, lanes 2 and 3 the high
    // band. The second sections take the first sections' outputs lane for lane.
    StateVariableFilterLanes first (&lowPass1, &highPass1, stereo);
    StateVariableFilterLanes second (&lowPass2, &highPass2, stereo);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = Math::set (left[i], rightInput[i], left[i], rightInput[i]);
        Math::store (bands + 4 * i, second.step (first.step (x)));
    }

    first.store (&lowPass1, &highPass1, stereo);
    second.store (&lowPass2, &highPass2, stereo);
}

} // namespace ko::plugins::kodeesser
