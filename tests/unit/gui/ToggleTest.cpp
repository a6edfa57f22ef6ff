#include "gui/Toggle.h"
#include "gui/LookAndFeel.h"
#include "gui/RoundToggle.h"

#include "GuiTestSupport.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace ko::tests::gui;
using ko::gui::RoundToggle;
using ko::gui::Toggle;

const ko::gui::Theme theme (juce::Colour (0xFFC98418));

TEST (Toggle, FollowsItsParameterAndFlipsItAsOneGestureAndOneUndoStepPerClick)
{
    WidgetProcessor rig;
    Toggle toggle (rig.state, "enabled", "auto", "auto: automatisch");
    PeerMouse mouse (toggle, { 10, 10, 76, 22 });
    const GestureCounter gestures (rig.parameter ("enabled"));

    EXPECT_EQ (toggle.getButtonText(), "auto");
    EXPECT_EQ (toggle.getProperties()["koTooltip"].toString(), "auto: automatisch");
    EXPECT_FALSE (toggle.getToggleState());

    mouse.click ({ 40.0f, 20.0f }, mouse.time += 1000);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_FLOAT_EQ (rig.valueOf ("enabled"), 1.0f);
    mouse.click ({ 40.0f, 20.0f }, mouse.time += 1000);
    EXPECT_FLOAT_EQ (rig.valueOf ("enabled"), 0.0f);

    EXPECT_EQ (gestures.begins, 2);
    EXPECT_EQ (gestures.ends, 2);
    EXPECT_EQ (rig.undoSteps(), 2);
    rig.state.undoManager.undo();
    EXPECT_FLOAT_EQ (rig.valueOf ("enabled"), 1.0f);
    EXPECT_TRUE (toggle.getToggleState());

    // A change from the host or a preset shows at once.
    rig.set ("enabled", 0.0f);
    EXPECT_FALSE (toggle.getToggleState());
}

TEST (Toggle, WithoutItsParameterStaysEnabledAndFlipsOnlyItself)
{
    WidgetProcessor rig;
    Toggle toggle (rig.state, "noSuchId", "listen", {});
    PeerMouse mouse (toggle, { 10, 10, 90, 22 });

    EXPECT_TRUE (toggle.isEnabled());
    EXPECT_FALSE (toggle.getProperties().contains ("koTooltip"));
    mouse.click ({ 40.0f, 20.0f }, mouse.time += 1000);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (rig.undoSteps(), 0);
}

TEST (Toggle, IsDrawnByTheLookAndFeelAsAPill)
{
    WidgetProcessor rig;
    ko::gui::LookAndFeel lookAndFeel (theme);
    Toggle toggle (rig.state, "enabled", "auto", {});
    toggle.setLookAndFeel (&lookAndFeel);
    toggle.setBounds (0, 0, 76, 22);

    EXPECT_TRUE (pixelIs (snapshotOf (toggle), 8, 11, theme.controlFill));
    rig.set ("enabled", 1.0f);
    EXPECT_TRUE (pixelIs (snapshotOf (toggle), 8, 11, theme.toggleOn));

    toggle.setLookAndFeel (nullptr);
}

/** A 28 x 28 round toggle on "bypass" at (10, 10) of a desktop component. */
struct RoundToggleTest : ::testing::Test
{
    WidgetProcessor rig;
    RoundToggle toggle { rig.state, "bypass", RoundToggle::Icon::Power, theme, "bypass: durchschleifen" };
    PeerMouse mouse { toggle, { 10, 10, 28, 28 } };
};

