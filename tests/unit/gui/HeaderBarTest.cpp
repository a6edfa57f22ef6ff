// The header bar on a real processor: the preset name and its mark, stepping, A/B, undo and redo,
// the settings menu, the layout and the drawing of the title and the icon buttons.

#include "gui/HeaderBar.h"
#include "gui/LookAndFeel.h"
#include "gui/ko_Typography.h"

#include "GuiTestSupport.h"
#include "TestHelpers.h"
#include "TestProcessor.h"
#include "plugins/KoGate/Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

namespace
{
using ko::gui::HeaderBar;
using ko::gui::Theme;
using namespace ko::tests::gui;

// The single theme that every rig, paint call and expected colour in this file uses, so the
// colours sampled from rendered pixels are the ones the header itself draws with.
const Theme theme (juce::Colour (0xFF5F7A1E));

/** A header as the shell holds it: inside a parent that carries the kit's look and feel. */
struct HeaderRig
{
    // The look and feel goes onto the parent before the header is added, so the header draws with
    // it from the start. The header then fills the parent at a fixed height of 56.
    explicit HeaderRig (ko::core::ProcessorBase& processorToUse, int width = 640)
        : header (std::make_unique<HeaderBar> (processorToUse, theme))
    {
        parent.setLookAndFeel (&lookAndFeel);
        parent.setSize (width, 56);
        parent.addAndMakeVisible (*header);
        header->setBounds (0, 0, width, 56);
    }

    // The header is dropped first, while the parent still carries the look and feel. Only then
    // does the parent let go of it, so no component still points at the look and feel when the
    // members are destroyed.
    ~HeaderRig()
    {
        header.reset();
        parent.setLookAndFeel (nullptr);
    }

