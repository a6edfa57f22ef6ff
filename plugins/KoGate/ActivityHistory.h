#pragma once

#include <array>

namespace ko::plugins::kogate
{

/** What the gate activity view shows, worked out from the gate's lowest gain and the time of each
    timer tick: a displayed gain that falls at once to a new lowest gain and rises back at 320 dB per
    second, and its openness (1 at 0 dB, 0 at -80 dB and below) kept once per 20 ms for four seconds.

    A plain value type on the message thread; time comes in as an argument, so it runs the same in a
    test as on the view's timer. */
class ActivityHistory
{
public:
    /** Entries of the history: 200 of 20 ms hold four seconds. */
    static constexpr int size = 200;
    static constexpr float entrySeconds = 0.02f;

    /** How fast the display rises toward an opening gate. */
    static constexpr float riseDbPerSecond = 320.0f;

    /** The gain shown as fully closed. */
    static constexpr float closedDb = -80.0f;

    /** Pushing ticks without a visible change that still repaint, so that the last change scrolls
        out of the four seconds before the view falls silent. */
    static constexpr int idleTicksRepainted = 200;

    /** Where the idle count stops: a steady display can sit for years without the count wrapping
        round into the repainting range. A new history starts here, idle since long ago. */
    static constexpr int idleTicksLimit = 1000000;

    /** An empty (all closed) history with the display at -80 dB; startMs is the time of the
        previous tick for the first one. */
    explicit ActivityHistory (double startMs) noexcept;

    /** One tick at nowMs (milliseconds) with the lowest gain in dB since the previous tick. The time
        step counts as 1 to 100 ms whatever the clock says, so a stalled message thread pushes at
        most five entries. Says whether the curve changed enough to be repainted. */
    bool advance (double nowMs, float lowestGainDb) noexcept;

    /** The displayed gain in dB. */
    float getDisplayDb() const noexcept { return displayDb; }

    /** Openness of a gain in dB: 1 at 0 dB, 0 at -80 dB and below. */
    static float opennessOf (float gainDb) noexcept;

    /** The entry of that age order: 0 is the oldest, size - 1 the newest. */
    float entry (int oldestFirst) const noexcept;

    /** Pushing ticks since the openness last moved by more than 0.004, at most idleTicksLimit. */
    int getIdleTicks() const noexcept { return idleTicks; }

private:
    std::array<float, size> history {};
    int writeIndex = 0;
    int idleTicks = idleTicksLimit;
    float displayDb = closedDb;
    float lastShown = 0.0f;
    float pushAccumulator = 0.0f;
    double lastTickMs;
};

} // namespace ko::plugins::kogate
