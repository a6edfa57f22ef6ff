/*
 * Renders the panel, curve-fill and grid-line painting functions into images through paintedImage
 * and checks the result pixel by pixel. Every expected colour is read from one shared theme.
 * drawnAt treats any ink as drawn, and gradientAt recomputes the fill gradient a row should show.
 * The panel tests compare the shadowed panel with a reference that draws the whole shadow first.
 * The curve tests compare the fill and stroke with a plain JUCE path fill and stroke at several
 * scales. The grid-line tests check the line's two rows and where its label lands.
 */
#include "gui/PaintFunctions.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
using ko::gui::Theme;
using namespace ko::tests::gui;

// All colour expectations below come from this theme, so the checks follow the palette instead of
// fixed colour values.
const Theme theme (juce::Colour (0xFF9333B8));
// Used with tolerance 0 to require that a pixel was left completely untouched.
const juce::Colour nothing = juce::Colours::transparentBlack;

// Counts faint antialiased edges as drawn, so boundsOfPixels with this predicate gives the full
// extent of all ink.
bool drawnAt (juce::Colour c)
{
    return c.getAlpha() > 0;
}

/** The gradient's colour at a pixel row of a curve area spanning rows top..bottom. */
juce::Colour gradientAt (float top, float bottom, int row)
{
    // The gradient is sampled at the pixel's centre, row + 0.5, as a fraction of the area's
    // height. For example, top 20, bottom 120 and row 40 give (40.5 - 20) / 100 = 0.205.
    const auto proportion = (static_cast<float> (row) + 0.5f - top) / (bottom - top);
    // The proportion is 0 at the area's top (curveFillHigh) and 1 at its bottom (curveFillLow).
    return theme.curveFillHigh.interpolatedWith (theme.curveFillLow, proportion);
}

// Without a shadow the panel's ink must fill exactly its bounds. The outline is therefore drawn
// half a pixel inside the edge rather than straddling it.
TEST (DrawPanel, FillsAndOutlinesTheRoundedPanelAndNothingElseWithoutAShadow)
{
    const auto image = paintedImage (140, 100, 1.0f,
                                     [] (juce::Graphics& g) {
                                         ko::gui::drawPanel (g, { 20.0f, 10.0f, 100.0f, 60.0f }, theme, nullptr);
                                     });

    EXPECT_TRUE (pixelIs (image, 70, 40, theme.displayBackground));
    EXPECT_TRUE (pixelIs (image, 70, 10, theme.stroke, 2)); // top edge: the 1-px outline at y 10.5
    EXPECT_TRUE (pixelIs (image, 70, 69, theme.stroke, 2)); // bottom edge
    EXPECT_TRUE (pixelIs (image, 20, 40, theme.stroke, 2)); // left edge
    EXPECT_TRUE (pixelIs (image, 70, 11, theme.displayBackground, 2));
    EXPECT_TRUE (pixelIs (image, 21, 11, nothing, 0)); // cut off by the 14-px corner

    // Exact equality means no antialiasing spills past the rectangle on any side.
    EXPECT_EQ (boundsOfPixels (image, drawnAt), juce::Rectangle<int> (20, 10, 100, 60));
}

TEST (DrawPanel, PaintsTheDropShadowBeneathThePanel)
{
    ko::gui::DropShadow shadow (theme.panelShadow);
    const auto image = paintedImage (140, 100, 1.0f,
                                     [&shadow] (juce::Graphics& g) {
                                         ko::gui::drawPanel (g, { 20.0f, 10.0f, 100.0f, 60.0f }, theme, &shadow);
                                     });

    // The panel covers its shadow; beneath it the shadow ink shows (offset 4 down, sigma 6).
    EXPECT_TRUE (pixelIs (image, 70, 40, theme.displayBackground));
    // Row 72 is two rows below the panel's bottom edge at 70, inside the shadow that is shifted
    // downward.
    const auto below = image.getPixelAt (70, 72);
    EXPECT_GT (below.getAlpha(), 4);
    EXPECT_LT (below.getAlpha(), theme.panelShadow.colour.getAlpha());
    EXPECT_LT (std::max ({ below.getRed(), below.getGreen(), below.getBlue() }), 0x40); // dark ink, faint
    // The first comparison shows the alpha falling off farther down. The second shows it weaker
    // above the panel's top than below its bottom, which follows from the downward offset.
    EXPECT_GT (image.getPixelAt (70, 72).getAlpha(), image.getPixelAt (70, 80).getAlpha());
    EXPECT_GT (image.getPixelAt (70, 72).getAlpha(), image.getPixelAt (70, 8).getAlpha());
    // One drawPanel call renders its shadow once.
    EXPECT_EQ (shadow.getRenderCount(), 1);
}

