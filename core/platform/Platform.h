#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

/** The few operating-system services the core needs, behind one interface.
    Each platform has its own implementation file; callers never include system headers. */
namespace ko::core::platform
{

/** The user's application-data folder: "APPDATA" when set and not empty, else the system's
    own per-user folder when it exists. Empty when there is none, so that no path is ever built on
    an empty base. The folder is not created. */
std::optional<juce::File> applicationDataFolder();

/** Milliseconds of a monotonic 64-bit clock (never wraps, never goes back). */
std::uint64_t tickMs();

/** Local wall-clock time of day, as written in log lines. */
struct TimeOfDay
{
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

TimeOfDay localTimeOfDay();

/** Id of this process. */
std::uint32_t processId();

/** System-wide id of the calling thread (the same id the thread listing reports). */
std::uint64_t currentThreadId();

} // namespace ko::core::platform
