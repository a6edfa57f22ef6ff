#pragma once

#include "core/platform/Platform.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ko::core
{

/** The module's session log, heartbeats, counters of live processors and open editors, and the
    freeze watchdog.

    One per module (a function-local static that is never destroyed). The log lives in
    <application data>/De Zarir/diag/<plugin>-<pid>.log; every line carries the local time and
    the writing thread's id and is flushed at once. Without an application-data folder nothing is
    written. The audio thread only ever stores its heartbeat.

    While the module has processors, a watchdog thread checks the UI heartbeat; when an editor is open
    and the heartbeat has not moved for too long, it logs the stack of every other thread and writes a
    dump file beside the log. */
class Diagnostics
{
public:
    /** How often the watchdog looks, how old the UI heartbeat must be to count as a freeze, and how long
        a freeze must go on before it is reported again. */
    struct Timings
    {
        std::uint32_t checkPeriodMs = 1000;
        std::uint64_t freezeAgeMs = 5000;
        std::uint64_t repeatMs = 30000;
    };

    /** The longest the watchdog waits for one thread to hand over its registers and stack. */
    static constexpr std::uint32_t captureTimeoutMs = 200;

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

    /** Starts the freeze watchdog unless one runs; called for every new processor. Never throws: a
        watchdog that cannot start is logged and the processor works on without it. */
    void startWatchdog();

    /** Counts one processor less and stops and joins the watchdog with the last one. */
    void stopWatchdog();

    /** The body of the watchdog thread: checks every period until stopEvent is set. */
    void watchdogLoop();

    /** Writes one captured thread's stack into the log, under logMutex. */
    void dumpStack (const platform::ThreadCapture& capture, const platform::SymbolResolver& symbols);

    /** Writes the freeze dump beside the log and logs its path; nothing without a session folder. */
    void writeMinidump (const std::vector<platform::ThreadCapture>& captures);

    /** Stores the current tick as the audio heartbeat: one clock read and one relaxed store. */
    void beatAudio() noexcept;

    /** Stores the current tick as the UI heartbeat. */
    void beatUi() noexcept;

    /** For tests only: replaces the timings while no watchdog runs; false (and no change) otherwise.
        A watchdog started later uses them. */
    bool setTimings (const Timings& newTimings);

    static constexpr std::size_t maxLineLength = 511;
    static constexpr long rollOverBytes = 8 * 1024 * 1024;
    static constexpr std::size_t maxStackFrames = platform::ThreadCapture::maxFrames;

    std::mutex logMutex;
    std::FILE* file = nullptr;
    std::string pluginName;
    std::string logPath;
    std::string diagDir;

    /** The editor beats before it counts itself open (and the watchdog reads the count first), so the
        watchdog never pairs a new editor with the heartbeat an earlier one left behind. */
    std::atomic<std::uint64_t> uiHeartbeatMs { 0 };
    std::atomic<std::uint64_t> audioHeartbeatMs { 0 };
    std::atomic<int> editorsOpen { 0 };
    std::atomic<int> processorInstances { 0 };

    std::mutex watchdogMutex;
    std::thread watchdog;
    std::unique_ptr<platform::Event> stopEvent; // created with the first start, kept for later ones
    bool symbolsInitialised = false;            // only the watchdog thread touches it

private:
    Diagnostics() = default;

    void checkForFreeze (platform::ThreadSampler& sampler, std::uint64_t& lastReportMs, bool& reported);
    void reportFreeze (std::uint64_t uiAgeMs, std::uint64_t audioAgeMs, int editors, platform::ThreadSampler& sampler);

    Timings timings; // written only while no watchdog runs, so the watchdog reads it without a lock
};

} // namespace ko::core
