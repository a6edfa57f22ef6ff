#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

namespace ko::gui
{

/** The areas of a display view: the inner area 12 px inside the panel's edges, and the plot, the inner
    area less the 26-px gutter on the left that holds the scale's labels and less a strip at the bottom
    (for a frequency scale) when one is asked for. No width or height goes below 0. */
struct DisplayAreas
{
    juce::Rectangle<float> inner;
    juce::Rectangle<float> plot;
};

inline DisplayAreas displayAreas (juce::Rectangle<float> bounds, float bottomStrip = 0.0f) noexcept
{
    constexpr float margin = 12.0f;
    constexpr float gutterWidth = 26.0f;

    const juce::Rectangle<float> inner (bounds.getX() + margin, bounds.getY() + margin,
                                        std::max (0.0f, bounds.getWidth() - 2.0f * margin),
                                        std::max (0.0f, bounds.getHeight() - 2.0f * margin));
    const juce::Rectangle<float> plot (inner.getX() + gutterWidth, inner.getY(),
                                       std::max (0.0f, inner.getWidth() - gutterWidth),
                                       std::max (0.0f, inner.getHeight() - bottomStrip));
    return { inner, plot };
}

/** A curve of straight lines through pointAt (0) .. pointAt (numPoints - 1), in that order. */
template <typename PointAt>
juce::Path polyline (int numPoints, PointAt&& pointAt)
{
    juce::Path path;
    path.preallocateSpace (3 * std::max (numPoints, 0));

    for (int i = 0; i < numPoints; ++i)
    {
        const juce::Point<float> point = pointAt (i);

        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    return path;
}

} // namespace ko::gui