    // Declared first so it is destroyed last. The cache outlives the header, whose name font takes
    // its typeface from this cache (see the title-width test).
    juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    // Declared before the parent so the parent is destroyed while the look and feel still exists.
    ko::gui::LookAndFeel lookAndFeel { theme };
    juce::Component parent;
    std::unique_ptr<HeaderBar> header;
};

// Member order matters: the processor is built before the rig that binds to it, and the rig is
// destroyed before the processor.
struct Header : ::testing::Test
{
    // Converts a value in the parameter's own units to 0..1 through its range, then sets it with
    // host notification, as an automation move would.
    void setValue (const char* id, float value)
    {
        auto* parameter = processor.getStateManager().apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // For switches such as "bypass", where the test sets the 0..1 value directly.
    void setNormalised (const char* id, float normalised)
    {
        processor.getStateManager().apvts.getParameter (id)->setValueNotifyingHost (normalised);
    }

    // Reads the plain value, in the parameter's units, through the tree's atomic.
    float valueOf (const char* id) { return processor.getStateManager().apvts.getRawParameterValue (id)->load(); }

    // The preset button's text is what the user sees, including the trailing " *" mark.
    juce::String shownName() { return header().presetNameButton.getButtonText(); }

    /** A click as the user makes it: the button posts it, the message loop delivers it. */
    void click (juce::Button& button)
    {
        button.triggerClick();
        // Without this pump the click's handler would not have run yet when the test reads the
        // state.
        ko::tests::pumpMessages (100);
    }

    // Valid only while the rig still owns its header; one menu test resets it and does not call
    // this afterwards.
    HeaderBar& header() { return *rig.header; }

    /** The lit slot and the enabled history buttons, for example "a undo". */
    juce::String buttonStates()
    {
        // Names are added in a fixed order (a, b, undo, redo), so each state compares as one exact
        // string. Both slots lit would read "a b".
        juce::StringArray states;
        const std::pair<juce::Button*, const char*> buttons[] { { &header().slotAButton, "a" },
                                                                { &header().slotBButton, "b" } };

        for (const auto& [button, name] : buttons)
            if (button->getToggleState())
                states.add (name);

        if (header().undoButton.isEnabled())
            states.add ("undo");

        if (header().redoButton.isEnabled())
            states.add ("redo");

        return states.joinIntoString (" ");
    }

    ko::tests::ScopedAppData appData;
    ko::tests::TestProcessor processor;
    HeaderRig rig { processor };
};

// On a fresh processor the name is "default" and there is no mark.
TEST_F (Header, NameShowsDefaultThenTheLoadedPresetAndMarksChanges)
{
    EXPECT_EQ (shownName(), "default");

    // "bypass" counts too; several changes still give one mark.
    setNormalised ("bypass", 1.0f);
    // The header's own check runs on its timer, so the test calls refresh to get the result
    // without waiting.
    header().refresh();
    EXPECT_EQ (shownName(), "default *");
    setValue ("gain", 5.0f);
    header().refresh();
    EXPECT_EQ (shownName(), "default *");
    setNormalised ("bypass", 0.0f);
    setValue ("gain", 0.0f);
    header().refresh();
    // Moving every parameter back clears the mark, because the header compares against the clean
    // values and does not keep a "changed" flag.
    EXPECT_EQ (shownName(), "default");

    // The load's change message reaches the header without a poll.
    ASSERT_TRUE (processor.getPresetManager().loadPreset ("Level - Plus Six"));
    // Delivers the preset manager's change message. The name updates with no refresh call.
    ko::tests::pumpMessages();
    EXPECT_EQ (shownName(), "Level - Plus Six");

    auto* time = processor.getStateManager().apvts.getParameter ("time");
    const auto clean = time->getValue();
    // A normalised step of 2e-4 is past the tolerance, while 0.5e-4 (further down) is within it.
    // The rules test puts the limit between 0.9e-4 and 1.2e-4.
    time->setValueNotifyingHost (clean + 2.0e-4f);
    header().refresh();
    EXPECT_EQ (shownName(), "Level - Plus Six *");
    time->setValueNotifyingHost (clean + 0.5e-4f);
    header().refresh();
    EXPECT_EQ (shownName(), "Level - Plus Six");

    EXPECT_TRUE (header().isTimerRunning());
    // The poll that calls refresh runs every 600 ms.
    EXPECT_EQ (header().getTimerInterval(), 600);
}

TEST_F (Header, RestoredProjectWithoutALoadedPresetReadsDefaultWithTheMark)
{
    ko::tests::TestProcessor other;
    auto* gain = other.getStateManager().apvts.getParameter ("gain");
    gain->setValueNotifyingHost (gain->convertTo0to1 (-7.0f));
    juce::MemoryBlock saved;
    other.getStateInformation (saved);

    // The header's clean reference stays at the defaults. With gain restored at -7 the name reads
    // "default" with the mark, since no preset name comes with the state.
    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    header().refresh();
    EXPECT_EQ (shownName(), "default *");
}

// Exercises the static helpers directly, without building a header.
TEST (HeaderRules, ModifiedMarkComparesEachRangedParameterWithItsCleanValue)
{
    ko::tests::TestProcessor processor;
    auto& apvts = processor.getStateManager().apvts;
    const auto& parameters = processor.getParameters();
    auto* gain = apvts.getParameter ("gain");
    const auto defaultGain = gain->getValue();

    // offset is added to gain in normalised units. cleanHasGain decides whether gain's entry stays
    // in the clean map. modified is the expected result.
    struct Case
    {
        float offset;
        bool cleanHasGain;
        bool modified;
    };

    // Offsets of ±0.9e-4 still count as clean and ±1.2e-4 as modified. In the last case gain moves
    // by 0.3 but has no entry in the map, and the result is not modified, so parameters missing
    // from the map are not compared.
    for (const auto& c : { Case { 0.0f, true, false }, Case { 0.9e-4f, true, false }, Case { -0.9e-4f, true, false },
                           Case { 1.2e-4f, true, true }, Case { -1.2e-4f, true, true }, Case { 0.3f, false, false } })
    {
        // Rebuilt for each case from the current normalised values, keyed by parameter ID, as a
        // snapshot taken at load time would be.
        std::map<juce::String, float> clean;

        for (auto* parameter : parameters)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                clean[ranged->getParameterID()] = ranged->getValue();

        if (!c.cleanHasGain)
            clean.erase ("gain");

        gain->setValueNotifyingHost (defaultGain + c.offset);
        EXPECT_EQ (HeaderBar::differsFromCleanState (parameters, clean), c.modified) << c.offset;
        // Restores gain so that the next case's clean map starts from the default again.
        gain->setValueNotifyingHost (defaultGain);
    }

    // An empty name reads "default". The modified flag appends " *" to any name.
    EXPECT_EQ (HeaderBar::presetText ({}, false), "default");
    EXPECT_EQ (HeaderBar::presetText ({}, true), "default *");
    EXPECT_EQ (HeaderBar::presetText ("Drums - Toms", true), "Drums - Toms *");
}

TEST_F (Header, ArrowsStepThroughTheListAndWrapAtBothEnds)
{
    // A user preset written into the plugin's preset folder. The stepping below shows it as the
    // last entry of the list.
    const auto folder = ko::core::PresetManager::presetDirectory ("KoTestPlugin");
    folder.createDirectory();
    ASSERT_TRUE (
        folder.getChildFile ("Zed.kopreset").replaceWithText ("<PARAMS><PARAM id=\"gain\" value=\"-3\"/></PARAMS>"));

    // Nothing current yet: either arrow starts at the top.
    click (header().prevButton);
    // With no current preset, "prev" goes to the first entry rather than the last.
    EXPECT_EQ (shownName(), "Default");
    click (header().prevButton);
    // From the first entry, "prev" wraps to the last entry, "Zed", and applies its gain of -3.
    EXPECT_EQ (shownName(), "Zed");
    EXPECT_FLOAT_EQ (valueOf ("gain"), -3.0f);
    click (header().nextButton);
    EXPECT_EQ (shownName(), "Default");
    click (header().nextButton);
    // The list runs "Default", "Level - Plus Six", and so on, ending in "Zed". Next from "Zed"
    // wraps back to the top.
    EXPECT_EQ (shownName(), "Level - Plus Six");
    EXPECT_FLOAT_EQ (valueOf ("gain"), 6.0f);

    // A step after an edit: the mark goes, the edit stays one undo step of its own.
    processor.getStateManager().beginNewTransaction();
    setValue ("time", 70.0f);
    header().refresh();
    EXPECT_EQ (shownName(), "Level - Plus Six *");
    click (header().nextButton);
    EXPECT_EQ (shownName(), "Level - Quiet");
    click (header().undoButton);
    // Undo reverts the preset step only. Gain returns to the value of "Level - Plus Six" and the
    // time edit made before the step stays in place, so the load and the edit are separate undo
    // steps.
    EXPECT_FLOAT_EQ (valueOf ("gain"), 6.0f);
    EXPECT_FLOAT_EQ (valueOf ("time"), 70.0f);
}

TEST_F (Header, SlotsCompareTwoStatesAndClearTheUndoHistory)
{
    processor.getStateManager().beginNewTransaction();
    setValue ("gain", 4.0f);
    processor.getStateManager().apvts.copyState();
    header().refresh();
    // Slot A is lit on a fresh header, and the gain edit has made undo available.
    EXPECT_EQ (buttonStates(), "a undo");

    // The first switch to B keeps the values and their history.
    click (header().slotBButton);
    // Slot B is still empty, so the first switch carries the current values over instead of
    // loading anything.
    EXPECT_FLOAT_EQ (valueOf ("gain"), 4.0f);
    EXPECT_EQ (buttonStates(), "b undo");

    setValue ("gain", -8.0f);
    click (header().slotAButton);
    // Leaving B stores gain -8 in it, and A brings back its stored 4. This swap clears the
    // history, so undo turns off.
    EXPECT_FLOAT_EQ (valueOf ("gain"), 4.0f);
    EXPECT_EQ (buttonStates(), "a");

    // Pressing the lit slot changes nothing.
    setValue ("gain", 1.0f);
    click (header().slotAButton);
    // The gain of 1 set while A was lit stays; A's stored 4 is not reloaded.
    EXPECT_FLOAT_EQ (valueOf ("gain"), 1.0f);
    EXPECT_EQ (buttonStates(), "a");

    click (header().slotBButton);
    // B returns the -8 it stored when the test left it.
    EXPECT_FLOAT_EQ (valueOf ("gain"), -8.0f);
}

TEST_F (Header, UndoAndRedoAreEnabledWhenThereIsSomethingToUndoOrRedo)
{
    EXPECT_EQ (buttonStates(), "a");

    // A knob drag: a new transaction, then the moves; the tree records them on its timer.
    processor.getStateManager().beginNewTransaction();
    setValue ("gain", 3.0f);
    setValue ("gain", 5.0f);
    // Gives the tree's own timer time to record the two moves as a single undo step.
    ko::tests::pumpMessages (1200);
    // Called directly so the buttons update without waiting for the 600 ms poll.
    header().timerCallback();
    EXPECT_EQ (buttonStates(), "a undo");

    click (header().undoButton);
    // One undo takes back both moves, to 0, the value that cleared the mark in the first test.
    EXPECT_FLOAT_EQ (valueOf ("gain"), 0.0f);
    EXPECT_EQ (buttonStates(), "a redo");

    click (header().redoButton);
    EXPECT_FLOAT_EQ (valueOf ("gain"), 5.0f);
    EXPECT_EQ (buttonStates(), "a undo");
}

TEST_F (Header, CallbacksRunOnlyWhenSet)
{
    // With neither callback set, clicks must do nothing rather than call an empty function.
    click (header().presetNameButton);
    click (header().helpButton);

    int nameClicks = 0, helpClicks = 0;
    header().onPresetNameClicked = [&] { ++nameClicks; };
    header().onHelp = [&] { ++helpClicks; };
    click (header().presetNameButton);
    click (header().helpButton);
    EXPECT_EQ (nameClicks, 1);
    EXPECT_EQ (helpClicks, 1);
}

//==============================================================================
struct MenuEntry
{
    juce::String text;
    // hasAction stores only whether an action is set, because the function objects themselves
    // cannot be compared.
    bool enabled, ticked, separator, sectionHeader, hasAction;
};

// Walks only the top-level items, since the iterator is not asked to search submenus. It flattens
// each item into comparable fields.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.text, item.isEnabled, item.isTicked, item.isSeparator, item.isSectionHeader,
                             item.action != nullptr });
    }

    return entries;
}