TEST_F (RoundToggleTest, AClickReleasedOverItFlipsTheParameterAsOneGestureAndOneUndoStep)
{
    const GestureCounter gestures (rig.parameter ("bypass"));
    EXPECT_EQ (toggle.getProperties()["koTooltip"].toString(), "bypass: durchschleifen");
    EXPECT_FALSE (toggle.isOn());

    // A press alone does nothing.
    mouse.press ({ 24.0f, 24.0f }, mouse.time += 1000);
    EXPECT_FLOAT_EQ (rig.valueOf ("bypass"), 0.0f);
    mouse.release ({ 24.0f, 24.0f }, mouse.time += 60);
    EXPECT_FLOAT_EQ (rig.valueOf ("bypass"), 1.0f);
    EXPECT_TRUE (toggle.isOn());

    mouse.click ({ 24.0f, 24.0f }, mouse.time += 1000);
    EXPECT_FALSE (toggle.isOn());

    EXPECT_EQ (gestures.begins, 2);
    EXPECT_EQ (gestures.ends, 2);
    EXPECT_EQ (rig.undoSteps(), 2);
    rig.state.undoManager.undo();
    EXPECT_TRUE (toggle.isOn());
    rig.state.undoManager.undo();
    EXPECT_FALSE (toggle.isOn());
}

TEST_F (RoundToggleTest, ReleasingOutsideChangesNothing)
{
    const auto at = mouse.time += 1000;
    mouse.press ({ 24.0f, 24.0f }, at);
    mouse.dragTo ({ 45.0f, 24.0f }, at + 30);
    mouse.release ({ 45.0f, 24.0f }, at + 60);
    EXPECT_FLOAT_EQ (rig.valueOf ("bypass"), 0.0f);
    EXPECT_EQ (rig.undoSteps(), 0);
}

TEST_F (RoundToggleTest, FollowsItsParameter)
{
    rig.set ("bypass", 1.0f);
    EXPECT_TRUE (toggle.isOn());
    rig.set ("bypass", 0.0f);
    EXPECT_FALSE (toggle.isOn());
}

struct RoundCase
{
    const char* name;
    RoundToggle::Icon icon;
    bool on;
    juce::Colour fill;
};

TEST (RoundToggleLooks, ACentredCircleFilledByStateAndIcon)
{
    const RoundCase cases[] {
        { "power off", RoundToggle::Icon::Power, false, theme.controlFill },
        { "power on: dark", RoundToggle::Icon::Power, true, theme.textPrimary },
        { "delta off", RoundToggle::Icon::Delta, false, theme.controlFill },
        { "delta on: the accent", RoundToggle::Icon::Delta, true, theme.accent },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WidgetProcessor rig;
        rig.set ("enabled", c.on ? 1.0f : 0.0f);
        RoundToggle toggle (rig.state, "enabled", c.icon, theme, {});

        // 40 x 28: the 26-px circle stands centred at x 7..33.
        toggle.setBounds (0, 0, 40, 28);
        const auto image = snapshotOf (toggle);
        EXPECT_TRUE (pixelIs (image, 10, 14, c.fill));
        EXPECT_TRUE (pixelIs (image, 30, 14, c.fill));
        EXPECT_LT (image.getPixelAt (4, 14).getAlpha(), 0x30);
        EXPECT_LT (image.getPixelAt (36, 14).getAlpha(), 0x30);

        // The glyph in the middle, in white on a filled circle, else in the secondary text colour.
        const auto glyph = c.on ? theme.textOnDark : theme.textSecondary;
        EXPECT_GT (countPixelsNear (image, glyph, 24, { 14, 8, 12, 12 }), 3);
    }
}

TEST (RoundToggleWithoutParameter, IsDisabledPaintedOffAndIgnoresClicks)
{
    WidgetProcessor rig;
    RoundToggle toggle (rig.state, "delta", RoundToggle::Icon::Delta, theme, {});
    PeerMouse mouse (toggle, { 10, 10, 28, 28 });

    EXPECT_FALSE (toggle.isEnabled());
    mouse.click ({ 24.0f, 24.0f }, mouse.time += 1000);
    EXPECT_FALSE (toggle.isOn());
    EXPECT_TRUE (pixelIs (snapshotOf (toggle), 5, 14, theme.controlFill));
}

} // namespace
