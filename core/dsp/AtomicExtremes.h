#pragma once

#include <atomic>

namespace ko::core
{

/** Raises an atomic to value unless it already holds at least that much. Lock-free: a writer
    that loses a race sees the newer value and tries again only while it is still smaller, so a
    reader's exchange with 0 never loses a value that arrives meanwhile. */
inline void raiseTo (std::atomic<float>& target, float value) noexcept
{
    float current = target.load (std::memory_order_relaxed);

    while (value > current && !target.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}

/** Lowers an atomic to value unless it already holds at most that much (the gain-reduction pair). */
inline void lowerTo (std::atomic<float>& target, float value) noexcept
{
    float current = target.load (std::memory_order_relaxed);

    while (value < current && !target.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}

} // namespace ko::core
