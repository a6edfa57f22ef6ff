/*
 * Keeps a display-only copy of the equaliser's filters in step with the parameters and the
 * processor's rate, and paints their summed response. The constructor binds the parameter atomics,
 * prepares and designs the filters, then starts the timer. Each timer tick compares fresh readings
 * with the cached ones, re-prepares on a rate change, and redesigns and repaints on any change.
 * paint maps each pixel column to a log frequency, asks responseDb for its level and draws the
 * curve under the grid and frequency scale.
 */
#include "EqCurveView.h"

#include "FilterSettings.h"

#include "core/RawParameterValue.h"
#include "gui/PaintFunctions.h"
#include "gui/ko_Typography.h"

#include <algorithm>
#include <cmath>

namespace ko::plugins::koeq
{

namespace
{
using ko::core::StateVariableFilter;

/** The smallest move of a value that redraws the curve. */
constexpr float repaintStep = 0.01f;

constexpr float lowestHz = 20.0f;
// This is the ratio of the top frequency to the bottom one, not a count of decades: 20 Hz times
// 1000 is 20 kHz.
constexpr float decades = 1000.0f; // 20 Hz to 20 kHz
constexpr float scaleDb = 15.0f;
} // namespace

EqCurveView::EqCurveView (ko::core::StateManager& stateManagerToUse, const std::atomic<double>& processorRate,
                          const ko::gui::Theme& themeToUse)
    : stateManager (stateManagerToUse)
    , processorSampleRate (processorRate)
    , theme (themeToUse)
{
    auto& apvts = stateManager.apvts;
    hpfValue = ko::core::rawParameterValue (apvts, "hpf");
    lowGainValue = ko::core::rawParameterValue (apvts, "lowGain");
    midGainValue = ko::core::rawParameterValue (apvts, "midGain");
    midFreqValue = ko::core::rawParameterValue (apvts, "midFreq");
    highGainValue = ko::core::rawParameterValue (apvts, "highGain");

    // Prepared before the design, because updateFilters clamps cutoffs against displaySampleRate,
    // which prepareFilters sets. cached is left out of range, so the first poll still repaints.
    prepareFilters (publishedSampleRate());
    updateFilters (readValues());
    startTimer (100);
}

EqCurveView::~EqCurveView()
{
    // Stopped first so that no callback reaches a view whose members are being destroyed.
    stopTimer();
}

void EqCurveView::timerCallback()
{
    poll();
}

EqCurveView::Values EqCurveView::readValues() const noexcept
{
    // Each load stands alone, so the five values may come from slightly different moments; a later
    // poll catches any further move.
    const auto read = [] (const std::atomic<float>* value) { return value->load (std::memory_order_relaxed); };
    return { read (hpfValue), read (lowGainValue), read (midGainValue), read (midFreqValue), read (highGainValue) };
}

double EqCurveView::publishedSampleRate() const noexcept
{
    const double rate = processorSampleRate.load (std::memory_order_relaxed);
    // A rate of 0 (not yet prepared), a negative rate, NaN or infinity falls back to
    // defaultSampleRate, so the filters are never prepared at an unusable rate.
    return rate > 0.0 && std::isfinite (rate) ? rate : defaultSampleRate;
}

bool EqCurveView::poll()
{
    const auto values = readValues();
    const double rate = publishedSampleRate();
    // Exact comparison holds because displaySampleRate is only ever set from a value this function
    // returned.
    const bool rateChanged = rate != displaySampleRate;

    // Compared against the values of the last redraw, so slow drifts add up. For example, a gain
    // going from 3.000 to 3.008 dB redraws nothing, but reaching 3.02 dB does.
    const auto moved = [] (float now, float before) { return std::abs (now - before) > repaintStep; };
    const bool valuesMoved = moved (values.hpf, cached.hpf) || moved (values.lowGain, cached.lowGain) ||
                             moved (values.midGain, cached.midGain) || moved (values.midFreq, cached.midFreq) ||
                             moved (values.highGain, cached.highGain);

    if (!rateChanged && !valuesMoved)
        return false;

    // The new rate is set before updateFilters, whose cutoff clamping reads displaySampleRate.
    if (rateChanged)
        prepareFilters (rate);

    // All five values are cached even when only one moved, so the next comparison is against what
    // is drawn.
    cached = values;
    updateFilters (values);
    repaint();
    return true;
}

void EqCurveView::prepareFilters (double sampleRate)
{
    // One channel each is enough, since these filters are only asked for magnitudes.
    for (auto* filter : { &hpfFilter, &lowShelfFilter, &bellFilter, &highShelfFilter })
        filter->prepare (sampleRate, 1);

    displaySampleRate = sampleRate;
}

void EqCurveView::updateFilters (const Values& values) noexcept
{
    using Type = StateVariableFilter::Type;

    // The display filters never process audio, so the processor's state reset on switching the
    // high-pass out has nothing to do here.
    hpfActive = values.hpf > hpfOnAboveHz;

    // While the high-pass is off its old design is kept, and responseDb leaves it out of the sum.
    if (hpfActive)
        hpfFilter.setDesign (Type::HighPass, StateVariableFilter::clampCutoff (values.hpf, displaySampleRate), hpfQ,
                             0.0f);

    lowShelfFilter.setDesign (Type::LowShelf, StateVariableFilter::clampCutoff (lowShelfHz, displaySampleRate), bandQ,
                              values.lowGain);
    bellFilter.setDesign (Type::Bell, StateVariableFilter::clampCutoff (values.midFreq, displaySampleRate), bandQ,
                          values.midGain);
    highShelfFilter.setDesign (Type::HighShelf, StateVariableFilter::clampCutoff (highShelfHz, displaySampleRate),
                               bandQ, values.highGain);
}

float EqCurveView::responseDb (float frequencyHz) const noexcept
{
    // A high-pass switched off since the last update is already left out.
    const bool withHpf = hpfActive && hpfValue->load (std::memory_order_relaxed) > hpfOnAboveHz;
    const float hpf = withHpf ? hpfFilter.getMagnitudeDb (frequencyHz) : 0.0f;

    return hpf + lowShelfFilter.getMagnitudeDb (frequencyHz) + bellFilter.getMagnitudeDb (frequencyHz) +
           highShelfFilter.getMagnitudeDb (frequencyHz);
}

float EqCurveView::levelToY (const juce::Rectangle<float>& graph, float levelDb) noexcept
{
    // Example: on a graph at y 0 and 300 px high, +15 dB gives 0, 0 dB gives 150 and -6 dB gives
    // 300 * 21 / 30 = 210. Anything under -15 dB sits on the bottom edge.
    const float level = std::clamp (levelDb, -scaleDb, scaleDb);
    return graph.getY() + graph.getHeight() * (scaleDb - level) / (2.0f * scaleDb);
}

float EqCurveView::frequencyAt (int column, int columns) noexcept
{
    // Column 0 is 20 Hz. With 500 columns, column 250 is 20 * 1000^0.5, about 632 Hz, and column
    // 500 is 20 kHz.
    return lowestHz * std::pow (decades, static_cast<float> (column) / static_cast<float> (columns));
}

float EqCurveView::frequencyToX (const juce::Rectangle<float>& graph, float frequencyHz) noexcept
{
    // The inverse of frequencyAt: 1 kHz lands at log(50) / log(1000), about 0.566 of the width.
    // The frequency must be above zero.
    return graph.getX() + std::log (frequencyHz / lowestHz) / std::log (decades) * graph.getWidth();
}

juce::Path EqCurveView::curvePath (const juce::Rectangle<float>& graph) const
{
    // The width is truncated, so a 532.7-px graph gives 532 columns.
    const int columns = static_cast<int> (graph.getWidth());

    // Under one pixel there is no frequency axis to draw on.
    if (columns < 1)
        return {};

    // columns + 1 points, i from 0 to columns, so the last point falls on 20 kHz.
    return ko::gui::polyline (columns + 1,
                              [&] (int i)
                              {
                                  return juce::Point<float> (graph.getX() + static_cast<float> (i),
                                                             levelToY (graph, responseDb (frequencyAt (i, columns))));
                              });
}

void EqCurveView::paint (juce::Graphics& g)
{
    const auto layout = layoutFor (getLocalBounds().toFloat());

    ko::gui::drawPanel (g, getLocalBounds().toFloat(), theme, nullptr);
    // The curve is filled first so the grid lines and labels drawn after it stay on top.
    ko::gui::drawCurveFilledToBottom (g, curvePath (layout.plot), layout.plot, theme);
    drawGrid (g, layout);
    drawFrequencyScale (g, layout.plot);
}

void EqCurveView::drawGrid (juce::Graphics& g, const ko::gui::DisplayAreas& layout) const
{
    const auto& [inner, graph] = layout;

    for (const auto& line : gridLines)
    {
        const float y = levelToY (graph, line.levelDb);
        ko::gui::drawGridLine (g, graph, y, theme, {});

        g.setColour (theme.textSecondary);
        g.setFont (ko::gui::bodyFont (9.5f));
        // The label box sits in the gutter left of the graph, ending 4 px short of it. It is 11 px
        // tall and starts 5 px above the line, which roughly centres the text on it.
        g.drawText (line.label,
                    juce::Rectangle<float> (inner.getX(), y - 5.0f, graph.getX() - inner.getX() - 4.0f, 11.0f),
                    juce::Justification::centredRight, true);
    }
}

void EqCurveView::drawFrequencyScale (juce::Graphics& g, const juce::Rectangle<float>& graph) const
{
    g.setFont (ko::gui::bodyFont (9.0f));

    for (const auto& tick : frequencyTicks)
    {
        const float x = frequencyToX (graph, tick.frequencyHz);

        g.setColour (theme.stroke);
        // A 1-px tick hangs 4 px below the graph, centred on x, with its 32-px label box centred
        // under it.
        g.fillRect (x - 0.5f, graph.getBottom(), 1.0f, 4.0f);
        g.setColour (theme.textSecondary);
        g.drawText (tick.label, juce::Rectangle<float> (x - 16.0f, graph.getBottom() + 4.0f, 32.0f, 11.0f),
                    juce::Justification::centred, true);
    }
}

} // namespace ko::plugins::koeq
