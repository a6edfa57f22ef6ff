/*
 * Exercises the text Toggle and the RoundToggle through pointer events sent to a desktop window's
 * peer, and through the other ways of pressing a button. A toggle bound to a parameter of the
 * WidgetProcessor rig follows that parameter, and each flip becomes one begin/end gesture pair and
 * one undo step, counted with GestureCounter. A toggle whose id names no parameter behaves in one
 * of two ways: a Toggle still flips itself, and a RoundToggle ignores clicks. The round toggle
 * acts only when the release lands over it.
 */
#include "gui/RoundToggle.h"
#include "gui/Toggle.h"

#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace ko::tests::gui;
using ko::gui::RoundToggle;
using ko::gui::Toggle;

const ko::gui::Theme theme (juce::Colour (0xFFC98418));

TEST (ToggleMouse, FollowsItsParameterAndFlipsItAsOneGestureAndOneUndoStepPerClick)
{
    WidgetProcessor rig;
    Toggle toggle (rig.state, "enabled", "auto", "auto: automatisch");
    PeerMouse mouse (toggle, { 10, 10, 76, 22 });
    const GestureCounter gestures (rig.parameter ("enabled"));

    EXPECT_EQ (toggle.getButtonText(), "auto");
    EXPECT_EQ (toggle.getProperties()["koTooltip"].toString(), "auto: automatisch");
    EXPECT_FALSE (toggle.getToggleState());

    // Each click comes 1000 ms after the last, which keeps two clicks from pairing into a
    // double-click.
    mouse.click ({ 40.0f, 20.0f }, mouse.time += 1000);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_FLOAT_EQ (rig.valueOf ("enabled"), 1.0f);
    mouse.click ({ 40.0f, 20.0f }, mouse.time += 1000);
    EXPECT_FLOAT_EQ (rig.valueOf ("enabled"), 0.0f);

    // Two clicks give two begin/end pairs and two undo steps; undoing the second restores 1, and
    // the button's state follows it.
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

// A name for SCOPED_TRACE and a way to press the toggle without the pointer.
struct UserClick
{
    const char* name;
    std::function<void (Toggle&)> click;
};

TEST (ToggleMouse, EveryOtherWayOfClickingIsAlsoOneGestureAndOneUndoStep)
{
    const UserClick clicks[] {
        { "triggerClick", [] (Toggle& t) { t.triggerClick(); } },
        { "return key", [] (Toggle& t)
          { static_cast<juce::Component&> (t).keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); } },
        { "accessibility press",
          [] (Toggle& t)
          {
              // Without an accessibility handler nothing is invoked, and the wait below fails for
              // this case.
              if (auto* handler = t.getAccessibilityHandler())
                  handler->getActions().invoke (juce::AccessibilityActionType::press);
          } },
    };

    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.name);
        WidgetProcessor rig;
        Toggle toggle (rig.state, "enabled", "auto", {});
        // The PeerMouse only puts the toggle in a window on the desktop; no pointer events go
        // through it here.
        const PeerMouse window (toggle, { 10, 10, 76, 22 });
        const GestureCounter gestures (rig.parameter ("enabled"));

        for (const bool on : { true, false })
        {
            c.click (toggle);
            // The state is waited for rather than read at once, so a way of pressing that takes
            // effect on a later turn of the message loop passes too.
            ASSERT_TRUE (pumpUntil ([&] { return toggle.getToggleState() == on; }));
        }

        EXPECT_EQ (gestures.begins, 2);
        EXPECT_EQ (gestures.ends, 2);
        EXPECT_EQ (rig.undoSteps(), 2);
        rig.state.undoManager.undo();
        EXPECT_FLOAT_EQ (rig.valueOf ("enabled"), 1.0f);
    }
}

TEST (ToggleMouse, WithoutItsParameterStaysEnabledAndFlipsOnlyItself)
{
    WidgetProcessor rig;
    // "noSuchId" names no parameter of the rig: the toggle still flips its own state, but no value
    // changes and no undo step is recorded.
    Toggle toggle (rig.state, "noSuchId", "listen", {});
    PeerMouse mouse (toggle, { 10, 10, 90, 22 });

    EXPECT_TRUE (toggle.isEnabled());
    EXPECT_FALSE (toggle.getProperties().contains ("koTooltip"));
    mouse.click ({ 40.0f, 20.0f }, mouse.time += 1000);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (rig.undoSteps(), 0);
}

/** A 28 x 28 round toggle on "bypass" at (10, 10) of a desktop component. */
struct RoundToggleMouse : ::testing::Test
{
    WidgetProcessor rig;
    RoundToggle toggle { rig.state, "bypass", RoundToggle::Icon::Power, theme, "bypass: durchschleifen" };
    PeerMouse mouse { toggle, { 10, 10, 28, 28 } };
};

TEST_F (RoundToggleMouse, AClickReleasedOverItFlipsTheParameterAsOneGestureAndOneUndoStep)
{
    const GestureCounter gestures (rig.parameter ("bypass"));
    EXPECT_EQ (toggle.getProperties()["koTooltip"].toString(), "bypass: durchschleifen");
    EXPECT_FALSE (toggle.isOn());

    // A press alone does nothing.
    mouse.press ({ 24.0f, 24.0f }, mouse.time += 1000);
    EXPECT_FLOAT_EQ (rig.valueOf ("bypass"), 0.0f);
    mouse.release ({ 24.0f, 24.0f }, mouse.time += 60);
    // The flip comes with the release, while the pointer is still over the toggle.
    EXPECT_FLOAT_EQ (rig.valueOf ("bypass"), 1.0f);
    EXPECT_TRUE (toggle.isOn());

    mouse.click ({ 24.0f, 24.0f }, mouse.time += 1000);
    EXPECT_FALSE (toggle.isOn());

    EXPECT_EQ (gestures.begins, 2);
    EXPECT_EQ (gestures.ends, 2);
    EXPECT_EQ (rig.undoSteps(), 2);
    // The two undo steps come back in reverse order: on first, then off as at the start.
    rig.state.undoManager.undo();
    EXPECT_TRUE (toggle.isOn());
    rig.state.undoManager.undo();
    EXPECT_FALSE (toggle.isOn());
}

TEST_F (RoundToggleMouse, ReleasingOutsideChangesNothing)
{
    const auto at = mouse.time += 1000;
    mouse.press ({ 24.0f, 24.0f }, at);
    // The toggle spans x 10 to 38 in the window, so at x 45 the pointer is outside it when the
    // button is released.
    mouse.dragTo ({ 45.0f, 24.0f }, at + 30);
    mouse.release ({ 45.0f, 24.0f }, at + 60);
    EXPECT_FLOAT_EQ (rig.valueOf ("bypass"), 0.0f);
    EXPECT_EQ (rig.undoSteps(), 0);
}

TEST (RoundToggleMouseWithoutParameter, IgnoresClicks)
{
    WidgetProcessor rig;
    // "delta" names no parameter here, so the click leaves the toggle off.
    RoundToggle toggle (rig.state, "delta", RoundToggle::Icon::Delta, theme, {});
    PeerMouse mouse (toggle, { 10, 10, 28, 28 });

    mouse.click ({ 24.0f, 24.0f }, mouse.time += 1000);
    EXPECT_FALSE (toggle.isOn());
}

} // namespace
