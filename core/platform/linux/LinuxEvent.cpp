/*
 * Implements the manual-reset event with a flag guarded by a mutex and a condition variable. Set
 * wakes all waiters, and reset only clears the flag.
 */
#include "core/platform/Platform.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ko::core::platform
{

struct Event::State
{
    std::mutex mutex;
    std::condition_variable changed;
    bool isSet = false;
};

Event::Event()
    : state (std::make_unique<State>())
{
}

Event::~Event() = default;

void Event::set()
{
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        state->isSet = true;
    }
    state->changed.notify_all();
}

void Event::reset()
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->isSet = false;
}

bool Event::wait (std::uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock (state->mutex);
    // The predicate returns at once when the event is already set and ignores spurious wake-ups. A
    // zero time-out just reports the flag.
    return state->changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return state->isSet; });
}

} // namespace ko::core::platform
