#pragma once

#include "core/dsp/GainComputer.h"

#include <algorithm>

namespace ko::plugins::kocompressor
{

/** Width in dB of the compressor's soft knee, centred on the threshold. */
inline constexpr float kneeDb = 6.0f;

/** The compressor's static gain curve for its threshold and ratio parameters: the 6 dB soft knee,
    with a ratio below 1 taken as 1 so that the curve never raises the level. The processor and the
    transfer-curve view both take their curve from here, so the display shows the curve the audio
    goes through. */
inline ko::core::GainComputer staticCurve (float thresholdDb, float ratio) noexcept
{
    return { thresholdDb, std::max (ratio, 1.0f), kneeDb };
}

} // namespace ko::plugins::kocompressor