// Collects the actions in menu order and skips items without one. For the settings menu that
// leaves the four sizes, from 100 % to 200 %.
std::vector<std::function<void()>> actionsOf (const juce::PopupMenu& menu)
{
    std::vector<std::function<void()>> actions;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().action != nullptr)
            actions.push_back (it.getItem().action);

    return actions;
}

TEST_F (Header, SettingsMenuNamesThePlugInItsLatencyAndFourSizes)
{
    const auto entries = entriesOf (header().buildSettingsMenu());
    // One section header, one latency line, one separator and four sizes.
    ASSERT_EQ (entries.size(), 7u);

    EXPECT_EQ (entries[0].text, "KoTestPlugin  v1.0.0");
    EXPECT_TRUE (entries[0].sectionHeader);
    // The test processor reports no latency. The line is information only: disabled, unticked and
    // without an action.
    EXPECT_EQ (entries[1].text, "latency: 0 smp");
    EXPECT_FALSE (entries[1].enabled);
    EXPECT_FALSE (entries[1].ticked);
    EXPECT_FALSE (entries[1].hasAction);
    EXPECT_TRUE (entries[2].separator);

    const char* sizes[] { "size 100 %", "size 125 %", "size 150 %", "size 200 %" };

    for (int i = 0; i < 4; ++i)
    {
        const auto& entry = entries[static_cast<size_t> (3 + i)];
        EXPECT_EQ (entry.text, sizes[i]);
        EXPECT_TRUE (entry.enabled);
        // No size is ticked, not even the one in use.
        EXPECT_FALSE (entry.ticked);
        EXPECT_TRUE (entry.hasAction);
    }

    std::vector<float> chosen;
    header().onScale = [&] (float factor) { chosen.push_back (factor); };

    // The menu is built after onScale is set, and each action passes its factor on in menu order.
    for (const auto& action : actionsOf (header().buildSettingsMenu()))
        action();

    EXPECT_EQ (chosen, (std::vector<float> { 1.0f, 1.25f, 1.5f, 2.0f }));
}

