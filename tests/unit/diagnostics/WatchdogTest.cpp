/*
 * Tests the watchdog that Diagnostics runs beside the plug-in's processors: its thread starts with
 * the first processor and is joined with the last, and when the UI heartbeat goes stale while an
 * editor counts as open, it writes a freeze report into the session log and a minidump beside it.
 * FakeEditor stands in for the editor's UI thread, beating beatUi every 10 ms until frozen, and
 * ParkedThread supplies threads that sit in a blocking read. Tests set short timings with
 * setTimings before the first processor, freeze the fake editor, wait for the closing line, then
 * cut reports out of logTexts with reportsIn and inspect stacks and dump through parseDump.
 */
#include "DiagnosticsTestSupport.h"
#include "ParkedThread.h"
#include "TestHelpers.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <set>

namespace ko::tests::diagnostics
{
// Nested types whose names make one demangled function name longer than a log line.
template <typename Inner>
struct ATemplateWithAnUncommonlyLongNameForFrameLineTests
{
};

using LongType1 = ATemplateWithAnUncommonlyLongNameForFrameLineTests<int>;
using LongType2 = ATemplateWithAnUncommonlyLongNameForFrameLineTests<LongType1>;
using LongType3 = ATemplateWithAnUncommonlyLongNameForFrameLineTests<LongType2>;
using LongType4 = ATemplateWithAnUncommonlyLongNameForFrameLineTests<LongType3>;

// Kept out of line with default visibility, and instantiated below for LongType4, so its address
// resolves through SymbolResolver to one demangled name of over 600 characters.
template <typename T>
__attribute__ ((visibility ("default"), noinline)) int functionWithAVeryLongName (T, T)
{
    return static_cast<int> (sizeof (T));
}

// The explicit instantiation makes code for this one specialisation exist, so a test can take its
// address.
template int functionWithAVeryLongName<LongType4> (LongType4, LongType4);
} // namespace ko::tests::diagnostics

namespace
{
using ko::core::Diagnostics;
using ko::tests::ScopedAppData;
using ko::tests::TestProcessor;
using namespace ko::tests::diagnostics;

// Start of the first line of each freeze report; reportsIn splits the log at it.
constexpr const char* freezeLine = "!!! FREEZE DETECTED: UI-Thread seit ";
// Last line of a finished report; tests wait for it before reading the log.
constexpr const char* closingLine = "!!! Freeze-Daten geschrieben";

// Short enough for a test, long enough that a busy machine never misses a 10-ms heartbeat by that much.
Diagnostics::Timings quickTimings()
{
    Diagnostics::Timings timings;
    timings.checkPeriodMs = 50;
    timings.freezeAgeMs = 1000;
    // A 600000-ms repeat period keeps a freeze from being reported twice within one test; the
    // repeat test shortens it.
    timings.repeatMs = 600000;
    return timings;
}

/** The editor side: a thread that beats the UI heartbeat every 10 ms until it is told to freeze, and an
    open-editor count that it raises after its first beat, as the editor does. */
class FakeEditor
{
public:
    // Waits for the first beat so the heartbeat is fresh before the editor is counted; with
    // countOpen false the thread beats but editorsOpen is left alone.
    explicit FakeEditor (bool countOpen = true)
        : ui (ParkedThread::Signals::accepted, [this] { beatUntilFrozen(); })
    {
        waitUntil ([this] { return beating.load(); });

        if (countOpen)
            open();
    }

    // frozen is set first so the beat loop ends even if freeze was never called; thaw does nothing
    // if a test already thawed, and only a counted editor takes its one back from editorsOpen.
    ~FakeEditor()
    {
        frozen.store (true);
        thaw();
        Diagnostics::instance().editorsOpen.fetch_sub (isOpen ? 1 : 0);
    }

    void open()
    {
        // Beats once before raising the count, so the watchdog never sees an open editor with an
        // old heartbeat.
        Diagnostics::instance().beatUi();
        Diagnostics::instance().editorsOpen.fetch_add (1);
        isOpen = true;
    }

