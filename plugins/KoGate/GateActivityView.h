#pragma once

#include "ActivityHistory.h"
#include "core/StateManager.h"
#include "gui/CachedLayer.h"
#include "gui/DisplayGeometry.h"
#include "gui/DropShadow.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <vector>

namespace ko::plugins::kogate
{

/** What the gate has been doing over the last four seconds: a curve of its gain, high while it is
    open and down on the bottom line while it is closed at the full range, on a scale from 0 dB at the
    top to -80 dB at the bottom, with grid lines every 20 dB, the threshold as a line marked "thr"
    and a chip with its value.

    A 33 ms timer takes the gate's lowest gain from the first element of the processor's
    gain-reduction pair (exchanging it with 0, so each block is seen once) and polls the threshold.
    No mouse handling and no children; the editor sets its tooltip. */
class GateActivityView : public juce::Component, public juce::Timer
{
public:
    /** Takes the gain from minGainDb[0] (the processor's pair, which outlives the view) and binds
        the threshold on the processor's parameter tree; starts the timer. */
    GateActivityView (std::atomic<float>* minGainDb, ko::core::StateManager& stateManager, const ko::gui::Theme& theme);
    ~GateActivityView() override;

    void paint (juce::Graphics& g) override;

    /** One timer step at nowMs on the high-resolution millisecond counter: the threshold (repainted
        when it moved by more than 0.05 dB), then the gain taken from the pair into the history.
        Says whether it repainted. */
    bool tick (double nowMs);

    const ActivityHistory& getHistory() const noexcept { return history; }

    /** The threshold the view draws. */
    float getCachedThreshold() const noexcept { return cachedThreshold; }

    /** The areas of a view of these bounds: the inner area inside the 12-px margin, and the plot,
        the inner area less the 26-px gutter on the left that holds the labels. */
    static ko::gui::DisplayAreas layoutFor (juce::Rectangle<float> bounds) noexcept
    {
        return ko::gui::displayAreas (bounds);
    }

    /** The y of a gain in dB: 0 dB on the plot's top edge, -80 dB and below 2 px above its bottom. */
    static float levelToY (const juce::Rectangle<float>& plot, float levelDb) noexcept;

    /** One label of the left gutter, centred on y. */
    struct GutterLabel
    {
        juce::String text;
        float y;
    };

    /** The labels the gutter shows for a threshold: "0", "-20", "-40" and "-60" at their grid lines,
        each left out when it lies 11 px or less from the threshold's line, then "thr" at that line. */
    static std::vector<GutterLabel> gutterLabels (const juce::Rectangle<float>& plot, float thresholdDb);

    /** The threshold chip at the plot's bottom right. */
    static juce::Rectangle<float> chipBounds (const juce::Rectangle<float>& plot) noexcept;

    /** The curve of the history across the plot, oldest entry on the left. */
    static juce::Path historyPath (const juce::Rectangle<float>& plot, const ActivityHistory& history);

    /** The gains of the grid lines, top first. */
    static constexpr float gridLevelsDb[] { 0.0f, -20.0f, -40.0f, -60.0f };

private:
    void timerCallback() override;
    void drawGutterLabel (juce::Graphics& g, const juce::String& text, float y) const;
    void drawThresholdChip (juce::Graphics& g, const juce::Rectangle<float>& plot) const;

    std::atomic<float>* const minGainDb;
    const ko::gui::Theme theme;
    ko::gui::DropShadow shadow;
    ko::gui::CachedLayer staticLayer;
    ko::gui::CachedLayer chipLayer;
    std::atomic<float>* thresholdValue = nullptr;
    float cachedThreshold = 0.0f;
    ActivityHistory history;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GateActivityView)
};

} // namespace ko::plugins::kogate
