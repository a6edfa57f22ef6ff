/*
 * Tests the Linux platform layer: the manual-reset Event, the thread list, the signal-based
 * ThreadSampler, the symbol resolver and the process dump writer. Most tests park a helper thread
 * in a blocking pipe read so it has a known state and stack. They then release it and check that
 * the read still delivers its byte.
 */
#include "DiagnosticsTestSupport.h"
#include "ParkedThread.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

// Runs in the test process itself: no watchdog runs here, so the sampler is free for these tests.
namespace
{
namespace platform = ko::core::platform;
using namespace ko::tests::diagnostics;
using SignalAction = struct sigaction;

// Takes one entry per realtime signal from SIGRTMIN to SIGRTMAX, in order, so two snapshots can be
// compared entry by entry.
std::vector<SignalAction> realtimeActions()
{
    std::vector<SignalAction> actions;

    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
    {
        SignalAction action {};
        sigaction (signal, nullptr, &action);
        actions.push_back (action);
    }

    return actions;
}

bool sameHandlers (const std::vector<SignalAction>& a, const std::vector<SignalAction>& b)
{
    // Only the handler pointer and the SA_SIGINFO flag are compared; masks and other flags are
    // ignored. Vectors of different length compare unequal.
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const auto& x, const auto& y) {
                           return x.sa_handler == y.sa_handler &&
                                  (x.sa_flags & SA_SIGINFO) == (y.sa_flags & SA_SIGINFO);
                       });
}

//==============================================================================
TEST (PlatformEvent, StaysSetUntilResetAndWakesAWaiter)
{
    platform::Event event;
    EXPECT_FALSE (event.wait (20));

    event.set();
    EXPECT_TRUE (event.wait (0));
    EXPECT_TRUE (event.wait (1000)); // manual reset: still set

    event.reset();
    EXPECT_FALSE (event.wait (20));

    std::atomic<bool> woken { false };
    // The 50 ms sleep gives the waiter time to start waiting. Because the event stays set, the
    // wait returns true even if set() comes first.
    std::thread waiter ([&] { woken.store (event.wait (10000)); });
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    event.set();
    waiter.join();
    EXPECT_TRUE (woken.load());
}

TEST (PlatformThreads, ListsEveryThreadWithItsNameAndState)
{
    ParkedThread parked;
    // Listing waits until the helper is asleep, so its state is known to be 'S'.
    ASSERT_TRUE (parked.waitUntilParked());

    const auto threads = platform::listThreads();
    const auto find = [&] (std::uint64_t id)
    { return std::find_if (threads.begin(), threads.end(), [id] (const auto& t) { return t.id == id; }); };

    const auto self = find (platform::currentThreadId());
    ASSERT_NE (self, threads.end());
    // The calling thread is running while it builds the list.
    EXPECT_EQ (self->state, 'R');
    EXPECT_EQ (find (platform::processId())->id, platform::processId()); // the main thread's id is the process id

    const auto other = find (parked.id());
    ASSERT_NE (other, threads.end());
    EXPECT_EQ (other->state, 'S');
    // The helper is never renamed, so its name is expected to equal the one in /proc/self/comm.
    EXPECT_EQ (other->name, juce::File ("/proc/self/comm").loadFileAsString().trim().toStdString());

    parked.release();
}

//==============================================================================
TEST (PlatformSampler, CapturesABlockedThreadWhoseReadThenCompletes)
{
    ParkedThread parked;
    ASSERT_TRUE (parked.waitUntilParked());

    std::optional<platform::ThreadCapture> capture;
    {
        // The sampler is scoped so it is destroyed before the checks and before the helper is
        // released.
        platform::ThreadSampler sampler;
        capture = sampler.capture (parked.id(), 1000);
    }

    ASSERT_TRUE (capture.has_value());
    EXPECT_EQ (capture->threadId, parked.id());
    ASSERT_FALSE (capture->frames.empty());
    EXPECT_LE (capture->frames.size(), platform::ThreadCapture::maxFrames);
    // The first frame is the interrupted instruction pointer itself.
    EXPECT_EQ (capture->frames.front(), capture->registers[platform::instructionPointer]);
    EXPECT_NE (capture->registers[platform::stackPointer], 0u);

    // Innermost the system call in the C library, then the function that made it.
    const platform::SymbolResolver symbols;
    const auto innermost = symbols.describe (capture->frames.front(), false);
    // The innermost frame is expected inside the C library's read wrapper.
    EXPECT_NE (innermost.module.find ("libc"), std::string::npos) << innermost.module;

    bool named = false;
    // Outer frames are looked up as return addresses, and any of them may name the exported,
    // never-inlined stallInPipeRead.
    for (std::size_t i = 1; i < capture->frames.size(); ++i)
        named = named ||
                symbols.describe (capture->frames[i], true).symbol == "ko::tests::diagnostics::stallInPipeRead(int)";
    EXPECT_TRUE (named);

    // The interrupted read resumes and delivers its byte.
    EXPECT_EQ (parked.release ('z'), 'z');
}

