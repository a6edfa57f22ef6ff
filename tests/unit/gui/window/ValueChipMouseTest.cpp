/*
 * Drives a ValueChip in a desktop window through PeerMouse and through the chip's own tick, with
 * event times set by hand so that double-click timing is exact. A vertical drag past a three-pixel
 * threshold moves the parameter at 220 pixels per range, or 900 with Shift. A double-click resets
 * the parameter to its default. A single click leaves an editor pending, which tick opens once the
 * double-click interval after the press has passed, and Return in that editor applies changed text
 * through the parameter. Every change that happens is one gesture and one undo step, counted with
 * GestureCounter.
 */
#include "gui/ValueChip.h"

#include "GuiTestSupport.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace ko::tests::gui;
using ko::gui::ValueChip;

const ko::gui::Theme theme (juce::Colour (0xFFC98418));

/** A 64 x 20 chip on "gain" (-24..24 dB, default 0) at (10, 10) of a window. */
struct ChipMouse : ::testing::Test
{
    explicit ChipMouse (const char* id = "gain")
        : chip (rig.state, id, theme, "gain: pegel")
    {
    }

    // The chip's bounds are in the window's coordinates, which PeerMouse takes: 10 + 64/2 and 10 +
    // 20/2 give (42, 20).
    juce::Point<float> centre() const { return chip.getBounds().getCentre().toFloat(); }

    /** A single click, and the double-click interval after its press passed: the editor is open. */
    juce::TextEditor& openEditor()
    {
        const auto pressed = mouse.time += 1000;
        mouse.click (centre(), pressed);
        // tick is handed the time to judge against instead of a timer firing; press plus the
        // interval is the first time at which it opens the editor, as the timing test below shows.
        chip.tick (pressed + juce::MouseEvent::getDoubleClickTimeout());
        EXPECT_NE (chip.getEditor(), nullptr);
        return *chip.getEditor();
    }

    static void type (juce::TextEditor& editor, const juce::String& text)
    {
        // Selecting everything first makes the insert replace the whole text, so an empty string
        // empties the field.
        editor.selectAll();
        editor.insertTextAtCaret (text);
    }

    /** The key as the editor gets it; it tells its listeners on the next turn of the message loop. */
    static void press (juce::TextEditor& editor, int key)
    {
        editor.keyPressed (juce::KeyPress (key));
        pumpMessages (20);
    }

    // rig, chip and mouse must stay in this order: the chip is built from the rig's state, and
    // PeerMouse puts the already built chip into its window.
    WidgetProcessor rig;
    ValueChip chip;
    PeerMouse mouse { chip, { 10, 10, 64, 20 } };
};

struct DragCase
{
    const char* name;
    float start;
    std::vector<juce::Point<float>> moves;
    bool fine;
    // 0.01 dB on the 48 dB range is about 2.1e-4 normalised, so snapping moves the value by at
    // most about 1.04e-4, inside the 1.1e-4 tolerance used below.
    float expected; // normalised, before snapping to the 0.01 dB step
    bool drags;
};

