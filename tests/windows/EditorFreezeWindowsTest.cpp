// A real freeze under Wine: the gate's editor open on a real processor, the message thread blocked
// for six seconds, the watchdog on its shipped timings.

#include "core/diagnostics/Diagnostics.h"
#include "gui/EditorShell.h"
#include "plugins/KoGate/Processor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace ko::tests::windows
{
// The frozen message thread spins here rather than sleeping: under Wine a thread asleep in the kernel
// shows no frames beyond ntdll's system-call stub, which has no unwind data.
__attribute__ ((noinline)) void blockTheMessageThread (ULONGLONG milliseconds)
{
    for (const auto until = GetTickCount64() + milliseconds; GetTickCount64() < until;)
        asm volatile("");
}
} // namespace ko::tests::windows

namespace
{
using ko::core::Diagnostics;

/** The texts of the session log's lines (after the time and the thread id). */
std::vector<std::string> logTexts()
{
    juce::StringArray lines;
    lines.addLines (juce::File (Diagnostics::instance().logPath).loadFileAsString());
    std::vector<std::string> texts;

    for (const auto& line : lines)
        if (const int end = line.indexOf ("] "); end > 0)
            texts.push_back (line.substring (end + 2).toStdString());

    return texts;
}

std::size_t countStarting (const std::vector<std::string>& texts, const std::string& start)
{
    return static_cast<std::size_t> (
        std::count_if (texts.begin(), texts.end(), [&] (const auto& text) { return text.rfind (start, 0) == 0; }));
}

/** Runs the message loop until the condition holds or the time is up. */
bool pumpUntil (const std::function<bool()>& condition, ULONGLONG timeoutMs)
{
    for (const auto until = GetTickCount64() + timeoutMs; !condition();)
    {
        if (GetTickCount64() > until)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    return true;
}

TEST (WindowsEditorFreeze, ABlockedMessageThreadIsReportedOnceWithStacksAndAMinidump)
{
    auto& diagnostics = Diagnostics::instance();
    ASSERT_TRUE (diagnostics.setTimings (Diagnostics::Timings {}));

    ko::plugins::kogate::Processor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (dynamic_cast<ko::gui::EditorShell*> (editor.get()), nullptr);
    EXPECT_EQ (diagnostics.editorsOpen.load(), 1);

    // Block once the last beat is a few hundred milliseconds old, so that the heartbeat stays older
    // than five seconds for well over one watchdog period.
    pumpUntil ([&] { return GetTickCount64() - diagnostics.uiHeartbeatMs.load() >= 350; }, 5000);
    ko::tests::windows::blockTheMessageThread (6000);

    // The first report loads the symbols of every module, which takes Wine a while.
    const bool reported =
        pumpUntil ([] { return countStarting (logTexts(), "!!! Freeze-Daten geschrieben") > 0; }, 60000);

    if (!reported)
        for (const auto& text : logTexts())
            std::cout << text << std::endl;

    ASSERT_TRUE (reported);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
    editor.reset();

    const auto texts = logTexts();
    EXPECT_EQ (countStarting (texts, "!!! FREEZE DETECTED: UI-Thread seit "), 1u);
    EXPECT_EQ (countStarting (texts, "!!! Freeze-Daten geschrieben"), 1u);
    for (const auto& text : texts)
        if (text.rfind ("!!! FREEZE DETECTED", 0) == 0)
            EXPECT_NE (text.find (" ms, Editoren 1)"), std::string::npos) << text;

    EXPECT_EQ (countStarting (texts, "editor OPEN  (now 1)"), 1u);
    EXPECT_EQ (countStarting (texts, "editor CLOSE (now 0)"), 1u);

    // Every thread's stack, the message thread's included. (Under Wine the first report spends seconds
    // loading symbols after the first thread, so the message thread may be captured once it runs again:
    // which function it shows is left to the watchdog's own test, which holds the thread until then.)
    const auto ownHeader = "--- Stack Thread " + std::to_string (GetCurrentThreadId()) + " ---";
    std::size_t stacks = 0, ownFrames = 0;
    bool inOwnStack = false;
    std::string dumpPath;

    for (const auto& text : texts)
    {
        if (text.rfind ("--- Stack Thread ", 0) == 0)
        {
            ++stacks;
            inOwnStack = text == ownHeader;
        }
        else if (inOwnStack && text.rfind ("    ", 0) == 0)
            ++ownFrames;
        else
            inOwnStack = false;

        if (text.rfind ("Minidump: ", 0) == 0)
            dumpPath = text.substr (10);
    }

    EXPECT_EQ (countStarting (texts, ownHeader), 1u);
    EXPECT_GT (ownFrames, 0u);
    EXPECT_GE (stacks, 2u); // the message thread and JUCE's timer thread at least

    // A minidump beside the log.
    ASSERT_FALSE (dumpPath.empty());
    const juce::File dump (dumpPath);
    EXPECT_EQ (dump.getParentDirectory(), juce::File (diagnostics.logPath).getParentDirectory());
    juce::MemoryBlock data;
    ASSERT_TRUE (dump.loadFileAsData (data));
    ASSERT_GE (data.getSize(), 4u);
    EXPECT_EQ (std::string (static_cast<const char*> (data.getData()), 4), "MDMP");
}

} // namespace