TEST_F (Header, MenuActionsOfAClosedHeaderDoNothing)
{
    // Without a callback an action is harmless too.
    auto actions = actionsOf (header().buildSettingsMenu());
    // The 125 % entry, fired while onScale is unset.
    actions[1]();

    int calls = 0;
    header().onScale = [&] (float) { ++calls; };
    actions = actionsOf (header().buildSettingsMenu());
    // The actions outlive their header. The count staying at 0 shows they no longer reach onScale
    // once the header is gone.
    rig.header.reset();

    for (const auto& action : actions)
        action();

    EXPECT_EQ (calls, 0);
}

TEST (HeaderMenu, GateShowsItsLookaheadAsLatency)
{
    ko::tests::ScopedAppData appData;

    for (const auto& [rate, text] : { std::pair<double, const char*> { 48000.0, "latency: 72 smp" },
                                      std::pair<double, const char*> { 44100.0, "latency: 66 smp" } })
    {
        ko::plugins::kogate::Processor gate;
        gate.setRateAndBufferSizeDetails (rate, 512);
        // The rate is set and the processor prepared before the header is built, so the menu reads
        // the latency for that rate.
        gate.prepareToPlay (rate, 512);
        HeaderRig rig (gate, 560);

        const auto entries = entriesOf (rig.header->buildSettingsMenu());
        ASSERT_GE (entries.size(), 2u);
        EXPECT_EQ (entries[0].text, "KoGate  v1.0.0");
        EXPECT_EQ (entries[1].text, text);
        gate.releaseResources();
    }
}

