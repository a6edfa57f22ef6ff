#pragma once

#include "core/StateManager.h"
#include "core/dsp/StateVariableFilter.h"
#include "gui/DisplayGeometry.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace ko::plugins::koeq
{

/** The equaliser's summed magnitude response over 20 Hz to 20 kHz on a logarithmic axis and a
    +-15 dB scale, with grid lines at +6, 0 and -6 dB and ticks at 100 Hz, 1 kHz and 10 kHz.

    It never touches the processor's filters: it keeps four display filters of its own, designed by
    the processor's rules from the same parameter values at the processor's sample rate, and asks
    them for their exact magnitude response, so the curve is what the audio path does at the rate it
    runs at. A 100 ms timer polls the five values and the rate; the view redraws when a value moved
    by more than 0.01 or the rate changed. No mouse handling and no children. */
class EqCurveView : public juce::Component, public juce::Timer
{
public:
    /** Binds the five parameters on the processor's tree and follows the processor's published
        sample rate (the processor's preparedSampleRate, which outlives the view; 0 until it is
        prepared, and until then the view works at defaultSampleRate). Starts polling. */
    EqCurveView (ko::core::StateManager& stateManager, const std::atomic<double>& processorSampleRate,
                 const ko::gui::Theme& theme);
    ~EqCurveView() override;

    void paint (juce::Graphics& g) override;

    /** The poll the timer runs: when the processor's rate changed, the display filters move to it;
        when it changed or any value moved by more than 0.01 since the last update, they are
        redesigned and the view repaints. Says whether it repainted. */
    bool poll();

    /** The rate the display filters work at before the processor has published one. */
    static constexpr double defaultSampleRate = 48000.0;

    /** The rate the display filters work at now. */
    double getDisplaySampleRate() const noexcept { return displaySampleRate; }

    /** The level in dB that the curve shows at a frequency, before clamping to the scale: the sum of
        the display filters' magnitudes, the high-pass only while it is on. */
    float responseDb (float frequencyHz) const noexcept;

    /** The areas of a view of these bounds: the inner area inside the 12-px margin, and the graph
        (the plot), the inner area less the 26-px dB gutter on the left and the 16-px frequency scale
        below. */
    static ko::gui::DisplayAreas layoutFor (juce::Rectangle<float> bounds) noexcept
    {
        return ko::gui::displayAreas (bounds, 16.0f);
    }

    /** The y of a level: +15 dB on the graph's top edge, -15 dB on its bottom edge, clamped there. */
    static float levelToY (const juce::Rectangle<float>& graph, float levelDb) noexcept;

    /** The frequency of column i of n: 20 Hz at 0, 20 kHz at n, evenly spaced in log frequency. */
    static float frequencyAt (int column, int columns) noexcept;

    /** The x of a frequency on the same logarithmic axis. */
    static float frequencyToX (const juce::Rectangle<float>& graph, float frequencyHz) noexcept;

    /** The curve across the graph, one point per pixel column; empty when the graph is under 1 px
        wide. */
    juce::Path curvePath (const juce::Rectangle<float>& graph) const;

    /** A grid line's level and its label. */
    struct GridLine
    {
        float levelDb;
        const char* label;
    };

    static constexpr GridLine gridLines[] { { 6.0f, "+6" }, { 0.0f, "0" }, { -6.0f, "-6" } };

    /** A tick of the frequency scale and its label. */
    struct FrequencyTick
    {
        float frequencyHz;
        const char* label;
    };

    static constexpr FrequencyTick frequencyTicks[] { { 100.0f, "100" }, { 1000.0f, "1k" }, { 10000.0f, "10k" } };

private:
    /** The five parameter values in their units. */
    struct Values
    {
        float hpf, lowGain, midGain, midFreq, highGain;
    };

    void timerCallback() override;
    Values readValues() const noexcept;
    double publishedSampleRate() const noexcept;
    void prepareFilters (double sampleRate);
    void updateFilters (const Values& values) noexcept;
    void drawGrid (juce::Graphics& g, const ko::gui::DisplayAreas& layout) const;
    void drawFrequencyScale (juce::Graphics& g, const juce::Rectangle<float>& graph) const;

    ko::core::StateManager& stateManager;
    const std::atomic<double>& processorSampleRate;
    const ko::gui::Theme theme;
    std::atomic<float>* hpfValue = nullptr;
    std::atomic<float>* lowGainValue = nullptr;
    std::atomic<float>* midGainValue = nullptr;
    std::atomic<float>* midFreqValue = nullptr;
    std::atomic<float>* highGainValue = nullptr;

    ko::core::StateVariableFilter hpfFilter;
    ko::core::StateVariableFilter lowShelfFilter;
    ko::core::StateVariableFilter bellFilter;
    ko::core::StateVariableFilter highShelfFilter;
    bool hpfActive = false;
    double displaySampleRate = 0.0;

    // Outside every parameter's range, so that the first poll always counts as a change.
    Values cached { -1.0f, -1000.0f, -1000.0f, -1.0f, -1000.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqCurveView)
};

} // namespace ko::plugins::koeq
