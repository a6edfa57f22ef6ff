#pragma once

#include "core/dsp/MeterSource.h"
#include "gui/CachedLayer.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace ko::gui
{

/** A vertical peak and RMS meter of one or two channels on a -60..0 dB scale: the RMS level as a fill
    in three colour zones, the peak as a line, a peak-hold line, ticks at -12 and -36 dB with their
    labels, a clip strip on top and a caption at the bottom.

    Every 33 ms it takes the newest readings from the processor's MeterSource (exchanging them with 0,
    so no block is missed or counted twice) and moves its display by its own ballistics; it repaints
    only when a peak or RMS level moved visibly. A click clears the clip strip and the holds. Message
    thread only; the source must outlive the meter. */
class LevelMeter : public juce::Component, private juce::Timer
{
public:
    /** The bottom of the scale, in dB: quieter readings and the start of every display. */
    static constexpr float floorDb = -60.0f;

    /** What one bar shows, in dB, and when its hold was last raised. */
    struct ChannelDisplay
    {
        float peakDb = floorDb;
        float rmsDb = floorDb;
        float holdDb = floorDb;
        double holdTimeMs = 0.0;

        /** Moves the bar toward new readings (dB) at nowMs after dt seconds: peak and RMS jump up at
            once and fall at 30 and 24 dB per second; the hold follows a new peak and, 1.5 s after its
            last rise, falls at 30 dB per second. True when peak or RMS moved by more than 0.05 dB. */
        bool advance (float peakInDb, float rmsInDb, double nowMs, float dt) noexcept;
    };

    /** Where the parts of a meter lie, from its size, bar count and caption. */
    struct Layout
    {
        juce::Rectangle<float> clipStrip;
        juce::Rectangle<float> caption; // empty without a label
        float top = 0.0f;               // the bars span top..bottom
        float bottom = 0.0f;
        float barWidth = 0.0f;

        float barX (int bar) const noexcept { return static_cast<float> (bar) * (barWidth + 3.0f); }
        float barHeight() const noexcept { return bottom - top; }

        /** The y of a level on the bars; levels beyond -60..0 dB stay at the ends. */
        float levelY (float db) const noexcept;
    };

    /** One scale label: its level and box; drawn is false when it would touch the label above it. */
    struct ScaleLabel
    {
        int db = 0;
        juce::Rectangle<int> box;
        bool drawn = false;
    };

    /** The meter on the source, with 1 or 2 bars (other counts are limited to that) and a caption
        (none when empty). Starts its 33 ms timer. */
    LevelMeter (core::MeterSource& source, const Theme& theme, int channels, juce::String label);
    ~LevelMeter() override;

    /** Any button: clears the source's clip flag and both holds. Peak and RMS levels stay. */
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    /** One timer tick at nowMs (milliseconds on juce::Time's high-resolution counter): takes the
        readings, moves the bars and repaints when they moved. */
    void tick (double nowMs);

    int getNumChannels() const noexcept { return channels; }
    const juce::String& getLabel() const noexcept { return label; }
    const ChannelDisplay& getChannelDisplay (int channel) const noexcept;

    /** A linear reading in dB on the meter's scale: 0 or less (and NaN) reads -60 dB. An infinite
        reading counts as 0 dB so that it cannot hold the bar at the top for ever. */
    static float readingDb (float level) noexcept;

    static Layout layoutFor (float width, float height, int channels, bool hasCaption) noexcept;

    /** "0" under the top of the bars, then "-12" and "-36", each in a box of the given width ending
        one pixel above its tick; a label whose box would touch the last drawn one is left out. */
    static std::array<ScaleLabel, 3> scaleLabelsFor (const Layout& layout, int width) noexcept;

private:
    void timerCallback() override;
    void paintStaticLayer (juce::Graphics& g, const Layout& layout) const;

    /** The levels (dB) whose lines and fill edges a bar's pixels may show. */
    struct ShownLevels
    {
        float lowestDb = floorDb;
        float highestDb = floorDb;

        static ShownLevels of (const ChannelDisplay& bar) noexcept;
        void include (const ChannelDisplay& bar) noexcept;
    };

    /** Asks for a repaint of the bars between every level they may show and where they are now. */
    void repaintMovedBars();

    core::MeterSource* source;
    Theme theme;
    int channels;
    juce::String label;
    std::array<ChannelDisplay, 2> display;

    // What each bar's pixels may show: the levels its last asked-for repaint paints, and those of every
    // paint since, whether the meter asked for it or not (a tooltip box hiding over it, an expose), over
    // the whole bar or a part of it.
    std::array<ShownLevels, 2> shown;
    bool shownClip = false;
    CachedLayer staticLayer;
    double lastTickMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

} // namespace ko::gui
