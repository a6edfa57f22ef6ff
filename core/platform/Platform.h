#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/** The few operating-system services the core needs, behind one interface.
    Each platform implements it in a folder of its own; callers never include system headers. */
namespace ko::core::platform
{

/** The user's application-data folder: "APPDATA" when set and not empty, else the system's
    own per-user folder when it exists. Empty when there is none, so that no path is ever built on
    an empty base. The folder is not created. */
std::optional<juce::File> applicationDataFolder();

/** Milliseconds of a monotonic 64-bit clock (never wraps, never goes back). */
std::uint64_t tickMs();

/** Local wall-clock time of day, as written in log lines. */
struct TimeOfDay
{
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

TimeOfDay localTimeOfDay();

std::uint32_t processId();

/** System-wide id of the calling thread (the same id the thread listing reports). */
std::uint64_t currentThreadId();

//==============================================================================
/** A manual-reset event: once set it stays set, waking every waiter, until it is reset. */
class Event
{
public:
    Event();
    ~Event();

    Event (const Event&) = delete;
    Event& operator= (const Event&) = delete;

    void set();
    void reset();

    /** Waits until the event is set or the time-out passes; true when it was set. */
    bool wait (std::uint32_t timeoutMs);

private:
    struct State;
    const std::unique_ptr<State> state;
};

//==============================================================================
/** One thread of this process, as the system lists it. */
struct ThreadEntry
{
    std::uint64_t id = 0;
    std::string name;
    char state = '?'; // the scheduler's one-letter state: R running, S sleeping, D disk wait, ...
};

/** Every thread of this process at the moment of the call. */
std::vector<ThreadEntry> listThreads();

//==============================================================================
/** The x86-64 general registers of an interrupted thread, in this order. */
inline constexpr std::array<const char*, 18> registerNames { "rip", "rsp", "rbp", "rax", "rbx", "rcx",
                                                             "rdx", "rsi", "rdi", "r8",  "r9",  "r10",
                                                             "r11", "r12", "r13", "r14", "r15", "rflags" };

using Registers = std::array<std::uint64_t, registerNames.size()>;

enum RegisterIndex : std::size_t
{
    instructionPointer = 0,
    stackPointer = 1,
    framePointer = 2
};

/** What a thread was doing at one instant. */
struct ThreadCapture
{
    static constexpr std::size_t maxFrames = 40;

    std::uint64_t threadId = 0;
    Registers registers {};

    /** Program counters, innermost first: the interrupted instruction, then return addresses. */
    std::vector<std::uint64_t> frames;
};

/** Takes the registers and call stack of other threads of this process, one at a time.

    The target thread is held only for as long as its registers and return addresses are copied;
    nothing that could wait for a lock runs meanwhile. A thread that does not answer within the
    time-out is skipped. Only one sampler can be active in a process module at a time; any other
    gets no captures. Destroying the sampler leaves no trace of it in the process. */
class ThreadSampler
{
public:
    ThreadSampler();
    ~ThreadSampler();

    ThreadSampler (const ThreadSampler&) = delete;
    ThreadSampler& operator= (const ThreadSampler&) = delete;

    /** Captures one thread (never the calling one); empty when it cannot be reached in time. */
    std::optional<ThreadCapture> capture (std::uint64_t threadId, std::uint32_t timeoutMs);

private:
    struct State;
    const std::unique_ptr<State> state;
};

//==============================================================================
/** Prepares stack walking and symbol lookup; the first report calls it once, later calls do nothing. */
void initialiseSymbols();

/** Where a program counter lies: the module's file name (no folders; "?" when unknown) and, when the
    module names it, the function and the distance from its start. */
struct FrameSymbol
{
    std::string module = "?";
    std::string symbol; // demangled; empty when there is none
    std::uint64_t displacement = 0;
};

/** Names the frames of captured stacks from the modules mapped when it was made. Never waits for
    the dynamic loader's lock, so a thread stuck inside a library load cannot stall it. */
class SymbolResolver
{
public:
    SymbolResolver();
    ~SymbolResolver();

    SymbolResolver (const SymbolResolver&) = delete;
    SymbolResolver& operator= (const SymbolResolver&) = delete;

    /** A return address is looked up one byte back, inside the call it returns from, so that a call
        at the very end of a function is not attributed to the next one. */
    FrameSymbol describe (std::uint64_t pc, bool isReturnAddress) const;

private:
    struct State;
    const std::unique_ptr<State> state;
};

//==============================================================================
/** Writes a dump of this process for later diagnosis; false when the file cannot be written (no
    partial file is left).

    The Linux dump is a text file of lines separated by "\n":

        KO-FREEZE-DUMP 1
        process <pid>
        executable <path of the executable>
        tick <tickMs() when the dump was taken>
        thread <id> <state letter> <name>           one block per thread of the process
        registers rip=0x<hex> rsp=0x<hex> ...        the 18 registers in registerNames order
        frames <count> 0x<hex> 0x<hex> ...           program counters, innermost first
        memory-map <line count>
        <that many lines of /proc/self/maps>
        end

    A thread that was not captured (the dumping thread itself, or one that did not answer) has its
    "thread" line only; a captured thread that has ended since has the state letter '-' and no name. Thread names have
   control characters replaced by '?'. Numbers are decimal unless written with "0x". */
bool writeProcessDump (const juce::File& file, std::uint64_t tick, const std::vector<ThreadCapture>& captures);

//==============================================================================
/** Opens a C file stream as std::fopen does, on a path given in UTF-8; null on failure. Any user
    or folder name works, whatever the system's narrow code page. */
std::FILE* openFile (const std::string& utf8Path, const char* mode);

/** The whole content of a regular file of at most maxBytes, or nothing: for a missing file, a
    folder, a device, a FIFO or a socket (never waiting for a writer), a larger file (one that grows
    while it is read included) and a read error. Reads at most maxBytes + 1 bytes. */
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, std::size_t maxBytes);

} // namespace ko::core::platform
