#pragma once

// What the tests of widgets that paint from caches share: the display scales they are checked at and the
// plain painting they are compared with.

#include "GuiTestSupport.h"
#include "gui/CachedLayer.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ko::tests::gui
{

/** The whole scales, and those that put a 1-px line between physical pixels. */
inline constexpr float paintingScales[] { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f };

/** The component painted whole at the scale with no cache at all: every layer, shadow and body painted
    straight onto the target, as the paint functions draw them. */
inline juce::Image paintedLive (juce::Component& component, float scale)
{
    const ko::gui::CachedLayer::ScopedLivePainting live;
    return paintedWhole (component, scale);
}

/** Whether the component painted from its caches (made by a first paint at the scale) looks as its plain,
    uncached painting. */
inline ::testing::AssertionResult looksAsPaintedLive (juce::Component& component, float scale)
{
    paintedWhole (component, scale);
    return imagesMatch (paintedWhole (component, scale), paintedLive (component, scale));
}

} // namespace ko::tests::gui