// Covers fractional scales, fractional edges, and a 30 x 31 panel whose 14-px corners take up much
// of its size.
TEST (DrawPanel, LooksTheSameAsTheWholeShadowUnderThePanelAtEveryScale)
{
    // The shadow is left out where the opaque panel covers it; nothing of that may show.
    for (const float scale : { 1.0f, 1.25f, 2.0f, 0.75f })
        for (const auto bounds : { juce::Rectangle<float> (20.0f, 10.0f, 100.0f, 60.0f),
                                   juce::Rectangle<float> (20.3f, 10.6f, 99.5f, 60.25f),
                                   juce::Rectangle<float> (20.0f, 10.0f, 30.0f, 31.0f) })
        {
            SCOPED_TRACE (juce::String (scale) + " " + bounds.toString());
            // Separate shadow objects, so each image renders its own shadow.
            ko::gui::DropShadow clipped (theme.panelShadow), whole (theme.panelShadow);
            const auto image = paintedImage (
                140, 100, scale, [&] (juce::Graphics& g) { ko::gui::drawPanel (g, bounds, theme, &clipped); });
            // The reference draws the full rounded-rectangle shadow and then the panel without a
            // shadow. The clipped version must match it exactly.
            const auto reference = paintedImage (140, 100, scale,
                                                 [&] (juce::Graphics& g)
                                                 {
                                                     juce::Path panel;
                                                     panel.addRoundedRectangle (bounds, theme.radiusLarge);
                                                     whole.render (g, panel);
                                                     ko::gui::drawPanel (g, bounds, theme, nullptr);
                                                 });

            // Any difference at all counts. There is no colour tolerance here.
            int different = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    different += image.getPixelAt (x, y) == reference.getPixelAt (x, y) ? 0 : 1;
            EXPECT_EQ (different, 0);
        }
}

// One panel is 0.6 px wide and the other 0.6 px tall. Each must still leave visible ink.
TEST (DrawPanel, APanelUnderOnePixelStillDrawsItsFillAndOutline)
{
    for (const auto bounds :
         { juce::Rectangle<float> (10.0f, 10.0f, 0.6f, 30.0f), juce::Rectangle<float> (10.0f, 10.0f, 30.0f, 0.6f) })
    {
        const auto image = paintedImage (
            50, 50, 1.0f, [bounds] (juce::Graphics& g) { ko::gui::drawPanel (g, bounds, theme, nullptr); });
        const auto drawn = boundsOfPixels (image, drawnAt);
        EXPECT_FALSE (drawn.isEmpty()) << bounds.toString();
        // For (10, 10, 0.6, 30), the container (10, 10, 1, 30) expanded by 1 is (9, 9, 3, 32). The
        // ink must stay within that.
        EXPECT_TRUE (bounds.getSmallestIntegerContainer().expanded (1).contains (drawn)) << drawn.toString();
    }
}

/** A curve across the 100 x 100 area at (0, 20): down from the left edge to the middle, then level. */
juce::Path curveAcross()
{
    juce::Path curve;
    // The y values end in .5, so the level segment lies on the centre of pixel row 70 and its
    // stroke covers that row fully.
    curve.startNewSubPath (0.0f, 40.5f);
    curve.lineTo (50.0f, 70.5f);
    curve.lineTo (100.0f, 70.5f);
    return curve;
}

