#pragma once

// Tests that need a real window: mouse input routed by JUCE itself (hit-testing, drags, double-click
// detection, enter and exit), keyboard focus, the pointer warps of velocity drags, the gallery. They run
// on a virtual display (CTest starts them under xvfb-run): JUCE's window code asserts without one.

#include "GuiTestSupport.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace ko::tests::gui
{

/** A window without a frame that holds the widget under test and receives mouse input through its peer,
    with event times in milliseconds, as the system delivers it. */
class PeerMouse
{
public:
    PeerMouse (juce::Component& content, juce::Rectangle<int> bounds)
    {
        content.setBounds (bounds);
        host.setSize (content.getRight() + 20, content.getBottom() + 20);
        host.addAndMakeVisible (content);
        host.setVisible (true);
        host.addToDesktop (0);
    }

    ~PeerMouse()
    {
        // Leave no button held for the next test.
        if (buttons != juce::ModifierKeys())
            send (lastPosition, {}, time += 10);

        host.removeFromDesktop();
        juce::ModifierKeys::currentModifiers = {};
    }

    /** A time that JUCE's double-click detection has not seen yet, in its clock. */
    juce::int64 time = juce::Time::currentTimeMillis() + 10000;

    void moveTo (juce::Point<float> position, juce::int64 at) { send (position, {}, at); }

    void press (juce::Point<float> position, juce::int64 at, juce::ModifierKeys mods = {})
    {
        send (position, mods, at);
        send (position, mods.withFlags (juce::ModifierKeys::leftButtonModifier), at);
    }

    void dragTo (juce::Point<float> position, juce::int64 at, juce::ModifierKeys mods = {})
    {
        send (position, mods.withFlags (juce::ModifierKeys::leftButtonModifier), at);
    }

    void release (juce::Point<float> position, juce::int64 at, juce::ModifierKeys mods = {})
    {
        send (position, mods, at);
        juce::ModifierKeys::currentModifiers = {};
    }

    /** Press and release at one point, the release 60 ms after the press; returns the release time. */
    juce::int64 click (juce::Point<float> position, juce::int64 at, juce::ModifierKeys mods = {})
    {
        press (position, at, mods);
        release (position, at + 60, mods);
        return at + 60;
    }

    /** A press, moves by the offsets one after another, and a release where the last one ended. */
    void drag (juce::Point<float> from, const std::vector<juce::Point<float>>& offsets, juce::ModifierKeys mods = {})
    {
        press (from, time += 1000, mods);

        for (const auto offset : offsets)
            dragTo (from + offset, time += 16, mods);

        release (lastPosition, time += 16, mods);
    }

    juce::Component host;

private:
    void send (juce::Point<float> position, juce::ModifierKeys mods, juce::int64 at)
    {
        // JUCE reads the keys held (Shift, Alt) from its global state, the buttons from the event.
        juce::ModifierKeys::currentModifiers = mods;
        lastPosition = position;
        buttons = mods.withOnlyMouseButtons();
        host.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                          juce::MouseInputSource::defaultPressure,
                                          juce::MouseInputSource::defaultOrientation, at);
    }

    juce::Point<float> lastPosition;
    juce::ModifierKeys buttons;
};

/** A component that takes the keyboard focus away from others when asked. */
struct FocusTarget : juce::Component
{
    FocusTarget() { setWantsKeyboardFocus (true); }
};

} // namespace ko::tests::gui
