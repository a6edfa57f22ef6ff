/*
 * Drives a large knob on "gain" through a window with real mouse events. The tests check drag
 * sensitivity and clamping, one host gesture and one undo step per action, and double-click or
 * Alt-click returning to the default. They check the value arc's accent and glow while hovered or
 * dragged, and the finer Shift drag. pixelAtAngle samples the drawn arc at an angle measured
 * clockwise from twelve o'clock about the dial's centre, (48, 65) in knob coordinates.
 */
#include "gui/Knob.h"

#include "GuiTestSupport.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace ko::tests::gui;
using ko::gui::Knob;

const ko::gui::Theme theme (juce::Colour (0xFFC98418));

juce::Colour pixelAtAngle (const juce::Image& image, float angle, float radius = 44.0f)
{
    // Subtracting 0.5 before rounding picks the pixel that contains the point rather than a
    // neighbour.
    return image.getPixelAt (juce::roundToInt (48.0f + radius * std::sin (angle) - 0.5f),
                             juce::roundToInt (65.0f - radius * std::cos (angle) - 0.5f));
}

/** A knob 96 x 140 at (10, 10) of a window, on "gain" (-24..24 dB, default 0). */
struct KnobMouse : ::testing::Test
{
    /** The dial's centre in the window. */
    juce::Point<float> dial() const { return { 10.0f + 48.0f, 10.0f + 65.0f }; }

    WidgetProcessor rig;
    Knob knob { rig.state, "gain", "gain", theme, false, "gain: pegel", Knob::Size::Large };
    PeerMouse mouse { knob, { 10, 10, 96, 140 } };
};

TEST_F (KnobMouse, DragsSpanTheRangeIn170PixelsUpOrRight)
{
    struct Case
    {
        const char* name;
        float start;
        std::vector<juce::Point<float>> moves;
        float expected;
    };

    // Moves are offsets from the press point, and 170 px covers the whole range. So 85 px is 0.5,
    // and 17 px up plus 17 px right is 34 px, adding 0.2 to reach 0.7. 100 px down from 0.25 would
    // go below 0 and pins there.
    const Case cases[] {
        { "85 px up", 0.25f, { { 0, -20 }, { 0, -85 } }, 0.75f },
        { "85 px right", 0.25f, { { 40, 0 }, { 85, 0 } }, 0.75f },
        { "up and right add up", 0.5f, { { 17, -17 } }, 0.7f },
        { "down past the end pins at 0", 0.25f, { { 0, 100 } }, 0.0f },
        { "up past the end pins at 1", 0.75f, { { 0, -200 } }, 1.0f },
    };

    auto& gain = rig.parameter ("gain");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cases are normalised proportions, converted to dB for set and compared through the
        // normalised getValue().
        rig.set ("gain", gain.convertFrom0to1 (c.start));
        mouse.drag (dial(), c.moves);
        EXPECT_NEAR (gain.getValue(), c.expected, 2.0e-4f);
    }
}

TEST_F (KnobMouse, EachDragIsOneHostGestureAndOneUndoStep)
{
    rig.set ("gain", 0.0f);
    const GestureCounter gestures (rig.parameter ("gain"));

    mouse.drag (dial(), { { 0, -10 }, { 0, -20 }, { 0, -34 } });
    const auto first = rig.valueOf ("gain");
    mouse.drag (dial(), { { 0, 10 }, { 0, 17 } });
    const auto second = rig.valueOf ("gain");

    // 34 px up is 0.2 of the 48 dB range, 9.6 dB above 0. The next 17 px down is 0.1, back 4.8 dB.
    // Each drag is one begin, one end and one undo step, undone in reverse order.
    EXPECT_NEAR (first, 9.6f, 0.01f);
    EXPECT_NEAR (second, 4.8f, 0.01f);
    EXPECT_EQ (gestures.begins, 2);
    EXPECT_EQ (gestures.ends, 2);
    EXPECT_EQ (rig.undoSteps(), 2);

    rig.state.undoManager.undo();
    EXPECT_NEAR (rig.valueOf ("gain"), first, 1.0e-4f);
    rig.state.undoManager.undo();
    EXPECT_FLOAT_EQ (rig.valueOf ("gain"), 0.0f);
}

