// The transfer-curve view: its curve against the core's gain computer and the soft-knee formula, its
// polling rule, and what it paints (threshold marker, grid, labels, caption), with renderings for a
// look by eye.

#include "plugins/KoCompressor/TransferCurveView.h"
#include "GuiTestSupport.h"
#include "core/dsp/GainComputer.h"
#include "gui/ko_Typography.h"
#include "plugins/KoCompressor/Processor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using ko::plugins::kocompressor::TransferCurveView;
using namespace ko::tests::gui;

const ko::gui::Theme theme (juce::Colour (0xFFC98418));

/** A plot 180 px wide, so that every third column is a whole dB of input. */
const juce::Rectangle<float> plot (38.0f, 12.0f, 180.0f, 166.0f);

/** The output level in dB that each point of the path stands for, left to right. */
std::vector<float> outputLevels (const juce::Path& path, const juce::Rectangle<float>& area)
{
    std::vector<float> levels;
    juce::Path::Iterator it (path);

    while (it.next())
        levels.push_back ((area.getBottom() - it.y1) / area.getHeight() * 60.0f - 60.0f);

    return levels;
}

/** The input level of column i of the 180-px plot. */
float inputAt (size_t column)
{
    return static_cast<float> (column) / 3.0f - 60.0f;
}

struct ViewRig
{
    ViewRig() { view.setSize (224, 190); }

    void set (const char* id, float value)
    {
        processor.getStateManager().apvts.getRawParameterValue (id)->store (value);
    }

    ko::plugins::kocompressor::Processor processor;
    TransferCurveView view { processor.getStateManager(), theme };
};

TEST (TransferCurveView, DrawsTheCoresGainCurveForEveryThresholdAndRatio)
{
    for (const float threshold : { -60.0f, -45.0f, -30.0f, -18.0f, -6.0f, 0.0f })
        for (const float ratio : { 1.0f, 1.5f, 2.0f, 4.0f, 10.0f, 20.0f })
        {
            SCOPED_TRACE (juce::String (threshold) + " dB, " + juce::String (ratio) + ":1");
            const ko::core::GainComputer core { threshold, ratio, 6.0f };
            const auto levels = outputLevels (TransferCurveView::curvePath (plot, threshold, ratio), plot);

            ASSERT_EQ (levels.size(), 181u);

            for (size_t i = 0; i < levels.size(); ++i)
            {
                const float input = inputAt (i);
                ASSERT_NEAR (levels[i], input + core.gainDb (input), 1.0e-3f) << "input " << input;
            }
        }
}

TEST (TransferCurveView, Threshold18Ratio4KneesFromMinus21ToMinus15AndReachesMinus13Point5)
{
    const auto levels = outputLevels (TransferCurveView::curvePath (plot, -18.0f, 4.0f), plot);

    // Columns 117 and 135 are -21 and -15 dB in.
    for (size_t i = 0; i <= 117; ++i)
        EXPECT_NEAR (levels[i], inputAt (i), 1.0e-3f) << "below the knee, input " << inputAt (i);

    for (size_t i = 118; i < 135; ++i)
    {
        // Inside: the quadratic -0.75 (in + 21)^2 / 12 that meets both straight parts.
        const float into = inputAt (i) + 21.0f;
        EXPECT_NEAR (levels[i], inputAt (i) - 0.75f * into * into / 12.0f, 1.0e-3f) << "input " << inputAt (i);
        EXPECT_LT (levels[i], inputAt (i)); // below both straight parts, which it touches at the edges
        EXPECT_LT (levels[i], -18.0f + (inputAt (i) + 18.0f) / 4.0f);
    }

    for (size_t i = 135; i <= 180; ++i)
        EXPECT_NEAR (levels[i], -18.0f + (inputAt (i) + 18.0f) / 4.0f, 1.0e-3f) << "above the knee";

    EXPECT_NEAR (levels[126], -18.5625f, 1.0e-3f); // at the threshold
    EXPECT_NEAR (levels[180], -13.5f, 1.0e-3f);
}

