#include "core/diagnostics/Diagnostics.h"

#include "core/platform/Platform.h"

#include <cstdarg>

namespace ko::core
{

Diagnostics& Diagnostics::instance()
{
    // Never destroyed: processors of a host may outlive static destruction order.
    static Diagnostics* const diagnostics = new Diagnostics();
    return *diagnostics;
}

void Diagnostics::log (const char* format, ...)
{
    char text[maxLineLength + 1];

    va_list arguments;
    va_start (arguments, format);
    std::vsnprintf (text, sizeof (text), format, arguments);
    va_end (arguments);

    const std::lock_guard<std::mutex> lock (logMutex);
    writeLine (text);
}

void Diagnostics::openSession()
{
    const auto appData = platform::applicationDataFolder();

    if (!appData.has_value())
        return;

    const auto folder = appData->getChildFile ("De Zarir").getChildFile ("diag");

    if (!folder.createDirectory())
        return;

    diagDir = folder.getFullPathName().toStdString();
    logPath = folder.getChildFile (juce::String (pluginName) + "-" + juce::String (platform::processId()) + ".log")
                  .getFullPathName()
                  .toStdString();
    file = std::fopen (logPath.c_str(), "a");
    writeLine ("=== session start ===");
}

void Diagnostics::writeLine (const char* text)
{
    if (file == nullptr)
        return;

    const auto time = platform::localTimeOfDay();
    std::fprintf (file, "%02d:%02d:%02d.%03d [t%5lu] %s\n", time.hour, time.minute, time.second, time.millisecond,
                  static_cast<unsigned long> (platform::currentThreadId()), text);
    std::fflush (file);

    if (std::ftell (file) > rollOverBytes)
    {
        std::fclose (file);
        file = std::fopen (logPath.c_str(), "w");
    }
}

void Diagnostics::startWatchdog() {}

void Diagnostics::stopWatchdog()
{
    processorInstances.fetch_sub (1);
}

void Diagnostics::beatAudio() noexcept
{
    audioHeartbeatMs.store (platform::tickMs(), std::memory_order_relaxed);
}

void Diagnostics::beatUi() noexcept
{
    uiHeartbeatMs.store (platform::tickMs(), std::memory_order_relaxed);
}

} // namespace ko::core
