#include "GateActivityView.h"

#include "core/ParameterFactory.h"
#include "core/RawParameterValue.h"
#include "gui/PaintFunctions.h"
#include "gui/ko_Typography.h"

#include <algorithm>
#include <cmath>

namespace ko::plugins::kogate
{

namespace
{
/** The smallest threshold move that redraws the line and the chip. */
constexpr float thresholdRepaintStep = 0.05f;

/** A grid label this close to the threshold's line or closer gives way to "thr". */
constexpr float labelClearance = 11.0f;
} // namespace

GateActivityView::GateActivityView (std::atomic<float>* minGainDbToTake, ko::core::StateManager& stateManager,
                                    const ko::gui::Theme& themeToUse)
    : minGainDb (minGainDbToTake)
    , theme (themeToUse)
    , shadow (theme.panelShadow)
    , thresholdValue (ko::core::rawParameterValue (stateManager.apvts, "threshold"))
    , cachedThreshold (thresholdValue->load (std::memory_order_relaxed))
    , history (juce::Time::getMillisecondCounterHiRes())
{
    startTimer (33);
}

GateActivityView::~GateActivityView()
{
    stopTimer();
}

void GateActivityView::timerCallback()
{
    tick (juce::Time::getMillisecondCounterHiRes());
}

bool GateActivityView::tick (double nowMs)
{
    bool repainted = false;
    const float threshold = thresholdValue->load (std::memory_order_relaxed);

    if (std::abs (threshold - cachedThreshold) > thresholdRepaintStep)
    {
        cachedThreshold = threshold;
        staticLayer.invalidate(); // the gutter's labels make way for "thr"
        chipLayer.invalidate();
        repaint();
        repainted = true;
    }

    const float lowestGainDb = minGainDb->exchange (0.0f);

    if (history.advance (nowMs, lowestGainDb))
    {
        // Only the plot moves (its chip lies inside it); the curve's stroke reaches a pixel beyond.
        repaint (layoutFor (getLocalBounds().toFloat()).plot.expanded (2.0f).getSmallestIntegerContainer());
        repainted = true;
    }

    return repainted;
}

float GateActivityView::levelToY (const juce::Rectangle<float>& plot, float levelDb) noexcept
{
    return plot.getY() + (plot.getHeight() - 2.0f) * std::clamp (levelDb / ActivityHistory::closedDb, 0.0f, 1.0f);
}

std::vector<GateActivityView::GutterLabel> GateActivityView::gutterLabels (const juce::Rectangle<float>& plot,
                                                                           float thresholdDb)
{
    const float thresholdY = levelToY (plot, std::clamp (thresholdDb, ActivityHistory::closedDb, 0.0f));
    std::vector<GutterLabel> labels;

    for (const float level : gridLevelsDb)
    {
        const float y = levelToY (plot, level);

        if (std::abs (y - thresholdY) > labelClearance)
            labels.push_back ({ juce::String (juce::roundToInt (level)), y });
    }

    labels.push_back ({ "thr", thresholdY });
    return labels;
}

juce::Rectangle<float> GateActivityView::chipBounds (const juce::Rectangle<float>& plot) noexcept
{
    return { plot.getRight() - 68.0f, plot.getBottom() - 24.0f, 64.0f, 20.0f };
}

juce::Path GateActivityView::historyPath (const juce::Rectangle<float>& plot, const ActivityHistory& history)
{
    const float width = plot.getWidth();
    const float travel = plot.getHeight() - 2.0f;
    constexpr auto last = static_cast<float> (ActivityHistory::size - 1);

    return ko::gui::polyline (ActivityHistory::size,
                              [&] (int i)
                              {
                                  const float closedShare = std::clamp (1.0f - history.entry (i), 0.0f, 1.0f);
                                  return juce::Point<float> (static_cast<float> (i) * width / last + plot.getX(),
                                                             plot.getY() + travel * closedShare);
                              });
}

void GateActivityView::paint (juce::Graphics& g)
{
    const auto areas = layoutFor (getLocalBounds().toFloat());
    const auto& plot = areas.plot;

    // The panel and the gutter's labels lie beneath everything that moves. The panel's plain inside
    // is filled rather than blitted, which costs far less; the gutter is blitted over the panel's whole
    // height, since its top and bottom labels are centred on the plot's edges and reach past them.
    auto plain = ko::gui::plainPanelPixels (getLocalBounds().toFloat(), theme);
    plain.subtract (getLocalBounds().toFloat().withRight (plot.getX()).getSmallestIntegerContainer());
    staticLayer.draw (
        g, getWidth(), getHeight(),
        [&] (juce::Graphics& layer)
        {
            ko::gui::drawPanel (layer, getLocalBounds().toFloat(), theme, &shadow);

            for (const auto& label : gutterLabels (plot, cachedThreshold))
                drawGutterLabel (layer, label.text, label.y);
        },
        plain);

    staticLayer.fillLeftOut (g, plain, theme.displayBackground);

    ko::gui::drawCurveFilledToBottom (g, historyPath (plot, history), plot, theme);

    // The threshold's line looks like a grid line; "thr" in the gutter tells it apart.
    for (const float level : gridLevelsDb)
        ko::gui::drawGridLine (g, plot, levelToY (plot, level), theme, {});

    ko::gui::drawGridLine (g, plot, levelToY (plot, std::clamp (cachedThreshold, ActivityHistory::closedDb, 0.0f)),
                           theme, {});

    // The chip lies over the curve; it changes with the threshold only.
    const auto chip = chipBounds (plot);
    const auto chipArea = chip.withLeft (chip.getX() - 66.0f).getSmallestIntegerContainer().expanded (1);
    chipLayer.drawWithin (g, getWidth(), getHeight(), chipArea,
                          [&] (juce::Graphics& layer) { drawThresholdChip (layer, plot); });
}

void GateActivityView::drawGutterLabel (juce::Graphics& g, const juce::String& text, float y) const
{
    const auto [inner, plot] = layoutFor (getLocalBounds().toFloat());

    g.setColour (theme.textSecondary);
    g.setFont (ko::gui::bodyFont (9.5f));
    g.drawText (text,
                juce::Rectangle<int> (static_cast<int> (inner.getX()), static_cast<int> (y) - 5,
                                      static_cast<int> (plot.getX() - inner.getX()) - 5, 10),
                juce::Justification::centredRight, true);
}

void GateActivityView::drawThresholdChip (juce::Graphics& g, const juce::Rectangle<float>& plot) const
{
    const auto chip = chipBounds (plot);

    g.setColour (theme.controlFill);
    g.fillRoundedRectangle (chip, 10.0f);
    g.setColour (theme.controlOutline);
    g.drawRoundedRectangle (chip.reduced (0.5f), 10.0f, 1.0f);

    g.setColour (theme.textPrimary);
    g.setFont (ko::gui::bodyFont (10.5f));
    g.drawText (ko::core::ParameterFactory::dbText (cachedThreshold), chip.toNearestIntEdges(),
                juce::Justification::centred, true);

    g.setColour (theme.textSecondary);
    g.setFont (ko::gui::bodyFont (9.5f));
    g.drawText ("threshold",
                juce::Rectangle<int> (static_cast<int> (chip.getX()) - 66, static_cast<int> (chip.getY()), 60, 20),
                juce::Justification::centredRight, true);
}

} // namespace ko::plugins::kogate
