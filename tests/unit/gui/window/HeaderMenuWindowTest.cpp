// The settings menu on a real (virtual) display: JUCE posts a chosen item's action and runs it
// later, so it must find the header gone without harm; a header that closes takes its open menu
// with it, before the editor's look and feel goes away; and each plug-in's open menu, an item
// highlighted, is readable and lands in build/screenshots for a look by eye.

#include "gui/HeaderBar.h"
#include "gui/LookAndFeel.h"
#include "gui/ko_Typography.h"

#include "GuiTestSupport.h"
#include "ShippedPlugIns.h"
#include "TestHelpers.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using ko::gui::HeaderBar;
using namespace ko::tests::gui;

const ko::gui::Theme theme (juce::Colour (0xFFC98418));

/** The visible popup-menu window on the desktop, or null. */
juce::Component* visibleMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* component = desktop.getComponent (i); component->getName() == "menu" && component->isVisible())
            return component;

    return nullptr;
}

/** Puts the header across a window of its own, with the look and feel an editor would give it, on the
    desktop and in front: JUCE keeps a menu open only while the process is in front. */
::testing::AssertionResult showInFront (juce::Component& window, HeaderBar& header, juce::LookAndFeel& lookAndFeel,
                                        int width = 640)
{
    window.setLookAndFeel (&lookAndFeel);
    window.setSize (width, 56);
    window.addAndMakeVisible (header);
    header.setBounds (0, 0, width, 56);
    window.addToDesktop (0);
    window.setVisible (true);
    window.setWantsKeyboardFocus (true);

    if (!pumpUntil ([&window] { return window.isShowing(); }))
        return ::testing::AssertionFailure() << "the window does not show";

    window.toFront (true);

    if (!pumpUntil ([] { return juce::Process::isForegroundProcess(); }))
        return ::testing::AssertionFailure() << "the process does not come to the front";

    return ::testing::AssertionSuccess();
}

/** Closes any menu left open and takes the window off the desktop; the header must be gone already. */
void closeWindow (juce::Component& window)
{
    juce::PopupMenu::dismissAllActiveMenus();
    window.setLookAndFeel (nullptr);
    window.removeFromDesktop();
    ko::tests::pumpMessages (50);
}

/** Clicks the header's settings button; the menu's window once it shows, or null. */
juce::Component* openMenuOf (HeaderBar& header)
{
    header.settingsButton.triggerClick();
    pumpUntil ([] { return visibleMenuWindow() != nullptr; });
    ko::tests::pumpMessages (100);
    return visibleMenuWindow();
}

/** A header in a window of its own, with the look and feel an editor would give it. */
struct HeaderWindow : ::testing::Test
{
    void SetUp() override
    {
        header->onScale = [this] (float factor) { chosen.push_back (factor); };
        ASSERT_TRUE (showInFront (window, *header, *lookAndFeel));
    }

    void TearDown() override
    {
        header.reset();
        closeWindow (window);
    }

    juce::Component* openMenu() { return openMenuOf (*header); }

    /** Picks the second size with the keyboard; JUCE posts the item's action. */
    static void chooseSecondSize (juce::Component& menu)
    {
        menu.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }

    ko::tests::ScopedAppData appData;
    juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    ko::tests::TestProcessor processor;
    std::unique_ptr<ko::gui::LookAndFeel> lookAndFeel = std::make_unique<ko::gui::LookAndFeel> (theme);
    juce::Component window;
    std::unique_ptr<HeaderBar> header = std::make_unique<HeaderBar> (processor, theme);
    std::vector<float> chosen;
};

TEST_F (HeaderWindow, AChosenSizeReachesTheOwner)
{
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (&menu->getLookAndFeel(), lookAndFeel.get());

    chooseSecondSize (*menu);
    EXPECT_TRUE (chosen.empty()); // posted, not yet run
    pumpUntil ([this] { return !chosen.empty(); });
    EXPECT_EQ (chosen, std::vector<float> { 1.25f });
    EXPECT_EQ (visibleMenuWindow(), nullptr);
}

TEST_F (HeaderWindow, AnActionPostedBeforeTheHeaderClosedDoesNothing)
{
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);

    bool ranAfterClose = false;
    header->onScale = [&] (float) { ranAfterClose = true; };
    chooseSecondSize (*menu);
    header.reset();
    ko::tests::pumpMessages (100);

    EXPECT_FALSE (ranAfterClose);
}

TEST_F (HeaderWindow, ClosingTheHeaderClosesItsMenuBeforeTheLookAndFeelGoes)
{
    ASSERT_NE (openMenu(), nullptr);

    header.reset();
    EXPECT_EQ (visibleMenuWindow(), nullptr);

    // The editor's look and feel goes next; nothing may still draw with it.
    window.setLookAndFeel (nullptr);
    lookAndFeel.reset();
    ko::tests::pumpMessages (200);
    EXPECT_EQ (visibleMenuWindow(), nullptr);
    EXPECT_TRUE (chosen.empty());
}

TEST_F (HeaderWindow, AClosedMenuLeavesOtherMenusAlone)
{
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    menu->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ko::tests::pumpMessages (100);
    ASSERT_EQ (visibleMenuWindow(), nullptr);

    // Another menu of the process (another editor's, say) is open when this header closes.
    juce::PopupMenu other;
    other.addItem ("other", [] {});
    other.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&window));
    ASSERT_TRUE (pumpUntil ([] { return visibleMenuWindow() != nullptr; }));

    header.reset();
    EXPECT_NE (visibleMenuWindow(), nullptr);
}

TEST (SettingsMenuWindow, EachPlugInsMenuReadsWellWithAnItemHighlighted)
{
    const ko::tests::ScopedAppData appData;
    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;

    // WCAG's bar for body text; the disabled latency line is exempt from it.
    constexpr double minimumContrast = 4.5;

    for (const auto& plugIn : ko::tests::gui::shippedPlugIns)
    {
        SCOPED_TRACE (plugIn.name);
        const auto processor = plugIn.create();
        // Prepared as a host would, so that the gate's latency line shows its lookahead.
        processor->prepareToPlay (48000.0, 512);
        const ko::gui::Theme plugInTheme (juce::Colour (plugIn.accent));
        ko::gui::LookAndFeel lookAndFeel (plugInTheme);
        juce::Component window;
        auto header = std::make_unique<HeaderBar> (*processor, plugInTheme);
        ASSERT_TRUE (showInFront (window, *header, lookAndFeel, plugIn.baseWidth));

        auto* menu = openMenuOf (*header);
        ASSERT_NE (menu, nullptr);

        // The first key down passes over the latency line to "size 100 %".
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        ko::tests::pumpMessages (100);
        const auto image = menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (writeScreenshot (image, juce::String ("settings-menu-") + plugIn.name));

        // The menu's rows in order: the section header, the latency, the separator, the four sizes.
        ASSERT_EQ (menu->getNumChildComponents(), 7);
        const auto rowText = [&] (int row)
        { return inkOnGround (image, menu->getChildComponent (row)->getBounds().reduced (2)); };
        const auto title = rowText (0), highlighted = rowText (3), plain = rowText (4);

        EXPECT_GE (title.ratio, minimumContrast) << "section header";
        EXPECT_GE (plain.ratio, minimumContrast) << "size 125 %";
        EXPECT_GE (highlighted.ratio, minimumContrast)
            << "highlighted size 100 %: ink " << highlighted.ink.toDisplayString (false) << " on "
            << highlighted.ground.toDisplayString (false);
        EXPECT_NE (highlighted.ground, plain.ground) << "no row is highlighted";

        header.reset();
        closeWindow (window);
    }
}

} // namespace
