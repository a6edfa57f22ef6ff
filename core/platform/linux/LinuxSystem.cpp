/*
 * Thin wrappers over POSIX and Linux calls for clocks and ids. The thread id comes from gettid,
 * the same number /proc lists for each task.
 */
#include "core/platform/Platform.h"

#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace ko::core::platform
{

std::uint64_t tickMs()
{
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    // Nanoseconds are truncated to whole milliseconds. Example: 12 s and 345678901 ns give 12345
    // ms.
    return static_cast<std::uint64_t> (now.tv_sec) * 1000u + static_cast<std::uint64_t> (now.tv_nsec / 1000000);
}

TimeOfDay localTimeOfDay()
{
    timeval now {};
    gettimeofday (&now, nullptr);

    tm local {};
    localtime_r (&now.tv_sec, &local);

    return { local.tm_hour, local.tm_min, local.tm_sec, static_cast<int> (now.tv_usec / 1000) };
}

std::uint32_t processId()
{
    return static_cast<std::uint32_t> (getpid());
}

std::uint64_t currentThreadId()
{
    return static_cast<std::uint64_t> (syscall (SYS_gettid));
}

} // namespace ko::core::platform