juce::Image curveImage (const juce::Path& curve, bool toTop)
{
    // The area sits inside a 140-row image, leaving 20 empty rows above it and below it for
    // checking that nothing leaks out.
    const juce::Rectangle<float> area (0.0f, 20.0f, 100.0f, 100.0f);
    return paintedImage (100, 140, 1.0f,
                         [&] (juce::Graphics& g)
                         {
                             if (toTop)
                                 ko::gui::drawCurveFilledToTop (g, curve, area, theme);
                             else
                                 ko::gui::drawCurveFilledToBottom (g, curve, area, theme);
                         });
}

TEST (CurveFill, FillsBetweenTheCurveAndTheChosenEdgeWithTheVerticalGradientAndStrokesIt)
{
    for (const bool toTop : { false, true })
    {
        SCOPED_TRACE (toTop ? "to top" : "to bottom");
        const auto image = curveImage (curveAcross(), toTop);

        // At x 75 the curve is level at 70.5. Row 40 lies above it and row 100 below it, so the
        // filled and empty rows swap with toTop.
        const int filledRow = toTop ? 40 : 100, emptyRow = toTop ? 100 : 40;
        EXPECT_TRUE (pixelIs (image, 75, filledRow, gradientAt (20.0f, 120.0f, filledRow), 2));
        EXPECT_TRUE (pixelIs (image, 75, emptyRow, nothing, 0));
        EXPECT_TRUE (pixelIs (image, 75, 70, theme.curveStroke, 2)); // under the 1.8-px stroke along y 70.5
        // At x 20 the curve is at 40.5 + 30 * 20 / 50 = 52.5. Row 30 lies above it and row 110
        // below it.
        EXPECT_TRUE (pixelIs (image, 20, toTop ? 30 : 110, gradientAt (20.0f, 120.0f, toTop ? 30 : 110), 2));
        // Row 125 is past the area's bottom at 120, and row 10 is above its top at 20.
        EXPECT_TRUE (pixelIs (image, 50, 125, nothing, 0)); // nothing outside the area
        EXPECT_TRUE (pixelIs (image, 50, 10, nothing, 0));
    }
}

TEST (CurveFill, ACurveDrawnRightToLeftClosesFromItsLastPointToTheBottomRightThenTheBottomLeft)
{
    // A level curve from (100, 70.5) to (0, 70.5): the fill runs on to (100, 120) and (0, 120) and back,
    // two triangles meeting at (50, 95.25), with the wedges at the sides left open.
    juce::Path curve;
    curve.startNewSubPath (100.0f, 70.5f);
    curve.lineTo (0.0f, 70.5f);
    const auto image = curveImage (curve, false);

    EXPECT_TRUE (pixelIs (image, 50, 80, gradientAt (20.0f, 120.0f, 80), 2));
    EXPECT_TRUE (pixelIs (image, 50, 112, gradientAt (20.0f, 120.0f, 112), 2));
    // These points fall in the open side wedges left by the crossing closure.
    EXPECT_TRUE (pixelIs (image, 8, 95, nothing, 0));
    EXPECT_TRUE (pixelIs (image, 92, 95, nothing, 0));
    EXPECT_TRUE (pixelIs (image, 10, 70, theme.curveStroke, 2));
}

TEST (CurveFill, TheGradientRunsFromHighAtTheTopToLowAtTheBottomOfTheArea)
{
    juce::Path curve;
    // The curve runs along the area's top, so the fill covers the whole area and every sampled row
    // shows the pure gradient.
    curve.startNewSubPath (0.0f, 0.0f);
    curve.lineTo (100.0f, 0.0f);
    const juce::Rectangle<float> area (0.0f, 0.0f, 100.0f, 100.0f);
    const auto image = paintedImage (
        100, 100, 1.0f, [&] (juce::Graphics& g) { ko::gui::drawCurveFilledToBottom (g, curve, area, theme); });

    // Row 99 gives proportion 0.995, which is almost curveFillLow.
    for (const int row : { 10, 30, 50, 70, 90, 99 })
        EXPECT_TRUE (pixelIs (image, 40, row, gradientAt (0.0f, 100.0f, row), 2));
}

