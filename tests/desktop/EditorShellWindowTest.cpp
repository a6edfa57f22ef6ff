// The editor frame in a real window: an open menu goes with the editor that showed it.

#include "DesktopSupport.h"
#include "TestHelpers.h"
#include "TestProcessor.h"
#include "gui/EditorShell.h"

#include <memory>

namespace
{
using namespace ko::tests::desktop;

TEST (EditorShellWindow, ClosingTheEditorDismissesItsOpenMenuAndItsActionNeverRuns)
{
    const ko::tests::ScopedAppData appData;
    ko::tests::TestProcessor processor;
    auto shell = std::make_unique<ko::gui::EditorShell> (processor, juce::Colour (0xFF5F7A1E), 560, 500);
    shell->addToDesktop (0);
    shell->setVisible (true);

    auto& desktop = juce::Desktop::getInstance();
    const auto visibleWindows = [&desktop]
    {
        int visible = 0;
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            visible += desktop.getComponent (i)->isVisible() ? 1 : 0;
        return visible;
    };
    const int windowsBefore = visibleWindows();

    bool actionRan = false;
    {
        // Shown from a copy: the open menu's window alone refers to the editor's look-and-feel.
        juce::PopupMenu menu;
        menu.setLookAndFeel (&shell->getLookAndFeel());
        menu.addItem ("size 150 %", [&actionRan] { actionRan = true; });
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (shell.get()));
    }
    ASSERT_TRUE (pumpUntil ([&] { return visibleWindows() > windowsBefore; }));

    // Gone with the editor at once, before the menu could paint again with the editor's look-and-feel.
    shell.reset();
    EXPECT_EQ (visibleWindows(), windowsBefore - 1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    EXPECT_FALSE (actionRan);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}

} // namespace
