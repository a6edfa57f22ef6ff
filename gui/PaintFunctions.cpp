#include "gui/PaintFunctions.h"

#include "gui/ko_Typography.h"

#include <algorithm>
#include <cmath>

namespace ko::gui
{

namespace
{
/** Fills from the curve's last point to the two corners given, back to its start, then strokes it. */
void drawFilledCurve (juce::Graphics& g, const juce::Path& curve, const juce::Rectangle<float>& area,
                      const Theme& theme, juce::Point<float> firstCorner, juce::Point<float> secondCorner)
{
    if (curve.isEmpty())
        return;

    juce::Path fill (curve);
    fill.lineTo (firstCorner);
    fill.lineTo (secondCorner);
    fill.closeSubPath();

    g.setGradientFill (juce::ColourGradient (theme.curveFillHigh, area.getCentreX(), area.getY(), theme.curveFillLow,
                                             area.getCentreX(), area.getBottom(), false));
    g.fillPath (fill);

    g.setColour (theme.curveStroke);
    g.strokePath (curve, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

juce::Rectangle<int> wholePixelsInside (const juce::Rectangle<float>& area)
{
    return juce::Rectangle<int>::leftTopRightBottom (
        static_cast<int> (std::ceil (area.getX())), static_cast<int> (std::ceil (area.getY())),
        static_cast<int> (std::floor (area.getRight())), static_cast<int> (std::floor (area.getBottom())));
}

juce::RectangleList<int> plainPanelPixels (juce::Rectangle<float> bounds, const Theme& theme)
{
    juce::RectangleList<int> plain;

    if (theme.displayBackground.isOpaque())
        for (const auto& inside :
             { bounds.reduced (theme.radiusLarge + 1.0f, 1.0f), bounds.reduced (1.0f, theme.radiusLarge + 1.0f) })
            plain.add (wholePixelsInside (inside));

    return plain;
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const Theme& theme, DropShadow* shadow)
{
    juce::Path panel;
    panel.addRoundedRectangle (bounds, theme.radiusLarge);

    if (shadow != nullptr)
    {
        // An opaque panel hides the shadow beneath it, and blitting a panel-sized shadow costs more than the
        // panel itself: only its rim and corners (a pixel of margin kept) receive the shadow.
        const juce::Graphics::ScopedSaveState outside (g);

        for (const auto& covered : plainPanelPixels (bounds, theme))
            g.excludeClipRegion (covered);

        shadow->render (g, panel);
    }

    g.setColour (theme.displayBackground);
    g.fillPath (panel);

    g.setColour (theme.stroke);
    g.drawRoundedRectangle ({ bounds.getX() + 0.5f, bounds.getY() + 0.5f, std::max (bounds.getWidth() - 1.0f, 0.0f),
                              std::max (bounds.getHeight() - 1.0f, 0.0f) },
                            theme.radiusLarge, 1.0f);
}

void drawCurveFilledToBottom (juce::Graphics& g, const juce::Path& curve, const juce::Rectangle<float>& area,
                              const Theme& theme)
{
    drawFilledCurve (g, curve, area, theme, area.getBottomRight(), area.getBottomLeft());
}

void drawCurveFilledToTop (juce::Graphics& g, const juce::Path& curve, const juce::Rectangle<float>& area,
                           const Theme& theme)
{
    drawFilledCurve (g, curve, area, theme, area.getTopRight(), area.getTopLeft());
}

void drawGridLine (juce::Graphics& g, const juce::Rectangle<float>& area, float y, const Theme& theme,
                   const juce::String& label)
{
    g.setColour (theme.grid.withAlpha (static_cast<juce::uint8> (0xD9)));
    g.fillRect (area.getX(), y, area.getWidth(), 1.0f);
    g.setColour (juce::Colour (0x33FFFFFF));
    g.fillRect (area.getX(), y + 1.0f, area.getWidth(), 1.0f);

    if (label.isEmpty())
        return;

    g.setColour (theme.textSecondary);
    g.setFont (bodyFont (9.5f));
    g.drawText (label, juce::Rectangle<int> (static_cast<int> (area.getX()) + 4, static_cast<int> (y) - 12, 36, 11),
                juce::Justification::left, true);
}

} // namespace ko::gui