/** A curve as a plain path stroke draws it: the fill as drawn, then JUCE's own stroke of the curve. */
void paintWithPathStroke (juce::Graphics& g, const juce::Path& curve, const juce::Rectangle<float>& area, bool toTop)
{
    // The curve is closed through the right corner and then the left corner, the same order the
    // right-to-left test expects of the real fill.
    juce::Path fill (curve);
    fill.lineTo (toTop ? area.getTopRight() : area.getBottomRight());
    fill.lineTo (toTop ? area.getTopLeft() : area.getBottomLeft());
    fill.closeSubPath();
    // A vertical gradient from the area's top to its bottom, matching what gradientAt computes.
    g.setGradientFill (juce::ColourGradient (theme.curveFillHigh, area.getCentreX(), area.getY(), theme.curveFillLow,
                                             area.getCentreX(), area.getBottom(), false));
    g.fillPath (fill);
    g.setColour (theme.curveStroke);
    // A 1.8-px stroke with curved joints and rounded caps is the reference the drawn outline must
    // match.
    g.strokePath (curve, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

/** 200 points across a plot of the gain-reduction meter's size, at the depths given per point. */
juce::Path historyCurve (const juce::Rectangle<float>& plot, const std::function<float (int)>& depthAt)
{
    juce::Path curve;

    for (int j = 0; j < 200; ++j)
    {
        // Dividing by 199 puts j = 0 on the left edge and j = 199 on the right edge; with the plot
        // below, the last point is at x 262. The depth is clamped to [0, height], so no point
        // leaves the plot.
        const juce::Point<float> point (plot.getX() + static_cast<float> (j) * plot.getWidth() / 199.0f,
                                        plot.getY() + std::clamp (depthAt (j), 0.0f, plot.getHeight()));
        if (j == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }

    return curve;
}

TEST (CurveFill, TheStrokeLooksAsAPlainPathStrokeOfTheCurveAtEveryScale)
{
    const juce::Rectangle<float> plot (12.0f, 10.0f, 250.0f, 170.0f);
    // The plot's 170 px span 24 dB, so 1 dB is about 7.08 px.
    const auto dbToDepth = 170.0f / 24.0f;
    const struct
    {
        const char* name;
        std::function<float (int)> depthAt;
        bool toTop;
    } cases[] {
        { "no reduction", [] (int) { return 0.0f; }, true },
        { "a pumping reduction",
          [&] (int j)
          {
              const auto phase = 0.07f * static_cast<float> (j);
              // Two sines of unrelated frequency, with negative sums floored to no reduction.
              return dbToDepth * std::max (0.0f, 6.0f * std::sin (phase) + 4.0f * std::sin (2.7f * phase));
          },
          true },
        { "drum hits, one beyond the range",
          [&] (int j)
          {
              // A new hit starts every 37 points and decays 0.8 dB per point. Hits grow 3 dB from
              // 4 dB, and the first 20 points stay at zero.
              const auto sinceHit = j % 37;
              // Hit 3 (j 111 to 147) is 30 dB, about 212 px. That is past the 170-px plot, so
              // historyCurve clamps it to the bottom.
              const auto hitDb = j / 37 == 3 ? 30.0f : 4.0f + 3.0f * static_cast<float> (j / 37);
              return j < 20 ? 0.0f : dbToDepth * std::max (0.0f, hitDb - 0.8f * static_cast<float> (sinceHit));
          },
          true },
        { "a knee rising to the top right",
          [] (int j)
          { return j < 120 ? 160.0f - 1.2f * static_cast<float> (j) : 16.0f - 0.05f * static_cast<float> (j - 120); },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto curve = historyCurve (plot, c.depthAt);

        for (const float scale : { 1.0f, 1.25f, 1.5f, 2.0f })
        {
            SCOPED_TRACE (scale);
            // Both images get the same background first, so partly transparent fills are compared
            // over the same ground.
            const auto paintOn = [&] (const std::function<void (juce::Graphics&)>& paintCurve)
            {
                return paintedImage (300, 190, scale,
                                     [&] (juce::Graphics& g)
                                     {
                                         g.fillAll (theme.displayBackground);
                                         paintCurve (g);
                                     });
            };

            const auto drawn = paintOn (
                [&] (juce::Graphics& g)
                {
                    if (c.toTop)
                        ko::gui::drawCurveFilledToTop (g, curve, plot, theme);
                    else
                        ko::gui::drawCurveFilledToBottom (g, curve, plot, theme);
                });
            const auto stroked = paintOn ([&] (juce::Graphics& g) { paintWithPathStroke (g, curve, plot, c.toTop); });
            // The outline's arcs and mitres lie within a hundredth of a pixel of the general stroke's:
            // a few levels of a pixel's smoothing at most.
            EXPECT_TRUE (imagesMatch (drawn, stroked, 5));
        }
    }
}

// Neither direction may paint anything for a path with no points.
TEST (CurveFill, AnEmptyCurveDrawsNothing)
{
    const auto image = paintedImage (60, 60, 1.0f,
                                     [] (juce::Graphics& g)
                                     {
                                         ko::gui::drawCurveFilledToBottom (g, {}, { 0.0f, 0.0f, 60.0f, 60.0f }, theme);
                                         ko::gui::drawCurveFilledToTop (g, {}, { 0.0f, 0.0f, 60.0f, 60.0f }, theme);
                                     });
    EXPECT_TRUE (boundsOfPixels (image, drawnAt).isEmpty());
}

// The line is two rows: the grid colour at row 40 and a second colour directly beneath it.
TEST (GridLine, DrawsTwoRowsAcrossTheArea)
{
    const auto image = paintedImage (100, 60, 1.0f,
                                     [] (juce::Graphics& g) {
                                         // An empty label draws no text.
                                         ko::gui::drawGridLine (g, { 10.0f, 0.0f, 80.0f, 60.0f }, 40.0f, theme, {});
                                     });

    for (const int x : { 10, 50, 89 })
    {
        EXPECT_TRUE (pixelIs (image, x, 40, theme.grid.withAlpha (static_cast<juce::uint8> (0xD9)), 3));
        EXPECT_TRUE (pixelIs (image, x, 41, juce::Colour (0x33FFFFFF), 3));
    }

    // No other ink: exactly the area's 80-px width and those two rows.
    EXPECT_EQ (boundsOfPixels (image, drawnAt), juce::Rectangle<int> (10, 40, 80, 2));
}

TEST (GridLine, TheLabelSitsAboveTheLineFourPixelsIn)
{
    // Area x 12.7 and line y 40.6: the label box is (16, 28, 36, 11).
    const auto image = paintedImage (100, 60, 1.0f,
                                     [] (juce::Graphics& g) {
                                         ko::gui::drawGridLine (g, { 12.7f, 0.0f, 80.0f, 60.0f }, 40.6f, theme, "-12");
                                     });

    // Only rows above the line are searched, and alpha above 40 drops faint smoothing from the
    // text's bounds.
    const auto text =
        boundsOfPixels (image.getClippedImage ({ 0, 0, 100, 40 }), [] (juce::Colour c) { return c.getAlpha() > 40; });
    int strongPixels = 0;
    // Only strong pixels, with alpha above 100, are compared. They are made opaque and checked
    // against textSecondary within tolerance 4.
    for (int y = text.getY(); y < text.getBottom(); ++y)
        for (int x = text.getX(); x < text.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() > 100)
            {
                ++strongPixels;
                EXPECT_TRUE (coloursNear (c.withAlpha (1.0f), theme.textSecondary, 4));
            }
    EXPECT_GT (strongPixels, 5);
    EXPECT_FALSE (text.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (16, 28, 36, 11).contains (text)) << text.toString();
    EXPECT_LE (text.getX(), 18); // left-justified
}

} // namespace