TEST_F (ChipMouse, DragsPastThreeWholePixelsAtTwoHundredTwentyOrWithShiftNineHundredPixelsPerRange)
{
    // A move of (2, 2) is about 2.83 px from the press and rounds to 3, which does not pass the
    // threshold. A move of (3, 3) is about 4.24 px and rounds to 4, so it drags, and only its 3 px
    // downward part counts: 0.25 - 3/220. 110 px up gives 0.25 + 110/220 = 0.75. 0.9 + 300/220 and
    // 0.1 - 200/900 leave the range and pin at 1 and 0.
    const DragCase cases[] {
        { "three pixels up: no drag", 0.25f, { { 0, -1 }, { 0, -3 } }, false, 0.25f, false },
        { "2 px across and 2 up round to 3: no drag", 0.25f, { { 2, -2 } }, false, 0.25f, false },
        { "four pixels up: the move that passes the threshold already counts",
          0.25f,
          { { 0, -4 } },
          false,
          0.25f + 4.0f / 220.0f,
          true },
        { "3 px across and 3 up round to 4: sideways start, only the vertical part counts",
          0.25f,
          { { 3, 3 } },
          false,
          0.25f - 3.0f / 220.0f,
          true },
        { "110 px up", 0.25f, { { 0, -10 }, { 0, -60 }, { 0, -110 } }, false, 0.75f, true },
        { "110 px up with Shift", 0.25f, { { 0, -10 }, { 0, -110 } }, true, 0.25f + 110.0f / 900.0f, true },
        { "down and back up ends where the pointer ends",
          0.5f,
          { { 0, 50 }, { 0, 20 } },
          false,
          0.5f - 20.0f / 220.0f,
          true },
        { "past the top pins at 1", 0.9f, { { 0, -40 }, { 0, -300 } }, false, 1.0f, true },
        { "past the bottom pins at 0", 0.1f, { { 0, 40 }, { 0, 300 } }, false, 0.0f, true },
        { "with Shift past the bottom pins at 0", 0.1f, { { 0, 40 }, { 0, 200 } }, true, 0.0f, true },
    };

    auto& gain = rig.parameter ("gain");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The start is given normalised and turned into the plain value that set takes.
        rig.set ("gain", gain.convertFrom0to1 (c.start));
        const GestureCounter gestures (gain);

        mouse.drag (centre(), c.moves, c.fine ? juce::ModifierKeys::shiftModifier : 0);

        EXPECT_NEAR (gain.getValue(), c.expected, 1.1e-4f);
        EXPECT_EQ (gestures.begins, c.drags ? 1 : 0);
        EXPECT_EQ (gestures.ends, c.drags ? 1 : 0);
        EXPECT_EQ (rig.undoSteps(), c.drags && c.expected != c.start ? 1 : 0);
        EXPECT_FALSE (chip.isHighlighted());

        // A release without a drag asks for the editor; the next press cancels the wait.
        EXPECT_EQ (chip.isEditorPending(), !c.drags);
    }
}

TEST_F (ChipMouse, EachDragTypedValueAndResetIsOneGestureAndOneUndoStepOfItsOwn)
{
    auto& gain = rig.parameter ("gain");
    rig.set ("gain", 3.0f);
    const GestureCounter gestures (gain);

    // A drag, a typed value and a double-click, straight after one another: no timer runs in between.
    mouse.drag (centre(), { { 0, -10 }, { 0, -30 }, { 0, -44 } });
    const auto dragged = rig.valueOf ("gain");
    // 44 px up is 44/220 = 0.2 of the range, and 0.2 × 48 dB = 9.6 dB above the starting 3 dB.
    EXPECT_NEAR (dragged, 3.0f + 9.6f, 0.01f);

    auto& editor = openEditor();
    type (editor, "-12");
    press (editor, juce::KeyPress::returnKey);
    EXPECT_FLOAT_EQ (rig.valueOf ("gain"), -12.0f);

    // Two clicks 150 ms apart are a double-click, which resets gain to its default 0 dB as the
    // third action.
    const auto first = mouse.time += 1000;
    mouse.click (centre(), first);
    mouse.click (centre(), first + 150);
    EXPECT_FLOAT_EQ (rig.valueOf ("gain"), 0.0f);

    EXPECT_EQ (gestures.begins, 3);
    EXPECT_EQ (gestures.ends, 3);
    EXPECT_EQ (rig.undoSteps(), 3);

    // Each Undo takes back one action.
    rig.state.undoManager.undo();
    // The actions are undone in reverse order, so the reset goes first and gain returns to the
    // typed -12.
    EXPECT_FLOAT_EQ (rig.valueOf ("gain"), -12.0f);
    rig.state.undoManager.undo();
    EXPECT_NEAR (rig.valueOf ("gain"), dragged, 1.0e-4f);
    rig.state.undoManager.undo();
    EXPECT_FLOAT_EQ (rig.valueOf ("gain"), 3.0f);
}