//==============================================================================
TEST (HeaderLayout, RightClusterAndPresetBlockFollowTheWidth)
{
    struct Case
    {
        int width, titleWidth;
        HeaderBar::Layout expected;
    };

    // The cluster begins at x0 = width - 184; the preset block is centred between the title and
    // the cluster's 186 px, at most 330 wide.
    const auto at = [] (int x0, int titleWidth, int width) -> HeaderBar::Layout
    {
        // Space left for the preset block once the title and the cluster's 186 px are taken, never
        // negative. At width 640 with a 130 px title: 640 − 130 − 186 = 324.
        const int avail = std::max (std::max (width - titleWidth, 0) - 186, 0);
        const int m = std::min (avail, 330);
        // The block is centred in that space. At width 1200 with a 218 px title: avail 796, m 330,
        // x = 218 + 233 = 451, so the name starts at 476 and is 280 wide.
        const int x = titleWidth + (avail - m) / 2;
        // Arrows 22 wide at both ends of the block, and the name between them, inset 25 px on each
        // side. In the cluster: two 22 px slots at y 15, then undo and redo, then two 28 px round
        // buttons ending 12 px before the right edge.
        return { { x, 14, 22, 28 },       { x + m - 22, 14, 22, 28 }, { x + 25, 14, m - 50, 28 },
                 { x0 + 7, 15, 22, 26 },  { x0 + 31, 15, 22, 26 },    { x0 + 61, 14, 22, 28 },
                 { x0 + 83, 14, 22, 28 }, { x0 + 113, 14, 28, 28 },   { x0 + 144, 14, 28, 28 } };
    };

    // x0 is width − 184 in every case, for example 640 − 184 = 456.
    for (const auto& c : { Case { 640, 130, at (456, 130, 640) }, Case { 560, 130, at (376, 130, 560) },
                           Case { 1200, 218, at (1016, 218, 1200) }, Case { 480, 112, at (296, 112, 480) } })
    {
        const auto layout = HeaderBar::layoutFor (c.width, 56, c.titleWidth);
        EXPECT_EQ (layout.prev, c.expected.prev) << c.width;
        EXPECT_EQ (layout.next, c.expected.next) << c.width;
        EXPECT_EQ (layout.presetName, c.expected.presetName) << c.width;
        EXPECT_EQ (layout.slotA, c.expected.slotA) << c.width;
        EXPECT_EQ (layout.slotB, c.expected.slotB) << c.width;
        EXPECT_EQ (layout.undo, c.expected.undo) << c.width;
        EXPECT_EQ (layout.redo, c.expected.redo) << c.width;
        EXPECT_EQ (layout.help, c.expected.help) << c.width;
        EXPECT_EQ (layout.settings, c.expected.settings) << c.width;
    }

    // At 640 with a 130-px title the block fills its 324 px; at 1200 it is 330 wide and centred.
    EXPECT_EQ (HeaderBar::layoutFor (640, 56, 130).prev, juce::Rectangle<int> (130, 14, 22, 28));
    EXPECT_EQ (HeaderBar::layoutFor (1200, 56, 218).presetName, juce::Rectangle<int> (476, 14, 280, 28));
}