TEST (TransferCurveView, ARatioOfOneOrBelowDrawsTheUnityLine)
{
    // A ratio under 1 (a missing parameter reads 0) is taken as 1, as the processor takes it.
    for (const float ratio : { 1.0f, 0.5f, 0.0f })
    {
        const auto levels = outputLevels (TransferCurveView::curvePath (plot, -30.0f, ratio), plot);

        for (size_t i = 0; i < levels.size(); ++i)
            ASSERT_NEAR (levels[i], inputAt (i), 1.0e-3f) << "ratio " << ratio;
    }
}

TEST (TransferCurveView, LaysOutThePlotAndItsScales)
{
    const auto layout = TransferCurveView::layoutFor ({ 0.0f, 0.0f, 224.0f, 190.0f });
    EXPECT_EQ (layout.inner, juce::Rectangle<float> (12.0f, 12.0f, 200.0f, 166.0f));
    EXPECT_EQ (layout.plot, juce::Rectangle<float> (38.0f, 12.0f, 174.0f, 166.0f));

    const auto& editorPlot = layout.plot;
    EXPECT_FLOAT_EQ (TransferCurveView::thresholdToX (editorPlot, -60.0f), 38.0f);
    EXPECT_FLOAT_EQ (TransferCurveView::thresholdToX (editorPlot, 0.0f), 212.0f);
    EXPECT_FLOAT_EQ (TransferCurveView::outputLevelToY (editorPlot, 0.0f), 12.0f);
    EXPECT_FLOAT_EQ (TransferCurveView::outputLevelToY (editorPlot, -60.0f), 178.0f);
    EXPECT_NEAR (TransferCurveView::outputLevelToY (editorPlot, -20.0f), 178.0f - 166.0f * 0.6666667f, 1.0e-4f);
    EXPECT_NEAR (TransferCurveView::outputLevelToY (editorPlot, -40.0f), 178.0f - 166.0f * 0.33333334f, 1.0e-4f);
    EXPECT_GT (TransferCurveView::outputLevelToY (editorPlot, -75.0f), 178.0f); // not clamped

    // Narrower than the margins and the gutter: nothing to draw a curve on.
    EXPECT_TRUE (TransferCurveView::layoutFor ({ 0.0f, 0.0f, 40.0f, 20.0f }).plot.isEmpty());
    EXPECT_TRUE (TransferCurveView::curvePath ({ 38.0f, 12.0f, 0.0f, 10.0f }, -18.0f, 4.0f).isEmpty());
}

TEST (TransferCurveView, RepaintsOnlyWhenThresholdOrRatioMovedByMoreThanAHundredth)
{
    ViewRig rig;
    EXPECT_EQ (rig.view.getTimerInterval(), 100);

    EXPECT_TRUE (rig.view.poll()) << "the first poll repaints whatever the values";
    EXPECT_FALSE (rig.view.poll());

    // Steps that are exact in binary: 1/128 stays under 0.01, 1/64 goes over.
    rig.set ("threshold", -18.0f + 0.0078125f);
    rig.set ("ratio", 4.0f - 0.0078125f);
    EXPECT_FALSE (rig.view.poll());

    // Measured against the values of the last repaint, not of the last poll.
    rig.set ("threshold", -18.0f + 0.015625f);
    EXPECT_TRUE (rig.view.poll());
    EXPECT_FALSE (rig.view.poll());

    rig.set ("ratio", 4.0f + 0.0078125f);
    EXPECT_TRUE (rig.view.poll()) << "the ratio had been kept at 4 - 1/128 by the last repaint";
}

/** The rendering of the editor-sized view at a threshold and ratio. */
juce::Image renderAt (float threshold, float ratio, float scale = 1.0f)
{
    ViewRig rig;
    rig.set ("threshold", threshold);
    rig.set ("ratio", ratio);
    return rig.view.createComponentSnapshot (rig.view.getLocalBounds(), true, scale);
}

