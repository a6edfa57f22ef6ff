#include "gui/GainReductionMeter.h"

#include "gui/DisplayGeometry.h"
#include "gui/MeterTiming.h"
#include "gui/PaintFunctions.h"
#include "gui/ko_Typography.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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

// How far the curve's stroke, with its edge's smoothing, reaches beyond its points.
constexpr float curveReach = 2.0f;

/** Where history slot j (0 the oldest) lies across the plot. */
float slotX (const juce::Rectangle<float>& plot, int j) noexcept
{
    return plot.getX() +
           static_cast<float> (j) * plot.getWidth() / static_cast<float> (GainReductionMeter::Display::historySize - 1);
}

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

    const auto layout = layoutFor (static_cast<float> (getWidth()), static_cast<float> (getHeight()));

    if (display.advance (dt, newest))
        repaintMovingParts (layout);

    // The pill takes entry 1 when it is painted; a new lowest gain asks for that once, and only when it
    // changes the text that the pill's last asked-for repaint shows. Not the text a paint last took: a
    // repaint from elsewhere over part of the pill takes the new one there only. Entry 1 only falls until
    // a click, so a text that any paint took since is one that this tick sees as new.
    if (const auto lowest = source != nullptr ? source[1].load() : 0.0f; lowest != requestedLowestDb)
    {
        requestedLowestDb = lowest;

        if (auto text = maxText (lowest); text != requestedPillText)
        {
            requestedPillText = std::move (text);
            repaint (pillArea (layout));
        }
    }
}

void GainReductionMeter::ShownRange::include (float db) noexcept
{
    lowestDb = std::min (lowestDb, db);
    highestDb = std::max (highestDb, db);
}

juce::Rectangle<int> GainReductionMeter::columnArea (const Layout& layout) noexcept
{
    return layout.column.expanded (1.0f).getSmallestIntegerContainer();
}

void GainReductionMeter::repaintMovingParts (const Layout& layout)
{
    if (!shownDisplay.isOnly (display.displayDb))
    {
        shownDisplay = { display.displayDb, display.displayDb };
        repaint (columnArea (layout));
    }

    repaintChangedHistory (layout);
}

void GainReductionMeter::repaintChangedHistory (const Layout& layout)
{
    // A changed slot moves the two segments that meet at it: from its left neighbour to its right one,
    // down to the deepest point shown there before or now. Slots that stayed (a history resting at 0 dB
    // scrolls under itself) keep their pixels. One rectangle around them all: the curve is painted
    // through the clip, and a clip of several rectangles costs it more than the pixels they leave out.
    constexpr int lastSlot = Display::historySize - 1;
    int first = -1, last = -1;
    float lowestDb = 0.0f;

    for (int j = 0; j <= lastSlot; ++j)
    {
        auto& shown = shownHistory[static_cast<size_t> (j)];
        const auto now = display.historyAt (j);

        if (shown.isOnly (now))
            continue;

        first = first < 0 ? j : first;
        last = j;
        lowestDb = std::min ({ lowestDb, shown.lowestDb, now });
        shown = { now, now };
    }

    if (first < 0)
        return;

    first = std::max (first - 1, 0);
    last = std::min (last + 1, lastSlot);
    lowestDb = std::min ({ lowestDb, display.historyAt (first), display.historyAt (last) });

    const auto& plot = layout.plot;
    const auto bottom = plot.getY() + depthOf (lowestDb, rangeDb, plot.getHeight());
    repaint (juce::Rectangle<float>::leftTopRightBottom (slotX (plot, first), plot.getY(), slotX (plot, last), bottom)
                 .expanded (curveReach)
                 .getSmallestIntegerContainer());
}

void GainReductionMeter::mouseDown (const juce::MouseEvent&)
{
    if (source != nullptr)
        source[1].store (0.0f);

    requestedPillText = maxText (0.0f);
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

    staticLayer.fillLeftOut (g, plain, theme.displayBackground);

    g.setColour (theme.grid);
    for (const auto db : scaleLevelsDb)
        g.fillRect (juce::Rectangle<float> (plot.getX(), scaleLineY (db, plot), plot.getWidth(), 1.0f));

    paintHistory (g, plot);

    // The present reduction growing down from the top of the bar's column, under its ticks.
    const auto& column = layout.column;

    if (g.clipRegionIntersects (columnArea (layout)))
        shownDisplay.include (display.displayDb);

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
    if (g.clipRegionIntersects (pillArea (layout)))
        takeLowestGain();

    pillLayer.drawWithin (g, getWidth(), getHeight(), pillArea (layout),
                          [&] (juce::Graphics& layer) { paintPill (layer, layout); });
}

void GainReductionMeter::paintHistory (juce::Graphics& g, const juce::Rectangle<float>& plot)
{
    // The history, oldest first, across the plot's width: only the slots whose segments reach the area
    // being painted, since the curve's cost grows with its length.
    constexpr int lastSlot = Display::historySize - 1;
    const auto slotWidth = plot.getWidth() / static_cast<float> (lastSlot);

    int first = 0, last = lastSlot;

    if (slotWidth > 0.0f)
    {
        const auto clip = g.getClipBounds().toFloat();
        const auto slotAt = [&] (float x) { return static_cast<int> (std::floor ((x - plot.getX()) / slotWidth)); };
        first = std::clamp (slotAt (clip.getX() - curveReach) - 1, 0, lastSlot - 1);
        last = std::clamp (slotAt (clip.getRight() + curveReach) + 2, first + 1, lastSlot);
    }

    for (int j = first; j <= last; ++j)
        shownHistory[static_cast<size_t> (j)].include (display.historyAt (j));

    // Nothing of the curve lies below its deepest point: a clip of one rectangle keeps the column out of
    // the curve's clip and its edge tables short.
    float lowestDb = 0.0f;
    for (int j = 0; j < Display::historySize; ++j)
        lowestDb = std::min (lowestDb, display.historyAt (j));

    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (plot.withHeight (depthOf (lowestDb, rangeDb, plot.getHeight()))
                            .expanded (curveReach)
                            .getSmallestIntegerContainer());

    const auto curve =
        polyline (last - first + 1,
                  [&] (int i)
                  {
                      const auto j = first + i;
                      return juce::Point<float> (
                          slotX (plot, j), plot.getY() + depthOf (display.historyAt (j), rangeDb, plot.getHeight()));
                  });

    // Filled down from the top edge of the stretch drawn; the whole plot's edges where it reaches them.
    const auto left = first == 0 ? plot.getX() : slotX (plot, first);
    const auto right = last == lastSlot ? plot.getRight() : slotX (plot, last);
    drawCurveFilledToTop (g, curve, plot.withLeft (left).withRight (right), theme);
}

void GainReductionMeter::takeLowestGain()
{
    const auto lowest = source != nullptr ? source[1].load() : 0.0f;

    if (lowest == pillGainDb)
        return;

    pillGainDb = lowest;

    if (auto text = maxText (lowest); text != pillText)
    {
        pillText = std::move (text);
        pillLayer.invalidate();
    }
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
