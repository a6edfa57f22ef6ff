#include "BandSplitter.h"

#include "core/dsp/StateVariableFilterLanes.h"

#include <initializer_list>

namespace ko::plugins::kodeesser
{
namespace
{
using ko::core::StateVariableFilter;
using ko::core::StateVariableFilterLanes;
} // namespace

void BandSplitter::prepare (double sampleRate)
{
    for (auto* filter : { &lowPass1, &lowPass2, &highPass1, &highPass2 })
        filter->prepare (sampleRate, 2);

    setFrequency (1000.0f);
}

void BandSplitter::setFrequency (float frequencyHz) noexcept
{
    using Type = StateVariableFilter::Type;

    // All four filters share one sample rate.
    const float cutoffHz = StateVariableFilter::clampCutoff (frequencyHz, lowPass1.sampleRate);

    lowPass1.setDesign (Type::LowPass, cutoffHz, butterworthQ, 0.0f);
    lowPass2.setDesign (Type::LowPass, cutoffHz, butterworthQ, 0.0f);
    highPass1.setDesign (Type::HighPass, cutoffHz, butterworthQ, 0.0f);
    highPass2.setDesign (Type::HighPass, cutoffHz, butterworthQ, 0.0f);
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
