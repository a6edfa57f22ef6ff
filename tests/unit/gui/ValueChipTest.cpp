/*
 * Tests the value chip without a window: the pure drag arithmetic, a chip bound to an unknown
 * parameter id, and a chip repainting when its parameter changes from outside.
 */
#include "gui/ValueChip.h"

#include "GuiTestSupport.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

// The chip's mouse handling runs in real windows: tests/unit/gui/window/ValueChipMouseTest.cpp.

namespace
{
using namespace ko::tests::gui;
using ko::gui::ValueChip;

const ko::gui::Theme theme (juce::Colour (0xFFC98418));

// Upward (negative dy) raises the value, and the result stays within 0–1. From the cases, a normal
// drag spans the range in 220 px (-110 gives +0.5) and a fine drag in 900 px (-110 gives +0.1222,
// 90 gives -0.1).
TEST (ChipDrag, TheValueMovesByTheVerticalDistanceOverTheSpanAndStaysInTheRange)
{
    struct Case
    {
        float start;
        int dy;
        bool fine;
        float expected;
    };

    const Case cases[] {
        { 0.25f, -110, false, 0.75f }, { 0.25f, -110, true, 0.3722222f }, { 0.5f, 22, false, 0.4f },
        { 0.5f, 90, true, 0.4f },      { 0.9f, -300, false, 1.0f },       { 0.1f, 300, false, 0.0f },
        { 0.1f, 200, true, 0.0f },     { 0.0f, 0, false, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ValueChip::dragValue (c.start, c.dy, c.fine), c.expected, 1.0e-6f)
            << c.start << " " << c.dy << (c.fine ? " fine" : "");
}

TEST (ChipWithoutParameter, IsDisabledAndShowsAnEmptyPill)
{
    WidgetProcessor rig;
    ValueChip chip (rig.state, "noSuchId", theme, "still a tooltip");
    chip.setBounds (0, 0, 64, 20);

    EXPECT_FALSE (chip.isEnabled());
    EXPECT_EQ (chip.getProperties()["koTooltip"].toString(), "still a tooltip");

    // A pill in controlFill with nothing written on it.
    const auto image = snapshotOf (chip);
    EXPECT_TRUE (pixelIs (image, 32, 10, theme.controlFill));
    // Every pixel of the 48 x 12 inner rectangle lies within 1 of controlFill, so no text is
    // drawn.
    EXPECT_EQ (countPixelsNear (image, theme.controlFill, 1, { 8, 4, 48, 12 }), 48 * 12);
}

TEST (ChipValue, FollowsChangesFromElsewhere)
{
    WidgetProcessor rig;
    ValueChip chip (rig.state, "mix", theme, {});
    chip.setBounds (0, 0, 64, 20);
    const auto before = snapshotOf (chip);

    rig.set ("mix", 35.0f);
    const auto after = snapshotOf (chip);

    // Counts the pixels that changed; more than 20 means the shown text was repainted for 35.
    int differing = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            differing += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (differing, 20);
}

} // namespace
