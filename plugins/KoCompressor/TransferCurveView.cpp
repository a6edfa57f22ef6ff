/*
 * Draws the compressor's static curve from the threshold and ratio parameters, read as raw atomic
 * values and never from audio. A 100 ms timer runs poll, which repaints only when either value has
 * moved. paint then reads both values again, so it draws the latest ones rather than those poll
 * kept. The plot comes from layoutFor, and everything on it is placed by the static helpers
 * outputLevelToY, thresholdToX and curvePath, which map -60..0 dB linearly onto the plot's edges.
 */
#include "TransferCurveView.h"

#include "StaticCurve.h"
#include "core/RawParameterValue.h"
#include "gui/PaintFunctions.h"
#include "gui/ko_Typography.h"

#include <cmath>

namespace ko::plugins::kocompressor
{

namespace
{
/** The levels the view spans, input and output alike. */
constexpr float bottomDb = -60.0f;
constexpr float spanDb = 60.0f;

/** The smallest move of threshold or ratio that redraws the curve. */
constexpr float repaintStep = 0.01f;
} // namespace

TransferCurveView::TransferCurveView (ko::core::StateManager& stateManagerToUse, const ko::gui::Theme& themeToUse)
    : stateManager (stateManagerToUse)
    , theme (themeToUse)
{
    thresholdValue = ko::core::rawParameterValue (stateManager.apvts, "threshold");
    ratioValue = ko::core::rawParameterValue (stateManager.apvts, "ratio");
    // Polls ten times a second; the initial last values make the first poll repaint.
    startTimer (100);
}

TransferCurveView::~TransferCurveView()
{
    // Stopped here so no callback can run poll on a view that is going away.
    stopTimer();
}

void TransferCurveView::timerCallback()
{
    poll();
}

bool TransferCurveView::poll()
{
    const float threshold = thresholdValue->load (std::memory_order_relaxed);
    const float ratio = ratioValue->load (std::memory_order_relaxed);

    // Both values must stay within 0.01 for the poll to skip, and a move of exactly 0.01 is not
    // enough. Example: threshold from -20 to -20.005 with the ratio unchanged gives no repaint.
    if (std::abs (threshold - lastThreshold) <= repaintStep && std::abs (ratio - lastRatio) <= repaintStep)
        return false;

    lastThreshold = threshold;
    lastRatio = ratio;
    repaint();
    return true;
}

float TransferCurveView::outputLevelToY (const juce::Rectangle<float>& plot, float levelDb) noexcept
{
    // Example: plot at y 12 with height 120 and a level of -20 dB gives 12 + 120 - 40/60 x 120 =
    // 52, two thirds of the way up.
    return plot.getY() + plot.getHeight() - (levelDb - bottomDb) / spanDb * plot.getHeight();
}

float TransferCurveView::thresholdToX (const juce::Rectangle<float>& plot, float thresholdDb) noexcept
{
    // Example: plot at x 38 with width 200 and a threshold of -30 dB gives 30/60 x 200 + 38 = 138,
    // the plot's middle.
    return (thresholdDb - bottomDb) / spanDb * plot.getWidth() + plot.getX();
}

juce::Path TransferCurveView::curvePath (const juce::Rectangle<float>& plot, float thresholdDb, float ratio)
{
    const float width = plot.getWidth();

    if (width <= 0.0f)
        return {};

    const auto curve = staticCurve (thresholdDb, ratio);

    // Uses width + 1 points so both edges are covered: for a 300-px plot, i runs 0..300 and the
    // input goes from -60 dB to 0 dB at the right edge. A fractional width is truncated, so the
    // last point then falls just short of 0 dB.
    return ko::gui::polyline (static_cast<int> (width) + 1,
                              [&] (int i)
                              {
                                  const float input = static_cast<float> (i) / width * spanDb + bottomDb;
                                  // The output is the input plus the curve's gain, both in dB,
                                  // placed through the same y mapping as the grid lines.
                                  return juce::Point<float> (plot.getX() + static_cast<float> (i),
                                                             outputLevelToY (plot, input + curve.gainDb (input)));
                              });
}

void TransferCurveView::paint (juce::Graphics& g)
{
    const float threshold = thresholdValue->load (std::memory_order_relaxed);
    const float ratio = ratioValue->load (std::memory_order_relaxed);
    const auto plot = layoutFor (getLocalBounds().toFloat()).plot;

    ko::gui::drawPanel (g, getLocalBounds().toFloat(), theme, nullptr);
    ko::gui::drawCurveFilledToBottom (g, curvePath (plot, threshold, ratio), plot, theme);

    // The 1:1 line, which the curve follows below its knee.
    const float dashes[] { 3.0f, 3.0f };
    g.setColour (theme.grid.withAlpha (static_cast<juce::uint8> (0xE6)));
    // Bottom-left to top-right is output = input, because both axes span the same -60..0 dB.
    g.drawDashedLine ({ plot.getBottomLeft(), plot.getTopRight() }, dashes, 2, 1.0f);

    for (const float level : gridLevelsDb)
        ko::gui::drawGridLine (g, plot, outputLevelToY (plot, level), theme, {});

    for (const float level : gridLevelsDb)
        drawGutterLabel (g, outputLevelToY (plot, level), juce::String (juce::roundToInt (level)));

    // The threshold: a thin line down the plot with a dot hanging from its top edge.
    const float x = thresholdToX (plot, threshold);
    g.setColour (theme.accent.withAlpha (static_cast<juce::uint8> (0xBF)));
    // The line is 1.5 px wide and centred on x; the 6-px dot is also centred on x, with its top on
    // the plot's top edge.
    g.fillRect (x - 0.75f, plot.getY(), 1.5f, plot.getHeight());
    g.setColour (theme.accent);
    g.fillEllipse (x - 3.0f, plot.getY(), 6.0f, 6.0f);

    drawCaption (g, plot);
}

void TransferCurveView::drawGutterLabel (juce::Graphics& g, float y, const juce::String& text) const
{
    const auto [inner, plot] = layoutFor (getLocalBounds().toFloat());
    const int left = static_cast<int> (inner.getX());

    g.setColour (theme.textSecondary);
    g.setFont (ko::gui::bodyFont (9.5f));
    // The 11-px box starts 5 px above y, so the text centres on the grid line. It runs from the
    // inner area's left edge to 4 px short of the plot.
    g.drawText (
        text,
        juce::Rectangle<int> (left, static_cast<int> (y) - 5, static_cast<int> (plot.getX() - inner.getX()) - 4, 11),
        juce::Justification::centredRight, true);
}

void TransferCurveView::drawCaption (juce::Graphics& g, const juce::Rectangle<float>& plot) const
{
    const juce::String caption ("in/out");
    const auto area = plot.reduced (4.0f, 2.0f);
    const auto font = ko::gui::displayFont (9.5f);
    // The pill is the text width rounded up plus 10 px of padding, and its 8-px radius is half its
    // 16-px height, so the ends are round. It sits in the plot's bottom-right corner, inset 4 px
    // sideways and 2 px vertically.
    const float pillWidth = std::ceil (font.getStringWidthFloat (caption)) + 10.0f;
    const juce::Rectangle<float> pill (area.getRight() - pillWidth, area.getBottom() - 16.0f, pillWidth, 16.0f);

    g.setColour (theme.controlFill.withAlpha (static_cast<juce::uint8> (0xD9)));
    g.fillRoundedRectangle (pill, 8.0f);
    g.setColour (theme.textSecondary);
    g.setFont (font);
    g.drawText (caption, pill, juce::Justification::centred, true);
}

} // namespace ko::plugins::kocompressor
