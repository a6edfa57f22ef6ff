#include "core/dsp/DetectorHighPass.h"

#include <algorithm>

namespace ko::core
{
namespace
{
/** d = x + (d - x) * blend over n samples: the filtered signal in d blended with the input x. */
void blendInto (float* d, const float* x, float blend, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        d[i] = x[i] + (d[i] - x[i]) * blend;
}
} // namespace

void DetectorHighPass::prepare (double sampleRate, float frequencyHz)
{
    filter.prepare (sampleRate, 2);
    tune (frequencyHz);
    on = false;
    blend = frequencyHz > onAboveHz ? 1.0f : 0.0f;
    blendStep = static_cast<float> (1.0 / (blendSeconds * sampleRate));
}

void DetectorHighPass::beginBlock (float frequencyHz) noexcept
{
    const bool requested = frequencyHz > onAboveHz;

    if (requested)
    {
        // Switched on: start from rest rather than from whatever the filter held when it stopped.
        if (!on)
            filter.reset();

        tune (frequencyHz);
    }

    on = requested;
}

void DetectorHighPass::tune (float frequencyHz) noexcept
{
    filter.setDesign (StateVariableFilter::Type::HighPass,
                      StateVariableFilter::clampCutoff (frequencyHz, filter.sampleRate), q, 0.0f);
}

DetectorHighPass::Input DetectorHighPass::process (const float* left, const float* right, float* detectorLeft,
                                                   float* detectorRight, int numSamples) noexcept
{
    const bool stereo = right != nullptr;
    const float target = on ? 1.0f : 0.0f;

    // Off and faded out: the detector hears the input itself, and the filter stands still.
    if (blend == 0.0f && target == 0.0f)
        return { left, stereo ? right : left };

    const Input heard { detectorLeft, stereo ? detectorRight : detectorLeft };

    if (blend == target)
    {
        // Faded in: the whole stretch goes through the filter, a block at a time.
        std::copy_n (left, numSamples, detectorLeft);

        if (stereo)
        {
            std::copy_n (right, numSamples, detectorRight);
            filter.processBlock (detectorLeft, detectorRight, numSamples);
            blendInto (detectorRight, right, blend, numSamples);
        }
        else
        {
            filter.processBlock (0, detectorLeft, numSamples);
        }

        blendInto (detectorLeft, left, blend, numSamples);
        return heard;
    }

    // Fading: the blend takes one step per sample, and the filter runs while it is above 0.
    for (int i = 0; i < numSamples; ++i)
    {
        if (target > blend)
            blend = std::min (blend + blendStep, target);
        else if (target < blend)
            blend = std::max (blend - blendStep, target);

        const float x = left[i];

        if (blend > 0.0f)
        {
            const float h = filter.processSample (0, x);
            detectorLeft[i] = x + (h - x) * blend;

            if (stereo)
            {
                const float y = right[i];
                detectorRight[i] = y + (filter.processSample (1, y) - y) * blend;
            }
        }
        else
        {
            detectorLeft[i] = x;

            if (stereo)
                detectorRight[i] = right[i];
        }
    }

    return heard;
}

} // namespace ko::core
