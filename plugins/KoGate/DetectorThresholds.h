#pragma once

#include <limits>

namespace ko::plugins::kogate
{

/** The gate's two level tests, made on the detector's linear level instead of its decibels.

    The state machine asks only whether the level in dB (ko::core::decibels::fromLevel) lies above
    the threshold T, or below the hysteresis threshold T - 4 dB. Since that conversion never
    decreases as the level grows, each test splits the levels at one float: the lowest level that
    passes. setThreshold() finds those two floats by bisection over the conversion itself, so the
    decisions are exactly those of comparing decibels, for every level, while the sample loop needs
    no logarithm. With thresholds above -120 dB, a NaN level decides like silence, as the
    conversion reads it.
*/
class DetectorThresholds
{
public:
    /** Sets T and recomputes both levels; does nothing when T is unchanged. */
    void setThreshold (float thresholdDb) noexcept;

    /** True when fromLevel (level) > T: the level opens a closed gate. */
    bool isAbove (float level) const noexcept { return level >= openLevel; }

    /** True when fromLevel (level) < T - 4 dB: the level lets an open gate start its hold. */
    bool isBelowHysteresis (float level) const noexcept { return !(level >= hysteresisLevel); }

    /** The lowest level whose decibels exceed limitDb; minus infinity when every level's do,
        NaN when none do. */
    static float lowestLevelAbove (float limitDb) noexcept;

    /** The lowest level whose decibels reach limitDb; minus infinity when every level's do,
        NaN when none do. */
    static float lowestLevelReaching (float limitDb) noexcept;

    /** The threshold T in dB the levels were computed for (NaN until the first setThreshold()). */
    float thresholdDb = std::numeric_limits<float>::quiet_NaN();

    /** The lowest level that opens: lowestLevelAbove (T). */
    float openLevel = 0.0f;

    /** The lowest level that is not below the hysteresis threshold: lowestLevelReaching (T - 4). */
    float hysteresisLevel = 0.0f;
};

} // namespace ko::plugins::kogate
