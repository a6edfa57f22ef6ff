/*
 * Tests the chip's text editor in a real window, with a second focusable component to take the
 * focus away. openEditor clicks the chip, moves the chip's clock past the double-click timeout,
 * and waits until the editor has the keyboard focus. The tests check that losing the focus or
 * pressing Return applies only text that was changed, and that Escape discards it. They count host
 * gestures and undo steps for each outcome.
 */
#include "gui/ValueChip.h"

#include "WindowTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace ko::tests::gui;

const ko::gui::Theme theme (juce::Colour (0xFFC98418));

/** A chip on "gain" and a second focusable component in one window. */
struct ChipInWindow : ::testing::Test
{
    ChipInWindow()
    {
        elsewhere.setBounds (100, 10, 40, 20);
        mouse.host.addAndMakeVisible (elsewhere);
    }

    /** A click on the chip and the double-click interval passed: the editor opens with the focus. */
    juce::TextEditor* openEditor()
    {
        // Adding 1000 ms keeps this click clear of any earlier one, so it cannot count as a
        // double-click.
        const auto pressed = mouse.time += 1000;
        mouse.click ({ 42.0f, 20.0f }, pressed);
        chip.tick (pressed + juce::MouseEvent::getDoubleClickTimeout());
        auto* editor = chip.getEditor();

        // Returns null, not a pointer, if no editor opens or the focus never reaches it, so
        // callers fail on ASSERT_NE instead of crashing.
        if (editor == nullptr || !pumpUntil ([editor] { return editor->hasKeyboardFocus (false); }))
            return nullptr;

        return editor;
    }

    WidgetProcessor rig;
    ko::gui::ValueChip chip { rig.state, "gain", theme, {} };
    PeerMouse mouse { chip, { 10, 10, 64, 20 } };
    FocusTarget elsewhere;
};

TEST_F (ChipInWindow, FocusLossAppliesChangedTextAndLeavesAnUneditedValueAlone)
{
    struct Case
    {
        const char* name;
        float before;
        const char* typed;
        float after;
        bool changes;
    };

    // The editor shows one decimal. Losing the focus without an edit must not write the shown -6.3
    // back over -6.26, and an emptied field must not apply either. Neither case may begin a
    // gesture or add an undo step.
    const Case cases[] {
        { "unedited: -6.26 dB shows as -6.3 dB and stays -6.26", -6.26f, nullptr, -6.26f, false },
        { "typed text applies", -6.26f, "4.5", 4.5f, true },
        { "an emptied field changes nothing", -6.26f, "", -6.26f, false },
    };

    ASSERT_TRUE (pumpUntil ([this] { return mouse.host.isShowing() && mouse.host.getPeer() != nullptr; }));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.set ("gain", c.before);
        // Created after rig.set so only the editor's own changes are counted.
        const GestureCounter gestures (rig.parameter ("gain"));

        auto* editor = openEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), "-6.3 dB");
        // The whole text is selected for typing over it.
        EXPECT_EQ (editor->getHighlightedText(), "-6.3 dB");

        if (c.typed != nullptr)
        {
            editor->selectAll();
            editor->insertTextAtCaret (c.typed);
        }

        // Taking the focus elsewhere is the focus loss that closes the editor.
        elsewhere.grabKeyboardFocus();
        ASSERT_TRUE (pumpUntil ([this] { return chip.getEditor() == nullptr; }));

        EXPECT_FLOAT_EQ (rig.valueOf ("gain"), c.after);
        EXPECT_EQ (gestures.begins, c.changes ? 1 : 0);
        EXPECT_EQ (rig.undoSteps(), c.changes ? 1 : 0);
    }
}

TEST_F (ChipInWindow, ReturnAndEscapeTypedIntoTheFocusedEditor)
{
    ASSERT_TRUE (pumpUntil ([this] { return mouse.host.isShowing(); }));
    rig.set ("gain", 2.0f);

    // Keys as the window delivers them to the focused editor.
    const auto typeKeys = [] (const juce::String& text, int finalKey)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (focused, nullptr);

        for (auto character : text)
            focused->keyPressed (juce::KeyPress (0, {}, character));

        focused->keyPressed (juce::KeyPress (finalKey));
    };

    ASSERT_NE (openEditor(), nullptr);
    // Escape discards the typed "-9", so gain stays 2.
    typeKeys ("-9", juce::KeyPress::escapeKey);
    ASSERT_TRUE (pumpUntil ([this] { return chip.getEditor() == nullptr; }));
    EXPECT_FLOAT_EQ (rig.valueOf ("gain"), 2.0f);

    ASSERT_NE (openEditor(), nullptr);
    typeKeys ("-9", juce::KeyPress::returnKey);
    ASSERT_TRUE (pumpUntil ([this] { return chip.getEditor() == nullptr; }));
    EXPECT_FLOAT_EQ (rig.valueOf ("gain"), -9.0f);
    // rig.set cleared the history, so this single step is Return's commit; Escape left none.
    EXPECT_EQ (rig.undoSteps(), 1);
}

} // namespace
