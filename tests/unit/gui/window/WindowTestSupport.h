#pragma once

// Tests that need a real window: keyboard focus, the pointer warps of velocity drags, the gallery. They
// run on a virtual display (CTest starts them under xvfb-run).

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ko::tests::gui
{

/** Runs the message loop until the condition holds or the time is up; whether it holds. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 2000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        pumpMessages (10);
    }

    return true;
}

/** A component that takes the keyboard focus away from others when asked. */
struct FocusTarget : juce::Component
{
    FocusTarget() { setWantsKeyboardFocus (true); }
};

} // namespace ko::tests::gui
