// The editor frame in a real window: tooltips follow the pointer over nested widgets, and an open
// menu goes with the editor that showed it.

#include "DesktopSupport.h"
#include "TestHelpers.h"
#include "TestProcessor.h"
#include "gui/EditorShell.h"
#include "gui/TooltipLayer.h"

#include <memory>

namespace
{
using namespace ko::tests::desktop;

TEST (EditorShellWindow, TooltipsFollowThePointerOverNestedWidgets)
{
    const ko::tests::ScopedAppData appData;
    ko::tests::TestProcessor processor;
    processor.getStateManager().editorScale = 1.5f;
    ko::gui::EditorShell shell (processor, juce::Colour (0xFF0F7F8C), 560, 480);
    shell.setTopLeftPosition (60, 60);
    shell.addToDesktop (0);
    shell.setVisible (true);
    ASSERT_EQ (shell.getWidth(), 840);

    // A widget two levels below the content, as a knob's slider sits in the knob.
    juce::Component group, knob;
    shell.content.addAndMakeVisible (group);
    group.setBounds (100, 100, 200, 100);
    group.addAndMakeVisible (knob);
    knob.setBounds (20, 20, 60, 40);
    knob.getProperties().set (ko::gui::TooltipLayer::tooltipProperty(), "threshold: ab hier wird geregelt");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    auto* tooltips = ko::tests::gui::findDescendant<ko::gui::TooltipLayer> (shell);
    ASSERT_NE (tooltips, nullptr);

    // The knob's centre in the window: base coordinates (150, 56 + 140), scaled by 1.5.
    TestDisplay::get().moveTo (shell.getScreenPosition() + juce::Point<int> (225, 294));
    ASSERT_TRUE (pumpUntil ([&] { return tooltips->isVisible(); }));
    EXPECT_EQ (tooltips->getShownText(), "threshold: ab hier wird geregelt");
    EXPECT_EQ (tooltips->target.get(), &knob);
    EXPECT_EQ (tooltips->getY(), 56 + 100 + 20 + 40 + 4); // under the knob, in the root's coordinates

    // Onto the header, which has no tooltips: the box goes.
    TestDisplay::get().moveTo (shell.getScreenPosition() + juce::Point<int> (420, 8));
    ASSERT_TRUE (pumpUntil ([&] { return !tooltips->isVisible(); }));
}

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