TEST (HeaderLayout, TooSmallAHeaderShrinksEverythingToNothingNegative)
{
    for (const auto& [width, height] : { std::pair { 150, 56 }, std::pair { 0, 0 }, std::pair { 30, 20 } })
    {
        const auto layout = HeaderBar::layoutFor (width, height, 112);

        // layoutFor clamps every size. At width 150 with a 112 px title the reference formula
        // would give a name width of 0 − 50.
        for (const auto& r : { layout.prev, layout.next, layout.presetName, layout.slotA, layout.slotB, layout.undo,
                               layout.redo, layout.help, layout.settings })
        {
            EXPECT_GE (r.getWidth(), 0) << width << "x" << height;
            EXPECT_GE (r.getHeight(), 0) << width << "x" << height;
        }
    }

    EXPECT_TRUE (HeaderBar::layoutFor (150, 56, 112).presetName.isEmpty());
}

TEST_F (Header, ResizedPlacesTheButtonsByTheLayout)
{
    // Uses the header's own measured title width, so the check holds whatever the font measures.
    const auto layout = HeaderBar::layoutFor (640, 56, header().titleWidth());
    EXPECT_EQ (header().prevButton.getBounds(), layout.prev);
    EXPECT_EQ (header().nextButton.getBounds(), layout.next);
    EXPECT_EQ (header().presetNameButton.getBounds(), layout.presetName);
    EXPECT_EQ (header().slotAButton.getBounds(), layout.slotA);
    EXPECT_EQ (header().slotBButton.getBounds(), layout.slotB);
    EXPECT_EQ (header().undoButton.getBounds(), layout.undo);
    EXPECT_EQ (header().redoButton.getBounds(), layout.redo);
    EXPECT_EQ (header().helpButton.getBounds(), layout.help);
    EXPECT_EQ (header().settingsButton.getBounds(), layout.settings);
    // 456 + 144 = 600: the settings button ends at 628, 12 px before the 640 edge.
    EXPECT_EQ (header().settingsButton.getBounds(), juce::Rectangle<int> (600, 14, 28, 28));
}

TEST (HeaderTitle, WidthIsMarginImageAndNameCappedAt176)
{
    struct Case
    {
        int headerWidth, nameWidth, expected;
    };

    // The first term is 26 from width 540 upward and 22 below it. The name adds 4 px and is capped
    // at 160 (156 + 4), so 1200 with a wide name gives 218. 640 with a 50 px name gives 112, the
    // title width used in the small-layout test.
    for (const auto& c : { Case { 640, 50, 26 + 16 + 54 + 16 }, Case { 540, 156, 26 + 16 + 160 + 16 },
                           Case { 560, 300, 26 + 16 + 160 + 16 }, Case { 539, 50, 22 + 16 + 54 + 16 },
                           Case { 400, 0, 22 + 16 + 4 + 16 } })
        EXPECT_EQ (HeaderBar::titleWidthFor (c.headerWidth, c.nameWidth), c.expected)
            << c.headerWidth << " " << c.nameWidth;

    ko::tests::ScopedAppData appData;
    ko::tests::TestProcessor processor ({ "KoCompressor", "1.0.0", 2, false });
    HeaderRig rig (processor, 640);
    const auto nameWidth = ko::gui::titleFont (20.0f).getStringWidthFloat ("KoCompressor");
    // Keeps the name below the cap, so the measured width passes through unchanged.
    ASSERT_LT (nameWidth, 150.0f);
    EXPECT_EQ (rig.header->titleWidth(), 26 + 16 + static_cast<int> (std::ceil (nameWidth)) + 4 + 16);
    // The name font comes from the shared cache's title typeface.
    EXPECT_EQ (HeaderBar::nameFont (640, true).getTypefacePtr(), rig.typefaces->title);
}

