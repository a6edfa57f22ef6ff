// The core's Windows platform layer under Wine: folders, clock and ids, events, the thread
// listing, capturing another thread's stack with named frames, and the process dump.

#include "MinidumpReader.h"

#include "core/platform/Platform.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <windows.h>
// After <windows.h>:
#include <psapi.h>
#include <shlobj.h>

#include <atomic>
#include <thread>

namespace
{
namespace platform = ko::core::platform;
using namespace ko::tests::windows;

/** Sets an environment variable (or removes it, given null) for one test, then puts it back. */
class ScopedEnvironment
{
public:
    // Saves the variable's current value before replacing it, so that the destructor can put it
    // back.
    ScopedEnvironment (const wchar_t* variableName, const wchar_t* value)
        : name (variableName)
    {
        wchar_t buffer[32768];
        // GetEnvironmentVariableW returns the length without the terminator on success, 0 when the
        // variable is missing or empty, and the size it needs when the buffer is too small. Only a
        // length from 1 to 32767 counts as a saved value, so a variable that was set but empty is
        // removed afterwards rather than restored.
        const DWORD length = GetEnvironmentVariableW (name, buffer, 32768);
        hadValue = length > 0 && length < 32768;

        if (hadValue)
            previous.assign (buffer, length);

        // A null value removes the variable for the duration of the test.
        SetEnvironmentVariableW (name, value);
    }

    // Restores the saved text, or removes the variable when there was none.
    ~ScopedEnvironment() { SetEnvironmentVariableW (name, hadValue ? previous.c_str() : nullptr); }

