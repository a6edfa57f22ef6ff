#include "core/platform/Platform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After <windows.h>:
#include <dbghelp.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

#if !defined(_M_X64) && !defined(__x86_64__)
#error "The Windows thread capture reads x64 registers"
#endif

namespace ko::core::platform
{
namespace
{

/** An environment variable's value, or nothing when it is unset or empty. */
std::optional<juce::String> environmentValue (const wchar_t* name)
{
    const DWORD size = GetEnvironmentVariableW (name, nullptr, 0);

    if (size <= 1)
        return std::nullopt;

    std::vector<wchar_t> value (size);
    const DWORD length = GetEnvironmentVariableW (name, value.data(), size);

    if (length == 0 || length >= size)
        return std::nullopt;

    return juce::String (value.data(), static_cast<size_t> (length));
}

/** Closes a kernel handle when it goes out of scope. */
struct HandleCloser
{
    void operator() (HANDLE handle) const noexcept { CloseHandle (handle); }
};

using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

/** Owns a handle; the calls that report failure as INVALID_HANDLE_VALUE give an empty one. */
UniqueHandle adopt (HANDLE handle)
{
    return UniqueHandle (handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

} // namespace

std::optional<juce::File> applicationDataFolder()
{
    if (const auto appData = environmentValue (L"APPDATA"))
        return juce::File::isAbsolutePath (*appData) ? juce::File (*appData)
                                                     : juce::File::getCurrentWorkingDirectory().getChildFile (*appData);

    // The roaming application-data folder, looked up without creating it: the shell reports a
    // missing folder as a failure, and only an existing one counts.
    wchar_t path[MAX_PATH] {};

    if (SHGetFolderPathW (nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK || path[0] == 0)
        return std::nullopt;

    const juce::File folder { juce::String (path) };

    if (!folder.isDirectory())
        return std::nullopt;

    return folder;
}

std::uint64_t tickMs()
{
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
    UniqueHandle handle; // the watchdog's lives as long as the module
};

Event::Event()
    : state (std::make_unique<State>())
{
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

bool Event::wait (std::uint32_t timeoutMs)
{
    // A failed wait counts as set: a waiter that cannot wait must stop rather than spin.
    return WaitForSingleObject (state->handle.get(), timeoutMs) != WAIT_TIMEOUT;
}

//==============================================================================
std::vector<ThreadEntry> listThreads()
{
    std::vector<ThreadEntry> threads;
    const auto snapshot = adopt (CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0));

    if (snapshot == nullptr)
        return threads;

    const DWORD self = GetCurrentProcessId();
    THREADENTRY32 entry {};
    entry.dwSize = sizeof (entry);

    for (BOOL more = Thread32First (snapshot.get(), &entry); more; more = Thread32Next (snapshot.get(), &entry))
        if (entry.th32OwnerProcessID == self)
            threads.push_back ({ entry.th32ThreadID, {}, '?' });

    std::sort (threads.begin(), threads.end(), [] (const auto& a, const auto& b) { return a.id < b.id; });
    return threads;
}

//==============================================================================
namespace
{

Registers registersOf (const CONTEXT& context)
{
    return { context.Rip, context.Rsp, context.Rbp, context.Rax, context.Rbx, context.Rcx,
             context.Rdx, context.Rsi, context.Rdi, context.R8,  context.R9,  context.R10,
             context.R11, context.R12, context.R13, context.R14, context.R15, context.EFlags };
}

/** Program counters from the registers taken while the thread was held, innermost first. */
std::vector<std::uint64_t> walkStack (HANDLE thread, CONTEXT context)
{
    STACKFRAME64 frame {};
    frame.AddrPC = { context.Rip, 0, AddrModeFlat };
    frame.AddrFrame = { context.Rbp, 0, AddrModeFlat };
    frame.AddrStack = { context.Rsp, 0, AddrModeFlat };

    std::vector<std::uint64_t> frames;
    frames.reserve (ThreadCapture::maxFrames);

    while (frames.size() < ThreadCapture::maxFrames &&
           StackWalk64 (IMAGE_FILE_MACHINE_AMD64, GetCurrentProcess(), thread, &frame, &context, nullptr,
                        SymFunctionTableAccess64, SymGetModuleBase64, nullptr) &&
           frame.AddrPC.Offset != 0)
        frames.push_back (frame.AddrPC.Offset);

    return frames;
}

} // namespace

struct ThreadSampler::State
{
};

ThreadSampler::ThreadSampler()
    : state (std::make_unique<State>())
{
}

ThreadSampler::~ThreadSampler() = default;

std::optional<ThreadCapture> ThreadSampler::capture (std::uint64_t threadId, std::uint32_t)
{
    // Suspending is synchronous here, so there is nothing to time out.
    if (threadId == GetCurrentThreadId())
        return std::nullopt;

    constexpr DWORD access = THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION;
    const UniqueHandle thread (OpenThread (access, FALSE, static_cast<DWORD> (threadId))); // null on failure

    if (thread == nullptr)
        return std::nullopt;

    CONTEXT context {};
    context.ContextFlags = CONTEXT_FULL;

    if (SuspendThread (thread.get()) == static_cast<DWORD> (-1))
        return std::nullopt;

    // Nothing else while the thread is held: it may own the heap's lock or any other.
    const BOOL read = GetThreadContext (thread.get(), &context);
    ResumeThread (thread.get());

    if (!read)
        return std::nullopt;

    // Walked after the thread runs on, from the registers taken while it was held.
    initialiseSymbols();
    return ThreadCapture { threadId, registersOf (context), walkStack (thread.get(), context) };
}

//==============================================================================
void initialiseSymbols()
{
    static bool initialised = false; // only the watchdog thread gets here

    if (initialised)
        return;

    initialised = true;
    SymSetOptions (SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_LOAD_LINES);
    SymInitialize (GetCurrentProcess(), nullptr, TRUE);
}

struct SymbolResolver::State
{
};

SymbolResolver::SymbolResolver()
    : state (std::make_unique<State>())
{
}

SymbolResolver::~SymbolResolver() = default;

FrameSymbol SymbolResolver::describe (std::uint64_t pc, bool) const
{
    // Looked up at the program counter as the stack walk reports it, return addresses included.
    FrameSymbol result;

    HMODULE module = nullptr;
    constexpr DWORD byAddress = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;

    if (GetModuleHandleExA (byAddress, reinterpret_cast<LPCSTR> (static_cast<std::uintptr_t> (pc)), &module))
    {
        char path[MAX_PATH] {};

        if (GetModuleFileNameA (module, path, MAX_PATH) > 0)
        {
            const std::string full (path);
            result.module = full.substr (full.find_last_of ('\\') + 1);
        }
    }

    constexpr ULONG maxNameLength = 255;
    alignas (SYMBOL_INFO) char buffer[sizeof (SYMBOL_INFO) + maxNameLength] {};
    auto* symbol = reinterpret_cast<SYMBOL_INFO*> (buffer);
    symbol->SizeOfStruct = sizeof (SYMBOL_INFO);
    symbol->MaxNameLen = maxNameLength;

    DWORD64 displacement = 0;

    if (SymFromAddr (GetCurrentProcess(), pc, &displacement, symbol))
    {
        result.symbol.assign (symbol->Name, std::min<std::size_t> (symbol->NameLen, maxNameLength));
        result.displacement = displacement;
    }

    return result;
}

//==============================================================================
namespace
{

using MiniDumpWriteDumpFunction = BOOL (WINAPI*) (HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                                  PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

/** The dump writer, looked up when a dump is due rather than bound at load time. */
MiniDumpWriteDumpFunction findMiniDumpWriter()
{
    const HMODULE library = LoadLibraryA ("dbghelp.dll"); // kept loaded

    if (library == nullptr)
        return nullptr;

    return reinterpret_cast<MiniDumpWriteDumpFunction> (
        reinterpret_cast<void*> (GetProcAddress (library, "MiniDumpWriteDump")));
}

} // namespace

bool writeProcessDump (const juce::File& file, std::uint64_t, const std::vector<ThreadCapture>&)
{
    // A minidump holds every thread's registers and stack memory itself.
    const auto writeDump = findMiniDumpWriter();

    if (writeDump == nullptr)
        return false;

    const auto dumpFile = adopt (CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));

    if (dumpFile == nullptr)
        return false;

    // The outcome is not checked: whatever was written is kept for diagnosis.
    writeDump (GetCurrentProcess(), GetCurrentProcessId(), dumpFile.get(), MiniDumpWithThreadInfo, nullptr, nullptr,
               nullptr);
    return true;
}

std::FILE* openFile (const std::string& utf8Path, const char* mode)
{
    // The narrow calls would read the path in the ANSI code page, which cannot hold every name.
    const auto path = juce::String::fromUTF8 (utf8Path.c_str());
    const auto wideMode = juce::String (mode);
    return _wfopen (path.toWideCharPointer(), wideMode.toWideCharPointer());
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, std::size_t maxBytes)
{
    const auto handle = adopt (CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size {};

    // Only files on disk: no pipes, consoles or devices.
    if (handle == nullptr || GetFileType (handle.get()) != FILE_TYPE_DISK || !GetFileSizeEx (handle.get(), &size) ||
        size.QuadPart < 0 || static_cast<std::uint64_t> (size.QuadPart) > maxBytes)
        return std::nullopt;

    // The reading stops one byte past the cap, so a file that grows meanwhile cannot take more.
    juce::MemoryBlock data (static_cast<std::size_t> (size.QuadPart) + 1);
    std::size_t total = 0;

    for (;;)
    {
        if (total == data.getSize())
            data.setSize (std::min (data.getSize() * 2, maxBytes + 1));

        const auto chunk = static_cast<DWORD> (std::min<std::size_t> (data.getSize() - total, 1u << 20));
        DWORD got = 0;

        if (!ReadFile (handle.get(), static_cast<char*> (data.getData()) + total, chunk, &got, nullptr))
            return std::nullopt;

        if (got == 0)
            break;

        total += got;

        if (total > maxBytes)
            return std::nullopt;
    }

    data.setSize (total);
    return data;
}

} // namespace ko::core::platform
