/*
 * Tests the editor shell: how it picks its opening size from a scale file or the project's stored
 * scale, lays out a root of fixed base size and scales it whole by a transform, limits resizing,
 * writes the scale file once resizing pauses and on closing, dims the content under a scrim when
 * bypassed, beats the UI heartbeat, and hosts the preset panel and tooltips. The helpers below
 * find the root (the shell child marked "koRoot") and the parts beneath it. Most tests build their
 * own processor and shell inside a fresh application-data folder. The log tests run in a fresh
 * process, since Diagnostics is one instance shared by the whole process.
 */
#include "gui/EditorShell.h"

#include "DiagnosticsTestSupport.h"
#include "GuiTestSupport.h"
#include "TestHelpers.h"
#include "TestProcessor.h"
#include "gui/BottomBar.h"
#include "gui/HeaderBar.h"
#include "gui/PresetPanel.h"
#include "gui/TooltipLayer.h"
#include "gui/UiScale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace
{
using ko::gui::EditorShell;
using ko::tests::ScopedAppData;
using ko::tests::TestProcessor;
using ko::tests::gui::pumpUntil;
namespace UiScale = ko::gui::UiScale;

// The accent every shell here is built with; the scrim test builds its Theme from the same value
// so that the expected dimmed colour matches.
constexpr juce::uint32 accent = 0xFF0F7F8C;

/** No application-data folder at all: no "APPDATA", and a home folder without a ".config". */
class ScopedNoAppData
{
public:
    // Reads APPDATA and HOME before changing them, an unset one read as empty. createTempFile only
    // names a new path, so createDirectory makes it the empty home.
    ScopedNoAppData()
        : appData (std::getenv ("APPDATA") != nullptr ? std::getenv ("APPDATA") : "")
        , home (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "")
    {
        emptyHome = juce::File::createTempFile ("home");
        emptyHome.createDirectory();
        unsetenv ("APPDATA");
        setenv ("HOME", emptyHome.getFullPathName().toRawUTF8(), 1);
    }

    // Undoes the constructor in reverse. A variable that was empty before comes back unset,
    // because restore cannot tell empty from unset.
    ~ScopedNoAppData()
    {
        restore ("APPDATA", appData);
        restore ("HOME", home);
        emptyHome.deleteRecursively();
    }

    // The empty home, so that a test can check that nothing was written into it.
    const juce::File& getHome() const noexcept { return emptyHome; }

private:
    // setenv's last argument 1 overwrites a value set meanwhile; an empty saved value unsets
    // instead.
    static void restore (const char* name, const juce::String& value)
    {
        if (value.isEmpty())
            unsetenv (name);
        else
            setenv (name, value.toRawUTF8(), 1);
    }

    juce::String appData, home;
    juce::File emptyHome;
};

// Finds the scaled root by the "koRoot" property among the shell's direct children only. It throws
// rather than returning a null reference, so a missing root fails the test that asked for it.
juce::Component& rootOf (EditorShell& shell)
{
    for (auto* child : shell.getChildren())
        if (child->getProperties()["koRoot"])
            return *child;

    throw std::runtime_error ("no root");
}

/** The frame part of that type. */
template <typename Part>
Part& partOf (EditorShell& shell)
{
    // Searches beneath the root, not the whole shell, so only parts inside the scaled frame are
    // found; the throw makes a missing part a test error.
    auto* part = ko::tests::gui::findDescendant<Part> (rootOf (shell));

    if (part == nullptr)
        throw std::runtime_error ("no such part");

    return *part;
}

/** The scrim: the child of the root right above the content. */
juce::Component& scrimOf (EditorShell& shell)
{
    // Depends on the scrim being the root's child directly after the content;
    // PlacesTheFramePartsInBaseCoordinates checks that order.
    auto& root = rootOf (shell);
    return *root.getChildComponent (root.getIndexOfChildComponent (&shell.content) + 1);
}

juce::File scaleFile()
{
    // The path UiScale gives for the test processor's name. A temporary processor supplies the
    // name, so this works before or after the test's own processor exists.
    return UiScale::fileFor (TestProcessor().getName());
}

//==============================================================================
struct OpeningCase
{
    // Shown in failure messages to name the case.
    const char* what;
    // A file holding exactly this text; a folder, with no file, when the text is "<folder>";
    // nothing at all when empty.
    std::optional<std::string> file; // nothing: no file; "<folder>": a folder of that name
    // The scale stored in the processor's state before the shell opens.
    float projectScale;
    int baseWidth, baseHeight;
    // The size the shell must open at; expectedWidth / baseWidth is also the scale it must store
    // back.
    int expectedWidth, expectedHeight;
};

TEST (EditorShell, OpensAtTheScaleOfTheFileOrElseOfTheProject)
{
    // Three characters of a valid scale followed by a mebibyte of spaces; the case expects it
    // ignored, so the shell opens at the project's 1.0.
    const std::string huge = "1.5" + std::string (1 << 20, ' ');
    // 0.74 and 2.01 are pulled to the 0.75 and 2 limits (480x372, 1280x992), but 0.7 and 2.02 are
    // ignored, falling back to the project scale. A project scale of 3 or 0.5 is clamped to 2 or
    // 0.75.
    const OpeningCase cases[] = {
        { "compressor, file 1.25", "1.25", 1.0f, 640, 496, 800, 620 },
        { "gate, file 1.25", "1.25", 1.0f, 560, 500, 700, 625 },
        { "file 0.74 opens at 0.75", "0.74", 1.0f, 640, 496, 480, 372 },
        { "file 2.01 opens at 2", "2.01", 1.0f, 640, 496, 1280, 992 },
        { "file over the project", "1.5000", 2.0f, 560, 480, 840, 720 },
        { "file 2.02 is ignored", "2.02", 1.25f, 640, 496, 800, 620 },
        { "file 0.7 is ignored", "0.7", 1.0f, 640, 496, 640, 496 },
        { "empty file", "", 1.25f, 560, 500, 700, 625 },
        { "a word", "gross", 1.0f, 560, 500, 560, 500 },
        { "huge file", huge, 1.0f, 640, 496, 640, 496 },
        { "a folder of that name", "<folder>", 1.25f, 640, 496, 800, 620 },
        { "no file, project 3", std::nullopt, 3.0f, 640, 496, 1280, 992 },
        { "no file, project 0.5", std::nullopt, 0.5f, 640, 496, 480, 372 },
        { "no file, project 1.5", std::nullopt, 1.5f, 560, 480, 840, 720 },
    };

    for (const auto& c : cases)
    {
        // A fresh application-data folder each case: the shell writes the scale file when it
        // closes, and that file would otherwise set the next case's size.
        const ScopedAppData appData;
        TestProcessor processor;
        processor.getStateManager().editorScale = c.projectScale;

        if (c.file == std::optional<std::string> ("<folder>"))
            scaleFile().createDirectory();
        else if (c.file.has_value())
            scaleFile().getParentDirectory().createDirectory() &&
                scaleFile().replaceWithData (c.file->data(), c.file->size());

        const EditorShell shell (processor, juce::Colour (accent), c.baseWidth, c.baseHeight);
        EXPECT_EQ (shell.getWidth(), c.expectedWidth) << c.what;
        EXPECT_EQ (shell.getHeight(), c.expectedHeight) << c.what;
        // The shell writes its chosen scale back to the project, e.g. 480 / 640 = 0.75 for the
        // "0.74" case.
        EXPECT_FLOAT_EQ (processor.getStateManager().editorScale.load(),
                         static_cast<float> (c.expectedWidth) / static_cast<float> (c.baseWidth))
            << c.what;
    }
}

TEST (EditorShell, LaysOutTheBaseSizeAndScalesItAsAWhole)
{
    const ScopedAppData appData;
    TestProcessor processor;
    EditorShell shell (processor, juce::Colour (accent), 560, 500);
    auto& root = rootOf (shell);

    EXPECT_EQ (root.getBounds(), juce::Rectangle<int> (0, 0, 560, 500));
    // The content lies under the 56-px header and fills 500 - 56 - 44 = 400 px, down to the bottom
    // bar.
    EXPECT_EQ (shell.content.getBounds(), juce::Rectangle<int> (0, 56, 560, 400));
    EXPECT_EQ (scrimOf (shell).getBounds(), shell.content.getBounds());
    EXPECT_TRUE (root.getTransform().isIdentity());

    shell.setSize (700, 625);
    // Resizing changes only the root's transform: 700 / 560 = 625 / 500 = 1.25.
    EXPECT_EQ (root.getTransform(), juce::AffineTransform::scale (1.25f, 1.25f));
    EXPECT_EQ (root.getBounds(), juce::Rectangle<int> (0, 0, 560, 500)); // laid out once, never again
    // In the shell's own coordinates, the content's 56 and 400 px grow to 70 and 500 px.
    EXPECT_EQ (shell.getLocalArea (&shell.content, shell.content.getLocalBounds()),
               juce::Rectangle<int> (0, 70, 700, 500));
    EXPECT_FLOAT_EQ (processor.getStateManager().editorScale.load(), 1.25f);

    // The grip sits in the window's corner, outside the scaled root.
    auto* grip = shell.getChildComponent (shell.getNumChildComponents() - 1);
    ASSERT_NE (dynamic_cast<juce::ResizableCornerComponent*> (grip), nullptr);
    EXPECT_EQ (grip->getParentComponent(), &shell);
    // The 16-px grip sits 2 px in from the corner of the 700x625 window: 700 - 18 = 682 and 625 -
    // 18 = 607.
    EXPECT_EQ (grip->getBounds(), juce::Rectangle<int> (682, 607, 16, 16));
    EXPECT_TRUE (grip->isVisible());
}

TEST (EditorShell, PlacesTheFramePartsInBaseCoordinates)
{
    const ScopedAppData appData;
    TestProcessor processor;
    EditorShell shell (processor, juce::Colour (accent), 560, 480);
    auto& root = rootOf (shell);

    auto& header = partOf<ko::gui::HeaderBar> (shell);
    auto& panel = partOf<ko::gui::PresetPanel> (shell);
    auto& tooltips = partOf<ko::gui::TooltipLayer> (shell);

    // Lowest first: header, content, scrim, bottom bar, then the panel and the tooltips, hidden.
    const std::vector<juce::Component*> order { &header,          &shell.content, &scrimOf (shell),
                                                &shell.bottomBar, &panel,         &tooltips };
    // The root holds exactly these six children, in this order, from lowest to highest.
    ASSERT_EQ (root.getNumChildComponents(), static_cast<int> (order.size()));
    for (int i = 0; i < root.getNumChildComponents(); ++i)
        EXPECT_EQ (root.getChildComponent (i), order[static_cast<std::size_t> (i)]) << i;

    EXPECT_EQ (header.getBounds(), juce::Rectangle<int> (0, 0, 560, 56));
    // With a 480-px base height, the content shrinks to 480 - 56 - 44 = 380 and the bar starts at
    // 436.
    EXPECT_EQ (shell.content.getBounds(), juce::Rectangle<int> (0, 56, 560, 380));
    EXPECT_EQ (shell.bottomBar.getBounds(), juce::Rectangle<int> (0, 436, 560, 44));
    // The panel is centred across the width, (560 - 290) / 2 = 135, and starts 6 px under the
    // header.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (135, 62, 290, 260));

    for (juce::Component* visible :
         { static_cast<juce::Component*> (&header), &shell.content, static_cast<juce::Component*> (&shell.bottomBar) })
        EXPECT_TRUE (visible->isVisible());

    for (auto* hidden :
         { &scrimOf (shell), static_cast<juce::Component*> (&panel), static_cast<juce::Component*> (&tooltips) })
        EXPECT_FALSE (hidden->isVisible());

    // The header uses the shell's LookAndFeel object itself.
    EXPECT_EQ (&shell.getLookAndFeel(), &header.getLookAndFeel());
    EXPECT_TRUE (tooltips.isAlwaysOnTop());
    EXPECT_FALSE (tooltips.helpMode);
}

TEST (EditorShell, KeepsTheAspectRatioBetweenThreeQuartersAndTwiceTheBaseSize)
{
    const ScopedAppData appData;
    TestProcessor processor;
    EditorShell shell (processor, juce::Colour (accent), 640, 496);

    auto* constrainer = shell.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // Three quarters of 640x496 is 480x372; twice it is 1280x992.
    EXPECT_EQ (constrainer->getMinimumWidth(), 480);
    EXPECT_EQ (constrainer->getMinimumHeight(), 372);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1280);
    EXPECT_EQ (constrainer->getMaximumHeight(), 992);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 640.0 / 496.0);
    EXPECT_TRUE (shell.isResizable());

    const struct
    {
        juce::Rectangle<int> asked;
        juce::Point<int> expected;
    } cases[] = {
        { { 0, 0, 800, 620 }, { 800, 620 } },
        { { 0, 0, 100, 100 }, { 480, 372 } },
        { { 0, 0, 4000, 4000 }, { 1280, 992 } },
    };

    for (const auto& c : cases)
    {
        // A 100x100 request is raised to the minimum and a 4000x4000 request lowered to the
        // maximum; setBoundsConstrained keeps the top-left at 0,0, so the bottom-right gives the
        // size.
        shell.setBoundsConstrained (c.asked);
        EXPECT_EQ (shell.getBounds().getBottomRight(), c.expected) << c.asked.toString();
    }

    // Whatever it is asked for, the window keeps the base shape.
    for (const int width : { 500, 733, 901, 1111 })
    {
        // Square requests must still come out near 640:496; the 0.005 tolerance allows for integer
        // rounding of the other side.
        shell.setBoundsConstrained ({ 0, 0, width, width });
        EXPECT_NEAR (shell.getWidth() / static_cast<double> (shell.getHeight()), 640.0 / 496.0, 0.005) << width;
    }
}

