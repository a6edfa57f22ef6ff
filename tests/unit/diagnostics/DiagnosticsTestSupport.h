/*
 * Test helpers for the diagnostics tests. They run a scenario in a fresh child process and poll
 * until a condition holds. They also read back the module's session log, splitting each line into
 * its time, thread id and text, and parse freeze dump files into Dump and DumpThread values.
 * Readers return empty or std::nullopt, or mark malformed lines, rather than failing, so each test
 * asserts on the result itself.
 */
#pragma once

#include "core/diagnostics/Diagnostics.h"
#include "core/platform/Platform.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ko::tests::diagnostics
{

//==============================================================================
/** Runs a scenario in a new process of this test executable: the module's Diagnostics is then
    untouched, as in a host that has just loaded the plug-in. The child collects its own failures and
    hands them to the parent on stderr, with its exit code telling whether there were any. */
inline void inFreshProcess (const std::function<void()>& scenario)
{
    // The threadsafe style re-executes the test binary and runs only this test in the child, so
    // the child starts with its own statics and does not inherit a fork of the parent's state.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The empty regex matches any stderr, so the parent fails only on a non-zero exit code, and
    // gtest then shows the child's stderr, which carries the collected failure messages.
    EXPECT_EXIT (
        {
            ::testing::TestPartResultArray results;
            {
                const ::testing::ScopedFakeTestPartResultReporter collect (
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
                scenario();
            }

            int failures = 0;
            for (int i = 0; i < results.size(); ++i)
            {
                const auto& result = results.GetTestPartResult (i);
                if (result.failed())
                {
                    ++failures;
                    std::cerr << (result.file_name() != nullptr ? result.file_name() : "?") << ":"
                              << result.line_number() << ": " << result.message() << std::endl;
                }
            }

            std::fflush (nullptr);
            std::_Exit (failures == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

//==============================================================================
/** Polls until the condition holds or the time runs out; the final answer is the condition's. */
inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    // The deadline is fixed once. With the 10 ms sleep, the default 10000 ms allows about 1000
    // checks.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (!condition())
    {
        // On timeout the condition is evaluated once more, so a change during the last sleep still
        // counts as success.
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    return true;
}

inline std::vector<std::string> readLines (const std::string& path)
{
    std::vector<std::string> lines;
    // A file that cannot be opened gives an empty vector, because getline fails at once. Binary
    // mode keeps any '\r' at line ends.
    std::ifstream in (path, std::ios::binary);

    for (std::string line; std::getline (in, line);)
        lines.push_back (line);

    return lines;
}

/** One parsed log line: "HH:MM:SS.mmm [t<id right-aligned in 5>] text". */
struct LogLine
{
    // The -1 defaults only show in a default-constructed value, since parseLogLine fills every
    // field.
    int hour = -1, minute = -1, second = -1, millisecond = -1;
    std::uint64_t threadId = 0;
    std::string text;
};

inline std::optional<LogLine> parseLogLine (const std::string& line)
{
    // Group 5 keeps the padding spaces. "[t   42]" gives "   42", length 5, which is accepted.
    // "[t42]" has length 2 and is rejected. stoull skips the leading spaces.
    static const std::regex format (R"(^(\d\d):(\d\d):(\d\d)\.(\d\d\d) \[t( *\d+)\] (.*)$)");
    std::smatch match;

    if (!std::regex_match (line, match, format) || match[5].length() < 5)
        return std::nullopt;

    return LogLine { std::stoi (match[1]), std::stoi (match[2]),         std::stoi (match[3]),
                     std::stoi (match[4]), std::stoull (match[5].str()), match[6].str() };
}

/** The texts of the module's session log, in order. */
inline std::vector<std::string> logTexts()
{
    std::vector<std::string> texts;

    // Lines that do not parse are kept with a "<malformed> " prefix, so order and count checks
    // still see them.
    for (const auto& line : readLines (ko::core::Diagnostics::instance().logPath))
        texts.push_back (parseLogLine (line) ? parseLogLine (line)->text : "<malformed> " + line);

    return texts;
}

inline int countTexts (const std::vector<std::string>& texts, const std::string& start)
{
    int count = 0;

    for (const auto& text : texts)
        count += text.rfind (start, 0) == 0 ? 1 : 0;

    return count;
}

inline int countInLog (const std::string& start)
{
    return countTexts (logTexts(), start);
}

//==============================================================================
/** A freeze dump read back. */
struct DumpThread
{
    std::uint64_t id = 0;
    char state = '?';
    std::string name;
    std::map<std::string, std::uint64_t> registers;
    std::vector<std::uint64_t> frames;
};

struct Dump
{
    std::uint32_t processId = 0;
    std::string executable;
    std::uint64_t tick = 0;
    std::vector<DumpThread> threads;
    std::vector<std::string> memoryMap;

    // Returns the first thread with that id. The pointer points into threads and is valid only
    // while the dump is not changed.
    const DumpThread* thread (std::uint64_t id) const
    {
        for (const auto& t : threads)
            if (t.id == id)
                return &t;
        return nullptr;
    }
};

namespace detail
{
inline std::string afterPrefix (const std::string& line, const std::string& prefix)
{
    // A missing prefix and an empty value both give an empty string.
    return line.rfind (prefix, 0) == 0 ? line.substr (prefix.size()) : std::string();
}

inline bool parseThreadBlockLine (const std::string& line, Dump& dump)
{
    // A "thread " line opens a new block with the id, a one-char state and, after get() drops the
    // separating space, the rest of the line as the name, which may contain spaces.
    if (line.rfind ("thread ", 0) == 0)
    {
        std::istringstream in (line.substr (7));
        DumpThread thread;
        in >> thread.id >> thread.state;
        in.get();
        std::getline (in, thread.name);
        dump.threads.push_back (thread);
        return true;
    }

    // registers and frames lines are accepted only after a thread line, because they attach to
    // threads.back().
    if (dump.threads.empty())
        return false;

    if (line.rfind ("registers ", 0) == 0)
    {
        std::istringstream in (line.substr (10));
        for (std::string pair; in >> pair;)
        {
            const auto equals = pair.find ('=');
            // Each token is "name=value" with the value in hex; "rip=7f00" stores 0x7f00 under
            // "rip".
            dump.threads.back().registers[pair.substr (0, equals)] =
                std::stoull (pair.substr (equals + 1), nullptr, 16);
        }
        return true;
    }

    if (line.rfind ("frames ", 0) == 0)
    {
        std::istringstream in (line.substr (7));
        std::size_t count = 0;
        in >> count;
        for (std::string pc; in >> pc;)
            dump.threads.back().frames.push_back (std::stoull (pc, nullptr, 16));
        // "frames 2 a b" passes only if exactly 2 addresses follow the count.
        return dump.threads.back().frames.size() == count;
    }

    return false;
}
} // namespace detail

/** Parses a dump file; empty when anything does not follow the format. */
inline std::optional<Dump> parseDump (const std::string& path)
{
    const auto lines = readLines (path);
    std::size_t i = 0;
    // Past the end, next yields "<eof>", so every later comparison fails instead of indexing out
    // of range.
    const auto next = [&] { return i < lines.size() ? lines[i++] : std::string ("<eof>"); };

    if (next() != "KO-FREEZE-DUMP 1")
        return std::nullopt;

    Dump dump;
    // The "0" prefix makes a missing field parse as 0 instead of throwing: "0" + "" gives 0, and
    // "0" + "123" gives 123.
    dump.processId = static_cast<std::uint32_t> (std::stoul ("0" + detail::afterPrefix (next(), "process ")));
    dump.executable = detail::afterPrefix (next(), "executable ");
    dump.tick = std::stoull ("0" + detail::afterPrefix (next(), "tick "));

    std::string line = next();
    // Thread blocks run until the memory-map header. At end of file, "<eof>" is not a valid block
    // line, so parsing ends with nullopt.
    while (line.rfind ("memory-map ", 0) != 0)
    {
        if (!detail::parseThreadBlockLine (line, dump))
            return std::nullopt;
        line = next();
    }

    // The count after "memory-map " says how many following lines are taken verbatim.
    const auto mapLines = std::stoul (line.substr (11));
    for (std::size_t m = 0; m < mapLines; ++m)
        dump.memoryMap.push_back (next());

    // The dump must close with "end" and have nothing after it.
    if (next() != "end" || i != lines.size())
        return std::nullopt;

    return dump;
}

} // namespace ko::tests::diagnostics