TEST (TransferCurveView, MarksTheThresholdWithALineAndADotAtThePlotsTop)
{
    // The line (x - 0.75, 12, 1.5, 166) at x = (T + 60) / 60 * 174 + 38, in the accent at alpha 0xBF;
    // the column checked is covered by that share of the 1.5-px line.
    struct Case
    {
        float threshold;
        int column;
        float coverage;
    };

    for (const auto& c : { Case { -18.0f, 159, 0.95f }, Case { -60.0f, 38, 0.75f }, Case { 0.0f, 211, 0.75f } })
    {
        SCOPED_TRACE (c.threshold);
        const auto image = renderAt (c.threshold, 4.0f);

        EXPECT_TRUE (pixelIs (image, c.column, 15, theme.accent, 2)) << "the dot hanging from the top";

        // At 0 dB the curve runs near the top there, so the line is checked only over the bare panel.
        if (c.threshold < 0.0f)
        {
            const auto share = c.coverage * 0xBF / 255.0f;
            EXPECT_TRUE (
                pixelIs (image, c.column, 40, theme.displayBackground.interpolatedWith (theme.accent, share), 4));
            EXPECT_TRUE (pixelIs (image, c.column + 10, 40, theme.displayBackground, 1));
        }
    }
}

TEST (TransferCurveView, DrawsGridLinesAtMinus20AndMinus40WithTheirLabels)
{
    const auto image = renderAt (-18.0f, 4.0f);
    const auto panel = theme.displayBackground;

    // At column 60 the curve and the 1:1 line run far below both grid lines (about y 157).
    for (const int row : { 67, 123 })
    {
        EXPECT_FALSE (coloursNear (image.getPixelAt (60, row), panel, 4)) << "grid row " << row;
        EXPECT_TRUE (pixelIs (image, 60, row - 4, panel, 1));
    }

    // "-20" and "-40" right-aligned in the gutter (12, y - 5, 22, 11), in the secondary text colour.
    for (const int top : { 62, 117 })
    {
        const auto text = textOverFill (image, { 12, top, 22, 11 }, panel, theme.textSecondary);
        EXPECT_GT (text.textPixels, 10) << "label at " << top;
        EXPECT_EQ (text.otherPixels, 0);
        EXPECT_GT (text.strongest, 0.6f);
        EXPECT_GE (text.ink.getRight(), 31);
        EXPECT_LE (text.ink.getRight(), 34);
    }
}

TEST (TransferCurveView, PutsTheInOutCaptionInAPillAtThePlotsBottomRight)
{
    const auto image = renderAt (-18.0f, 4.0f);
    const float width = std::ceil (ko::gui::displayFont (9.5f).getStringWidthFloat ("in/out")) + 10.0f;
    const juce::Rectangle<float> pill (208.0f - width, 160.0f, width, 16.0f);

    // The pill's fill over the curve's gradient, beside its text.
    const auto gradient = theme.curveFillHigh.interpolatedWith (theme.curveFillLow, (168.5f - 12.0f) / 166.0f);
    const auto expected = gradient.overlaidWith (theme.controlFill.withAlpha (static_cast<juce::uint8> (0xD9)));
    EXPECT_TRUE (pixelIs (image, juce::roundToInt (pill.getX()) + 3, 168, expected, 3));
    EXPECT_TRUE (pixelIs (image, juce::roundToInt (pill.getRight()) - 3, 168, expected, 3));
    EXPECT_FALSE (coloursNear (image.getPixelAt (juce::roundToInt (pill.getX()) - 3, 168), expected, 3));

    int textPixels = 0;
    for (int x = juce::roundToInt (pill.getX()) + 5; x < juce::roundToInt (pill.getRight()) - 5; ++x)
        for (int y = 163; y < 173; ++y)
            textPixels += coloursNear (image.getPixelAt (x, y), expected, 6) ? 0 : 1;
    EXPECT_GT (textPixels, 10);
}

TEST (TransferCurveView, RendersForALookByEye)
{
    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = renderAt (-24.0f, 4.0f, scale);
        EXPECT_EQ (image.getWidth(), juce::roundToInt (224 * scale));
        EXPECT_TRUE (writeScreenshot (image, "TransferCurveView@" + juce::String (juce::roundToInt (scale)) + "x"));
    }
}

} // namespace