TEST (EditorShell, WritesTheScaleFileWhenResizingPausesAndWhenItCloses)
{
    const ScopedAppData appData;
    TestProcessor processor;
    auto shell = std::make_unique<EditorShell> (processor, juce::Colour (accent), 560, 480);
    const auto file = shell->uiScaleFile();
    EXPECT_EQ (file, scaleFile());

    // The opening size is saved like any other.
    ASSERT_TRUE (pumpUntil ([&] { return file.existsAsFile(); }));
    // The scale is written with four decimals.
    EXPECT_EQ (file.loadFileAsString(), "1.0000");
    ASSERT_TRUE (file.deleteFile());

    // A host that resizes continuously keeps the wait going; only the last size is written.
    double lastResize = 0.0;

    // Each step waits 150 ms, which the checks below need to be shorter than the write delay; the
    // heights keep the base ratio, and 840 * 480 / 560 = 720, a scale of 1.5.
    for (const int width : { 600, 650, 700, 760, 840 })
    {
        shell->setSize (width, width * 480 / 560);
        lastResize = juce::Time::getMillisecondCounterHiRes();
        ko::tests::pumpMessages (150);
        EXPECT_FALSE (file.exists()) << "written during the series, at width " << width;
    }

    EXPECT_FLOAT_EQ (processor.getStateManager().editorScale.load(), 1.5f);

    ASSERT_TRUE (pumpUntil ([&] { return file.existsAsFile(); }));
    // The write comes at least about 590 ms after the last resize, not after the first.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - lastResize, 590.0);
    EXPECT_EQ (file.loadFileAsString(), "1.5000");

    // Closing writes again, even when the size did not change.
    ASSERT_TRUE (file.deleteFile());
    shell.reset();
    // Destroying the shell writes the file at once, with no message pumping.
    EXPECT_EQ (file.loadFileAsString(), "1.5000");
    // The folder holds only the scale file, so writing it leaves nothing else beside it.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // The next editor of any instance opens at that scale.
    TestProcessor another;
    const EditorShell reopened (another, juce::Colour (accent), 560, 480);
    // A new processor's editor reads the file and opens at 560 * 1.5 = 840.
    EXPECT_EQ (reopened.getWidth(), 840);
}