    // Copying is disabled because each copy's destructor would restore the variable again.
    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const wchar_t* name;
    std::wstring previous;
    bool hadValue = false;
};

// Asks the shell for the roaming application data folder. On failure it returns a default File,
// which is not a directory, so the test using it fails at its first assertion.
juce::File shellRoamingFolder()
{
    wchar_t path[MAX_PATH] {};
    return SHGetFolderPathW (nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK
               ? juce::File (juce::String (path))
               : juce::File();
}

// This flag is shared by every SpinningThread. Each constructor clears it and each destructor sets
// it.
std::atomic<bool> released { false };

// A recognisable frame for the stack tests: spins without calling anything, so that its
// registers are always its own.
__attribute__ ((noinline)) void spinUntilReleased()
{
    // The empty loop body keeps this frame the innermost one while the thread spins. A relaxed
    // load is enough because no other data is passed along with the flag.
    while (!released.load (std::memory_order_relaxed))
    {
    }
}

/** A thread spinning in spinUntilReleased for the lifetime of the object. */
class SpinningThread
{
public:
    // Blocks until the new thread has published its id, then waits a little longer so that the
    // thread has left its start-up code and is spinning.
    SpinningThread()
    {
        released = false;
        thread = std::thread (
            [this]
            {
                id = GetCurrentThreadId();
                spinUntilReleased();
            });

        // An id of 0 means the thread has not yet stored its id.
        while (id.load() == 0)
            Sleep (1);

        // Without this wait, a capture or dump could catch the thread before it reaches
        // spinUntilReleased.
        Sleep (20); // well inside the loop by now
    }

    // Releases the spin loop before joining; joining first would never return.
    ~SpinningThread()
    {
        released = true;
        thread.join();
    }

    // Atomic because the spinning thread writes it while the constructing thread polls it.
    std::atomic<DWORD> id { 0 };

private:
    std::thread thread;
};

// True when the address lies in the half-open range [base, base + SizeOfImage) of the main
// executable's image. If GetModuleInformation fails, the info stays zeroed, the range is empty and
// the result is false.
bool isInsideThisExecutable (std::uint64_t address)
{
    MODULEINFO info {};
    GetModuleInformation (GetCurrentProcess(), GetModuleHandleW (nullptr), &info, sizeof (info));
    const auto base = reinterpret_cast<std::uintptr_t> (info.lpBaseOfDll);
    return address >= base && address < base + info.SizeOfImage;
}

// Returns the file name only, which is the form the symbol resolver's module name is compared
// with.
juce::String thisExecutableName()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
}

TEST (WindowsPlatform, ApplicationDataIsTheAppDataVariableWhenSet)
{
    const ScopedEnvironment appData (L"APPDATA", L"C:\\ko\\roaming");
    const auto folder = platform::applicationDataFolder();
    ASSERT_TRUE (folder.has_value());
    EXPECT_EQ (folder->getFullPathName(), "C:\\ko\\roaming");
}

// A relative APPDATA value is resolved against the working directory instead of being rejected.
TEST (WindowsPlatform, RelativeAppDataIsTakenFromTheWorkingDirectory)
{
    const ScopedEnvironment appData (L"APPDATA", L"relative\\folder");
    const auto folder = platform::applicationDataFolder();
    ASSERT_TRUE (folder.has_value());
    EXPECT_EQ (*folder, juce::File::getCurrentWorkingDirectory().getChildFile ("relative\\folder"));
}

TEST (WindowsPlatform, WithoutAppDataTheShellsRoamingFolderIsUsed)
{
    const auto roaming = shellRoamingFolder();
    ASSERT_TRUE (roaming.isDirectory()) << roaming.getFullPathName();

    // The cast gives the initializer list the element type const wchar_t*. The loop checks both an
    // unset and an empty APPDATA.
    for (const wchar_t* value : { static_cast<const wchar_t*> (nullptr), L"" })
    {
        const ScopedEnvironment appData (L"APPDATA", value);
        const auto folder = platform::applicationDataFolder();
        ASSERT_TRUE (folder.has_value());
        EXPECT_EQ (*folder, roaming);
    }
}

TEST (WindowsPlatform, ClockTimeAndIdsAreTheSystemsOwn)
{
    const auto before = GetTickCount64();
    // The tick is read between two system tick reads, so it must fall within that bracket.
    const auto tick = platform::tickMs();
    EXPECT_GE (tick, before);
    EXPECT_LE (tick, GetTickCount64());

    SYSTEMTIME now {};
    GetLocalTime (&now);
    const auto time = platform::localTimeOfDay();
    const int systemSeconds = now.wHour * 3600 + now.wMinute * 60 + now.wSecond;
    const int ourSeconds = time.hour * 3600 + time.minute * 60 + time.second;
    // One second of difference is allowed because the two clocks are read at slightly different
    // moments.
    EXPECT_LE (std::abs (ourSeconds - systemSeconds) % (24 * 3600), 1);
    EXPECT_LT (time.millisecond, 1000);

    EXPECT_EQ (platform::processId(), GetCurrentProcessId());
    EXPECT_EQ (platform::currentThreadId(), GetCurrentThreadId());

    std::uint64_t otherId = 0;
    // A second thread must report a different id, which shows the value is per thread rather than
    // fixed.
    std::thread ([&otherId] { otherId = platform::currentThreadId(); }).join();
    EXPECT_NE (otherId, platform::currentThreadId());
}

TEST (WindowsPlatform, EventIsManualResetAndWaitsWithATimeOut)
{
    platform::Event event;
    const auto start = GetTickCount64();
    EXPECT_FALSE (event.wait (50));
    // Expects at least 40 ms rather than 50 ms, to allow for the coarse granularity of the tick
    // counter.
    EXPECT_GE (GetTickCount64() - start, 40u);

    event.set();
    EXPECT_TRUE (event.wait (0));
    // A second successful wait shows the event is manual-reset: waiting does not clear it.
    EXPECT_TRUE (event.wait (0)); // stays set

    event.reset();
    EXPECT_FALSE (event.wait (0));

    std::thread setter (
        [&event]
        {
            Sleep (30);
            event.set();
        });
    // The event is set from the other thread about 30 ms later, well within the 5000 ms limit.
    EXPECT_TRUE (event.wait (5000));
    setter.join();
}

TEST (WindowsPlatform, ThreadListHoldsEveryThreadOfThisProcess)
{
    // The spinning thread exists before the listing is taken, so it must appear in the list.
    const SpinningThread spinning;
    const auto threads = platform::listThreads();

    auto holds = [&threads] (std::uint64_t id)
    { return std::any_of (threads.begin(), threads.end(), [id] (const auto& t) { return t.id == id; }); };

    EXPECT_TRUE (holds (GetCurrentThreadId()));
    EXPECT_TRUE (holds (spinning.id));
    // The list must also be sorted in ascending order of id.
    EXPECT_TRUE (std::is_sorted (threads.begin(), threads.end(), [] (auto& a, auto& b) { return a.id < b.id; }));
}

TEST (WindowsPlatform, CapturesAnotherThreadsStackWithNamedFrames)
{
    // Symbols are initialised before any address is described.
    platform::initialiseSymbols();
    const SpinningThread spinning;
    platform::ThreadSampler sampler;

    // Asking the sampler to capture the calling thread itself yields no capture.
    EXPECT_FALSE (sampler.capture (GetCurrentThreadId(), 200).has_value());

    const auto capture = sampler.capture (spinning.id, 200);
    ASSERT_TRUE (capture.has_value());
    EXPECT_EQ (capture->threadId, spinning.id.load());
    ASSERT_FALSE (capture->frames.empty());
    EXPECT_LE (capture->frames.size(), platform::ThreadCapture::maxFrames);
    // The innermost frame is the captured instruction pointer, which should lie inside
    // spinUntilReleased in this executable.
    EXPECT_EQ (capture->frames[0], capture->registers[platform::instructionPointer]);
    EXPECT_TRUE (isInsideThisExecutable (capture->frames[0]));
    EXPECT_NE (capture->registers[platform::stackPointer], 0u);

    const platform::SymbolResolver symbols;
    const auto innermost = symbols.describe (capture->frames[0], false);
    EXPECT_EQ (juce::String (innermost.module), thisExecutableName());
    EXPECT_NE (innermost.symbol.find ("spinUntilReleased"), std::string::npos) << innermost.symbol;
    // The offset from the start of the symbol must stay under 256 bytes, which holds for a small
    // spin loop.
    EXPECT_LT (innermost.displacement, 256u);

    // The frames above it are named too: the thread's lambda and the runtime's start routines.
    int named = 0;
    // Frame 0 was checked above, so counting starts at 1. Only one named caller is required.
    for (std::size_t i = 1; i < capture->frames.size(); ++i)
        named += symbols.describe (capture->frames[i], true).symbol.empty() ? 0 : 1;

    EXPECT_GE (named, 1);

    // An address in no module has neither module nor name.
    const auto nowhere = symbols.describe (0x10, false);
    EXPECT_EQ (nowhere.module, "?");
    EXPECT_TRUE (nowhere.symbol.empty());
}

TEST (WindowsPlatform, ProcessDumpIsAMinidumpOfEveryThread)
{
    const SpinningThread spinning;
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("ko-platform-dump", ".dmp", false);

    // Dumps the whole process while the spinning thread runs.
    ASSERT_TRUE (platform::writeProcessDump (file, platform::tickMs(), {}));

    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    // The file is deleted straight after loading, so a failed assertion below leaves nothing
    // behind in the temp folder.
    file.deleteFile();

    const auto* begin = static_cast<const std::uint8_t*> (data.getData());
    const auto dump = readMinidump ({ begin, begin + data.getSize() });
    ASSERT_TRUE (dump.has_value());
    ASSERT_TRUE (dump->hasThreadList);

    // The spinning thread's entry should record an instruction pointer inside this executable and
    // a non-empty stack.
    const auto spinningEntry = std::find_if (dump->threads.begin(), dump->threads.end(),
                                             [&] (const auto& t) { return t.id == spinning.id.load(); });
    ASSERT_NE (spinningEntry, dump->threads.end());
    ASSERT_TRUE (spinningEntry->instructionPointer.has_value());
    EXPECT_TRUE (isInsideThisExecutable (*spinningEntry->instructionPointer));
    EXPECT_GT (spinningEntry->stackSize, 0u);

    // The thread that wrote the dump must appear in it too.
    EXPECT_TRUE (std::any_of (dump->threads.begin(), dump->threads.end(),
                              [] (const auto& t) { return t.id == GetCurrentThreadId(); }));
}

TEST (WindowsPlatform, ProcessDumpIntoAMissingFolderFails)
{
    // getNonexistentChildFile only picks a free name without creating it, so the parent folder of
    // dump.dmp does not exist.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("ko-missing-folder", "", false)
                          .getChildFile ("dump.dmp");
    EXPECT_FALSE (platform::writeProcessDump (file, platform::tickMs(), {}));
    // A failed dump must leave no partial file behind.
    EXPECT_FALSE (file.exists());
}

// Presets are read only from files on disk, and never beyond the cap: not from devices or pipes.
TEST (WindowsPlatform, ReadsOnlySmallFilesOnDisk)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ko-read", "", false);
    ASSERT_TRUE (folder.createDirectory());
    const auto small = folder.getChildFile ("small.txt");
    ASSERT_TRUE (small.replaceWithText ("0123456789", false, false, nullptr));