TEST_F (ChipMouse, ADoubleClickResetsAndOpensNoEditorASingleClickOpensItOnceNoSecondClickCanFollow)
{
    const auto interval = juce::MouseEvent::getDoubleClickTimeout();
    rig.set ("gain", -6.5f);

    // Two clicks 150 ms apart reach the chip as a double-click.
    const auto first = mouse.time += 1000;
    mouse.click (centre(), first);
    EXPECT_TRUE (chip.isEditorPending());
    mouse.click (centre(), first + 150);
    // Ten intervals later is well past the time a single click's editor would open; the
    // double-click has cancelled it.
    chip.tick (first + 10 * interval);
    EXPECT_FLOAT_EQ (rig.valueOf ("gain"), 0.0f);
    EXPECT_EQ (chip.getEditor(), nullptr);
    EXPECT_FALSE (chip.isEditorPending());

    // A reset to the value it already has is no gesture and no undo step.
    EXPECT_EQ (rig.undoSteps(), 1);
    {
        const GestureCounter gestures (rig.parameter ("gain"));
        const auto again = mouse.time += 1000;
        mouse.click (centre(), again);
        mouse.click (centre(), again + 150);
        EXPECT_EQ (gestures.begins, 0);
        EXPECT_EQ (rig.undoSteps(), 1);
    }

    // One click: the editor opens when the interval after its press has passed, not before.
    rig.set ("gain", -6.5f);
    const auto single = mouse.time += 1000;
    mouse.click (centre(), single);
    chip.tick (single + interval - 1);
    EXPECT_EQ (chip.getEditor(), nullptr);
    chip.tick (single + interval);
    ASSERT_NE (chip.getEditor(), nullptr);
    EXPECT_EQ (chip.getEditor()->getText(), "-6.5 dB");
    // The editor sits 2 px inside the 64 x 20 chip: 64 - 4 = 60 wide and 20 - 4 = 16 high.
    EXPECT_EQ (chip.getEditor()->getBounds(), juce::Rectangle<int> (2, 2, 60, 16));
    EXPECT_FLOAT_EQ (rig.valueOf ("gain"), -6.5f);

    // Clicks too slow for a double-click: the second lands on the open editor.
    press (*chip.getEditor(), juce::KeyPress::escapeKey);
    const auto slow = mouse.time += 1000;
    mouse.click (centre(), slow);
    chip.tick (slow + interval);
    // This press comes 50 ms after the interval ended and the editor opened, so it goes to the
    // editor instead of forming a reset.
    mouse.click (centre(), slow + interval + 50);
    EXPECT_FLOAT_EQ (rig.valueOf ("gain"), -6.5f);
    EXPECT_NE (chip.getEditor(), nullptr);
}

TEST_F (ChipMouse, TheTimerOpensThePendingEditorOnTheMessageLoop)
{
    // Event times in the clock of the message loop's timers, as the system delivers them.
    const auto now = juce::Time::currentTimeMillis();
    // Here the press time comes from the real clock, so the chip's own timer compares against it.
    // Pumping for half the interval is too early; pumping for the interval plus 200 ms is late
    // enough.
    mouse.click (centre(), now);
    pumpMessages (juce::MouseEvent::getDoubleClickTimeout() / 2);
    EXPECT_EQ (chip.getEditor(), nullptr);
    pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 200);
    EXPECT_NE (chip.getEditor(), nullptr);
}

TEST_F (ChipMouse, ReleasingOutsideWithoutADragOpensNothing)
{
    const auto at = mouse.time += 1000;
    mouse.press (centre(), at);
    // (5, 5) lies outside the chip, which spans 10 to 74 across and 10 to 30 down.
    mouse.release ({ 5.0f, 5.0f }, at + 60);
    EXPECT_FALSE (chip.isEditorPending());
    chip.tick (at + 10000);
    EXPECT_EQ (chip.getEditor(), nullptr);
}

struct Entry
{
    const char* name;
    const char* id;
    float before;
    const char* typed; // null: leave the text as it was opened
    int key;
    float after;
    // Whether the key should end in one gesture and one undo step.
    bool changes;
};

TEST_F (ChipMouse, TheClosedEditorIsHiddenAtOnceAndDeletedOnALaterTurnOfTheMessageLoop)
{
    // The editor tells the chip from inside its own handlers, which must not delete it under them.
    juce::Component::SafePointer<juce::TextEditor> editor (&openEditor());
    // The SafePointer turns null when the editor is deleted, so it shows both that the editor
    // survives this call and that it is gone after the pump.
    chip.textEditorReturnKeyPressed (*editor);
    EXPECT_EQ (chip.getEditor(), nullptr);
    ASSERT_NE (editor, nullptr);
    EXPECT_FALSE (editor->isVisible());
    EXPECT_EQ (editor->getParentComponent(), &chip);

    pumpMessages (20);
    EXPECT_EQ (editor, nullptr);
    EXPECT_EQ (chip.getNumChildComponents(), 0);
}