TEST (EditorShell, WithoutAnApplicationDataFolderNoScaleFileIsReadOrWritten)
{
    const ScopedNoAppData noAppData;
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    TestProcessor processor;
    processor.getStateManager().editorScale = 1.25f;

    {
        EditorShell shell (processor, juce::Colour (accent), 640, 496);
        EXPECT_EQ (shell.uiScaleFile(), juce::File());
        // With no file to read, the project's 1.25 sets the opening size: 640 * 1.25 = 800.
        EXPECT_EQ (shell.getWidth(), 800);

        shell.setSize (960, 744);
        // 960x744 is scale 1.5; the 800-ms pump is longer than the write delay, so any write would
        // have happened by now.
        ko::tests::pumpMessages (800);
    }

    // No "De Zarir" folder is created in the working folder, the file-system root or the empty
    // home.
    for (const auto& folder : { workingFolder, juce::File ("/"), noAppData.getHome() })
        EXPECT_FALSE (folder.getChildFile ("De Zarir").exists()) << folder.getFullPathName();

    EXPECT_FALSE (noAppData.getHome().getChildFile (".config").exists());
    // The scale still reaches the project state even though no file is written.
    EXPECT_FLOAT_EQ (processor.getStateManager().editorScale.load(), 1.5f);
}

TEST (EditorShell, ScrimFollowsTheBypassAndLetsClicksThrough)
{
    const ScopedAppData appData;
    TestProcessor processor;
    auto* bypass = processor.getBypassParameter();

    EditorShell shell (processor, juce::Colour (accent), 640, 496);
    auto& scrim = scrimOf (shell);
    EXPECT_FALSE (scrim.isVisible());

    juce::TextButton knobStandIn;
    shell.content.addAndMakeVisible (knobStandIn);
    knobStandIn.setBounds (100, 100, 60, 60);

    const auto before = ko::tests::gui::snapshotOf (shell);
    bypass->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (scrim.isVisible());

    // A click on the content reaches the widget beneath the scrim.
    auto& root = rootOf (shell);
    // The content starts 56 px down in root coordinates, so point 130,130 of the content is
    // 130,186 of the root; the scrim above it must not take the hit.
    EXPECT_EQ (root.getComponentAt (130, 56 + 130), &knobStandIn);

    // Dimmed: the content only, neither bar.
    const auto after = ko::tests::gui::snapshotOf (shell);
    const ko::gui::Theme theme { juce::Colour (accent) };
    // The expected dim is the theme's scrim colour laid over its background; pixels may differ by
    // 2.
    const auto dimmed = theme.background.overlaidWith (theme.scrim);

    // Rows 56 and 451 are the first and last rows of the content (56 to 452 in a 496-px window);
    // all must be dimmed.
    for (const int y : { 56, 250, 451 })
        EXPECT_TRUE (ko::tests::gui::pixelIs (after, 320, y, dimmed, 2)) << y;

    // Rows in the header (below 56) and in the bottom bar (452 on) must stay exactly as before the
    // bypass.
    for (const int y : { 2, 30, 55, 452, 470, 494 })
        EXPECT_TRUE (ko::tests::gui::pixelIs (after, 320, y, before.getPixelAt (320, y), 0)) << y;

    // A host switching bypass from its own thread is followed once the message thread runs.
    std::thread host ([bypass] { bypass->setValueNotifyingHost (0.0f); });
    // The change from another thread reaches the scrim only once messages are pumped.
    host.join();
    ASSERT_TRUE (pumpUntil ([&] { return !scrim.isVisible(); }));

    // An editor opened on a bypassed plug-in starts dimmed.
    bypass->setValueNotifyingHost (1.0f);
    const EditorShell second (processor, juce::Colour (accent), 640, 496);
    // scrimOf takes a non-const shell; the const_cast only lets it look up the scrim.
    EXPECT_TRUE (scrimOf (const_cast<EditorShell&> (second)).isVisible());
}

