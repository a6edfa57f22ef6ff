#pragma once

#include "core/StateManager.h"
#include "gui/DisplayGeometry.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace ko::plugins::kocompressor
{

/** The compressor's static transfer curve: output over input level, both -60..0 dB, for the current
    threshold and ratio with the processor's soft knee, over a dashed 1:1 line, grid lines at -20 and
    -40 dB output, a marker at the threshold and an "in/out" caption.

    It shows parameter values only, never audio: it polls threshold and ratio every 100 ms and
    repaints when either moved by more than 0.01. The curve is the processor's own (staticCurve), so
    what is drawn is what the audio goes through. No mouse handling, no children, no tooltip. */
class TransferCurveView : public juce::Component, public juce::Timer
{
public:
    /** Binds threshold and ratio on the processor's parameter tree and starts polling. */
    TransferCurveView (ko::core::StateManager& stateManager, const ko::gui::Theme& theme);
    ~TransferCurveView() override;

    void paint (juce::Graphics& g) override;

    /** The poll the timer runs: when the threshold or the ratio moved by more than 0.01 since the
        last repaint, keeps both and repaints. Says whether it repainted. */
    bool poll();

    /** The areas of a view of these bounds: the inner area inside the 12-px margin, and the plot,
        the inner area less the 26-px gutter on the left that holds the dB labels. */
    static ko::gui::DisplayAreas layoutFor (juce::Rectangle<float> bounds) noexcept
    {
        return ko::gui::displayAreas (bounds);
    }

    /** The y of an output level in dB: -60 dB on the plot's bottom edge, 0 dB on its top edge; lower
        levels lie below the plot, unclamped. */
    static float outputLevelToY (const juce::Rectangle<float>& plot, float levelDb) noexcept;

    /** The x of the threshold marker: -60 dB on the plot's left edge, 0 dB on its right edge. */
    static float thresholdToX (const juce::Rectangle<float>& plot, float thresholdDb) noexcept;

    /** The curve across the plot, one point per pixel column from -60 dB input (left edge) to 0 dB
        (right edge). Empty when the plot has no width. */
    static juce::Path curvePath (const juce::Rectangle<float>& plot, float thresholdDb, float ratio);

    /** The output levels of the grid lines, top first, with their gutter labels. */
    static constexpr float gridLevelsDb[] { -20.0f, -40.0f };

private:
    void timerCallback() override;
    void drawGutterLabel (juce::Graphics& g, float y, const juce::String& text) const;
    void drawCaption (juce::Graphics& g, const juce::Rectangle<float>& plot) const;

    ko::core::StateManager& stateManager;
    const ko::gui::Theme theme;
    std::atomic<float>* thresholdValue = nullptr;
    std::atomic<float>* ratioValue = nullptr;

    // Outside both parameters' ranges, so that the first poll always repaints.
    float lastThreshold = -1000.0f;
    float lastRatio = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransferCurveView)
};

} // namespace ko::plugins::kocompressor
