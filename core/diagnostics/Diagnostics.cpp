#include "core/diagnostics/Diagnostics.h"

#include "core/PluginInfo.h"
#include "core/platform/Platform.h"

#include <algorithm>
#include <cstdarg>
#include <exception>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace ko::core
{

Diagnostics& Diagnostics::instance()
{
    // Never destroyed: processors of a host may outlive static destruction order.
    static Diagnostics* const diagnostics = []
    {
        auto* made = new Diagnostics();

#if defined(__SANITIZE_ADDRESS__)
        // The only pointer to it is in the module, which a host may unload before the leak checker
        // looks: it lives as long as the module by design.
        __lsan_ignore_object (made);
#endif
        return made;
    }();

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

    const auto folder = appData->getChildFile (vendorName).getChildFile ("diag");

    if (!folder.createDirectory())
        return;

    diagDir = folder.getFullPathName().toStdString();
    logPath = folder.getChildFile (juce::String (pluginName) + "-" + juce::String (platform::processId()) + ".log")
                  .getFullPathName()
                  .toStdString();
    file = platform::openFile (logPath, "a");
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
        file = platform::openFile (logPath, "w");
    }
}

void Diagnostics::startWatchdog()
{
    const std::lock_guard<std::mutex> lock (watchdogMutex);

    if (watchdog.joinable())
        return;

    // The host must never see an exception from here: without a watchdog the plug-in still works.
    try
    {
        if (stopEvent == nullptr)
            stopEvent = std::make_unique<platform::Event>();

        stopEvent->reset();
        watchdog = std::thread ([this] { watchdogLoop(); });
    }
    catch (const std::exception& e)
    {
        log ("watchdog not started: %s", e.what());
    }
}

void Diagnostics::stopWatchdog()
{
    if (processorInstances.fetch_sub (1) != 1)
        return;

    // Checked again under the lock: a processor constructed meanwhile keeps the watchdog running.
    const std::lock_guard<std::mutex> lock (watchdogMutex);

    if (processorInstances.load() == 0 && watchdog.joinable())
    {
        stopEvent->set();
        watchdog.join();
    }
}

bool Diagnostics::setTimings (const Timings& newTimings)
{
    const std::lock_guard<std::mutex> lock (watchdogMutex);

    if (watchdog.joinable())
        return false;

    timings = newTimings;
    return true;
}

namespace
{

// A heartbeat stored after "now" was read is no age at all, not an almost endless one.
std::uint64_t ageOf (std::uint64_t beatMs, std::uint64_t nowMs)
{
    return beatMs > nowMs ? 0 : nowMs - beatMs;
}

std::string formatFrameLine (const platform::FrameSymbol& frame, std::uint64_t pc)
{
    char line[Diagnostics::maxLineLength + 1];
    const auto* module = frame.module.c_str();

    if (frame.symbol.empty())
    {
        std::snprintf (line, sizeof (line), "    %-24.255s 0x%llx", module, static_cast<unsigned long long> (pc));
        return line;
    }

    // A symbol too long for the line keeps its beginning and an ellipsis, so the displacement survives.
    const auto displacement = static_cast<unsigned long long> (frame.displacement);
    const int fixedLength = std::snprintf (nullptr, 0, "    %-24.255s  +0x%llx", module, displacement);
    const int room = static_cast<int> (Diagnostics::maxLineLength) - fixedLength;

    if (static_cast<int> (frame.symbol.size()) <= room)
        std::snprintf (line, sizeof (line), "    %-24.255s %s +0x%llx", module, frame.symbol.c_str(), displacement);
    else
        std::snprintf (line, sizeof (line), "    %-24.255s %.*s... +0x%llx", module, room - 3, frame.symbol.c_str(),
                       displacement);

    return line;
}

} // namespace