//==============================================================================
juce::Rectangle<int> nameArea (int height)
{
    // A 200-wide strip starting at x 50, to the right of the image.
    return { 50, 0, 200, height };
}

TEST (HeaderTitle, NameBesideTheImageOnlyWhenThereIsMoreThan30Px)
{
    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    const auto image = HeaderBar::headerImage();
    ASSERT_TRUE (image.isValid());

    // Measures the name with the same font the header uses, derives the title width from it, then
    // paints the whole bar over black.
    const auto render = [&] (const juce::String& name)
    {
        const auto nameWidth =
            static_cast<int> (std::ceil (HeaderBar::nameFont (640, true).getStringWidthFloat (name)));
        const auto titleWidth = HeaderBar::titleWidthFor (640, nameWidth);
        return paintedOver (juce::Colours::black, 640, 56,
                            [&] (juce::Graphics& g)
                            { HeaderBar::paintBar (g, theme, name, 640, 56, titleWidth, image); });
    };

    // Rows 0..54 only, so the stroke on the bottom row does not count as foreign ink.
    const auto named = textOverFill (render ("KoGate"), nameArea (55), theme.barBackground, theme.textPrimary);
    EXPECT_GT (named.textPixels, 40);
    EXPECT_EQ (named.otherPixels, 0);
    EXPECT_GE (named.ink.getX(), 50);

    // "Ko" is narrower than 23 px: its name area is too small to draw in.
    ASSERT_LT (HeaderBar::nameFont (640, true).getStringWidthFloat ("Ko"), 23.0f);
    EXPECT_EQ (textOverFill (render ("Ko"), nameArea (55), theme.barBackground, theme.textPrimary).textPixels, 0);

    // The image sits at (16, 15, 26, 26), the bottom row is the stroke.
    const auto bar = render ("KoGate");
    EXPECT_GT (countPixelsNear (bar, theme.barBackground, 2, { 16, 15, 26, 26 }), 0);
    // Some pixels of the box keep the bar's colour, but not all of them, so the image is drawn
    // with see-through parts.
    EXPECT_LT (countPixelsNear (bar, theme.barBackground, 2, { 16, 15, 26, 26 }), 26 * 26);
    EXPECT_TRUE (pixelIs (bar, 5, 5, theme.barBackground));
    EXPECT_TRUE (pixelIs (bar, 320, 55, theme.stroke));
    EXPECT_TRUE (pixelIs (bar, 320, 54, theme.barBackground));
}

TEST (HeaderTitle, WithoutTheImageACrescentAndAFixedNameBox)
{
    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;

    // 500 is below the 540 threshold, which gives the narrower name font.
    for (const auto width : { 640, 500 })
    {
        const auto bar = paintedOver (juce::Colours::black, width, 56,
                                      [&] (juce::Graphics& g)
                                      { HeaderBar::paintBar (g, theme, "Ko", width, 56, 0, juce::Image()); });

        // The disc's left half is solid accent; the cut-out's far edge leaves barBackground inside it.
        EXPECT_TRUE (pixelIs (bar, 19, 28, theme.accent, 2)) << width;
        EXPECT_TRUE (pixelIs (bar, 31, 27, theme.barBackground, 2)) << width;
        EXPECT_TRUE (pixelIs (bar, 40, 28, theme.barBackground)) << width;

        // Drawn whatever the space; "Ko" at 18 (16 when narrow) from x 44.
        const auto text = textOverFill (bar, { 40, 0, 200, 55 }, theme.barBackground, theme.textPrimary);
        EXPECT_GT (text.textPixels, 20) << width;
        EXPECT_EQ (text.otherPixels, 0) << width;
        EXPECT_GE (text.ink.getX(), 44) << width;
        EXPECT_LE (text.ink.getX(), 47) << width;
    }
}

