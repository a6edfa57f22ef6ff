#pragma once

#include "gui/CachedLayer.h"
#include "gui/DropShadow.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

namespace ko::gui
{

/** How much a dynamics processor reduces the gain: a four-second history of the reduction hanging down
    from the top of a plot with scale lines at -3, -6 and -12 dB, a "gr" bar with the present
    reduction, and a "max" pill with the deepest reduction since the user last clicked the meter.

    It reads the processor's gain-reduction pair: entry 0, the lowest gain since the meter last took it,
    is exchanged with 0 every 33 ms; entry 1, the lowest gain since the last reset, is shown in the pill
    and reset to 0 by a click. Message thread only; the pair must outlive the meter. */
class GainReductionMeter : public juce::Component, private juce::Timer
{
public:
    /** The shown reduction and its history: plain state that the timer ticks move. */
    struct Display
    {
        static constexpr int historySize = 200;      // four seconds
        static constexpr float pushInterval = 0.02f; // seconds per history slot
        static constexpr float recoveryDbPerSecond = 40.0f;
        static constexpr int repaintsAfterIdle = 200; // pushing ticks that still scroll an ended reduction

        /** Pushing ticks since the shown reduction was last deeper than 0.05 dB; it starts far beyond
            repaintsAfterIdle, so a meter that never sees a reduction never repaints, and it stops at
            the largest int instead of wrapping round into repainting again. */
        int idleTicks = 1000000;
        std::array<float, historySize> history {};
        int writeIndex = 0; // the next slot to write, which holds the oldest value
        float displayDb = 0.0f;
        float lastPaintedDb = 0.0f;
        float pushAccumulator = 0.0f;

        /** Moves the display dt seconds on with the newest lowest gain (dB, 0 or below): the display
            follows a deeper reduction at once and recovers at 40 dB per second; every 20 ms gathered
            pushes it into the history. True when the meter is to repaint: the display moved by more
            than 0.05 dB, or the history scrolled while a reduction shows or for 200 pushing ticks
            after. */
        bool advance (float dt, float newestDb) noexcept;

        /** History slot j counted from the oldest (0) to the newest (historySize - 1). */
        float historyAt (int j) const noexcept;
    };

    /** Where the parts of a meter lie, from its size. */
    struct Layout
    {
        juce::Rectangle<float> plot;
        juce::Rectangle<float> column;  // the bar's back, below which its caption sits
        juce::Rectangle<float> caption; // "gr"
        juce::Point<float> pill;        // top left of the "max" pill
    };

    /** Full scale when no usable range is given. */
    static constexpr float defaultRangeDb = -24.0f;

    /** The meter on entry 0 of the pair (entry 1 follows it), with the reduction shown at full scale
        (negative dB; -0.5 and above, or not finite, gives -24). Starts its 33 ms timer. */
    GainReductionMeter (std::atomic<float>* source, const Theme& theme, float rangeDb);
    ~GainReductionMeter() override;

    /** Any button: resets the running lowest gain (entry 1) to 0. History and display stay. */
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    /** One timer tick at nowMs (milliseconds on juce::Time's high-resolution counter): takes entry 0,
        moves the display and repaints when the display asks for it. */
    void tick (double nowMs);

    float getRangeDb() const noexcept { return rangeDb; }
    const Display& getDisplay() const noexcept { return display; }

    static Layout layoutFor (float width, float height) noexcept;

    /** How far down an area of the height a gain lies: 0 at 0 dB, the full height at rangeDb and
        beyond. */
    static float depthOf (float gainDb, float rangeDb, float height) noexcept;

    /** The pill's text for a lowest gain: one decimal and " dB" ("-7.3 dB"). */
    static juce::String maxText (float gainDb);

private:
    void timerCallback() override;
    void paintStaticLayer (juce::Graphics& g, const Layout& layout);
    float scaleLineY (float db, const juce::Rectangle<float>& plot) const noexcept;
    static juce::Rectangle<int> scaleLabelBox (float lineY) noexcept;
    static juce::Rectangle<int> pillArea (const Layout& layout) noexcept;
    static juce::Rectangle<int> columnArea (const Layout& layout) noexcept;
    void paintPill (juce::Graphics& g, const Layout& layout) const;
    void paintHistory (juce::Graphics& g, const juce::Rectangle<float>& plot);

    /** Takes entry 1 for the pill, making its text anew when it changed. */
    void takeLowestGain();

    /** Asks for a repaint of what the tick moved: the bar's column when it may show another reduction than
        the present one, and around the history slots that may show other values than theirs, from the
        plot's top down to the deepest of those and theirs (the rest of the plot keeps its pixels). */
    void repaintMovingParts (const Layout& layout);
    void repaintChangedHistory (const Layout& layout);

    /** The reductions (dB) a moving part's pixels may show. */
    struct ShownRange
    {
        float lowestDb = 0.0f;
        float highestDb = 0.0f;

        bool isOnly (float db) const noexcept { return lowestDb == db && highestDb == db; }
        void include (float db) noexcept;
    };

    std::atomic<float>* source;
    Theme theme;
    float rangeDb;
    DropShadow shadow;
    CachedLayer staticLayer;
    CachedLayer pillLayer;
    juce::String pillText { maxText (0.0f) };          // what pillLayer shows
    float pillGainDb = 0.0f;                           // the lowest gain pillText was made from
    float requestedLowestDb = 0.0f;                    // entry 1 when a tick last looked at it
    juce::String requestedPillText { maxText (0.0f) }; // what the last asked-for repaint of the pill shows
    Display display;

    // What the bar's and the history's pixels may show: what the last repaint asked for paints there, and
    // what every paint since drew, whether the meter asked for it or not (a tooltip box hiding over it, an
    // expose), over the whole part or some of it.
    std::array<ShownRange, Display::historySize> shownHistory {}; // oldest first
    ShownRange shownDisplay;
    double lastTickMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainReductionMeter)
};

} // namespace ko::gui
