// The settings menu on a real (virtual) display: JUCE posts a chosen item's action and runs it
// later, so it must find the header gone without harm; and a header that closes takes its open
// menu with it, before the editor's look and feel goes away.

#include "gui/HeaderBar.h"
#include "gui/LookAndFeel.h"
#include "gui/ko_Typography.h"

#include "GuiTestSupport.h"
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

/** A header in a window of its own, with the look and feel an editor would give it. */
struct HeaderWindow : ::testing::Test
{
    void SetUp() override
    {
        window.setLookAndFeel (lookAndFeel.get());
        window.setSize (640, 56);
        window.addAndMakeVisible (*header);
        header->setBounds (0, 0, 640, 56);
        header->onScale = [this] (float factor) { chosen.push_back (factor); };
        window.addToDesktop (0);
        window.setVisible (true);
        window.setWantsKeyboardFocus (true);
        ASSERT_TRUE (pumpUntil ([this] { return window.isShowing(); }));

        // JUCE keeps a menu open only while the process is in front: focus the window.
        window.toFront (true);
        ASSERT_TRUE (pumpUntil ([] { return juce::Process::isForegroundProcess(); }));
    }

    void TearDown() override
    {
        header.reset();
        juce::PopupMenu::dismissAllActiveMenus();
        window.setLookAndFeel (nullptr);
        window.removeFromDesktop();
        ko::tests::pumpMessages (50);
    }

    juce::Component* openMenu()
    {
        header->settingsButton.triggerClick();
        pumpUntil ([] { return visibleMenuWindow() != nullptr; });
        ko::tests::pumpMessages (100);
        return visibleMenuWindow();
    }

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

} // namespace
