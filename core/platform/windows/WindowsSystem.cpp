/*
 * Gives the platform layer its Windows clock, local time, process and thread ids, a manual-reset
 * kernel event and a sorted list of this process's threads. Event keeps its handle in State, so
 * the kernel event closes when the Event is destroyed.
 */
#include "core/platform/windows/WindowsHandles.h"

#include <tlhelp32.h>

#include <algorithm>
#include <stdexcept>

namespace ko::core::platform
{

std::uint64_t tickMs()
{
    // Milliseconds since system start, from the 64-bit counter, which does not wrap after about 49
    // days as the 32-bit one does.
    return static_cast<std::uint64_t> (GetTickCount64());
}

TimeOfDay localTimeOfDay()
{
    SYSTEMTIME now {};
    GetLocalTime (&now);
    return { now.wHour, now.wMinute, now.wSecond, now.wMilliseconds };
}

std::uint32_t processId()
{
    return static_cast<std::uint32_t> (GetCurrentProcessId());
}

std::uint64_t currentThreadId()
{
    return static_cast<std::uint64_t> (GetCurrentThreadId());
}

//==============================================================================
struct Event::State
{
    detail::UniqueHandle handle; // the watchdog's lives as long as the module
};

Event::Event()
    : state (std::make_unique<State>())
{
    // Manual reset (TRUE) keeps the event set until reset() is called, so every waiter is released
    // and each wait returns at once meanwhile. FALSE starts it unset.
    state->handle.reset (CreateEventA (nullptr, TRUE, FALSE, nullptr));

    if (state->handle == nullptr)
        throw std::runtime_error ("CreateEventA failed");
}

Event::~Event() = default;

void Event::set()
{
    SetEvent (state->handle.get());
}

void Event::reset()
{
    ResetEvent (state->handle.get());
}

// Only WAIT_TIMEOUT gives false. Signalled, abandoned and failed waits all give true.
bool Event::wait (std::uint32_t timeoutMs)
{
    // A failed wait counts as set: a waiter that cannot wait must stop rather than spin.
    return WaitForSingleObject (state->handle.get(), timeoutMs) != WAIT_TIMEOUT;
}

//==============================================================================
std::vector<ThreadEntry> listThreads()
{
    std::vector<ThreadEntry> threads;
    // A thread snapshot covers threads of every process, and the process-id argument is ignored
    // for it, hence the owner filter below.
    const auto snapshot = detail::adopt (CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0));

    if (snapshot == nullptr)
        return threads;

    const DWORD self = GetCurrentProcessId();
    THREADENTRY32 entry {};
    // dwSize must be set before Thread32First, or the first call fails and the list comes back
    // empty.
    entry.dwSize = sizeof (entry);

    for (BOOL more = Thread32First (snapshot.get(), &entry); more; more = Thread32Next (snapshot.get(), &entry))
        if (entry.th32OwnerProcessID == self)
            threads.push_back ({ entry.th32ThreadID, {}, '?' });

    // Snapshot order is not by id, so the sort gives callers a stable ascending order.
    std::sort (threads.begin(), threads.end(), [] (const auto& a, const auto& b) { return a.id < b.id; });
    return threads;
}

} // namespace ko::core::platform
