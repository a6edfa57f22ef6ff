#pragma once

#include <algorithm>

namespace ko::gui
{

/** The seconds a meter's ballistics advance on a timer tick at nowMs (milliseconds), measured from
    lastTickMs, which then moves to nowMs. The gap counts as at least 1 ms and at most 100 ms, so a
    stalled message thread does not make the display jump, nor do two ticks in a burst freeze it. */
inline float meterTickSeconds (double& lastTickMs, double nowMs) noexcept
{
    const double gapMs = std::clamp (nowMs - lastTickMs, 1.0, 100.0);
    lastTickMs = nowMs;
    return static_cast<float> (gapMs * 0.001);
}

} // namespace ko::gui
