#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace ko::core
{

/** The module's session log, heartbeats and counters of live processors and open editors.

    One per module (a function-local static that is never destroyed). The log lives in
    <application data>/De Zarir/diag/<plugin>-<pid>.log; every line carries the local time and
    the writing thread's id and is flushed at once. Without an application-data folder nothing is
    written. The audio thread only ever stores its heartbeat. */
class Diagnostics
{
public:
    /** The module's one instance, created on first use. */
    static Diagnostics& instance();

    /** Formats (printf-style, cut to 511 characters) and writes one line. Never on the audio thread. */
    void log (const char* format, ...)
#if defined(__GNUC__)
        __attribute__ ((format (printf, 2, 3)))
#endif
        ;

    /** Opens the session log for the first processor of the module; the caller holds logMutex. */
    void openSession();

    /** Writes one line with time and thread id; the caller holds logMutex. */
    void writeLine (const char* text);

    /** Starts the freeze watchdog unless one runs; called for every new processor. */
    void startWatchdog();

    /** Counts one processor less and stops the watchdog with the last one. */
    void stopWatchdog();

    /** Stores the current tick as the audio heartbeat: one clock read and one relaxed store. */
    void beatAudio() noexcept;

    /** Stores the current tick as the UI heartbeat. */
    void beatUi() noexcept;

    static constexpr std::size_t maxLineLength = 511;
    static constexpr long rollOverBytes = 8 * 1024 * 1024;

    std::mutex logMutex;
    std::FILE* file = nullptr;
    std::string pluginName;
    std::string logPath;
    std::string diagDir;
    std::atomic<std::uint64_t> uiHeartbeatMs { 0 };
    std::atomic<std::uint64_t> audioHeartbeatMs { 0 };
    std::atomic<int> editorsOpen { 0 };
    std::atomic<int> processorInstances { 0 };
    std::mutex watchdogMutex;
    std::thread watchdog;

private:
    Diagnostics() = default;
};

} // namespace ko::core