TEST (EditorShell, BeatsTheUiHeartbeatWhileOpen)
{
    const ScopedAppData appData;
    TestProcessor processor;
    auto& diagnostics = ko::core::Diagnostics::instance();
    const EditorShell shell (processor, juce::Colour (accent), 640, 496);

    const auto opened = diagnostics.uiHeartbeatMs.load();
    // Opening the editor stamps a heartbeat at once.
    EXPECT_NE (opened, 0u);
    EXPECT_GT (diagnostics.editorsOpen.load(), 0);

    // The beat must advance by itself within three seconds while messages run.
    ASSERT_TRUE (pumpUntil ([&] { return diagnostics.uiHeartbeatMs.load() > opened; }, 3000));

    std::uint64_t oldest = 0;
    for (int i = 0; i < 30; ++i)
    {
        ko::tests::pumpMessages (50);
        // The largest age of the beat sampled over about 1.5 s of pumping.
        oldest = std::max (oldest, ko::core::platform::tickMs() - diagnostics.uiHeartbeatMs.load());
    }

    EXPECT_LT (oldest, 1500u) << "the heartbeat stood still while the message thread ran";
}

// The watchdog reads the open-editor count before the heartbeat: it must never see an editor counted
// open with a heartbeat that an earlier editor left behind.
TEST (EditorShell, BeatsBeforeItCountsItselfOpen)
{
    const ScopedAppData appData;
    TestProcessor processor;
    auto& diagnostics = ko::core::Diagnostics::instance();
    // Starts with no editor open, so that every open editor the watcher sees belongs to this test.
    ASSERT_EQ (diagnostics.editorsOpen.load(), 0);

    // Each round leaves a stale heartbeat while no editor is open, then opens editors. The watcher only
    // judges what it read entirely within one round's opening, so an editor counted in an earlier
    // round never meets the stale beat written after it closed.
    constexpr std::uint64_t staleBeat = 1;
    std::atomic<bool> stop { false }, opening { false };
    std::atomic<int> round { 0 }, sightingsOpen { 0 }, sightingsStale { 0 };

    std::thread watcher (
        [&]
        {
            while (!stop.load())
            {
                const int roundBefore = round.load();
                const bool openingBefore = opening.load();
                const int open = diagnostics.editorsOpen.load();
                const auto beat = diagnostics.uiHeartbeatMs.load();

                // Reads round and opening both before and after the editor count and the beat; any
                // read not made wholly inside one round's opening phase, or with no editor open,
                // is thrown away.
                if (!openingBefore || !opening.load() || round.load() != roundBefore || open <= 0)
                    continue;

                ++sightingsOpen;
                sightingsStale += beat == staleBeat ? 1 : 0;
            }
        });

    for (int i = 0; i < 100; ++i)
    {
        ++round;
        // Written while no editor is open, as a stale beat from an earlier editor would be.
        diagnostics.uiHeartbeatMs = staleBeat;
        opening = true;
        auto first = std::make_unique<EditorShell> (processor, juce::Colour (accent), 560, 500);
        // Two editors per round, so the count is seen rising through 1 and 2.
        auto second = std::make_unique<EditorShell> (processor, juce::Colour (accent), 640, 496);
        opening = false;
        first.reset();
        second.reset();
    }

    stop = true;
    watcher.join();

    EXPECT_GT (sightingsOpen.load(), 0);
    EXPECT_EQ (sightingsStale.load(), 0);
    // Every editor has closed and counted itself out.
    EXPECT_EQ (diagnostics.editorsOpen.load(), 0);
}