void Diagnostics::watchdogLoop()
{
    log ("watchdog started");

    {
        platform::ThreadSampler sampler; // removes its signal handler before the thread ends
        std::uint64_t lastReportMs = 0;
        bool reported = false; // a zero tick is a valid time shortly after boot, so it cannot mean "never"

        while (!stopEvent->wait (timings.checkPeriodMs))
        {
            // An exception must not end the host through std::terminate.
            try
            {
                checkForFreeze (sampler, lastReportMs, reported);
            }
            catch (const std::exception& e)
            {
                log ("freeze report failed: %s", e.what());
            }
        }
    }

    log ("watchdog stopped");
}

void Diagnostics::checkForFreeze (platform::ThreadSampler& sampler, std::uint64_t& lastReportMs, bool& reported)
{
    // The count first, then the heartbeats, then the clock: an editor that beats before it counts itself
    // open is never judged by a heartbeat an earlier editor left behind, and a beat that lands between
    // these reads makes the age 0 rather than a huge unsigned difference.
    const int editors = editorsOpen.load();
    const auto uiBeat = uiHeartbeatMs.load();
    const auto audioBeat = audioHeartbeatMs.load();
    const auto now = platform::tickMs();

    if (editors <= 0 || uiBeat == 0 || ageOf (uiBeat, now) <= timings.freezeAgeMs)
        return;

    if (reported && now - lastReportMs <= timings.repeatMs)
        return;

    reported = true;
    lastReportMs = now;
    reportFreeze (ageOf (uiBeat, now), ageOf (audioBeat, now), editors, sampler);
}

void Diagnostics::reportFreeze (std::uint64_t uiAgeMs, std::uint64_t audioAgeMs, int editors,
                                platform::ThreadSampler& sampler)
{
    log ("!!! FREEZE DETECTED: UI-Thread seit %llu ms ohne Herzschlag (Audio vor %llu ms, Editoren %d)",
         static_cast<unsigned long long> (uiAgeMs), static_cast<unsigned long long> (audioAgeMs), editors);

    if (!symbolsInitialised)
    {
        platform::initialiseSymbols();
        symbolsInitialised = true;
    }

    // Each thread is held only while it copies its own registers and return addresses; the symbols are
    // looked up afterwards, here, while it runs on.
    const platform::SymbolResolver symbols;
    const auto self = platform::currentThreadId();
    std::vector<platform::ThreadCapture> captures;

    for (const auto& thread : platform::listThreads())
    {
        if (thread.id == self)
            continue;

        if (auto capture = sampler.capture (thread.id, captureTimeoutMs))
        {
            dumpStack (*capture, symbols);
            captures.push_back (std::move (*capture));
        }
    }

    writeMinidump (captures);
    log ("!!! Freeze-Daten geschrieben");
}

void Diagnostics::dumpStack (const platform::ThreadCapture& capture, const platform::SymbolResolver& symbols)
{
    const std::lock_guard<std::mutex> lock (logMutex);

    char header[128];
    std::snprintf (header, sizeof (header), "--- Stack Thread %lu ---", static_cast<unsigned long> (capture.threadId));
    writeLine (header);

    const auto frameCount = std::min (capture.frames.size(), maxStackFrames);

    for (std::size_t i = 0; i < frameCount && capture.frames[i] != 0; ++i)
    {
        const auto pc = capture.frames[i];
        writeLine (formatFrameLine (symbols.describe (pc, i > 0), pc).c_str());
    }
}

void Diagnostics::writeMinidump (const std::vector<platform::ThreadCapture>& captures)
{
    // Without a session folder there is nowhere to put it (never beside the working directory or the root).
    if (diagDir.empty())
        return;

    const auto tick = platform::tickMs();
    const auto name =
        "freeze-" + pluginName + "-" + std::to_string (platform::processId()) + "-" + std::to_string (tick) + ".dmp";
    const auto dumpFile = juce::File (diagDir).getChildFile (name);

    if (!platform::writeProcessDump (dumpFile, tick, captures))
        return;

    log ("Minidump: %s", dumpFile.getFullPathName().toRawUTF8());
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
