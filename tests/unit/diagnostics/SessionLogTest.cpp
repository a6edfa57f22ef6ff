/*
 * Checks the session log that Diagnostics::instance() keeps for the plug-in's processors: where
 * the file lives, which lines the host's calls add, how each line is laid out, how long texts are
 * cut, how the file starts over past rollOverBytes, and that nothing is written without an
 * application-data folder. Each body runs inside inFreshProcess under a ScopedAppData and reads
 * the log back through logTexts, readLines and parseLogLine from the shared test support.
 * processorTexts drops the watchdog's own lines, so the host's lines can be compared as one
 * ordered list.
 */
#include "DiagnosticsTestSupport.h"
#include "TestHelpers.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
using ko::core::Diagnostics;
using ko::tests::ScopedAppData;
using ko::tests::TestProcessor;
using namespace ko::tests::diagnostics;

// The lines a host's calls produce, without the watchdog's own.
std::vector<std::string> processorTexts()
{
    std::vector<std::string> texts;

    for (const auto& text : logTexts())
        if (text.rfind ("watchdog ", 0) != 0)
            texts.push_back (text);

    return texts;
}

TEST (SessionLog, FirstProcessorOpensTheSessionAndTheHostsCallsFollowInOrder)
{
    inFreshProcess (
        []
        {
            const ScopedAppData appData;
            auto& diagnostics = Diagnostics::instance();
            // Nothing has opened the session yet in this process, so the log path is still empty;
            // the first processor below sets it.
            EXPECT_TRUE (diagnostics.logPath.empty());

            {
                TestProcessor processor;
                processor.prepareToPlay (48000.0, 0);
                // A host block size of 0 reaches the processor as 1, yet the log line below still
                // records block=0 as the host sent it.
                EXPECT_EQ (processor.preparedBlockSize, 1);
                // The fractional rate 44100.4 is logged without its fraction, as sr=44100.
                processor.prepareToPlay (44100.4, 512);
            }

            // The folder hangs off the folder ScopedAppData provides, as <appdata>/De Zarir/diag,
            // and the log is named after the plug-in and the process id, e.g.
            // KoTestPlugin-1234.log for process 1234.
            const auto folder = appData.getFolder().getChildFile ("De Zarir").getChildFile ("diag");
            EXPECT_EQ (diagnostics.diagDir, folder.getFullPathName().toStdString());
            EXPECT_EQ (diagnostics.logPath,
                       folder.getChildFile ("KoTestPlugin-" + juce::String (ko::core::platform::processId()) + ".log")
                           .getFullPathName()
                           .toStdString());

            const std::vector<std::string> expected { "=== session start ===", "processor CTOR KoTestPlugin v1.0.0",
                                                      "prepareToPlay sr=48000 block=0",
                                                      "prepareToPlay sr=44100 block=512",
                                                      "processor DTOR KoTestPlugin" };
            // The session header comes once, before the first constructor line, and the destructor
            // line is written when the scope above closes.
            EXPECT_EQ (processorTexts(), expected);
        });
}

TEST (SessionLog, ASecondInstanceWritesOnlyItsOwnConstructorLine)
{
    inFreshProcess (
        []
        {
            const ScopedAppData appData;

            {
                TestProcessor first;
                const TestProcessor second;
                first.prepareToPlay (96000.0, 64);
            }

            // Two instances share one session header; each constructor and destructor writes its
            // own line, and the first's prepareToPlay sits between them in call order.
            const std::vector<std::string> expected { "=== session start ===",
                                                      "processor CTOR KoTestPlugin v1.0.0",
                                                      "processor CTOR KoTestPlugin v1.0.0",
                                                      "prepareToPlay sr=96000 block=64",
                                                      "processor DTOR KoTestPlugin",
                                                      "processor DTOR KoTestPlugin" };
            EXPECT_EQ (processorTexts(), expected);

            // Processors created after all others are gone write into the same session.
            {
                const TestProcessor later;
            }
            // One header in all, and three constructor lines: the two above plus later.
            EXPECT_EQ (countInLog ("=== session start ==="), 1);
            EXPECT_EQ (countInLog ("processor CTOR"), 3);
        });
}