TEST (PlatformSampler, SkipsAThreadThatBlocksAllSignalsAndLeavesNoHandlerBehind)
{
    const auto before = realtimeActions();
    // This helper blocks all signals while parked, so the sampler's signal cannot reach it.
    ParkedThread deaf (ParkedThread::Signals::blocked);
    ASSERT_TRUE (deaf.waitUntilParked());
    ParkedThread listening;
    ASSERT_TRUE (listening.waitUntilParked());

    {
        platform::ThreadSampler sampler;
        // The short 100 ms timeout expires because the blocked thread never runs the handler.
        EXPECT_FALSE (sampler.capture (deaf.id(), 100).has_value());
        EXPECT_TRUE (sampler.capture (listening.id(), 1000).has_value()); // the slot is free again
        // While the sampler lives, at least one realtime handler differs from the snapshot. After
        // it is destroyed, all of them match again.
        EXPECT_FALSE (sameHandlers (before, realtimeActions()));
    }

    EXPECT_TRUE (sameHandlers (before, realtimeActions()));

    // The signal that was never delivered is gone: accepting signals again does not end the process.
    EXPECT_EQ (deaf.release ('d'), 'd');
    EXPECT_EQ (listening.release ('l'), 'l');
}

TEST (PlatformSampler, OnlyOneSamplerCapturesAtATime)
{
    ParkedThread parked;
    ASSERT_TRUE (parked.waitUntilParked());

    // The first sampler stays alive for the whole test, so the second one, made while it exists,
    // cannot capture.
    platform::ThreadSampler first;
    {
        platform::ThreadSampler second;
        EXPECT_FALSE (second.capture (parked.id(), 100).has_value());
    }
    // Destroying the second sampler does not take away the first sampler's ability to capture.
    EXPECT_TRUE (first.capture (parked.id(), 1000).has_value());
    // A sampler cannot capture the thread that calls it.
    EXPECT_FALSE (first.capture (platform::currentThreadId(), 100).has_value());
    EXPECT_FALSE (first.capture (0x7ffffff0, 100).has_value()); // no such thread

    parked.release();
}

//==============================================================================
TEST (PlatformSymbols, NamesExportedFunctionsLikeDladdr)
{
    platform::initialiseSymbols();
    const platform::SymbolResolver symbols;

    const auto address = reinterpret_cast<std::uint64_t> (&stallInPipeRead);
    // An address 4 bytes into the function resolves to its demangled name with displacement 4. The
    // module is the executable's file name.
    const auto frame = symbols.describe (address + 4, false);
    EXPECT_EQ (frame.symbol, "ko::tests::diagnostics::stallInPipeRead(int)");
    EXPECT_EQ (frame.displacement, 4u);
    EXPECT_EQ (frame.module, juce::File ("/proc/self/exe").getLinkedTarget().getFileName().toStdString());

    // Something in the C library, checked against the loader's own answer.
    const auto libcAddress = reinterpret_cast<std::uint64_t> (dlsym (RTLD_DEFAULT, "getpid")) + 1;
    Dl_info info {};
    ASSERT_NE (dladdr (reinterpret_cast<void*> (libcAddress), &info), 0);
    const auto libcFrame = symbols.describe (libcAddress, false);
    EXPECT_EQ (libcFrame.symbol, info.dli_sname);
    EXPECT_EQ (libcFrame.displacement, libcAddress - reinterpret_cast<std::uint64_t> (info.dli_saddr));
    EXPECT_EQ (libcFrame.module, juce::File (info.dli_fname).getFileName().toStdString());

    // A return address right after a call at the end of a function belongs to that function.
    const auto returnFrame = symbols.describe (address + 1, true);
    EXPECT_EQ (returnFrame.symbol, "ko::tests::diagnostics::stallInPipeRead(int)");
    EXPECT_EQ (returnFrame.displacement, 1u);

    // An address in no mapped module gives "?" and no symbol.
    const auto nowhere = symbols.describe (0x10, false);
    EXPECT_EQ (nowhere.module, "?");
    EXPECT_TRUE (nowhere.symbol.empty());
}

//==============================================================================
TEST (PlatformDump, WritesAFileThatReadsBack)
{
    ParkedThread parked;
    ASSERT_TRUE (parked.waitUntilParked());

    std::vector<platform::ThreadCapture> captures;
    {
        platform::ThreadSampler sampler;
        auto capture = sampler.capture (parked.id(), 1000);
        ASSERT_TRUE (capture.has_value());
        captures.push_back (*capture);
    }

    const auto file = juce::File::createTempFile (".dmp");
    // The tick 12345 is written as given and read back from the "tick" line.
    ASSERT_TRUE (platform::writeProcessDump (file, 12345, captures));
    const auto dump = parseDump (file.getFullPathName().toStdString());
    file.deleteFile();

    ASSERT_TRUE (dump.has_value());
    EXPECT_EQ (dump->processId, platform::processId());
    EXPECT_EQ (dump->tick, 12345u);
    EXPECT_FALSE (dump->executable.empty());
    // The calling thread was never captured but still appears, so the dump lists threads beyond
    // the captures.
    EXPECT_NE (dump->thread (platform::currentThreadId()), nullptr);

    const auto* thread = dump->thread (parked.id());
    ASSERT_NE (thread, nullptr);
    EXPECT_EQ (thread->state, 'S');
    EXPECT_EQ (thread->frames, captures.front().frames);
    // Every register in registerNames must appear in the dump with the captured value.
    for (std::size_t i = 0; i < platform::registerNames.size(); ++i)
        EXPECT_EQ (thread->registers.at (platform::registerNames[i]), captures.front().registers[i]);

    const auto mapped = std::any_of (dump->memoryMap.begin(), dump->memoryMap.end(),
                                     [] (const auto& line) { return line.find ("libc") != std::string::npos; });
    EXPECT_TRUE (mapped);

    // Writing into a folder that does not exist reports failure.
    EXPECT_FALSE (platform::writeProcessDump (juce::File ("/no/such/folder/x.dmp"), 1, captures));

    parked.release();
}

} // namespace
