/*
 * Keeps the four crossover filters in step: prepare, retuning, reset and the non-finite check each
 * act on all four. split copies their states into a lane bank, runs the kernel of the active SIMD
 * level on it and writes the states back. The load before and the store after are both needed,
 * because the kernel advances only the bank's copies.
 */
#include "BandSplitter.h"

#include "core/dsp/simd/FilterBank.h"

#include <initializer_list>

namespace ko::plugins::kodeesser
{
namespace
{
using ko::core::StateVariableFilter;
} // namespace

void BandSplitter::prepare (double sampleRate)
{
    for (auto* filter : { &lowPass1, &lowPass2, &highPass1, &highPass2 })
        filter->prepare (sampleRate, 2);

    // Gives the filters a design before any caller retunes them.
    setFrequency (1000.0f);
}

void BandSplitter::setFrequency (float frequencyHz) noexcept
{
    using Type = StateVariableFilter::Type;

    // All four filters share one sample rate.
    const float cutoffHz = StateVariableFilter::clampCutoff (frequencyHz, lowPass1.sampleRate);

    lowPass1.setDesign (Type::LowPass, cutoffHz, ko::core::StateVariableFilter::butterworthQ, 0.0f);
    lowPass2.setDesign (Type::LowPass, cutoffHz, ko::core::StateVariableFilter::butterworthQ, 0.0f);
    highPass1.setDesign (Type::HighPass, cutoffHz, ko::core::StateVariableFilter::butterworthQ, 0.0f);
    highPass2.setDesign (Type::HighPass, cutoffHz, ko::core::StateVariableFilter::butterworthQ, 0.0f);
}

void BandSplitter::reset() noexcept
{
    for (auto* filter : { &lowPass1, &lowPass2, &highPass1, &highPass2 })
        filter->reset();
}

bool BandSplitter::resetIfNonFinite() noexcept
{
    bool anyReset = false;

    // The call comes before the || so every filter is checked, even after one has already been
    // reset.
    for (auto* filter : { &lowPass1, &lowPass2, &highPass1, &highPass2 })
        anyReset = filter->resetIfNonFinite() || anyReset;

    return anyReset;
}

void BandSplitter::split (const float* left, const float* right, const Bands& bands, int numSamples) noexcept
{
    const bool stereo = right != nullptr;
    auto bank = loadBank (stereo);
    // Without a right channel, the left input feeds both channel lanes.
    deEssKernels().split (bank, left, stereo ? right : left, bands, numSamples);
    storeBank (bank, stereo);
}

ko::core::simd::FilterBank BandSplitter::loadBank (bool stereo) const noexcept
{
    // Two lanes per filter (left, right), with the first sections before the second ones, matching
    // the kernels' lanes 0 to 3 and 4 to 7.
    const StateVariableFilter* const filters[] { &lowPass1, &highPass1, &lowPass2, &highPass2 };
    return ko::core::simd::loadFilterBank (filters, stereo);
}

void BandSplitter::storeBank (const ko::core::simd::FilterBank& bank, bool stereo) noexcept
{
    StateVariableFilter* const filters[] { &lowPass1, &highPass1, &lowPass2, &highPass2 };
    ko::core::simd::storeFilterBank (bank, filters, stereo);
}

} // namespace ko::plugins::kodeesser