TEST (EditorShell, SettingsMenuSizesTheWindowAndTheFileFollows)
{
    const ScopedAppData appData;
    TestProcessor processor;
    auto shell = std::make_unique<EditorShell> (processor, juce::Colour (accent), 560, 480);
    const auto file = shell->uiScaleFile();

    // The menu's items and their actions, kept apart from the menu (which refers to the editor's look).
    std::map<juce::String, std::function<void()>> actions;
    {
        auto menu = partOf<ko::gui::HeaderBar> (*shell).buildSettingsMenu();
        // Copies the items' actions by text, so that they outlive the menu built in this block.
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            if (items.getItem().action)
                actions[items.getItem().text] = items.getItem().action;
    }
    // Exactly four items carry an action, three of them the sizes used below.
    ASSERT_EQ (actions.size(), 4u);

    actions["size 150 %"]();
    // 150 % of the 560x480 base is 840x720.
    EXPECT_EQ (shell->getWidth(), 840);
    EXPECT_EQ (shell->getHeight(), 720);
    EXPECT_FLOAT_EQ (processor.getStateManager().editorScale.load(), 1.5f);
    ASSERT_TRUE (pumpUntil ([&] { return file.loadFileAsString() == "1.5000"; }));

    actions["size 125 %"]();
    EXPECT_EQ (shell->getWidth(), 700);
    EXPECT_EQ (shell->getHeight(), 600);

    // Chosen after the editor closed (JUCE posts a menu's action): nothing happens.
    shell.reset();
    ASSERT_TRUE (file.deleteFile());
    // The shell is gone and the file deleted, so the action must write nothing and leave the
    // stored scale at the last 1.25.
    actions["size 200 %"]();
    ko::tests::pumpMessages (700);
    EXPECT_FALSE (file.exists());
    EXPECT_FLOAT_EQ (processor.getStateManager().editorScale.load(), 1.25f);
}

