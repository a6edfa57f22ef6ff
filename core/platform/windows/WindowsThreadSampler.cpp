#include "core/platform/windows/WindowsHandles.h"

#include <dbghelp.h>

#include <vector>

#if !defined(_M_X64) && !defined(__x86_64__)
#error "The Windows thread capture reads x64 registers"
#endif

namespace ko::core::platform
{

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
    const detail::UniqueHandle thread (OpenThread (access, FALSE, static_cast<DWORD> (threadId))); // null on failure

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

} // namespace ko::core::platform
