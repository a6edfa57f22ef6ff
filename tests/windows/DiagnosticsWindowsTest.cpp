// The diagnostics of a real processor under Wine: the session log, and a frozen UI thread reported
// with every other thread's stack, named frames and a minidump. The watchdog's timings are made
// short so that a freeze takes a second rather than five.

#include "MinidumpReader.h"

#include "core/diagnostics/Diagnostics.h"
#include "core/platform/Platform.h"
#include "plugins/KoGate/Processor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <windows.h>
// After <windows.h>:
#include <psapi.h>

#include <atomic>
#include <map>
#include <regex>
#include <thread>

namespace
{
using ko::core::Diagnostics;
using namespace ko::tests::windows;

constexpr Diagnostics::Timings shortTimings { 100, 500, 60000 };

/** One line of the session log: "hh:mm:ss.mmm [t<id>] <text>". */
struct LogLine
{
    unsigned long threadId = 0;
    std::string text;
};

juce::File logFile()
{
    wchar_t appData[MAX_PATH] {};
    GetEnvironmentVariableW (L"APPDATA", appData, MAX_PATH);
    return juce::File (juce::String (appData))
        .getChildFile ("De Zarir")
        .getChildFile ("diag")
        .getChildFile ("KoGate-" + juce::String (GetCurrentProcessId()) + ".log");
}

/** The raw file, which must end every line with CR LF; a line not in the log's format fails the test. */
std::vector<LogLine> readLog()
{
    juce::MemoryBlock data;
    logFile().loadFileAsData (data);
    const std::string content (static_cast<const char*> (data.getData()), data.getSize());

    static const std::regex format (R"(^\d\d:\d\d:\d\d\.\d\d\d \[t *(\d{5,}|\d+)\] (.*)$)");
    std::vector<LogLine> lines;
    std::size_t start = 0;

    for (auto end = content.find ('\n'); end != std::string::npos; start = end + 1, end = content.find ('\n', start))
    {
        EXPECT_TRUE (end > start && content[end - 1] == '\r') << "line without CR LF at byte " << end;
        const auto line = content.substr (start, end - start - 1);
        std::smatch match;

        if (!std::regex_match (line, match, format))
        {
            ADD_FAILURE() << "not a log line: " << line;
            continue;
        }

        EXPECT_GE (line.find (']') - line.find ("[t") - 2, 5u) << "thread id narrower than five places: " << line;
        lines.push_back ({ std::stoul (match[1]), match[2] });
    }

    EXPECT_EQ (start, content.size()) << "unterminated last line";
    return lines;
}

std::ptrdiff_t indexOf (const std::vector<LogLine>& lines, const std::string& text, std::size_t from = 0)
{
    for (auto i = from; i < lines.size(); ++i)
        if (lines[i].text == text)
            return static_cast<std::ptrdiff_t> (i);

    return -1;
}

TEST (WindowsDiagnostics, SessionLogOfAProcessor)
{
    ASSERT_TRUE (Diagnostics::instance().setTimings (shortTimings));
    {
        ko::plugins::kogate::Processor processor;
        processor.prepareToPlay (48000.0, 256);
        processor.releaseResources();
    }

    const auto lines = readLog();
    ASSERT_FALSE (lines.empty()) << logFile().getFullPathName();
    EXPECT_EQ (lines.front().text, "=== session start ===");

    const auto created = indexOf (lines, "processor CTOR KoGate v1.0.0");
    const auto prepared = indexOf (lines, "prepareToPlay sr=48000 block=256");
    const auto destroyed = indexOf (lines, "processor DTOR KoGate");
    const auto started = indexOf (lines, "watchdog started");
    const auto stopped = indexOf (lines, "watchdog stopped");
    ASSERT_GT (created, 0);
    EXPECT_GT (prepared, created);
    EXPECT_GT (destroyed, prepared);
    EXPECT_GT (started, 0);
    EXPECT_GT (stopped, destroyed);

    EXPECT_EQ (lines[static_cast<std::size_t> (created)].threadId, GetCurrentThreadId());
    EXPECT_NE (lines[static_cast<std::size_t> (started)].threadId, GetCurrentThreadId());
}

std::atomic<bool> uiReleased { false };

// The frozen message thread: spins without calling anything, so its registers are its own.
__attribute__ ((noinline)) void blockUiThread()
{
    while (!uiReleased.load (std::memory_order_relaxed))
    {
    }
}

// Another thread of the host, waiting in the kernel. The empty statement after the call keeps the
// call from becoming a jump, so that this frame stays on the stack while it waits.
__attribute__ ((noinline)) void waitInWorker (HANDLE event)
{
    WaitForSingleObject (event, INFINITE);
    asm volatile("");
}

/** Lets the frozen thread go once the report is complete (or after 60 s, when none comes). */
void releaseAfterReport()
{
    for (const auto until = GetTickCount64() + 60000; GetTickCount64() < until;)
    {
        if (logFile().loadFileAsString().contains ("!!! Freeze-Daten geschrieben"))
            break;

        Sleep (50);
    }

    uiReleased = true;
}

bool isInsideThisExecutable (std::uint64_t address)
{
    MODULEINFO info {};
    GetModuleInformation (GetCurrentProcess(), GetModuleHandleW (nullptr), &info, sizeof (info));
    const auto base = reinterpret_cast<std::uintptr_t> (info.lpBaseOfDll);
    return address >= base && address < base + info.SizeOfImage;
}

TEST (WindowsDiagnostics, FrozenUiThreadIsReportedWithEveryOtherThreadsStackAndAMinidump)
{
    auto& diagnostics = Diagnostics::instance();
    ASSERT_TRUE (diagnostics.setTimings (shortTimings));
    const auto linesBefore = readLog().size();

    ko::plugins::kogate::Processor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);