TEST (EditorShell, PresetPanelOpensFromTheHeaderAndClosesOnPressesOutside)
{
    const ScopedAppData appData;
    TestProcessor processor;
    EditorShell shell (processor, juce::Colour (accent), 640, 496);
    auto& header = partOf<ko::gui::HeaderBar> (shell);
    auto& panel = partOf<ko::gui::PresetPanel> (shell);
    // Sends the press to the shell's own mouseDown, at a point 2 px inside the given component,
    // the way a press on that component would reach it.
    const auto pressOn = [&shell] (juce::Component& component) {
        shell.mouseDown (ko::tests::gui::pressOn (component, { 2.0f, 2.0f }));
    };

    juce::TextButton knobStandIn;
    shell.content.addAndMakeVisible (knobStandIn);
    knobStandIn.setBounds (20, 20, 40, 40);

    header.presetNameButton.onClick();
    EXPECT_TRUE (panel.isVisible());
    auto& root = rootOf (shell);
    // The panel is raised above the bottom bar, and the tooltip layer stays the root's topmost
    // child.
    EXPECT_GT (root.getIndexOfChildComponent (&panel), root.getIndexOfChildComponent (&shell.bottomBar));
    EXPECT_EQ (root.getChildComponent (root.getNumChildComponents() - 1), &partOf<ko::gui::TooltipLayer> (shell));

    // Presses inside the panel or anywhere on the header leave it open.
    for (juce::Component* inside :
         { static_cast<juce::Component*> (&panel), static_cast<juce::Component*> (&panel.list),
           static_cast<juce::Component*> (&panel.saveButton), static_cast<juce::Component*> (&header),
           static_cast<juce::Component*> (&header.nextButton),
           static_cast<juce::Component*> (&header.presetNameButton) })
    {
        pressOn (*inside);
        EXPECT_TRUE (panel.isVisible()) << inside->getName();
    }

    // The preset name closes it again; a press on the content or the bottom bar closes it too.
    header.presetNameButton.onClick();
    EXPECT_FALSE (panel.isVisible());

    for (juce::Component* outside :
         { static_cast<juce::Component*> (&knobStandIn), static_cast<juce::Component*> (&shell.content),
           static_cast<juce::Component*> (&shell.bottomBar), static_cast<juce::Component*> (&shell) })
    {
        // Reopened before each press, since each press below must close it.
        header.presetNameButton.onClick();
        ASSERT_TRUE (panel.isVisible());
        pressOn (*outside);
        EXPECT_FALSE (panel.isVisible());
    }

    // A chosen preset closes it.
    header.presetNameButton.onClick();
    // Clicking row 1 loads the preset of that name and closes the panel.
    panel.listBoxItemClicked (1, ko::tests::gui::pressOn (panel.list, { 5.0f, 5.0f }));
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (processor.getPresetManager().currentPresetName, panel.getNames()[1]);
}

