#include "gui/PaintFunctions.h"

#include "gui/ko_Typography.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ko::gui
{

namespace
{
constexpr float curveStrokeWidth = 1.8f;

// Round joints and ends are drawn as polygons whose corners lie at most this many radians apart: their
// edges stay within 1 % of the radius of the true arc. A joint that turns less is mitred, which reaches
// as little beyond the arc.
constexpr float arcStep = 0.25f;
const float cosineOfArcStep = std::cos (arcStep);

juce::Point<float> leftNormal (juce::Point<float> direction, float radius) noexcept
{
    return { -direction.y * radius, direction.x * radius };
}

juce::Point<float> rotated (juce::Point<float> v, float cosine, float sine) noexcept
{
    return { v.x * cosine - v.y * sine, v.x * sine + v.y * cosine };
}

/** Adds the corners of the arc around p that turns `from` (radius long) by angle the way a right turn
    of the travel goes, leaving out both ends. */
void addArcCorners (juce::Path& outline, juce::Point<float> p, juce::Point<float> from, float angle)
{
    const auto steps = static_cast<int> (std::ceil (angle / arcStep));
    const auto step = -angle / static_cast<float> (steps);
    const auto cosine = std::cos (step), sine = std::sin (step);

    for (int i = 1; i < steps; ++i)
    {
        from = rotated (from, cosine, sine);
        outline.lineTo (p + from);
    }
}

/** One side of a stroke at the joint p between a segment along `in` (length lengthIn) and one along
    `out`, on the left of the travel: cut at the offset lines' crossing on the inside of the turn, or
    through p where they cross beyond the segments; rounded on the outside. */
void addJoint (juce::Path& outline, juce::Point<float> p, juce::Point<float> in, juce::Point<float> out, float lengthIn,
               float lengthOut, float radius)
{
    const auto a = p + leftNormal (in, radius), b = p + leftNormal (out, radius);
    const auto cross = in.x * out.y - in.y * out.x;
    const auto cosine = in.getDotProduct (out);

    if (1.0f - cosine < 1.0e-6f)
    {
        outline.lineTo (a);
        return;
    }

    if (cross > 0.0f) // the left is the inside
    {
        const auto cut = std::abs (cross) > 1.0e-6f ? radius * (1.0f - cosine) / cross : lengthIn + lengthOut;

        if (cut <= lengthIn && cut <= lengthOut)
        {
            outline.lineTo (a - in * cut);
        }
        else
        {
            outline.lineTo (a);
            outline.lineTo (p);
            outline.lineTo (b);
        }
    }
    else if (cosine >= cosineOfArcStep)
    {
        outline.lineTo (a + in * (radius * (1.0f - cosine) / -cross));
    }
    else
    {
        outline.lineTo (a);
        addArcCorners (outline, p, a - p, std::atan2 (-cross, cosine));
        outline.lineTo (b);
    }
}

/** The outline of a polyline stroked width wide with round joints and round ends: one closed path, the
    left side out and the right side back, to fill with the non-zero rule. Empty when the path holds
    anything but one run of straight lines through at least two distinct, finite points. A function
    graph of a few hundred points costs far less this way than through a general stroke. */
juce::Path roundStrokeOutline (const juce::Path& polyline, float width)
{
    juce::Path outline;
    int elements = 0;

    for (juce::Path::Iterator element (polyline); element.next();)
        ++elements;

    std::vector<juce::Point<float>> points;
    points.reserve (static_cast<size_t> (elements));

    for (juce::Path::Iterator element (polyline); element.next();)
    {
        const bool start = element.elementType == juce::Path::Iterator::startNewSubPath;

        if (!(start ? points.empty() : element.elementType == juce::Path::Iterator::lineTo))
            return {};

        const juce::Point<float> point (element.x1, element.y1);

        if (!std::isfinite (point.x) || !std::isfinite (point.y))
            return {};

        if (points.empty() || point != points.back())
            points.push_back (point);
    }

    if (points.size() < 2)
        return {};

    const auto radius = width * 0.5f;
    const auto last = points.size() - 1;
    const auto direction = [&] (size_t i)
    { return (points[i + 1] - points[i]) / points[i].getDistanceFrom (points[i + 1]); };
    const auto length = [&] (size_t i) { return points[i].getDistanceFrom (points[i + 1]); };

    outline.preallocateSpace (static_cast<int> (8 * points.size()) + 64);
    outline.startNewSubPath (points[0] + leftNormal (direction (0), radius));

    for (size_t k = 1; k < last; ++k)
        addJoint (outline, points[k], direction (k - 1), direction (k), length (k - 1), length (k), radius);

    const auto endNormal = leftNormal (direction (last - 1), radius);
    outline.lineTo (points[last] + endNormal);
    addArcCorners (outline, points[last], endNormal, juce::MathConstants<float>::pi);
    outline.lineTo (points[last] - endNormal);

    for (size_t k = last - 1; k > 0; --k)
        addJoint (outline, points[k], -direction (k), -direction (k - 1), length (k), length (k - 1), radius);

    const auto startNormal = leftNormal (-direction (0), radius);
    outline.lineTo (points[0] + startNormal);
    addArcCorners (outline, points[0], startNormal, juce::MathConstants<float>::pi);
    outline.closeSubPath();
    return outline;
}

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

    if (const auto outline = roundStrokeOutline (curve, curveStrokeWidth); !outline.isEmpty())
        g.fillPath (outline);
    else
        g.strokePath (curve, juce::PathStrokeType (curveStrokeWidth, juce::PathStrokeType::curved,
                                                   juce::PathStrokeType::rounded));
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