//==============================================================================
TEST (HeaderIconButtons, GlyphColourFollowsEnabledAndHover)
{
    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    using Kind = HeaderBar::IconButton::Kind;

    struct Case
    {
        Kind kind;
        bool enabled, parentEnabled, highlighted, down;
        juce::Colour glyph, ground;
    };

    // Disabled, either on its own or through the parent, gives textDisabled. Otherwise highlighted
    // gives textPrimary and the rest textSecondary. Undo and redo never fill their ground. Help
    // and settings fill it with controlFill, or with accentSoft over the bar while down.
    const std::vector<Case> cases {
        { Kind::Undo, true, true, false, false, theme.textSecondary, theme.barBackground },
        { Kind::Undo, true, true, true, false, theme.textPrimary, theme.barBackground },
        { Kind::Undo, false, true, true, false, theme.textDisabled, theme.barBackground },
        { Kind::Redo, true, false, false, false, theme.textDisabled, theme.barBackground },
        { Kind::Redo, true, true, true, true, theme.textPrimary, theme.barBackground },
        { Kind::Help, true, true, false, false, theme.textSecondary, theme.controlFill },
        { Kind::Help, true, true, true, true, theme.textPrimary, theme.barBackground.overlaidWith (theme.accentSoft) },
        { Kind::Settings, true, true, false, false, theme.textSecondary, theme.controlFill },
        { Kind::Settings, false, true, false, true, theme.textDisabled,
          theme.barBackground.overlaidWith (theme.accentSoft) },
    };

    for (const auto& c : cases)
    {
        // Tags each failure with kind × 100 + enabled × 10 + highlighted.
        SCOPED_TRACE (static_cast<int> (c.kind) * 100 + c.enabled * 10 + c.highlighted);
        juce::Component parent;
        HeaderBar::IconButton button ("icon", c.kind, theme);
        parent.addAndMakeVisible (button);
        // The same widths the layout gives: 28 for the round buttons, 22 for the arrows.
        const int width = c.kind == Kind::Help || c.kind == Kind::Settings ? 28 : 22;
        button.setBounds (0, 0, width, 28);
        button.setEnabled (c.enabled);
        parent.setEnabled (c.parentEnabled);

        // isEnabled also reflects the parent, so the disabled-parent case gets the disabled
        // colour.
        EXPECT_EQ (HeaderBar::IconButton::glyphColour (theme, button.isEnabled(), c.highlighted), c.glyph);

        const auto image = paintedOver (theme.barBackground, width, 28,
                                        [&] (juce::Graphics& g) { button.paintButton (g, c.highlighted, c.down); });

        // Around the centre: inside the ring of the round buttons, the whole arrow of the others.
        const int reach = width == 28 ? 8 : 11;
        const juce::Rectangle<int> glyphArea (width / 2 - reach, 14 - reach, 2 * reach, 2 * reach);
        const auto glyph = textOverFill (image, glyphArea, c.ground, c.glyph);
        EXPECT_GT (glyph.textPixels, 12);
        EXPECT_EQ (glyph.otherPixels, 0);
        EXPECT_GT (glyph.strongest, 0.75f);
    }
}

TEST (HeaderIconButtons, RoundButtonsOutlineDarkerWhileHovered)
{
    using Kind = HeaderBar::IconButton::Kind;
    HeaderBar::IconButton button ("settings", Kind::Settings, theme);
    // Sized with no parent; paintButton is called directly.
    button.setSize (28, 28);

    // other is the colour of the opposite state, so each pass also shows that the ring changed
    // colour.
    for (const auto& [highlighted, outline, other] : { std::tuple { false, theme.controlOutline, theme.textSecondary },
                                                       std::tuple { true, theme.textSecondary, theme.controlOutline } })
    {
        const auto image = paintedOver (theme.barBackground, 28, 28,
                                        [&] (juce::Graphics& g) { button.paintButton (g, highlighted, false); });
        // The 1-px ring covers x 1 to 2 on the centre rows.
        EXPECT_TRUE (pixelIs (image, 1, 14, outline, 12)) << highlighted;
        EXPECT_FALSE (pixelIs (image, 1, 14, other, 12)) << highlighted;
    }
}

} // namespace