/** A control with a tooltip inside the content, as the plug-in editors place them. */
struct TooltipFixture : ::testing::Test
{
    TooltipFixture()
    {
        // first and second carry tooltip texts, silent carries none, and child (inside second) has
        // none of its own.
        for (auto* control : { &first, &second, &silent })
            shell.content.addAndMakeVisible (control);

        first.setBounds (40, 40, 60, 30);
        second.setBounds (200, 40, 60, 30);
        silent.setBounds (40, 200, 60, 30);
        first.getProperties().set (ko::gui::TooltipLayer::tooltipProperty(), "erster: ein Regler");
        second.getProperties().set (ko::gui::TooltipLayer::tooltipProperty(), "zweiter: noch einer");
        second.addAndMakeVisible (child);
        child.setBounds (5, 5, 10, 10);
    }

    // Hover reaches the tooltip layer through the shell's mouseEnter and mouseExit, with events
    // placed on the given control.
    void enter (juce::Component& component) { shell.mouseEnter (ko::tests::gui::pressOn (component, {})); }
    void leave (juce::Component& component) { shell.mouseExit (ko::tests::gui::pressOn (component, {})); }

    // Members are built in this order: application data before the processor, the processor before
    // the shell, the shell before the tooltip reference into it. The controls, destroyed first,
    // leave the shell's content before the shell goes.
    const ScopedAppData appData;
    TestProcessor processor;
    EditorShell shell { processor, juce::Colour (accent), 640, 496 };
    ko::gui::TooltipLayer& tooltips = partOf<ko::gui::TooltipLayer> (shell);
    juce::Component first, second, silent, child;
};

