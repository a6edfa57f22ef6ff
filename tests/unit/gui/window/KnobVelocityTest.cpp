/*
 * Drives a Large Knob on "gain" in a real desktop window through PeerMouse. The same 85-pixel
 * upward drag, taken in five 17-pixel steps, does two different things: with Shift it lifts the
 * value only a little above 0.5, as one gesture and one undo step, and without Shift it lifts it
 * all the way to 1.
 */
#include "gui/Knob.h"

#include "WindowTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace ko::tests::gui;

const ko::gui::Theme theme (juce::Colour (0xFFC98418));

// A Shift drag goes by the pointer's speed; JUCE then moves the pointer itself, which needs a screen.
TEST (KnobInWindow, AShiftDragMovesByVelocityFinerThanTheSameDistanceWithout)
{
    WidgetProcessor rig;
    ko::gui::Knob knob (rig.state, "gain", "gain", theme, false, {}, ko::gui::Knob::Size::Large);
    PeerMouse mouse (knob, { 10, 10, 96, 140 });
    ASSERT_TRUE (pumpUntil ([&] { return mouse.host.isShowing(); }));
    auto& gain = rig.parameter ("gain");
    const GestureCounter gestures (gain);

    mouse.drag ({ 58.0f, 75.0f }, { { 0, -17 }, { 0, -34 }, { 0, -51 }, { 0, -68 }, { 0, -85 } },
                juce::ModifierKeys::shiftModifier);
    const auto fine = gain.getValue() - 0.5f;
    EXPECT_GT (fine, 0.0f);
    EXPECT_LT (fine, 0.05f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (rig.undoSteps(), 1);

    // Plain 0 on the -24..24 dB range is 0.5 normalised, the point the fine drag was measured
    // against.
    rig.set ("gain", 0.0f);
    mouse.drag ({ 58.0f, 75.0f }, { { 0, -17 }, { 0, -34 }, { 0, -51 }, { 0, -68 }, { 0, -85 } });
    EXPECT_NEAR (gain.getValue(), 1.0f, 1.0e-4f);
}

} // namespace
