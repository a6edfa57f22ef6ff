#include "gui/GainReductionMeter.h"

#include "gui/DisplayGeometry.h"
#include "gui/MeterTiming.h"
#include "gui/PaintFunctions.h"
#include "gui/ko_Typography.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ko::gui
{

namespace
{
constexpr float visibleChangeDb = 0.05f;
constexpr float scaleLevelsDb[] { -3.0f, -6.0f, -12.0f };

// The plot's margins inside the panel, and the width left to the bar column on its right.
constexpr float marginX = 12.0f;
constexpr float marginY = 10.0f;
constexpr float columnSpace = 26.0f;

float usableRange (float rangeDb) noexcept
{
    return std::isfinite (rangeDb) && rangeDb < -0.5f ? rangeDb : GainReductionMeter::defaultRangeDb;
}
} // namespace

bool GainReductionMeter::Display::advance (float dt, float newestDb) noexcept
{
    pushAccumulator += dt;
    displayDb = std::min (displayDb + recoveryDbPerSecond * dt, newestDb);

    bool pushed = false;

    while (pushAccumulator >= pushInterval)
    {
        pushAccumulator -= pushInterval;
        history[static_cast<size_t> (writeIndex)] = displayDb;
        writeIndex = (writeIndex + 1) % historySize;
        pushed = true;
    }

    if (displayDb < -visibleChangeDb)
        idleTicks = 0;
    else if (pushed && idleTicks < std::numeric_limits<int>::max())
        ++idleTicks;

    if (std::abs (displayDb - lastPaintedDb) > visibleChangeDb || (pushed && idleTicks <= repaintsAfterIdle))
    {
        lastPaintedDb = displayDb;
        return true;
    }

    return false;
}

float GainReductionMeter::Display::historyAt (int j) const noexcept
{
    const auto slot = ((writeIndex + j) % historySize + historySize) % historySize;
    return history[static_cast<size_t> (slot)];
}

GainReductionMeter::GainReductionMeter (std::atomic<float>* pair, const Theme& themeToUse, float range)
    : source (pair)
    , theme (themeToUse)
    , rangeDb (usableRange (range))
    , shadow (theme.panelShadow)
    , lastTickMs (juce::Time::getMillisecondCounterHiRes())
{
    jassert (source != nullptr);
    startTimer (33);
}

GainReductionMeter::~GainReductionMeter()
{
    stopTimer();
}

float GainReductionMeter::depthOf (float gainDb, float range, float height) noexcept
{
    return std::clamp (gainDb / range, 0.0f, 1.0f) * height;
}

juce::String GainReductionMeter::maxText (float gainDb)
{
    return juce::String (static_cast<double> (gainDb), 1) + " dB";
}

void GainReductionMeter::timerCallback()
{
    tick (juce::Time::getMillisecondCounterHiRes());
}

void GainReductionMeter::tick (double nowMs)
{
    const auto dt = meterTickSeconds (lastTickMs, nowMs);
    const auto newest = source != nullptr ? source[0].exchange (0.0f) : 0.0f;

    if (display.advance (dt, newest))
        repaintMovingParts();
}

void GainReductionMeter::repaintMovingParts()
{
    // The curve's stroke reaches a pixel beyond the plot; the pill lies inside it.
    const auto layout = layoutFor (static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    repaint (layout.plot.expanded (2.0f).getUnion (layout.column).getSmallestIntegerContainer());
}

void GainReductionMeter::mouseDown (const juce::MouseEvent&)
{
    if (source != nullptr)
        source[1].store (0.0f);

    repaint();
}

GainReductionMeter::Layout GainReductionMeter::layoutFor (float width, float height) noexcept
{
    const auto innerWidth = std::max (width - 2.0f * marginX, 0.0f);
    const auto plotWidth = innerWidth - std::min (innerWidth, columnSpace);
    const auto plotHeight = std::max (height - 2.0f * marginY, 0.0f);

    const auto columnWidth = std::min (innerWidth, 16.0f);
    const auto columnX = innerWidth + marginX - columnWidth;
    const auto captionHeight = std::min (plotHeight, 13.0f);

    Layout layout;
    layout.plot = { marginX, marginY, plotWidth, plotHeight };
    layout.column = { columnX, marginY, columnWidth, plotHeight - captionHeight };
    layout.caption = { columnX, plotHeight + marginY - captionHeight, columnWidth, captionHeight };
    layout.pill = { plotWidth + marginX - 100.0f, plotHeight + marginY - 24.0f };
    return layout;
}

float GainReductionMeter::scaleLineY (float db, const juce::Rectangle<float>& plot) const noexcept
{
    return depthOf (db, rangeDb, plot.getHeight()) + plot.getY();
}

juce::Rectangle<int> GainReductionMeter::scaleLabelBox (float lineY) noexcept
{
    return { 16, static_cast<int> (lineY) - 12, 36, 11 };
}

void GainReductionMeter::paintStaticLayer (juce::Graphics& g, const Layout& layout)
{
    drawPanel (g, getLocalBounds().toFloat(), theme, &shadow);

    // The labels sit just above their lines, which paint draws on the plain fill.
    g.setColour (theme.textSecondary);
    g.setFont (bodyFont (9.5f));
    for (const auto db : scaleLevelsDb)
        g.drawText (juce::String (static_cast<int> (db)), scaleLabelBox (scaleLineY (db, layout.plot)),
                    juce::Justification::left, true);

    const auto& column = layout.column;
    g.setColour (theme.textSecondary);
    g.setFont (displayFont (10.0f));
    g.drawText ("gr", layout.caption, juce::Justification::centred, true);

    g.setColour (theme.surface);
    g.fillRoundedRectangle (column, 3.0f);
    g.setColour (theme.stroke.withAlpha (static_cast<juce::uint8> (0xB2)));
    g.drawRoundedRectangle ({ column.getX() + 0.5f, column.getY() + 0.5f, std::max (column.getWidth() - 1.0f, 0.0f),
                              std::max (column.getHeight() - 1.0f, 0.0f) },
                            3.0f, 1.0f);
}

void GainReductionMeter::paint (juce::Graphics& g)
{
    const auto layout = layoutFor (static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    const auto& plot = layout.plot;

    // Panel, scale labels and the bar's back lie beneath everything that moves. The panel's plain
    // inside is filled rather than blitted, which costs far less; the scale's lines are drawn on it.
    auto plain = plainPanelPixels (getLocalBounds().toFloat(), theme);
    plain.subtract (layout.column.getUnion (layout.caption).expanded (1.0f).getSmallestIntegerContainer());

    for (const auto db : scaleLevelsDb)
        plain.subtract (scaleLabelBox (scaleLineY (db, plot)));

    staticLayer.draw (
        g, getWidth(), getHeight(), [&] (juce::Graphics& layer) { paintStaticLayer (layer, layout); }, plain);

    g.setColour (theme.displayBackground);
    g.fillRectList (plain);

    g.setColour (theme.grid);
    for (const auto db : scaleLevelsDb)
        g.fillRect (juce::Rectangle<float> (plot.getX(), scaleLineY (db, plot), plot.getWidth(), 1.0f));

    // The history, oldest first, across the plot's width.
    const auto lastSlot = static_cast<float> (Display::historySize - 1);
    const auto historyPoint = [&] (int j)
    {
        return juce::Point<float> (plot.getX() + static_cast<float> (j) * plot.getWidth() / lastSlot,
                                   plot.getY() + depthOf (display.historyAt (j), rangeDb, plot.getHeight()));
    };
    const auto curve = polyline (Display::historySize, historyPoint);

    drawCurveFilledToTop (g, curve, plot, theme);

    // The present reduction growing down from the top of the bar's column, under its ticks.
    const auto& column = layout.column;
    g.setColour (theme.toggleOn.withAlpha (static_cast<juce::uint8> (0xD9)));
    g.fillRoundedRectangle ({ column.getX() + 1.5f, column.getY() + 1.5f, std::max (column.getWidth() - 3.0f, 0.0f),
                              std::max (depthOf (display.displayDb, rangeDb, column.getHeight()) - 1.5f, 0.0f) },
                            2.0f);

    g.setColour (theme.stroke);
    for (const auto db : scaleLevelsDb)
        g.fillRect (juce::Rectangle<float> (column.getX() + 1.0f,
                                            depthOf (db, rangeDb, column.getHeight()) + column.getY(),
                                            std::max (column.getWidth() - 2.0f, 0.0f), 1.0f));

    // The deepest reduction since the last click, over the curve; from its own layer while its text
    // stays the same.
    const auto lowest = source != nullptr ? source[1].load() : 0.0f;

    if (const auto text = maxText (lowest); text != pillText)
    {
        pillText = text;
        pillLayer.invalidate();
    }

    pillLayer.drawWithin (g, getWidth(), getHeight(), pillArea (layout),
                          [&] (juce::Graphics& layer) { paintPill (layer, layout); });
}

juce::Rectangle<int> GainReductionMeter::pillArea (const Layout& layout) noexcept
{
    // The "max" caption to the pill's left, and the pill.
    return juce::Rectangle<float> (layout.pill.x - 34.0f, layout.pill.y, 130.0f, 20.0f)
        .getSmallestIntegerContainer()
        .expanded (1);
}

void GainReductionMeter::paintPill (juce::Graphics& g, const Layout& layout) const
{
    const auto px = layout.pill.x, py = layout.pill.y;
    g.setColour (theme.textSecondary);
    g.setFont (displayFont (9.5f));
    g.drawText ("max", juce::Rectangle<int> (juce::roundToInt (px - 34.0f), juce::roundToInt (py), 30, 20),
                juce::Justification::centredRight, true);

    g.setColour (theme.controlFill);
    g.fillRoundedRectangle ({ px, py, 96.0f, 20.0f }, 10.0f);
    g.setColour (theme.controlOutline);
    g.drawRoundedRectangle ({ px + 0.5f, py + 0.5f, 95.0f, 19.0f }, 10.0f, 1.0f);

    g.setColour (theme.textPrimary);
    g.setFont (bodyFont (11.5f));
    g.drawText (pillText, juce::Rectangle<int> (juce::roundToInt (px), juce::roundToInt (py), 96, 20),
                juce::Justification::centred, true);
}

} // namespace ko::gui