TEST_F (TooltipFixture, ShowsAfterAPauseMovesAtOnceAndHidesAfterLeaving)
{
    enter (first);
    EXPECT_FALSE (tooltips.isVisible());
    EXPECT_EQ (tooltips.pendingText, "erster: ein Regler");
    EXPECT_EQ (tooltips.target.get(), &first);
    // Entering only arms the 350-ms show delay; the text and target wait until then.
    EXPECT_EQ (tooltips.getTimerInterval(), 350);

    ASSERT_TRUE (pumpUntil ([&] { return tooltips.isVisible(); }));
    EXPECT_EQ (tooltips.getShownText(), "erster: ein Regler");

    // Straight to another control while one is shown: the box moves at once. A child without a text of
    // its own shows its parent's, and is the target itself.
    leave (first);
    enter (child);
    EXPECT_TRUE (tooltips.isVisible());
    EXPECT_EQ (tooltips.getShownText(), "zweiter: noch einer");
    // The child becomes the target even though its text comes from its parent.
    EXPECT_EQ (tooltips.target.get(), &child);
    EXPECT_FALSE (tooltips.hidePending);

    // A control without one hides it soon, as does leaving.
    leave (child);
    enter (silent);
    EXPECT_TRUE (tooltips.hidePending);
    EXPECT_EQ (tooltips.target.get(), nullptr);
    // Entering a control without text arms a 120-ms hide and clears the target.
    EXPECT_EQ (tooltips.getTimerInterval(), 120);
    ASSERT_TRUE (pumpUntil ([&] { return !tooltips.isVisible(); }));
}

TEST_F (TooltipFixture, HelpModeShowsTooltipsAtOnceAndSwitchingItOffHidesThem)
{
    auto& help = partOf<ko::gui::HeaderBar> (shell).helpButton;

    help.onClick();
    EXPECT_TRUE (tooltips.helpMode);

    enter (first);
    EXPECT_TRUE (tooltips.isVisible());
    EXPECT_EQ (tooltips.getShownText(), "erster: ein Regler");
    // In help mode the box shows on entering, without the timer.
    EXPECT_FALSE (tooltips.isTimerRunning());

    help.onClick();
    EXPECT_FALSE (tooltips.helpMode);
    EXPECT_FALSE (tooltips.isVisible());
    EXPECT_FALSE (tooltips.isTimerRunning());

    // Back to the pause.
    leave (first);
    enter (second);
    EXPECT_FALSE (tooltips.isVisible());
    // With help mode off, the 350-ms show delay applies again.
    EXPECT_EQ (tooltips.getTimerInterval(), 350);
}

//==============================================================================
using namespace ko::tests::diagnostics;

TEST (EditorShellLog, CountsEditorsInTheSessionLog)
{
    // A fresh process, so the log holds only this test's editor lines.
    inFreshProcess (
        []
        {
            const ScopedAppData appData;
            TestProcessor processor;

            auto first = std::make_unique<EditorShell> (processor, juce::Colour (accent), 640, 496);
            auto second = std::make_unique<EditorShell> (processor, juce::Colour (accent), 640, 496);
            first.reset();
            second.reset();

            std::vector<std::string> editorLines;
            for (const auto& text : logTexts())
                if (text.rfind ("editor ", 0) == 0)
                    editorLines.push_back (text);

            // OPEN is followed by two spaces, aligning its count with CLOSE's.
            const std::vector<std::string> expected { "editor OPEN  (now 1)", "editor OPEN  (now 2)",
                                                      "editor CLOSE (now 1)", "editor CLOSE (now 0)" };
            EXPECT_EQ (editorLines, expected);
        });
}

TEST (EditorShellLog, BuildsTheTypefacesOnceAcrossReopening)
{
    inFreshProcess (
        []
        {
            const ScopedAppData appData;
            TestProcessor processor;

            for (int i = 0; i < 3; ++i)
            {
                const EditorShell shell (processor, juce::Colour (accent), 640, 496);
                ko::tests::pumpMessages (20);
            }

            // Three editors open one after another, yet the typeface cache is built only once.
            EXPECT_EQ (countInLog ("typeface cache BUILD"), 1);
            EXPECT_EQ (countInLog ("editor OPEN  (now 1)"), 3);
            // After the last editor has closed, the processor still holds a non-null typefaceHold.
            EXPECT_NE (processor.typefaceHold, nullptr);
        });
}

} // namespace