    const HANDLE workerEvent = CreateEventW (nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> workerId { 0 };
    std::thread worker (
        [&]
        {
            workerId = GetCurrentThreadId();
            waitInWorker (workerEvent);
        });

    // An open editor that beat once and then stopped: this thread freezes until the report is out.
    diagnostics.beatUi();
    diagnostics.editorsOpen.fetch_add (1);
    std::atomic<DWORD> observerId { 0 };
    std::thread observer (
        [&]
        {
            observerId = GetCurrentThreadId();
            releaseAfterReport();
        });
    const auto frozenAt = GetTickCount64();
    blockUiThread();
    observer.join();
    std::cout << "frozen for " << GetTickCount64() - frozenAt << " ms until the report was complete" << std::endl;
    diagnostics.editorsOpen.fetch_sub (1);

    SetEvent (workerEvent);
    worker.join();
    CloseHandle (workerEvent);
    processor.releaseResources();

    auto lines = readLog();
    lines.erase (lines.begin(), lines.begin() + static_cast<std::ptrdiff_t> (linesBefore));

    // The report: its headline, one block per thread, the dump, the closing line.
    const std::regex headline (
        R"(!!! FREEZE DETECTED: UI-Thread seit (\d+) ms ohne Herzschlag \(Audio vor (\d+) ms, Editoren 1\))");
    std::ptrdiff_t reportStart = -1;
    std::smatch match;

    for (std::size_t i = 0; i < lines.size() && reportStart < 0; ++i)
        if (std::regex_match (lines[i].text, match, headline))
            reportStart = static_cast<std::ptrdiff_t> (i);

    ASSERT_GE (reportStart, 0);
    EXPECT_GT (std::stoull (match[1]), shortTimings.freezeAgeMs);
    const auto watchdogId = lines[static_cast<std::size_t> (reportStart)].threadId;

    const auto closing = indexOf (lines, "!!! Freeze-Daten geschrieben", static_cast<std::size_t> (reportStart));
    ASSERT_GT (closing, reportStart);

    std::map<unsigned long, std::vector<std::string>> stacks;
    std::string dumpPath;
    const std::regex stackHeader (R"(--- Stack Thread (\d+) ---)");
    const std::regex namedFrame (R"(    (.{24,}) (.+) \+0x[0-9a-f]+)");
    const std::regex unnamedFrame (R"(    (.{24,}) 0x[0-9a-f]+)");
    unsigned long current = 0;

    for (auto i = static_cast<std::size_t> (reportStart) + 1; i < static_cast<std::size_t> (closing); ++i)
    {
        const auto& text = lines[i].text;
        EXPECT_EQ (lines[i].threadId, watchdogId) << text;

        if (std::regex_match (text, match, stackHeader))
        {
            current = std::stoul (match[1]);
            EXPECT_EQ (stacks.count (current), 0u) << "thread listed twice: " << current;
            stacks[current];
        }
        else if (text.rfind ("Minidump: ", 0) == 0)
        {
            dumpPath = text.substr (10);
            current = 0;
        }
        else
        {
            ASSERT_NE (current, 0u) << "line outside a stack: " << text;
            EXPECT_TRUE (std::regex_match (text, namedFrame) || std::regex_match (text, unnamedFrame)) << text;
            stacks[current].push_back (text);
        }
    }

    // Every other thread, never the watchdog itself.
    EXPECT_EQ (stacks.count (watchdogId), 0u);
    for (const DWORD id : { GetCurrentThreadId(), workerId.load(), observerId.load() })
        ASSERT_EQ (stacks.count (id), 1u) << "no stack for thread " << id;

    for (const auto& [id, frames] : stacks)
    {
        EXPECT_FALSE (frames.empty()) << "thread " << id;
        EXPECT_LE (frames.size(), Diagnostics::maxStackFrames) << "thread " << id;
    }

    auto hasFrame = [&stacks] (DWORD id, const char* module, const char* function)
    {
        const auto& frames = stacks[id];
        return std::any_of (frames.begin(), frames.end(),
                            [&] (const std::string& frame) {
                                return frame.rfind (std::string ("    ") + module, 0) == 0 &&
                                       frame.find (function) != std::string::npos;
                            });
    };

    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
    EXPECT_TRUE (hasFrame (GetCurrentThreadId(), executable.toRawUTF8(), " blockUiThread +0x"));
    EXPECT_TRUE (hasFrame (workerId, executable.toRawUTF8(), " waitInWorker"));
    EXPECT_TRUE (hasFrame (workerId, "kernel", "WaitForSingleObject") || hasFrame (workerId, "ntdll.dll", "Wait"));

    // The dump sits beside the log, is named after plug-in, process and tick, and is a minidump
    // of the threads.
    ASSERT_FALSE (dumpPath.empty());
    const juce::File dump (dumpPath);
    EXPECT_EQ (dump.getParentDirectory(), logFile().getParentDirectory());
    EXPECT_TRUE (
        std::regex_match (dump.getFileName().toStdString(),
                          std::regex ("freeze-KoGate-" + std::to_string (GetCurrentProcessId()) + R"(-\d+\.dmp)")))
        << dump.getFileName();

    juce::MemoryBlock data;
    ASSERT_TRUE (dump.loadFileAsData (data)) << dumpPath;
    const auto* begin = static_cast<const std::uint8_t*> (data.getData());
    const auto parsed = readMinidump ({ begin, begin + data.getSize() });
    ASSERT_TRUE (parsed.has_value());
    ASSERT_TRUE (parsed->hasThreadList);
    EXPECT_GE (parsed->threads.size(), stacks.size());

    for (const auto& [id, frames] : stacks)
        EXPECT_TRUE (std::any_of (parsed->threads.begin(), parsed->threads.end(),
                                  [id = id] (const auto& t) { return t.id == id; }))
            << "thread " << id << " missing in the dump";

    const auto frozen = std::find_if (parsed->threads.begin(), parsed->threads.end(),
                                      [] (const auto& t) { return t.id == GetCurrentThreadId(); });
    ASSERT_NE (frozen, parsed->threads.end());
    ASSERT_TRUE (frozen->instructionPointer.has_value());
    EXPECT_TRUE (isInsideThisExecutable (*frozen->instructionPointer));

    if (HasFailure())
        for (auto i = static_cast<std::size_t> (reportStart); i <= static_cast<std::size_t> (closing); ++i)
            std::cout << "[t" << lines[i].threadId << "] " << lines[i].text << std::endl;

    // One report only: the repeat time has not passed.
    EXPECT_EQ (std::count_if (lines.begin(), lines.end(),
                              [] (const auto& line) { return line.text.rfind ("!!! FREEZE DETECTED", 0) == 0; }),
               1);
}

// A user folder named in letters the ANSI code page cannot hold (Latin and CJK): the session log
// and the freeze dump are written there all the same. The session opens with the module's first
// processor, so this test runs in a process of its own.
TEST (WindowsDiagnosticsUnicode, SessionLogAndDumpUnderAFolderNamedInAnyScript)
{
    auto& diagnostics = Diagnostics::instance();
    ASSERT_TRUE (diagnostics.pluginName.empty()) << "run this test in a process of its own";

    wchar_t base[MAX_PATH] {};
    ASSERT_GT (GetEnvironmentVariableW (L"APPDATA", base, MAX_PATH), 0u);
    const auto folder =
        juce::File (juce::String (base))
            .getChildFile (juce::String (juce::CharPointer_UTF8 ("J\xc3\xb6rg \xe6\x97\xa5\xe6\x9c\xac")));
    ASSERT_TRUE (folder.createDirectory());
    SetEnvironmentVariableW (L"APPDATA", folder.getFullPathName().toWideCharPointer());

    {
        ko::plugins::kogate::Processor processor;
        processor.prepareToPlay (48000.0, 256);
    }

    diagnostics.writeMinidump ({});
    const auto log = logFile();
    const auto lines = readLog();
    SetEnvironmentVariableW (L"APPDATA", base);

    ASSERT_FALSE (lines.empty()) << log.getFullPathName();
    EXPECT_TRUE (log.isAChildOf (folder));
    EXPECT_EQ (lines.front().text, "=== session start ===");
    EXPECT_GT (indexOf (lines, "processor CTOR KoGate v1.0.0"), 0);
    EXPECT_GT (indexOf (lines, "prepareToPlay sr=48000 block=256"), 0);

    const auto dumps = folder.getChildFile ("De Zarir")
                           .getChildFile ("diag")
                           .findChildFiles (juce::File::findFiles, false, "freeze-KoGate-*.dmp");
    ASSERT_EQ (dumps.size(), 1);
    EXPECT_GT (dumps[0].getSize(), 0);
    EXPECT_GT (indexOf (lines, "Minidump: " + dumps[0].getFullPathName().toStdString()), 0);
}

} // namespace
