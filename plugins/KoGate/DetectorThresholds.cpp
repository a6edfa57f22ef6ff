#include "DetectorThresholds.h"

#include "core/BitCast.h"
#include "core/dsp/Decibels.h"

#include <cstdint>
#include <limits>

namespace ko::plugins::kogate
{
namespace
{
float floatFromBits (std::uint32_t bits) noexcept
{
    return ko::core::bitCast<float> (bits);
}

/** The lowest non-negative level for which passes (fromLevel (level)) holds, given that it holds
    for a level whenever it holds for any lower one. Non-negative floats are ordered like their bit
    patterns, so a bisection over the patterns from 0 to infinity finds the edge in 31 steps.
    Minus infinity when even 0 passes (so does any level), NaN when not even infinity does. */
template <typename Test>
float lowestPassingLevel (Test passes) noexcept
{
    auto passesAt = [&passes] (std::uint32_t bits)
    { return passes (ko::core::decibels::fromLevel (floatFromBits (bits))); };

    std::uint32_t failing = 0;           // 0.0f
    std::uint32_t passing = 0x7f800000u; // +infinity

    if (passesAt (failing))
        return -std::numeric_limits<float>::infinity();

    if (!passesAt (passing))
        return std::numeric_limits<float>::quiet_NaN();

    while (passing - failing > 1)
    {
        const std::uint32_t middle = failing + (passing - failing) / 2;

        if (passesAt (middle))
            passing = middle;
        else
            failing = middle;
    }

    return floatFromBits (passing);
}
} // namespace

void DetectorThresholds::setThreshold (float newThresholdDb) noexcept
{
    if (newThresholdDb == thresholdDb)
        return;

    thresholdDb = newThresholdDb;
    openLevel = lowestLevelAbove (newThresholdDb);
    hysteresisLevel = lowestLevelReaching (newThresholdDb - 4.0f);
}

float DetectorThresholds::lowestLevelAbove (float limitDb) noexcept
{
    return lowestPassingLevel ([limitDb] (float levelDb) { return levelDb > limitDb; });
}

float DetectorThresholds::lowestLevelReaching (float limitDb) noexcept
{
    return lowestPassingLevel ([limitDb] (float levelDb) { return levelDb >= limitDb; });
}

} // namespace ko::plugins::kogate
