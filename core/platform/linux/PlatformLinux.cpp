#include "core/platform/Platform.h"

#include <cxxabi.h>
#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#if !defined(__x86_64__)
#error "The Linux thread capture reads x86-64 registers"
#endif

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

//==============================================================================
struct Event::State
{
    std::mutex mutex;
    std::condition_variable changed;
    bool isSet = false;
};

Event::Event()
    : state (std::make_unique<State>())
{
}

Event::~Event() = default;

void Event::set()
{
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        state->isSet = true;
    }
    state->changed.notify_all();
}

void Event::reset()
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->isSet = false;
}

bool Event::wait (std::uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock (state->mutex);
    return state->changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return state->isSet; });
}

//==============================================================================
namespace
{

std::string readFirstLine (const std::string& path)
{
    std::ifstream in (path);
    std::string line;
    std::getline (in, line);
    return line;
}

// The state letter follows the command name, which is in parentheses and may itself contain them.
char stateFromStatLine (const std::string& stat)
{
    const auto close = stat.rfind (')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

std::optional<std::uint64_t> parseThreadId (const char* name)
{
    char* end = nullptr;
    const auto id = std::strtoull (name, &end, 10);

    if (end == name || *end != 0)
        return std::nullopt;

    return id;
}

} // namespace

std::vector<ThreadEntry> listThreads()
{
    std::vector<ThreadEntry> threads;
    const std::unique_ptr<DIR, int (*) (DIR*)> folder (opendir ("/proc/self/task"), &closedir);

    if (folder == nullptr)
        return threads;

    while (const dirent* entry = readdir (folder.get()))
    {
        if (const auto id = parseThreadId (entry->d_name))
        {
            const std::string path = std::string ("/proc/self/task/") + entry->d_name;
            threads.push_back (
                { *id, readFirstLine (path + "/comm"), stateFromStatLine (readFirstLine (path + "/stat")) });
        }
    }

    std::sort (threads.begin(), threads.end(), [] (const auto& a, const auto& b) { return a.id < b.id; });
    return threads;
}

//==============================================================================
// Thread capture. The target thread is sent a real-time signal; its handler copies the interrupted
// registers and the return addresses above the interrupted frame into the one capture slot and posts
// a semaphore. The handler only uses atomics, the unwinder (which finds unwind tables without locks on
// this glibc) and async-signal-safe calls: no allocation, no lock, no stdio.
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

void prepareStackCapture()
{
    static std::once_flag once;
    std::call_once (once, bindCaptureFunctions);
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
    prepareStackCapture();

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

//==============================================================================
void initialiseSymbols()
{
    prepareStackCapture();
}

namespace
{

struct ModuleRange
{
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string name;
};

std::string fileNameOf (const std::string& path)
{
    const auto slash = path.rfind ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

std::vector<ModuleRange> readModuleMap()
{
    std::vector<ModuleRange> modules;
    std::ifstream maps ("/proc/self/maps");

    for (std::string line; std::getline (maps, line);)
    {
        unsigned long long start = 0, end = 0;
        int pathOffset = 0;

        if (std::sscanf (line.c_str(), "%llx-%llx %*s %*s %*s %*s %n", &start, &end, &pathOffset) < 2 ||
            pathOffset <= 0 || static_cast<std::size_t> (pathOffset) >= line.size())
            continue; // anonymous memory names no module

        modules.push_back ({ start, end, fileNameOf (line.substr (static_cast<std::size_t> (pathOffset))) });
    }

    return modules;
}

struct SymbolQuery
{
    std::uintptr_t address = 0;
    std::string name;
    std::uintptr_t start = 0;
};

bool containsAddress (const dl_phdr_info& info, std::uintptr_t address)
{
    for (int i = 0; i < info.dlpi_phnum; ++i)
    {
        const auto& header = info.dlpi_phdr[i];
        const auto begin = info.dlpi_addr + header.p_vaddr;

        if (header.p_type == PT_LOAD && address >= begin && address - begin < header.p_memsz)
            return true;
    }

    return false;
}

const ElfW (Dyn) * dynamicSectionOf (const dl_phdr_info& info)
{
    for (int i = 0; i < info.dlpi_phnum; ++i)
        if (info.dlpi_phdr[i].p_type == PT_DYNAMIC)
            return reinterpret_cast<const ElfW (Dyn)*> (info.dlpi_addr + info.dlpi_phdr[i].p_vaddr);

    return nullptr;
}

// The loader relocates the dynamic entries in place, except in read-only dynamic sections (the vDSO's).
std::uintptr_t dynamicAddress (std::uintptr_t base, ElfW (Addr) value)
{
    return value < base ? base + value : value;
}

// The GNU hash table does not store the symbol count: it ends after the last chain of the highest bucket.
std::size_t symbolCountOfGnuHash (const std::uint32_t* table)
{
    const auto bucketCount = table[0];
    const auto symbolOffset = table[1];
    const auto bloomWords = table[2];
    const auto* buckets =
        reinterpret_cast<const std::uint32_t*> (reinterpret_cast<const ElfW (Addr)*> (table + 4) + bloomWords);
    const auto* chains = buckets + bucketCount;

    std::uint32_t last = 0;
    for (std::uint32_t i = 0; i < bucketCount; ++i)
        last = std::max (last, buckets[i]);

    if (last < symbolOffset)
        return symbolOffset;

    while ((chains[last - symbolOffset] & 1u) == 0)
        ++last;

    return last + 1;
}

// The same table dladdr searches (the dynamic symbols), read without taking the loader's lock.
void findDynamicSymbol (std::uintptr_t base, const ElfW (Dyn) * dynamic, SymbolQuery& query)
{
    const ElfW (Sym)* symbols = nullptr;
    const char* strings = nullptr;
    std::size_t stringsSize = 0;
    std::size_t count = 0;
    const std::uint32_t* gnuHash = nullptr;

    for (auto* entry = dynamic; entry->d_tag != DT_NULL; ++entry)
    {
        switch (entry->d_tag)
        {
            case DT_SYMTAB:
                symbols = reinterpret_cast<const ElfW (Sym)*> (dynamicAddress (base, entry->d_un.d_ptr));
                break;
            case DT_STRTAB:
                strings = reinterpret_cast<const char*> (dynamicAddress (base, entry->d_un.d_ptr));
                break;
            case DT_STRSZ:
                stringsSize = entry->d_un.d_val;
                break;
            case DT_HASH:
                count = reinterpret_cast<const std::uint32_t*> (dynamicAddress (base, entry->d_un.d_ptr))[1];
                break;
            case DT_GNU_HASH:
                gnuHash = reinterpret_cast<const std::uint32_t*> (dynamicAddress (base, entry->d_un.d_ptr));
                break;
            default:
                break;
        }
    }

    if (count == 0 && gnuHash != nullptr)
        count = symbolCountOfGnuHash (gnuHash);

    if (symbols == nullptr || strings == nullptr)
        return;

    for (std::size_t i = 0; i < count; ++i)
    {
        const auto& symbol = symbols[i];
        const auto type = ELF64_ST_TYPE (symbol.st_info);
        const auto start = base + symbol.st_value;

        if (symbol.st_shndx == SHN_UNDEF || (type != STT_FUNC && type != STT_GNU_IFUNC) ||
            symbol.st_name >= stringsSize || query.address < start || query.address - start >= symbol.st_size)
            continue;

        query.name = strings + symbol.st_name;
        query.start = start;
        return;
    }
}

int findSymbolInModule (dl_phdr_info* info, std::size_t, void* data)
{
    auto& query = *static_cast<SymbolQuery*> (data);

    if (!containsAddress (*info, query.address))
        return 0;

    if (const auto* dynamic = dynamicSectionOf (*info))
        findDynamicSymbol (info->dlpi_addr, dynamic, query);

    return 1;
}

std::string demangle (const std::string& name)
{
    int status = 0;
    const std::unique_ptr<char, void (*) (void*)> readable (
        abi::__cxa_demangle (name.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && readable != nullptr ? std::string (readable.get()) : name;
}

} // namespace

struct SymbolResolver::State
{
    std::vector<ModuleRange> modules;
};

SymbolResolver::SymbolResolver()
    : state (std::make_unique<State>())
{
    state->modules = readModuleMap();
}

SymbolResolver::~SymbolResolver() = default;

FrameSymbol SymbolResolver::describe (std::uint64_t pc, bool isReturnAddress) const
{
    const auto address = isReturnAddress && pc > 0 ? pc - 1 : pc;
    FrameSymbol frame;

    const auto& modules = state->modules;
    const auto module = std::find_if (modules.begin(), modules.end(),
                                      [address] (const auto& m) { return address >= m.start && address < m.end; });

    if (module != modules.end())
        frame.module = module->name;

    SymbolQuery query;
    query.address = static_cast<std::uintptr_t> (address);
    dl_iterate_phdr (findSymbolInModule, &query);

    if (!query.name.empty())
    {
        frame.symbol = demangle (query.name);
        frame.displacement = pc - query.start;
    }

    return frame;
}

//==============================================================================
namespace
{

std::string executablePath()
{
    char path[PATH_MAX] {};
    const auto length = readlink ("/proc/self/exe", path, sizeof (path) - 1);
    return length > 0 ? std::string (path, static_cast<std::size_t> (length)) : std::string ("?");
}

std::string printableName (std::string name)
{
    std::replace_if (
        name.begin(), name.end(), [] (char c) { return static_cast<unsigned char> (c) < 0x20 || c == 0x7f; }, '?');
    return name;
}

std::string hex (std::uint64_t value)
{
    char text[24];
    std::snprintf (text, sizeof (text), "0x%llx", static_cast<unsigned long long> (value));
    return text;
}

void writeCapture (std::ostringstream& out, const ThreadCapture& capture)
{
    out << "registers";
    for (std::size_t i = 0; i < registerNames.size(); ++i)
        out << ' ' << registerNames[i] << '=' << hex (capture.registers[i]);

    out << "\nframes " << capture.frames.size();
    for (const auto pc : capture.frames)
        out << ' ' << hex (pc);

    out << '\n';
}

void writeThreads (std::ostringstream& out, const std::vector<ThreadCapture>& captures)
{
    const auto captureOf = [&captures] (std::uint64_t id)
    {
        const auto found =
            std::find_if (captures.begin(), captures.end(), [id] (const auto& c) { return c.threadId == id; });
        return found == captures.end() ? nullptr : &*found;
    };

    const auto threads = listThreads();

    for (const auto& thread : threads)
    {
        out << "thread " << thread.id << ' ' << thread.state << ' ' << printableName (thread.name) << '\n';

        if (const auto* capture = captureOf (thread.id))
            writeCapture (out, *capture);
    }

    // A captured thread that has ended since still tells what it was doing.
    for (const auto& capture : captures)
    {
        const bool listed =
            std::any_of (threads.begin(), threads.end(), [&] (const auto& t) { return t.id == capture.threadId; });

        if (!listed)
        {
            out << "thread " << capture.threadId << " - \n";
            writeCapture (out, capture);
        }
    }
}

void writeMemoryMap (std::ostringstream& out)
{
    std::vector<std::string> lines;
    std::ifstream maps ("/proc/self/maps");

    for (std::string line; std::getline (maps, line);)
        lines.push_back (line);

    out << "memory-map " << lines.size() << '\n';
    for (const auto& line : lines)
        out << line << '\n';
}

std::string dumpText (std::uint64_t tick, const std::vector<ThreadCapture>& captures)
{
    std::ostringstream out;
    out << "KO-FREEZE-DUMP 1\n"
        << "process " << processId() << '\n'
        << "executable " << executablePath() << '\n'
        << "tick " << tick << '\n';
    writeThreads (out, captures);
    writeMemoryMap (out);
    out << "end\n";
    return out.str();
}

} // namespace

bool writeProcessDump (const juce::File& file, std::uint64_t tick, const std::vector<ThreadCapture>& captures)
{
    const auto text = dumpText (tick, captures);
    const auto path = file.getFullPathName().toStdString();

    std::FILE* const out = std::fopen (path.c_str(), "w");

    if (out == nullptr)
        return false;

    const bool written = std::fwrite (text.data(), 1, text.size(), out) == text.size();
    const bool closed = std::fclose (out) == 0;

    if (written && closed)
        return true;

    std::remove (path.c_str());
    return false;
}

std::FILE* openFile (const std::string& utf8Path, const char* mode)
{
    return std::fopen (utf8Path.c_str(), mode);
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, std::size_t maxBytes)
{
    // Not blocking: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
        return std::nullopt;

    struct stat info
    {
    };
    std::optional<juce::MemoryBlock> content;

    if (fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && static_cast<std::uint64_t> (info.st_size) <= maxBytes)
    {
        // The size is only a hint (files under /proc report 0): the reading stops one byte past the cap.
        juce::MemoryBlock data (std::max<std::size_t> (static_cast<std::size_t> (info.st_size), 1) + 1);
        std::size_t total = 0;

        for (;;)
        {
            if (total == data.getSize())
                data.setSize (std::min (data.getSize() * 2, maxBytes + 1));

            const auto got = read (fd, static_cast<char*> (data.getData()) + total, data.getSize() - total);

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
            {
                if (got == 0)
                {
                    data.setSize (total);
                    content = std::move (data);
                }

                break;
            }

            total += static_cast<std::size_t> (got);

            if (total > maxBytes)
                break;
        }
    }

    close (fd);
    return content;
}

} // namespace ko::core::platform
