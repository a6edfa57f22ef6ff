#include "gui/Toggle.h"
#include "gui/LookAndFeel.h"
#include "gui/RoundToggle.h"

#include "GuiTestSupport.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

// Clicks on the toggles run in real windows: tests/unit/gui/window/ToggleMouseTest.cpp.

namespace
{
using namespace ko::tests::gui;
using ko::gui::RoundToggle;
using ko::gui::Toggle;

const ko::gui::Theme theme (juce::Colour (0xFFC98418));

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

TEST (RoundToggle, FollowsItsParameter)
{
    WidgetProcessor rig;
    RoundToggle toggle { rig.state, "bypass", RoundToggle::Icon::Power, theme, "bypass: durchschleifen" };
    EXPECT_EQ (toggle.getProperties()["koTooltip"].toString(), "bypass: durchschleifen");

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

TEST (RoundToggleWithoutParameter, IsDisabledAndPaintedOff)
{
    WidgetProcessor rig;
    RoundToggle toggle (rig.state, "delta", RoundToggle::Icon::Delta, theme, {});
    toggle.setBounds (0, 0, 28, 28);

    EXPECT_FALSE (toggle.isEnabled());
    EXPECT_FALSE (toggle.isOn());
    EXPECT_TRUE (pixelIs (snapshotOf (toggle), 5, 14, theme.controlFill));
}

} // namespace
