#include "core/platform/Platform.h"

#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace ko::core::platform
{

std::optional<juce::File> applicationDataFolder()
{
    if (const char* appData = std::getenv ("APPDATA"); appData != nullptr && *appData != 0)
    {
        const juce::String path = juce::String::fromUTF8 (appData);
        return juce::File::isAbsolutePath (path) ? juce::File (path)
                                                 : juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    // Like the shell's special-folder lookup on Windows: the system's folder counts only when it exists.
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    if (folder.getFullPathName().isEmpty() || folder == juce::File ("/") || !folder.isDirectory())
        return std::nullopt;

    return folder;
}

std::uint64_t tickMs()
{
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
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