TEST (SessionLog, LinesCarryTimeThreadIdAndText)
{
    inFreshProcess (
        []
        {
            const ScopedAppData appData;
            const TestProcessor processor;
            auto& diagnostics = Diagnostics::instance();

            // log takes a printf-style format, so this writes the text "from main 1".
            diagnostics.log ("from %s %d", "main", 1);
            std::uint64_t otherId = 0;
            std::thread (
                [&]
                {
                    otherId = ko::core::platform::currentThreadId();
                    diagnostics.log ("from other");
                })
                .join();

            std::optional<LogLine> fromMain, fromOther;
            for (const auto& line : readLines (diagnostics.logPath))
            {
                const auto parsed = parseLogLine (line);
                // Every line in the file must parse, watchdog lines included; the streamed line
                // shows which one did not.
                ASSERT_TRUE (parsed.has_value()) << line;
                EXPECT_LE (parsed->hour, 23);
                EXPECT_LE (parsed->minute, 59);
                // 60 rather than 59 leaves room for a leap second.
                EXPECT_LE (parsed->second, 60);
                EXPECT_LE (parsed->millisecond, 999);
                EXPECT_EQ (line.find ('\r'), std::string::npos);

                if (parsed->text == "from main 1")
                    fromMain = parsed;
                if (parsed->text == "from other")
                    fromOther = parsed;
            }

            ASSERT_TRUE (fromMain && fromOther);
            EXPECT_EQ (fromMain->threadId, ko::core::platform::currentThreadId());
            EXPECT_EQ (fromOther->threadId, otherId);
            // Each line carries platform::currentThreadId of the thread that wrote it, so the two
            // writers must show different ids.
            EXPECT_NE (fromMain->threadId, fromOther->threadId);

            // Lines end with a bare line feed (the watchdog may have written after them).
            const auto content = juce::File (diagnostics.logPath).loadFileAsString();
            EXPECT_TRUE (content.contains ("from other\n"));
            EXPECT_FALSE (content.containsChar ('\r'));
        });
}

TEST (SessionLog, LongMessagesAreCutTo511Characters)
{
    inFreshProcess (
        []
        {
            const ScopedAppData appData;
            const TestProcessor processor;

            // 600 characters go past the cut: only the first 511 survive, so one text of 511 x's
            // appears and none of 512, while exactly 511 y's are kept whole.
            const std::string longText (600, 'x');
            Diagnostics::instance().log ("%s", longText.c_str());
            Diagnostics::instance().log ("%s", std::string (511, 'y').c_str());

            const auto texts = logTexts();
            EXPECT_EQ (countTexts (texts, std::string (511, 'x')), 1);
            EXPECT_EQ (countTexts (texts, std::string (512, 'x')), 0);
            EXPECT_EQ (countTexts (texts, std::string (511, 'y')), 1);
        });
}

TEST (SessionLog, PastEightMebibytesTheFileStartsAfreshWithTheNextLine)
{
    inFreshProcess (
        []
        {
            const ScopedAppData appData;
            const TestProcessor processor;
            auto& diagnostics = Diagnostics::instance();
            const juce::File logFile (diagnostics.logPath);

            // Fill until the file has rolled over: its size drops back.
            const std::string filler (400, 'f');
            juce::int64 previousSize = 0;
            int written = 0;

            // Each text is 407 characters ("%06d", a space, 400 f's), so 100000 lines would write
            // over 40 MB; the loop breaks at the first size drop, and reaching the bound fails the
            // ASSERT_LT below.
            for (; written < 100000; ++written)
            {
                diagnostics.log ("%06d %s", written, filler.c_str());
                const auto size = logFile.getSize();

                if (size < previousSize)
                    break;

                // While growing, the file may pass the limit by no more than about one line.
                ASSERT_LE (size, Diagnostics::rollOverBytes + 1024);
                previousSize = size;
            }

            ASSERT_LT (written, 100000);
            // Just before the drop the file was within 1024 bytes of rollOverBytes, so it was
            // nearly full when it started over.
            EXPECT_GT (previousSize, Diagnostics::rollOverBytes - 1024);
            EXPECT_EQ (logFile.getSize(), 0); // the line that crossed the limit went with the old content

            diagnostics.log ("first after roll-over");
            diagnostics.log ("second after roll-over");

            const std::vector<std::string> expected { "first after roll-over", "second after roll-over" };
            // Only the two new lines are in the file; nothing of the old content carries over.
            EXPECT_EQ (logTexts(), expected);
        });
}

TEST (SessionLog, WithoutApplicationDataNothingIsWritten)
{
    inFreshProcess (
        []
        {
            const ScopedAppData appData; // a folder of its own, then taken away again
            const auto home = appData.getFolder().getChildFile ("no-such-home");
            // With APPDATA unset and HOME pointing at a folder that does not exist,
            // platform::applicationDataFolder finds nothing.
            unsetenv ("APPDATA");
            setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
            ASSERT_FALSE (ko::core::platform::applicationDataFolder().has_value());

            {
                TestProcessor processor;
                processor.prepareToPlay (48000.0, 256);
                Diagnostics::instance().log ("dropped");
            }

            auto& diagnostics = Diagnostics::instance();
            // No file is opened and no paths are set, so the processor's lines and the explicit
            // log call are dropped.
            EXPECT_EQ (diagnostics.file, nullptr);
            EXPECT_TRUE (diagnostics.logPath.empty());
            EXPECT_TRUE (diagnostics.diagDir.empty());
            // None of the places a path could fall back to, the missing home, the working
            // directory or the root, gets anything, and the ScopedAppData folder stays empty.
            EXPECT_FALSE (home.exists());
            EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("De Zarir").exists());
            EXPECT_FALSE (juce::File ("/De Zarir").exists());
            EXPECT_EQ (appData.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        });
}

} // namespace