    // A cap equal to the size is accepted: 10 bytes with a cap of 10 pass, while a cap of 9 below
    // fails.
    const auto content = platform::readRegularFile (small, 10);
    ASSERT_TRUE (content.has_value());
    EXPECT_EQ (content->toString(), "0123456789");

    EXPECT_FALSE (platform::readRegularFile (small, 9).has_value());
    // A directory, a missing file, the NUL device and the console input are all rejected.
    EXPECT_FALSE (platform::readRegularFile (folder, 1000).has_value());
    EXPECT_FALSE (platform::readRegularFile (folder.getChildFile ("missing.txt"), 1000).has_value());
    EXPECT_FALSE (platform::readRegularFile (juce::File ("\\\\.\\NUL"), 1000).has_value());
    EXPECT_FALSE (platform::readRegularFile (juce::File ("\\\\.\\CONIN$"), 1000).has_value());

    // Cleanup runs only when every ASSERT passed; an early failure leaves the folder behind.
    folder.deleteRecursively();
}

// A C stream on a UTF-8 path reaches the file the wide-character name names.
TEST (WindowsPlatform, OpensFilesNamedInAnyScript)
{
    // A file name containing characters outside ASCII, given as UTF-8 bytes.
    const auto name = juce::String (juce::CharPointer_UTF8 ("J\xc3\xb6rg \xe6\x97\xa5\xe6\x9c\xac.log"));
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    // Removes any leftover from an earlier run, so that append mode starts with an empty file.
    file.deleteFile();

    std::FILE* stream = platform::openFile (file.getFullPathName().toStdString(), "a");
    ASSERT_NE (stream, nullptr);
    std::fputs ("line\n", stream);
    std::fclose (stream);

    // Mode "a" without "b" opens the stream in text mode, which writes each \n as \r\n on Windows.
    EXPECT_EQ (file.loadFileAsString(), "line\r\n");
    file.deleteFile();
}

} // namespace
