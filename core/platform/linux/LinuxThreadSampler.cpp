#include "core/platform/linux/LinuxThreadSampler.h"

#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#if !defined(__x86_64__)
#error "The Linux thread capture reads x86-64 registers"
#endif

namespace ko::core::platform
{

// The target thread is sent a real-time signal; its handler copies the interrupted registers and the
// return addresses above the interrupted frame into the one capture slot and posts a semaphore. The
// handler only uses atomics, the unwinder (which finds unwind tables without locks on this glibc) and
// async-signal-safe calls: no allocation, no lock, no stdio.
namespace
{

using SignalAction = struct sigaction; // the type, not the function of the same name

enum SlotState : int
{
    slotIdle,      // nobody is asked
    slotRequested, // the watchdog asks slot.target
    slotWriting,   // a handler is copying into the slot
    slotDone       // the copy is complete
};

struct CaptureSlot
{
    std::atomic<int> state { slotIdle };
    std::atomic<pid_t> target { 0 };
    std::atomic<int> handlersRunning { 0 };
    Registers registers {};
    std::array<std::uint64_t, ThreadCapture::maxFrames> frames {};
    std::size_t frameCount = 0;
    sem_t finished {};
};

// Static storage, never freed: a signal that arrives late still finds valid memory.
CaptureSlot captureSlot;
std::atomic<bool> samplerActive { false };

constexpr std::uint32_t maxSkippedFrames = 16; // handler frames and the signal trampoline
constexpr std::uint64_t writerGraceMs = 50;    // a handler that has started copying finishes in microseconds
constexpr std::uint64_t removalSettleMs = 10;  // lets a handler that was just entered count itself
constexpr std::uint64_t removalLimitMs = 500;

pid_t ownThreadId() noexcept
{
    return static_cast<pid_t> (syscall (SYS_gettid));
}

struct Walk
{
    std::uint64_t interruptedPc = 0;
    std::uint32_t skipped = 0;
    bool reached = false;
};

_Unwind_Reason_Code collectFrame (_Unwind_Context* context, void* argument) noexcept
{
    auto& walk = *static_cast<Walk*> (argument);
    int beforeInstruction = 0;
    const auto pc = static_cast<std::uint64_t> (_Unwind_GetIPInfo (context, &beforeInstruction));

    if (pc == 0)
        return _URC_END_OF_STACK;

    // The walk starts in this handler and passes the signal trampoline; the interrupted frame is the
    // one whose pc is the interrupted instruction itself rather than a return address.
    if (!walk.reached)
    {
        if (pc != walk.interruptedPc || beforeInstruction == 0)
            return ++walk.skipped < maxSkippedFrames ? _URC_NO_REASON : _URC_END_OF_STACK;

        walk.reached = true;
    }

    captureSlot.frames[captureSlot.frameCount++] = pc;
    return captureSlot.frameCount < captureSlot.frames.size() ? _URC_NO_REASON : _URC_END_OF_STACK;
}

void copyRegisters (const ucontext_t& context) noexcept
{
    static constexpr std::array<int, registerNames.size()> order {
        REG_RIP, REG_RSP, REG_RBP, REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RSI, REG_RDI,
        REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_EFL
    };

    for (std::size_t i = 0; i < order.size(); ++i)
        captureSlot.registers[i] = static_cast<std::uint64_t> (context.uc_mcontext.gregs[order[i]]);
}

void fillSlot (const ucontext_t& context) noexcept
{
    int expected = slotRequested;

    if (!captureSlot.state.compare_exchange_strong (expected, slotWriting, std::memory_order_acquire))
        return;

    if (captureSlot.target.load (std::memory_order_relaxed) != ownThreadId())
    {
        captureSlot.state.store (slotRequested, std::memory_order_release); // a stale signal: not ours to answer
        return;
    }

    copyRegisters (context);
    captureSlot.frameCount = 0;

    Walk walk;
    walk.interruptedPc = captureSlot.registers[instructionPointer];
    _Unwind_Backtrace (collectFrame, &walk);

    if (!walk.reached)
    {
        captureSlot.frames[0] = walk.interruptedPc;
        captureSlot.frameCount = 1;
    }

    captureSlot.state.store (slotDone, std::memory_order_release);
    sem_post (&captureSlot.finished);
}

void onCaptureSignal (int, siginfo_t* info, void* context) noexcept
{
    const int savedErrno = errno;
    captureSlot.handlersRunning.fetch_add (1);

    // Only requests sent by this process with tgkill are answered.
    if (info != nullptr && context != nullptr && info->si_code == SI_TKILL && info->si_pid == getpid())
        fillSlot (*static_cast<const ucontext_t*> (context));

    captureSlot.handlersRunning.fetch_sub (1);
    errno = savedErrno;
}

_Unwind_Reason_Code ignoreFrame (_Unwind_Context* context, void*) noexcept
{
    int beforeInstruction = 0;
    _Unwind_GetIPInfo (context, &beforeInstruction);
    return _URC_NO_REASON;
}

// Binds now, outside any signal handler, every function the handler calls (lazy binding would run the
// dynamic linker inside it), and lets the unwinder set itself up.
void bindCaptureFunctions()
{
    sem_init (&captureSlot.finished, 0, 0);
    _Unwind_Backtrace (ignoreFrame, nullptr);
    sem_post (&captureSlot.finished);
    sem_trywait (&captureSlot.finished);
    ownThreadId();
    getpid();
}

bool isDefaultAction (const SignalAction& action)
{
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

bool isCaptureAction (const SignalAction& action)
{
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == onCaptureSignal;
}

void sleepMs (std::uint64_t milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}

void waitForFinished (std::uint64_t untilTickMs)
{
    const timespec until { static_cast<time_t> (untilTickMs / 1000),
                           static_cast<long> (untilTickMs % 1000) * 1000000L };
    sem_clockwait (&captureSlot.finished, CLOCK_MONOTONIC, &until);
}

// Makes the slot idle for a new request; false when a handler is still copying at the deadline.
bool claimSlot (std::uint64_t deadline)
{
    for (;;)
    {
        int current = captureSlot.state.load (std::memory_order_acquire);

        if (current == slotIdle)
            return true;

        if (current != slotWriting)
        {
            captureSlot.state.compare_exchange_strong (current, slotIdle, std::memory_order_acq_rel);
            continue;
        }

        if (tickMs() >= deadline)
            return false;

        sleepMs (1);
    }
}

// Waits for the answer; an unanswered request is withdrawn, so a late signal finds nothing to do.
bool awaitAnswer (std::uint64_t deadline)
{
    for (;;)
    {
        int current = captureSlot.state.load (std::memory_order_acquire);

        if (current == slotDone)
            return true;

        const auto now = tickMs();

        if (now >= deadline)
        {
            if (current == slotRequested &&
                captureSlot.state.compare_exchange_strong (current, slotIdle, std::memory_order_acq_rel))
                return false;

            if (now >= deadline + writerGraceMs)
                return false; // the next claim waits for this writer again

            waitForFinished (now + 1);
            continue;
        }

        waitForFinished (deadline);
    }
}

ThreadCapture takeAnswer (std::uint64_t threadId)
{
    ThreadCapture capture;
    capture.threadId = threadId;
    capture.registers = captureSlot.registers;
    capture.frames.assign (captureSlot.frames.begin(), captureSlot.frames.begin() + captureSlot.frameCount);
    captureSlot.state.store (slotIdle, std::memory_order_release);
    return capture;
}

void drainFinished()
{
    while (sem_trywait (&captureSlot.finished) == 0)
    {
    }
}

} // namespace

void detail::prepareStackCapture()
{
    static std::once_flag once;
    std::call_once (once, bindCaptureFunctions);
}

struct ThreadSampler::State
{
    bool owner = false;   // this sampler holds the module's capture slot
    int signalNumber = 0; // 0 until the handler is installed
    SignalAction previous {};
};

ThreadSampler::ThreadSampler()
    : state (std::make_unique<State>())
{
    state->owner = !samplerActive.exchange (true);
}

namespace
{

// Takes the highest real-time signal nobody handles, so that neither the host's nor another module's
// signal is disturbed (each module of the family has its own copy of this code and its own signal).
bool installHandler (int& signalNumber, SignalAction& previous)
{
    detail::prepareStackCapture();

    SignalAction ours {};
    ours.sa_sigaction = onCaptureSignal;
    ours.sa_flags = SA_SIGINFO | SA_RESTART; // a system call that the signal interrupts carries on
    sigfillset (&ours.sa_mask);

    // A fault inside the handler still reaches the host's crash handler instead of killing the process.
    for (const int fault : { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT })
        sigdelset (&ours.sa_mask, fault);

    for (int candidate = SIGRTMAX; candidate >= SIGRTMIN; --candidate)
    {
        SignalAction current {};

        if (sigaction (candidate, nullptr, &current) != 0 || !isDefaultAction (current))
            continue;

        if (sigaction (candidate, &ours, &current) != 0)
            continue;

        if (!isDefaultAction (current))
        {
            sigaction (candidate, &current, nullptr); // taken in the meantime: give it back
            continue;
        }

        signalNumber = candidate;
        previous = current;
        return true;
    }

    return false;
}

void removeHandler (int signalNumber, const SignalAction& previous)
{
    // No request may be outstanding: capture() withdraws unanswered ones; wait out a copying handler.
    claimSlot (tickMs() + removalLimitMs);

    // Ignoring the signal discards the instances still pending on threads that block it.
    SignalAction ignore {};
    ignore.sa_handler = SIG_IGN;
    SignalAction current {};
    sigaction (signalNumber, &ignore, &current);

    // Handlers entered before that must have returned before the module may go away.
    const auto start = tickMs();
    while (tickMs() - start < removalLimitMs &&
           (captureSlot.handlersRunning.load() > 0 || tickMs() - start < removalSettleMs))
        sleepMs (1);

    // Whoever replaced our handler in the meantime keeps the signal.
    sigaction (signalNumber, isCaptureAction (current) ? &previous : &current, nullptr);
}

} // namespace

ThreadSampler::~ThreadSampler()
{
    if (state->signalNumber != 0)
        removeHandler (state->signalNumber, state->previous);

    if (state->owner)
        samplerActive.store (false);
}

std::optional<ThreadCapture> ThreadSampler::capture (std::uint64_t threadId, std::uint32_t timeoutMs)
{
    if (!state->owner || threadId == currentThreadId())
        return std::nullopt;

    if (state->signalNumber == 0 && !installHandler (state->signalNumber, state->previous))
        return std::nullopt;

    const auto deadline = tickMs() + timeoutMs;

    if (!claimSlot (deadline))
        return std::nullopt;

    drainFinished();
    captureSlot.target.store (static_cast<pid_t> (threadId), std::memory_order_relaxed);
    captureSlot.state.store (slotRequested, std::memory_order_release);

    if (syscall (SYS_tgkill, getpid(), static_cast<pid_t> (threadId), state->signalNumber) != 0)
    {
        claimSlot (deadline);
        return std::nullopt;
    }

    if (!awaitAnswer (deadline))
        return std::nullopt;

    return takeAnswer (threadId);
}

} // namespace ko::core::platform