TEST_F (KnobMouse, DoubleClickAndAltClickReturnToTheDefaultAsOneUndoStepEach)
{
    rig.set ("gain", 7.5f);

    // Two clicks 150 ms apart count as one double-click.
    const auto at = mouse.time += 1000;
    mouse.click (dial(), at);
    mouse.click (dial(), at + 150);
    EXPECT_FLOAT_EQ (rig.valueOf ("gain"), 0.0f);
    EXPECT_EQ (rig.undoSteps(), 1);

    rig.set ("gain", -4.0f);
    mouse.click (dial(), mouse.time += 1000, juce::ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ (rig.valueOf ("gain"), 0.0f);
    // Only one step, because rig.set cleared the double-click's step.
    EXPECT_EQ (rig.undoSteps(), 1);

    rig.state.undoManager.undo();
    EXPECT_FLOAT_EQ (rig.valueOf ("gain"), -4.0f);
}

TEST_F (KnobMouse, TheValueArcTurnsToTheAccentWithItsGlowWhileHoveredOrDragged)
{
    rig.set ("gain", 12.0f); // proportion 0.75: the value arc passes twelve o'clock
    // Half the sweep past startAngle is where proportion 0.5 is drawn, the top of the dial.
    const auto twelve = ko::gui::Knob::startAngle + 0.5f * 4.7123895f;

    EXPECT_TRUE (coloursNear (pixelAtAngle (snapshotOf (knob), twelve), theme.knobValue, 2));

    mouse.moveTo (dial(), mouse.time += 1000);
    const auto hovered = snapshotOf (knob);
    EXPECT_TRUE (coloursNear (pixelAtAngle (hovered, twelve), theme.accent, 2));
    // The glow, 9.6 px wide, shows beside the 4-px arc.
    EXPECT_TRUE (coloursNear (pixelAtAngle (hovered, twelve, 47.0f), theme.accentSoft, 6));

    // Leaving the knob ends the highlight; a drag that leaves it keeps it until the release.
    mouse.moveTo ({ 2.0f, 2.0f }, mouse.time += 100);
    EXPECT_TRUE (coloursNear (pixelAtAngle (snapshotOf (knob), twelve), theme.knobValue, 2));
    // An alpha below 10 at radius 47 means the glow has gone once the pointer leaves.
    EXPECT_LT (pixelAtAngle (snapshotOf (knob), twelve, 47.0f).getAlpha(), 10);

    // The press starts the highlight on the dial; dragging out to (2, 2) keeps it, and only the
    // release ends it.
    const auto pressed = mouse.time += 1000;
    mouse.press (dial(), pressed);
    mouse.dragTo ({ 2.0f, 2.0f }, pressed + 16);
    EXPECT_TRUE (coloursNear (pixelAtAngle (snapshotOf (knob), twelve), theme.accent, 2));
    mouse.release ({ 2.0f, 2.0f }, pressed + 32);
    EXPECT_TRUE (coloursNear (pixelAtAngle (snapshotOf (knob), twelve), theme.knobValue, 2));
}

// A Shift drag goes by the pointer's speed, and JUCE moves the pointer back itself.
TEST_F (KnobMouse, AShiftDragMovesByVelocityFinerThanTheSameDistanceWithout)
{
    // The fixture starts at the 0 dB default, proportion 0.5, so fine measures the rise from
    // there.
    auto& gain = rig.parameter ("gain");
    const GestureCounter gestures (gain);

    mouse.drag (dial(), { { 0, -17 }, { 0, -34 }, { 0, -51 }, { 0, -68 }, { 0, -85 } },
                juce::ModifierKeys::shiftModifier);
    const auto fine = gain.getValue() - 0.5f;
    EXPECT_GT (fine, 0.0f);
    EXPECT_LT (fine, 0.05f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (rig.undoSteps(), 1);

    rig.set ("gain", 0.0f);
    // The same 85 px path without Shift moves 0.5 and reaches the top, against less than 0.05 with
    // Shift.
    mouse.drag (dial(), { { 0, -17 }, { 0, -34 }, { 0, -51 }, { 0, -68 }, { 0, -85 } });
    EXPECT_NEAR (gain.getValue(), 1.0f, 1.0e-4f);
}

} // namespace