TEST (ChipEditorKeys, ReturnAppliesOnlyChangedTextThroughTheParametersOwnReadingEscapeNothing)
{
    // Return on unedited text keeps 123.4 even where the text shows it coarser. An emptied field
    // applies nothing, and neither does Escape. "0.3 kHz", "off" and "40 dB" are read by the
    // parameter itself, to 300, 20 and the range's top, 24.
    const Entry entries[] {
        { "Return unedited keeps a value finer than its text", "cutoff", 123.4f, nullptr, juce::KeyPress::returnKey,
          123.4f, false },
        { "Return after typing a level", "gain", 3.0f, "-12", juce::KeyPress::returnKey, -12.0f, true },
        { "the text's unit is the parameter's business: kHz", "cutoff", 100.0f, "0.3 kHz", juce::KeyPress::returnKey,
          300.0f, true },
        { "the off label", "cutoff", 100.0f, "off", juce::KeyPress::returnKey, 20.0f, true },
        { "beyond the range is limited there", "gain", 3.0f, "40 dB", juce::KeyPress::returnKey, 24.0f, true },
        { "Return with an emptied field", "gain", 3.0f, "", juce::KeyPress::returnKey, 3.0f, false },
        { "Escape after typing", "gain", 3.0f, "-12", juce::KeyPress::escapeKey, 3.0f, false },
        { "Escape unedited", "gain", 3.0f, nullptr, juce::KeyPress::escapeKey, 3.0f, false },
    };

    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry.name);
        WidgetProcessor rig;
        rig.set (entry.id, entry.before);
        ValueChip chip (rig.state, entry.id, theme, {});
        PeerMouse mouse (chip, { 10, 10, 64, 20 });
        const GestureCounter gestures (rig.parameter (entry.id));

        mouse.click ({ 40.0f, 20.0f }, mouse.time);
        chip.tick (mouse.time + 1000);
        auto* editor = chip.getEditor();
        ASSERT_NE (editor, nullptr);

        if (entry.typed != nullptr)
            ChipMouse::type (*editor, entry.typed);

        ChipMouse::press (*editor, entry.key);

        EXPECT_EQ (chip.getEditor(), nullptr);
        EXPECT_EQ (chip.getNumChildComponents(), 0);
        EXPECT_NEAR (rig.valueOf (entry.id), entry.after, 1.0e-4f);
        EXPECT_EQ (gestures.begins, entry.changes ? 1 : 0);
        EXPECT_EQ (gestures.ends, entry.changes ? 1 : 0);
        EXPECT_EQ (rig.undoSteps(), entry.changes ? 1 : 0);
    }
}

TEST_F (ChipMouse, TheOutlineTurnsToTheAccentWhileDraggingAndTheTextHidesWhileEditing)
{
    const auto accentPixels = [this] {
        // Counts accent-coloured pixels, within a tolerance of 24, in a 24 x 3 strip along the
        // chip's top edge.
        return countPixelsNear (snapshotOf (chip), theme.accent, 24, { 20, 0, 24, 3 });
    };
    const auto textPixels = [this] {
        return countPixelsNear (snapshotOf (chip), theme.textPrimary, 60, { 8, 4, 48, 12 });
    };

    EXPECT_EQ (accentPixels(), 0);
    const auto idleText = textPixels();
    EXPECT_GT (idleText, 10);

    const auto at = mouse.time += 1000;
    mouse.press (centre(), at);
    mouse.dragTo (centre() + juce::Point<float> (0, -20), at + 16);
    EXPECT_TRUE (chip.isHighlighted());
    EXPECT_GT (accentPixels(), 10);
    mouse.release (centre() + juce::Point<float> (0, -20), at + 32);
    EXPECT_EQ (accentPixels(), 0);

    openEditor();
    // Hiding the editor keeps its own text out of the count, so what remains is the chip's text
    // alone, which must be gone.
    chip.getEditor()->setVisible (false);
    EXPECT_EQ (textPixels(), 0);
}

TEST (ChipMouseWithoutParameter, IgnoresTheMouse)
{
    WidgetProcessor rig;
    ValueChip chip (rig.state, "noSuchId", theme, {});
    PeerMouse mouse (chip, { 10, 10, 64, 20 });

    // "noSuchId" names no parameter: a drag, a double-click and a late tick all leave no editor
    // and no undo step.
    mouse.drag ({ 42.0f, 20.0f }, { { 0, -50 } });
    const auto at = mouse.time += 1000;
    mouse.click ({ 42.0f, 20.0f }, at);
    mouse.click ({ 42.0f, 20.0f }, at + 150);
    chip.tick (at + 10000);
    EXPECT_EQ (chip.getEditor(), nullptr);
    EXPECT_EQ (rig.undoSteps(), 0);
}

} // namespace