    /** Stops the heartbeat: the thread parks inside stallInPipeRead. */
    bool freeze()
    {
        frozen.store (true);
        return ui.waitUntilParked();
    }

    // Releases the parked thread at most once; a second call returns -1 without touching it, so
    // the destructor may call it after a test has. Tests expect the result to equal the byte sent.
    int thaw (char byte = 'u')
    {
        if (thawed)
            return -1;

        thawed = true;
        return ui.release (byte);
    }

    std::uint64_t threadId() const { return ui.id(); }

private:
    // beating is set only after a beat, so the constructor's wait guarantees at least one beatUi
    // has happened.
    void beatUntilFrozen()
    {
        while (!frozen.load())
        {
            Diagnostics::instance().beatUi();
            beating.store (true);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    std::atomic<bool> frozen { false };
    std::atomic<bool> beating { false };
    bool isOpen = false;
    bool thawed = false;
    ParkedThread ui;
};

/** One freeze report cut out of the log. */
struct Report
{
    std::vector<std::string> lines;                           // from the freeze line to the closing line
    std::map<std::uint64_t, std::vector<std::string>> stacks; // frame lines per thread
    std::string dumpPath;
};

// Texts before the first freeze line are skipped; after one, each text goes to the newest report
// until the next freeze line starts another, so lines also takes anything written after a closing
// line. A "--- Stack Thread <id> ---" header opens the stack for that id, each following text that
// starts with four spaces joins it, and any other text closes it. Example: a header for 77, two
// indented frames, then a "Minidump: " line gives stacks[77] with two lines.
std::vector<Report> reportsIn (const std::vector<std::string>& texts)
{
    std::vector<Report> reports;
    std::vector<std::string>* currentStack = nullptr;

    for (const auto& text : texts)
    {
        if (text.rfind (freezeLine, 0) == 0)
            reports.emplace_back();

        if (reports.empty())
            continue;

        auto& report = reports.back();
        report.lines.push_back (text);

        if (unsigned long id = 0; std::sscanf (text.c_str(), "--- Stack Thread %lu ---", &id) == 1)
            currentStack = &report.stacks[id];
        else if (text.rfind ("    ", 0) == 0 && currentStack != nullptr)
            currentStack->push_back (text);
        else
            currentStack = nullptr;

        // 10 is the length of "Minidump: ", so the rest of the text is the path.
        if (text.rfind ("Minidump: ", 0) == 0)
            report.dumpPath = text.substr (10);
    }

    return reports;
}

// The thread that wrote "watchdog started" is the watchdog itself; 0 if that line is not in the
// log yet.
std::uint64_t watchdogThreadId()
{
    for (const auto& line : readLines (Diagnostics::instance().logPath))
        if (const auto parsed = parseLogLine (line); parsed && parsed->text == "watchdog started")
            return parsed->threadId;

    return 0;
}

// Whether the thread's blocked-signal mask holds the highest real-time signal, where the search for a
// free capture signal begins.
bool blocksRealtimeSignals (std::uint64_t threadId)
{
    // Linux status file: SigBlk is a hex mask in which signal n is bit n-1, hence the shift by
    // SIGRTMAX - 1; a thread whose status has no SigBlk line counts as not blocking.
    for (const auto& line : readLines ("/proc/self/task/" + std::to_string (threadId) + "/status"))
        if (line.rfind ("SigBlk:", 0) == 0)
            return ((std::stoull (line.substr (7), nullptr, 16) >> (SIGRTMAX - 1)) & 1u) != 0;

    return false;
}

// Waits through waitUntil until countInLog(start) reaches count, and returns waitUntil's result.
bool logHas (const std::string& start, int count = 1)
{
    return waitUntil ([&] { return countInLog (start) >= count; });
}

// Substring search: true if any frame line contains name.
bool anyFrameNames (const std::vector<std::string>& stack, const std::string& name)
{
    return std::any_of (stack.begin(), stack.end(),
                        [&] (const auto& line) { return line.find (name) != std::string::npos; });
}

//==============================================================================
TEST (Watchdog, FrameLinesFitTheLogLineAndKeepTheirDisplacement)
{
    inFreshProcess (
        []
        {
            const ScopedAppData appData;
            const TestProcessor processor;
            auto& diagnostics = Diagnostics::instance();
            const ko::core::platform::SymbolResolver symbols;

            // The watchdog's first line is written from its own thread: once it is in, nothing else
            // can land among the stack's lines.
            ASSERT_TRUE (logHas ("watchdog started"));

            const auto longNamed = reinterpret_cast<std::uint64_t> (&functionWithAVeryLongName<LongType4>);
            // Over 600 characters cannot fit one log line, so the cutting path is exercised.
            ASSERT_GT (symbols.describe (longNamed, false).symbol.size(), 600u);

            ko::core::platform::ThreadCapture capture;
            capture.threadId = 4242;
            // Frames are printed in order: longNamed + 3 resolves to the long symbol with
            // displacement 0x3, 0x10 has neither module nor symbol, and the zero ends the stack,
            // so the trailing longNamed is never printed and exactly two frame lines follow the
            // header.
            capture.frames = { longNamed + 3, 0x10, 0, longNamed };
            diagnostics.dumpStack (capture, symbols);

            const auto texts = logTexts();
            const auto header = std::find (texts.begin(), texts.end(), "--- Stack Thread 4242 ---");
            ASSERT_NE (header, texts.end());
            ASSERT_GE (texts.end() - header, 3);

            // A symbol too long for the line is cut, with an ellipsis before the displacement.
            const auto& cut = *(header + 1);
            EXPECT_EQ (cut.size(), Diagnostics::maxLineLength);
            EXPECT_EQ (
                cut.rfind ("    ko_diagnostics_tests     int ko::tests::diagnostics::functionWithAVeryLongName<", 0),
                0u)
                << cut;
            // The displacement survives the cut: the name is shortened and "... +0x3" is left at
            // the end.
            EXPECT_TRUE (juce::String (cut).endsWith ("... +0x3")) << cut;

            // Without a symbol: module (unknown here) and the raw address; a zero pc ends the stack.
            EXPECT_EQ (*(header + 2), "    ?                        0x10");
            EXPECT_EQ (texts.end() - header, 3);
        });
}

//==============================================================================
TEST (Watchdog, StartsWithTheFirstProcessorAndIsJoinedWithTheLast)
{
    inFreshProcess (
        []
        {
            const ScopedAppData appData;
            auto& diagnostics = Diagnostics::instance();
            // Before any processor exists, no watchdog thread has been made.
            EXPECT_FALSE (diagnostics.watchdog.joinable());

            auto first = std::make_unique<TestProcessor>();
            EXPECT_EQ (diagnostics.processorInstances.load(), 1);
            EXPECT_TRUE (diagnostics.watchdog.joinable());
            EXPECT_TRUE (logHas ("watchdog started"));

            auto second = std::make_unique<TestProcessor>();
            EXPECT_EQ (diagnostics.processorInstances.load(), 2);

            first.reset();
            EXPECT_EQ (diagnostics.processorInstances.load(), 1);
            // Destroying one of two processors leaves the count at 1 and the watchdog running.
            EXPECT_TRUE (diagnostics.watchdog.joinable());
            EXPECT_EQ (countInLog ("watchdog stopped"), 0);

            second.reset();
            EXPECT_EQ (diagnostics.processorInstances.load(), 0);
            EXPECT_FALSE (diagnostics.watchdog.joinable());
            EXPECT_EQ (countInLog ("watchdog stopped"), 1); // joined: the line is there when the destructor returns
            EXPECT_EQ (countInLog ("watchdog started"), 1);

            // A later processor starts a new watchdog.
            {
                const TestProcessor later;
                EXPECT_TRUE (logHas ("watchdog started", 2));
            }

            EXPECT_EQ (countInLog ("watchdog stopped"), 2);
            const auto texts = logTexts();
            // The stop line is the last the log gets.
            EXPECT_EQ (texts.back(), "watchdog stopped");
        });
}

TEST (Watchdog, AFrozenUiThreadIsReportedOnceWithEveryOtherThreadsStackAndADump)
{
    inFreshProcess (
        []
        {
            const ScopedAppData appData;
            auto& diagnostics = Diagnostics::instance();
            // Timings are set before the first processor starts the watchdog.
            ASSERT_TRUE (diagnostics.setTimings (quickTimings()));

            auto processor = std::make_unique<TestProcessor>();
            ASSERT_TRUE (logHas ("watchdog started"));
            FakeEditor editor;
            ParkedThread bystander;
            ASSERT_TRUE (bystander.waitUntilParked());

            // Every thread alive now, except the watchdog, must appear in the report (a sanitizer's own
            // helper thread, which blocks every signal, is skipped like any such thread).
            const auto watchdogId = watchdogThreadId();
            std::set<std::uint64_t> expectedThreads;
            // Gathered before the freeze, so the report must cover the threads alive now; the
            // watchdog is left out because it does the capturing.
            for (const auto& thread : ko::core::platform::listThreads())
                if (thread.id != watchdogId && !blocksRealtimeSignals (thread.id))
                    expectedThreads.insert (thread.id);

            ASSERT_TRUE (editor.freeze());
            ASSERT_TRUE (logHas (closingLine));

            // No second report while the freeze goes on within the repeat period.
            std::this_thread::sleep_for (std::chrono::milliseconds (500));
            const auto reports = reportsIn (logTexts());
            ASSERT_EQ (reports.size(), 1u);
            const auto& report = reports.front();

            unsigned long long uiAge = 0, audioAge = 0;
            int editors = 0;
            ASSERT_EQ (std::sscanf (report.lines.front().c_str(),
                                    "!!! FREEZE DETECTED: UI-Thread seit %llu ms ohne Herzschlag (Audio vor %llu ms, "
                                    "Editoren %d)",
                                    &uiAge, &audioAge, &editors),
                       3)
                << report.lines.front();
            // Detected only once the heartbeat is older than freezeAgeMs (1000), and with 50-ms
            // checks well before ten seconds.
            EXPECT_GT (uiAge, 1000u);
            EXPECT_LT (uiAge, 10000u);
            EXPECT_LE (audioAge, ko::core::platform::tickMs()); // no block yet: the age is the whole tick count
            // One FakeEditor is counted as open.
            EXPECT_EQ (editors, 1);
            EXPECT_EQ (report.lines.back(), closingLine);

            for (const auto id : expectedThreads)
                EXPECT_EQ (report.stacks.count (id), 1u) << "no stack for thread " << id;
            EXPECT_EQ (report.stacks.count (watchdogId), 0u);

            // Frame lines: module in 24 columns, then a symbol with its displacement or a raw address.
            const std::regex frameFormat (R"(^    \S.{23,} (0x[0-9a-f]+|.+ \+0x[0-9a-f]+)$)");
            for (const auto& [id, stack] : report.stacks)
            {
                EXPECT_FALSE (stack.empty()) << id;
                // No stack in the report has more than 40 frame lines.
                EXPECT_LE (stack.size(), 40u);
                for (const auto& line : stack)
                    EXPECT_TRUE (std::regex_match (line, frameFormat)) << line;
            }

            const auto& frozenStack = report.stacks.at (editor.threadId());
            EXPECT_TRUE (anyFrameNames (frozenStack, "ko::tests::diagnostics::stallInPipeRead(int) +0x"))
                << "frozen thread's stack does not name its function";
            // The bystander is parked in stallInPipeRead as well.
            EXPECT_TRUE (anyFrameNames (report.stacks.at (bystander.id()), "stallInPipeRead"));

            // The dump: named after plug-in, process and tick, beside the log, and readable.
            const std::regex dumpName ("freeze-KoTestPlugin-" + std::to_string (ko::core::platform::processId()) +
                                       R"(-(\d+)\.dmp)");
            const juce::File dumpFile (report.dumpPath);
            std::smatch match;
            const auto fileName = dumpFile.getFileName().toStdString();
            ASSERT_TRUE (std::regex_match (fileName, match, dumpName)) << report.dumpPath;
            EXPECT_EQ (dumpFile.getParentDirectory().getFullPathName().toStdString(), diagnostics.diagDir);
            EXPECT_GT (dumpFile.getSize(), 0);

            const auto dump = parseDump (report.dumpPath);
            ASSERT_TRUE (dump.has_value());
            EXPECT_EQ (dump->processId, ko::core::platform::processId());
            EXPECT_EQ (dump->executable,
                       juce::File ("/proc/self/exe").getLinkedTarget().getFullPathName().toStdString());
            // The tick in the file name matches the tick recorded inside the dump.
            EXPECT_EQ (std::to_string (dump->tick), match[1].str());
            EXPECT_FALSE (dump->memoryMap.empty());

            const auto* frozen = dump->thread (editor.threadId());
            ASSERT_NE (frozen, nullptr);
            // 'S': the frozen thread sleeps in its read.
            EXPECT_EQ (frozen->state, 'S');
            EXPECT_EQ (frozen->registers.size(), ko::core::platform::registerNames.size());
            EXPECT_NE (frozen->registers.at ("rsp"), 0u);
            ASSERT_FALSE (frozen->frames.empty());
            // A captured thread's first frame is its instruction pointer.
            EXPECT_EQ (frozen->frames.front(), frozen->registers.at ("rip"));

            const auto* watchdog = dump->thread (watchdogId);
            ASSERT_NE (watchdog, nullptr);
            // The watchdog is listed in the dump but carries no registers.
            EXPECT_TRUE (watchdog->registers.empty());

            // The interrupted reads go on and deliver their data.
            EXPECT_EQ (editor.thaw ('u'), 'u');
            EXPECT_EQ (bystander.release ('b'), 'b');
        });
}

TEST (Watchdog, NoReportWhileNoEditorIsOpen)
{
    inFreshProcess (
        []
        {
            const ScopedAppData appData;
            ASSERT_TRUE (Diagnostics::instance().setTimings (quickTimings()));
            const TestProcessor processor;
            FakeEditor editor (false);

            ASSERT_TRUE (editor.freeze());
            // 2500 ms is well past freezeAgeMs and many check periods, yet editorsOpen is still 0,
            // since FakeEditor(false) never counted itself, so nothing is reported.
            std::this_thread::sleep_for (std::chrono::milliseconds (2500));
            EXPECT_EQ (countInLog (freezeLine), 0);

            // The same stale heartbeat is reported as soon as an editor counts as open.
            Diagnostics::instance().editorsOpen.fetch_add (1);
            EXPECT_TRUE (logHas (closingLine));
            // Balances the manual increment, since this editor's destructor subtracts nothing.
            Diagnostics::instance().editorsOpen.fetch_sub (1);
        });
}

TEST (Watchdog, AThreadThatBlocksAllSignalsIsSkippedAndTheReportStillEnds)
{
    inFreshProcess (
        []
        {
            const ScopedAppData appData;
            ASSERT_TRUE (Diagnostics::instance().setTimings (quickTimings()));
            auto processor = std::make_unique<TestProcessor>();
            // This thread parks with all signals blocked, so it cannot be captured; the report
            // must still reach its closing line and dump.
            ParkedThread deaf (ParkedThread::Signals::blocked);
            ASSERT_TRUE (deaf.waitUntilParked());
            FakeEditor editor;

            ASSERT_TRUE (editor.freeze());
            ASSERT_TRUE (logHas (closingLine));

            const auto reports = reportsIn (logTexts());
            ASSERT_EQ (reports.size(), 1u);
            EXPECT_EQ (reports.front().stacks.count (deaf.id()), 0u);
            EXPECT_EQ (reports.front().stacks.count (editor.threadId()), 1u);
            EXPECT_FALSE (reports.front().dumpPath.empty());

            // With the watchdog gone, the signal still pending on that thread must not end the process when
            // the thread accepts signals again.
            processor.reset();
            EXPECT_EQ (deaf.release ('d'), 'd');
        });
}

TEST (Watchdog, AThreadBlockedInASystemCallGetsItsDataAfterTheReport)
{
    inFreshProcess (
        []
        {
            const ScopedAppData appData;
            ASSERT_TRUE (Diagnostics::instance().setTimings (quickTimings()));
            const TestProcessor processor;
            ParkedThread reader;
            ASSERT_TRUE (reader.waitUntilParked());

            std::atomic<bool> sleeperDone { false };
            // Sleeps through the freeze report and must still finish.
            std::thread sleeper (
                [&]
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (2500));
                    sleeperDone.store (true);
                });

            FakeEditor editor;
            ASSERT_TRUE (editor.freeze());
            ASSERT_TRUE (logHas (closingLine));

            const auto reports = reportsIn (logTexts());
            ASSERT_EQ (reports.size(), 1u);
            EXPECT_EQ (reports.front().stacks.count (reader.id()), 1u);

            // The read interrupted by the capture still returns the byte written afterwards.
            EXPECT_EQ (reader.release ('r'), 'r');
            sleeper.join();
            EXPECT_TRUE (sleeperDone.load());
        });
}

TEST (Watchdog, ALongFreezeIsReportedAgainAfterTheRepeatPeriodWithANewDump)
{
    inFreshProcess (
        []
        {
            const ScopedAppData appData;
            auto timings = quickTimings();
            // With repeatMs at 800, a freeze that lasts is reported again once 800 ms have passed,
            // and the second dump gets a file name of its own.
            timings.repeatMs = 800;
            ASSERT_TRUE (Diagnostics::instance().setTimings (timings));
            const TestProcessor processor;
            FakeEditor editor;

            ASSERT_TRUE (editor.freeze());
            ASSERT_TRUE (logHas (closingLine, 2));

            const auto reports = reportsIn (logTexts());
            ASSERT_GE (reports.size(), 2u);
            EXPECT_NE (reports[0].dumpPath, reports[1].dumpPath);
            EXPECT_TRUE (juce::File (reports[0].dumpPath).existsAsFile());
            EXPECT_TRUE (juce::File (reports[1].dumpPath).existsAsFile());
        });
}

TEST (Watchdog, TheFirstFreezeIsReportedHoweverShortlyAfterBoot)
{
    inFreshProcess (
        []
        {
            const ScopedAppData appData;
            // A repeat period longer than the machine has been running: a report would be held back if "no
            // report yet" were told by a zero time.
            auto timings = quickTimings();
            // Example: at tickMs 5000 the period is 3605000 ms, so a last-report time of zero
            // would hold back the first report until the tick passed that.
            timings.repeatMs = ko::core::platform::tickMs() + 3600000;
            ASSERT_TRUE (Diagnostics::instance().setTimings (timings));
            const TestProcessor processor;
            FakeEditor editor;

            ASSERT_TRUE (editor.freeze());
            EXPECT_TRUE (logHas (closingLine));
        });
}

TEST (Watchdog, WithoutApplicationDataAReportWritesNoDumpAnywhere)
{
    inFreshProcess (
        []
        {
            const ScopedAppData appData;
            const auto home = appData.getFolder().getChildFile ("no-such-home");
            const auto workingFolder = appData.getFolder().getChildFile ("cwd");
            ASSERT_TRUE (workingFolder.createDirectory());
            // The working directory is an empty folder the test owns, so a dump written relative
            // to it would show up in the count below.
            ASSERT_TRUE (workingFolder.setAsCurrentWorkingDirectory());
            unsetenv ("APPDATA");
            setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

            auto& diagnostics = Diagnostics::instance();
            ASSERT_TRUE (diagnostics.setTimings (quickTimings()));
            auto processor = std::make_unique<TestProcessor>();

            {
                FakeEditor editor;
                ASSERT_TRUE (editor.freeze());
                // Long enough for the watchdog to see the stale heartbeat and make its report.
                std::this_thread::sleep_for (std::chrono::milliseconds (2500));
            }

            processor.reset(); // joins the watchdog
            EXPECT_TRUE (diagnostics.symbolsInitialised) << "no report was made";
            EXPECT_TRUE (diagnostics.diagDir.empty());
            EXPECT_EQ (workingFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
            EXPECT_FALSE (home.exists());

            juce::Array<juce::File> rootDumps;
            juce::File ("/").findChildFiles (rootDumps, juce::File::findFiles, false, "freeze-*");
            // The root holds no freeze-* file either.
            EXPECT_TRUE (rootDumps.isEmpty());
        });
}

TEST (Watchdog, AWatchdogThatCannotStartIsLoggedAndTheProcessorWorksOn)
{
    inFreshProcess (
        []
        {
            const ScopedAppData appData;
            auto& diagnostics = Diagnostics::instance();

            // JUCE's timer thread first, while threads can still be made.
            struct Ticker : juce::Timer
            {
                void timerCallback() override {}
            } ticker;
            // Starts JUCE's timer thread now, before the default stack size below makes new
            // threads impossible.
            ticker.startTimer (1000);

            // A default stack larger than the address space: creating a thread now fails.
            pthread_attr_t original, impossible;
            // original keeps the defaults to restore; impossible starts as a copy of them and only
            // its stack size changes.
            ASSERT_EQ (pthread_getattr_default_np (&original), 0);
            ASSERT_EQ (pthread_getattr_default_np (&impossible), 0);
            // 1 << 47 bytes is 128 TiB.
            ASSERT_EQ (pthread_attr_setstacksize (&impossible, std::size_t (1) << 47), 0);
            ASSERT_EQ (pthread_setattr_default_np (&impossible), 0);

            std::unique_ptr<TestProcessor> processor;
            // Constructing the processor must not throw even though the watchdog thread cannot be
            // made.
            EXPECT_NO_THROW (processor = std::make_unique<TestProcessor>());

            // Restored at once, so later threads, the next watchdog among them, can be created.
            ASSERT_EQ (pthread_setattr_default_np (&original), 0);
            pthread_attr_destroy (&impossible);
            pthread_attr_destroy (&original);

            ASSERT_NE (processor, nullptr);
            EXPECT_EQ (diagnostics.processorInstances.load(), 1);
            EXPECT_FALSE (diagnostics.watchdog.joinable());
            // The failed start is logged once, and the constructor line is still written.
            EXPECT_EQ (countInLog ("watchdog not started: "), 1);
            EXPECT_EQ (countInLog ("processor CTOR KoTestPlugin v1.0.0"), 1);

            processor->prepareToPlay (48000.0, 64);
            juce::AudioBuffer<float> buffer (2, 64);
            buffer.clear();
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
            // The processor works on: prepareToPlay and one 64-sample block reach it.
            EXPECT_EQ (processor->processedBlockSizes, std::vector<int> { 64 });

            // The next processor tries again, and this time the watchdog runs.
            {
                const TestProcessor second;
                // With no watchdog running, the next processor's construction tries the start
                // again.
                EXPECT_TRUE (diagnostics.watchdog.joinable());
                EXPECT_TRUE (logHas ("watchdog started"));
            }

            EXPECT_TRUE (diagnostics.watchdog.joinable()); // the first processor still lives
            processor.reset();
            // Joined only when the last processor goes, giving one stop line for the one watchdog
            // that ran.
            EXPECT_FALSE (diagnostics.watchdog.joinable());
            EXPECT_EQ (countInLog ("watchdog stopped"), 1);
        });
}

} // namespace
