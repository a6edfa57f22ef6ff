#pragma once

#include "gui/DropShadow.h"
#include "gui/Theme.h"

#include <juce_graphics/juce_graphics.h>

namespace ko::gui
{

/** A display panel: rounded by radiusLarge, filled with displayBackground and outlined 1 px in stroke,
    over its drop shadow when one is given (null for none). */
void drawPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const Theme& theme, DropShadow* shadow = nullptr);

/** The largest whole-pixel rectangle inside the area. */
juce::Rectangle<int> wholePixelsInside (const juce::Rectangle<float>& area);

/** The whole pixels of a panel that its opaque fill covers alone, clear of its rounded corners and
    outline: what hides its shadow, and what a repaint may fill as plain rectangles, which costs far
    less than blitting them. Empty when the fill is not opaque. */
juce::RectangleList<int> plainPanelPixels (juce::Rectangle<float> bounds, const Theme& theme);

/** A curve over a vertical gradient (curveFillHigh at the area's top, curveFillLow at its bottom) that
    fills down to the area's bottom edge, stroked 1.8 px in curveStroke. An empty curve draws nothing. */
void drawCurveFilledToBottom (juce::Graphics& g, const juce::Path& curve, const juce::Rectangle<float>& area,
                              const Theme& theme);

/** The same with the fill between the curve and the area's top edge (a reduction hanging down). */
void drawCurveFilledToTop (juce::Graphics& g, const juce::Path& curve, const juce::Rectangle<float>& area,
                           const Theme& theme);

/** A 1-px grid line across the area at y with a light row beneath it, and the label (when not empty)
    just above the line, 4 px in from the area's left edge. */
void drawGridLine (juce::Graphics& g, const juce::Rectangle<float>& area, float y, const Theme& theme,
                   const juce::String& label);

} // namespace ko::gui
