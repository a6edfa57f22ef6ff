// A real freeze: an editor open on a real processor, its message thread blocked for six seconds. The
// watchdog runs with its shipped timings, so this takes as long as a freeze in a host.

#include "gui/EditorShell.h"

#include "DiagnosticsTestSupport.h"
#include "TestHelpers.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace ko::tests::gui
{
// Exported (the executable exports its symbols), so that the report can name it.
__attribute__ ((visibility ("default"), noinline)) void blockTheMessageThread (int milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
    asm volatile("");
}
} // namespace ko::tests::gui

namespace
{
using ko::core::Diagnostics;
using namespace ko::tests::diagnostics;

TEST (EditorFreeze, ABlockedMessageThreadIsReportedOnceWithStacksAndADump)
{
    inFreshProcess (
        []
        {
            const ko::tests::ScopedAppData appData;
            ko::tests::TestProcessor processor;
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            ASSERT_NE (dynamic_cast<ko::gui::EditorShell*> (editor.get()), nullptr);
            auto& diagnostics = Diagnostics::instance();

            // Block when the last beat is already a few hundred milliseconds old, so that the heartbeat
            // stays older than five seconds for well over one watchdog period.
            const auto deadline = juce::Time::getMillisecondCounter() + 5000;
            while (ko::core::platform::tickMs() - diagnostics.uiHeartbeatMs.load() < 350 &&
                   juce::Time::getMillisecondCounter() < deadline)
                ko::tests::pumpMessages (5);

            ko::tests::gui::blockTheMessageThread (6000);

            // The report may still be on its way; the message thread beats again meanwhile.
            ASSERT_TRUE (waitUntil ([] { return countInLog ("!!! Freeze-Daten geschrieben") >= 1; }, 10000));
            ko::tests::pumpMessages (1500);

            const auto texts = logTexts();
            EXPECT_EQ (countTexts (texts, "!!! FREEZE DETECTED: UI-Thread seit "), 1);
            EXPECT_EQ (countTexts (texts, "!!! Freeze-Daten geschrieben"), 1);

            // Reported at the first check after the beat grew older than five seconds.
            unsigned long long ageMs = 0;
            int editors = 0;
            for (const auto& text : texts)
                std::sscanf (
                    text.c_str(),
                    "!!! FREEZE DETECTED: UI-Thread seit %llu ms ohne Herzschlag (Audio vor %*u ms, Editoren %d)",
                    &ageMs, &editors);
            EXPECT_GT (ageMs, 5000u);
            EXPECT_LT (ageMs, 7000u);
            EXPECT_EQ (editors, 1);

            // The frozen thread's stack names where it waits.
            const auto self = ko::core::platform::currentThreadId();
            const auto header = "--- Stack Thread " + std::to_string (self) + " ---";
            bool inOwnStack = false, namesTheBlock = false;
            std::string dumpPath;

            for (const auto& text : texts)
            {
                if (text.rfind ("--- Stack Thread ", 0) == 0)
                    inOwnStack = text == header;
                else if (inOwnStack && text.find ("blockTheMessageThread") != std::string::npos)
                    namesTheBlock = true;

                if (text.rfind ("Minidump: ", 0) == 0)
                    dumpPath = text.substr (10);
            }

            EXPECT_EQ (countTexts (texts, header), 1);
            EXPECT_TRUE (namesTheBlock);

            // The dump beside the log holds the frozen thread with its frames.
            ASSERT_FALSE (dumpPath.empty());
            EXPECT_EQ (juce::File (dumpPath).getParentDirectory(),
                       juce::File (diagnostics.logPath).getParentDirectory());
            const auto dump = parseDump (dumpPath);
            ASSERT_TRUE (dump.has_value());
            ASSERT_NE (dump->thread (self), nullptr);
            EXPECT_FALSE (dump->thread (self)->frames.empty());

            editor.reset();
        });
}

} // namespace
