/*
 * Turns the gate's lowest gain per timer tick into a display gain that falls at once and rises
 * slowly, and into a ring of its openness values, with one entry pushed for every 20 ms of ticked
 * time.
 */
#include "ActivityHistory.h"

#include <algorithm>
#include <cmath>

namespace ko::plugins::kogate
{

namespace
{
/** The smallest move of the openness that repaints at once. */
constexpr float visibleStep = 0.004f;

/** No gain of the system lies below this; it keeps the display finite whatever it is handed. */
constexpr float lowestGainDb = -120.0f;
} // namespace

ActivityHistory::ActivityHistory (double startMs) noexcept
    : lastTickMs (startMs)
{
}

float ActivityHistory::opennessOf (float gainDb) noexcept
{
    // For example, -40 dB gives 1 - (-40 / -80) = 0.5; gains above 0 dB clamp to 1.
    return std::clamp (1.0f - gainDb / closedDb, 0.0f, 1.0f);
}

float ActivityHistory::entry (int oldestFirst) const noexcept
{
    // writeIndex is the next slot to overwrite, so it holds the oldest entry.
    return history[static_cast<size_t> ((writeIndex + oldestFirst) % size)];
}

bool ActivityHistory::advance (double nowMs, float lowestGain) noexcept
{
    const double stepMs = std::clamp (nowMs - lastTickMs, 1.0, 100.0);
    lastTickMs = nowMs;
    const auto step = static_cast<float> (stepMs * 0.001);

    // At a 33 ms tick the display rises 10.56 dB, but never above the new lowest gain nor below
    // -120 dB.
    displayDb = std::max (std::min (displayDb + step * riseDbPerSecond, lowestGain), lowestGainDb);
    const float openness = opennessOf (displayDb);

    bool pushed = false;
    pushAccumulator += step;

    while (pushAccumulator >= entrySeconds)
    {
        pushAccumulator -= entrySeconds;
        history[static_cast<size_t> (writeIndex)] = openness;
        writeIndex = (writeIndex + 1) % size;
        pushed = true;
    }

    if (std::abs (openness - lastShown) > visibleStep)
    {
        idleTicks = 0;
        lastShown = openness;
        return true;
    }

    if (!pushed)
        return false;

    // After a visible change, 200 more pushing ticks repaint, and each of them scrolls at least
    // one entry out.
    idleTicks = std::min (idleTicks + 1, idleTicksLimit);

    if (idleTicks > idleTicksRepainted)
        return false;

    lastShown = openness;
    return true;
}

} // namespace ko::plugins::kogate
