// The gate activity view: its display ballistics and history with injected time, the idle counter,
// taking the gate's gain from the pair, the threshold's redraw rule, the layout and gutter labels,
// and renderings for a look by eye.

#include "plugins/KoGate/GateActivityView.h"
#include "GuiTestSupport.h"
#include "plugins/KoGate/Processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using ko::plugins::kogate::ActivityHistory;
using ko::plugins::kogate::GateActivityView;
using namespace ko::tests::gui;

const ko::gui::Theme theme (juce::Colour (0xFF5F7A1E));

/** Drives a history with ticks of a fixed length from time 0. */
struct Clock
{
    explicit Clock (ActivityHistory& h, double tick = 33.0)
        : history (h)
        , tickMs (tick)
    {
    }

    /** One tick with that lowest gain; says whether it would repaint. */
    bool tick (float gainDb)
    {
        now += tickMs;
        return history.advance (now, gainDb);
    }

    /** Ticks until the time has advanced by at least that long. */
    void run (double milliseconds, float gainDb)
    {
        const double end = now + milliseconds;
        while (now < end)
            tick (gainDb);
    }

    ActivityHistory& history;
    double tickMs;
    double now = 0.0;
};

std::vector<float> entriesOf (const ActivityHistory& history)
{
    std::vector<float> entries;
    for (int i = 0; i < ActivityHistory::size; ++i)
        entries.push_back (history.entry (i));
    return entries;
}

TEST (ActivityHistory, OpennessIsOneAtZeroDbAndZeroAtMinus80AndBelow)
{
    EXPECT_FLOAT_EQ (ActivityHistory::opennessOf (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (ActivityHistory::opennessOf (-40.0f), 0.5f);
    EXPECT_FLOAT_EQ (ActivityHistory::opennessOf (-80.0f), 0.0f);
    EXPECT_FLOAT_EQ (ActivityHistory::opennessOf (-100.0f), 0.0f);
    EXPECT_FLOAT_EQ (ActivityHistory::opennessOf (3.0f), 1.0f);
}

TEST (ActivityHistory, RisesAt320DbPerSecondAndFallsAtOnce)
{
    ActivityHistory history (0.0);
    EXPECT_FLOAT_EQ (history.getDisplayDb(), -80.0f);
    EXPECT_EQ (entriesOf (history), std::vector<float> (ActivityHistory::size, 0.0f)) << "starts all closed";

    // A gate that opens fully at once: 8 dB per 25-ms tick, 0 dB after 250 ms.
    Clock clock (history, 25.0);
    for (int i = 1; i <= 9; ++i)
    {
        clock.tick (0.0f);
        EXPECT_NEAR (history.getDisplayDb(), -80.0f + 8.0f * static_cast<float> (i), 1.0e-4f) << "tick " << i;
    }
    clock.tick (0.0f);
    EXPECT_EQ (history.getDisplayDb(), 0.0f);

    // Closing falls to the new gain in one tick.
    clock.tick (-65.0f);
    EXPECT_EQ (history.getDisplayDb(), -65.0f);

    // A gain above the display is not reached at once: the display keeps rising at its pace.
    clock.tick (0.0f);
    EXPECT_NEAR (history.getDisplayDb(), -57.0f, 1.0e-4f);
}

TEST (ActivityHistory, AnOpeningLeavesAboutTwelvePartlyOpenEntries)
{
    ActivityHistory history (0.0);
    Clock clock (history);
    clock.run (300.0, 0.0f);

    const auto entries = entriesOf (history);
    const auto partlyOpen =
        std::count_if (entries.begin(), entries.end(), [] (float e) { return e > 0.0f && e < 1.0f; });
    EXPECT_GE (partlyOpen, 11);
    EXPECT_LE (partlyOpen, 13);
    EXPECT_EQ (entries.back(), 1.0f) << "the newest entry is open";

    // Each entry is the openness when it was pushed: rising, oldest first.
    EXPECT_TRUE (std::is_sorted (entries.begin(), entries.end()));
}

TEST (ActivityHistory, KeepsOneEntryPer20MsForFourSeconds)
{
    ActivityHistory history (0.0);
    Clock clock (history, 20.0);

    const auto halfOpenEntries = [&history]
    {
        const auto entries = entriesOf (history);
        return std::count (entries.begin(), entries.end(), 0.5f);
    };

    // The display falls at once, so each stretch is exact: 50 entries half open, then 150 closed.
    clock.run (1000.0, 0.0f);
    clock.run (1000.0, -40.0f);
    clock.run (3000.0, -80.0f);

    EXPECT_EQ (halfOpenEntries(), 50);
    EXPECT_FLOAT_EQ (history.entry (0), 0.5f) << "the oldest entry is four seconds old";
    EXPECT_EQ (history.entry (ActivityHistory::size - 1), 0.0f);

    clock.tick (-80.0f);
    EXPECT_EQ (halfOpenEntries(), 49) << "one more entry pushes the oldest out";
}

TEST (ActivityHistory, ATickAfterAStallCountsAs100MsAndPushesAtMostFiveEntries)
{
    ActivityHistory history (0.0);
    Clock clock (history);
    clock.run (5000.0, -80.0f); // closed throughout: every entry 0
    ASSERT_EQ (entriesOf (history), std::vector<float> (ActivityHistory::size, 0.0f));

    clock.now += 2000.0;
    clock.tick (0.0f);

    // 100 ms of rise: 32 dB up from -80.
    EXPECT_NEAR (history.getDisplayDb(), -48.0f, 1.0e-3f);
    const auto entries = entriesOf (history);
    const auto pushed = std::count_if (entries.begin(), entries.end(), [] (float e) { return e > 0.0f; });
    EXPECT_GE (pushed, 4);
    EXPECT_LE (pushed, 5);

    // A clock that runs backwards counts as 1 ms.
    const float before = history.getDisplayDb();
    history.advance (clock.now - 500.0, 0.0f);
    EXPECT_NEAR (history.getDisplayDb(), before + 0.32f, 1.0e-4f);
}

TEST (ActivityHistory, RepaintsOnVisibleChangesThenFor200PushingTicksThenFallsSilent)
{
    ActivityHistory history (0.0);
    Clock clock (history, 10.0);

    // A new history does not repaint until the openness first moves.
    for (int i = 0; i < 300; ++i)
        EXPECT_FALSE (clock.tick (-80.0f));
    EXPECT_EQ (history.getIdleTicks(), ActivityHistory::idleTicksLimit);

    // Opening moves it: every tick repaints while it rises.
    for (int i = 0; i < 24; ++i)
        EXPECT_TRUE (clock.tick (0.0f)) << "tick " << i;
    clock.run (50.0, 0.0f);
    EXPECT_EQ (history.getDisplayDb(), 0.0f);
    const int idleWhenOpen = history.getIdleTicks();
    EXPECT_LT (idleWhenOpen, 5);

    // Steady: 200 ticks that push an entry repaint; ticks that push none (every other one at 10 ms)
    // neither repaint nor count.
    int repaints = 0, ticks = 0;
    while (history.getIdleTicks() < ActivityHistory::idleTicksRepainted)
    {
        repaints += clock.tick (0.0f) ? 1 : 0;
        ++ticks;
    }
    EXPECT_EQ (repaints, ActivityHistory::idleTicksRepainted - idleWhenOpen);
    EXPECT_NEAR (ticks, 2 * (ActivityHistory::idleTicksRepainted - idleWhenOpen), 2);

    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE (clock.tick (0.0f));

    // A small wobble (under 0.004 of openness, 0.32 dB) does not wake it; a larger move does.
    EXPECT_FALSE (clock.tick (-0.25f));
    EXPECT_TRUE (clock.tick (-1.0f));
    EXPECT_EQ (history.getIdleTicks(), 0);
}

TEST (ActivityHistory, TheIdleCounterStopsAtItsLimitInsteadOfWrappingRound)
{
    ActivityHistory history (0.0);
    Clock clock (history, 20.0); // every tick pushes one entry

    clock.run (300.0, 0.0f);
    ASSERT_LT (history.getIdleTicks(), ActivityHistory::idleTicksRepainted);

    for (int i = 0; i < ActivityHistory::idleTicksLimit + 1000; ++i)
        clock.tick (0.0f);

    EXPECT_EQ (history.getIdleTicks(), ActivityHistory::idleTicksLimit);
    EXPECT_FALSE (clock.tick (0.0f));
    EXPECT_EQ (history.getIdleTicks(), ActivityHistory::idleTicksLimit);
}

TEST (ActivityHistory, IgnoresANonFiniteGain)
{
    ActivityHistory history (0.0);
    Clock clock (history);
    clock.tick (std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (std::isfinite (history.getDisplayDb()));

    clock.tick (-std::numeric_limits<float>::infinity());
    EXPECT_TRUE (std::isfinite (history.getDisplayDb()));
    clock.run (1000.0, 0.0f);
    EXPECT_EQ (history.getDisplayDb(), 0.0f) << "the display recovers";
}

/** The view on a gate processor's pair and tree, at the editor's size, ticked from now on. */
struct ViewRig
{
    ViewRig() { view.setSize (412, 200); }

    /** Ticks 100 ms apart (each counts as 100 ms), with the gain the audio thread left in the pair. */
    bool tick (float gainDb)
    {
        processor.minGainDb[0].store (gainDb);
        now += 100.0;
        return view.tick (now);
    }

    void setThreshold (float value)
    {
        processor.getStateManager().apvts.getRawParameterValue ("threshold")->store (value);
    }

    ko::plugins::kogate::Processor processor;
    GateActivityView view { processor.minGainDb, processor.getStateManager(), theme };
    double now = juce::Time::getMillisecondCounterHiRes();
};

TEST (GateActivityView, TakesTheGatesGainFromThePairOnEachTick)
{
    ViewRig rig;
    EXPECT_EQ (rig.view.getTimerInterval(), 33);

    // A processor that does not run leaves the pair at 0: the display rises to open.
    for (int i = 0; i < 3; ++i)
        rig.view.tick (rig.now += 100.0);
    EXPECT_EQ (rig.view.getHistory().getDisplayDb(), 0.0f);

    rig.tick (-30.0f);
    EXPECT_EQ (rig.view.getHistory().getDisplayDb(), -30.0f);
    EXPECT_EQ (rig.processor.minGainDb[0].load(), 0.0f) << "taken by exchange with 0";
    EXPECT_EQ (rig.processor.minGainDb[1].load(), 0.0f) << "the second value is not the view's";

    // Each block's gain is seen by one tick only: without a new block the display rises 32 dB.
    rig.tick (-60.0f);
    rig.view.tick (rig.now += 100.0);
    EXPECT_NEAR (rig.view.getHistory().getDisplayDb(), -28.0f, 1.0e-3f);
}

TEST (GateActivityView, RedrawsTheThresholdOnlyWhenItMovedByMoreThan005Db)
{
    ViewRig rig;
    EXPECT_EQ (rig.view.getCachedThreshold(), -40.0f) << "the value at construction";

    // Keep the gate closed so that only the threshold can ask for a repaint.
    rig.tick (-80.0f);
    EXPECT_FALSE (rig.tick (-80.0f));

    rig.setThreshold (-40.0f - 0.046875f); // 3/64, exact in binary
    EXPECT_FALSE (rig.tick (-80.0f));
    EXPECT_EQ (rig.view.getCachedThreshold(), -40.0f);

    rig.setThreshold (-40.0f - 0.0625f);
    EXPECT_TRUE (rig.tick (-80.0f));
    EXPECT_EQ (rig.view.getCachedThreshold(), -40.0625f);
}

TEST (GateActivityView, LaysOutItsScaleFrom0DbAtTheTopToMinus80Near2PxAboveTheBottom)
{
    const auto layout = GateActivityView::layoutFor ({ 0.0f, 0.0f, 412.0f, 200.0f });
    EXPECT_EQ (layout.inner, juce::Rectangle<float> (12.0f, 12.0f, 388.0f, 176.0f));
    const auto& plot = layout.plot;
    EXPECT_EQ (plot, juce::Rectangle<float> (38.0f, 12.0f, 362.0f, 176.0f));

    EXPECT_FLOAT_EQ (GateActivityView::levelToY (plot, 0.0f), 12.0f);
    EXPECT_FLOAT_EQ (GateActivityView::levelToY (plot, -20.0f), 55.5f);
    EXPECT_FLOAT_EQ (GateActivityView::levelToY (plot, -40.0f), 99.0f);
    EXPECT_FLOAT_EQ (GateActivityView::levelToY (plot, -80.0f), 186.0f);
    EXPECT_FLOAT_EQ (GateActivityView::levelToY (plot, -120.0f), 186.0f);
    EXPECT_FLOAT_EQ (GateActivityView::levelToY (plot, 6.0f), 12.0f);

    EXPECT_EQ (GateActivityView::chipBounds (plot), juce::Rectangle<float> (332.0f, 164.0f, 64.0f, 20.0f));
}

TEST (GateActivityView, DrawsTheHistoryFromTheBottomLineToThePlotsTop)
{
    const juce::Rectangle<float> plot (38.0f, 12.0f, 362.0f, 176.0f);

    // Closed at -80 dB, half open at -40 dB (where a -40 dB threshold's line lies), fully open.
    for (const auto& [gainDb, y] : { std::pair { -80.0f, 186.0f }, { -40.0f, 99.0f }, { 0.0f, 12.0f } })
    {
        ActivityHistory history (0.0);
        Clock clock (history, 20.0);
        clock.run (5000.0, gainDb);

        const auto path = GateActivityView::historyPath (plot, history);
        juce::Path::Iterator it (path);
        int points = 0;
        while (it.next())
        {
            EXPECT_FLOAT_EQ (it.y1, y) << gainDb << " dB";
            EXPECT_NEAR (it.x1, 38.0f + static_cast<float> (points) * 362.0f / 199.0f, 1.0e-3f);
            ++points;
        }
        EXPECT_EQ (points, ActivityHistory::size);
    }
}

std::vector<juce::String> labelTexts (float thresholdDb)
{
    std::vector<juce::String> texts;
    for (const auto& label : GateActivityView::gutterLabels ({ 38.0f, 12.0f, 362.0f, 176.0f }, thresholdDb))
        texts.push_back (label.text);
    return texts;
}

TEST (GateActivityView, LeavesOutAGridLabelWithin11PxOfTheThresholdForThr)
{
    using Texts = std::vector<juce::String>;

    EXPECT_EQ (labelTexts (-30.0f), (Texts { "0", "-20", "-40", "-60", "thr" }));
    EXPECT_EQ (labelTexts (-20.0f), (Texts { "0", "-40", "-60", "thr" }));

    // 11 px are 5.06 dB on this scale.
    EXPECT_EQ (labelTexts (-5.0f), (Texts { "-20", "-40", "-60", "thr" }));
    EXPECT_EQ (labelTexts (-5.1f), (Texts { "0", "-20", "-40", "-60", "thr" }));
    EXPECT_EQ (labelTexts (-65.0f), (Texts { "0", "-20", "-40", "thr" }));
    EXPECT_EQ (labelTexts (-80.0f), (Texts { "0", "-20", "-40", "-60", "thr" }));

    // "thr" sits on the threshold's line, at -80 dB for anything below.
    const auto labels = GateActivityView::gutterLabels ({ 38.0f, 12.0f, 362.0f, 176.0f }, -100.0f);
    EXPECT_FLOAT_EQ (labels.back().y, 186.0f);
    EXPECT_FLOAT_EQ (GateActivityView::gutterLabels ({ 38.0f, 12.0f, 362.0f, 176.0f }, -20.0f).back().y, 55.5f);
}

TEST (GateActivityView, PaintsGridLinesTheThresholdAndTheClosedGatesLine)
{
    ViewRig rig;
    rig.setThreshold (-30.0f);
    for (int i = 0; i < 60; ++i)
        rig.tick (-80.0f);

    const auto image = snapshotOf (rig.view);
    const auto panel = theme.displayBackground;

    // Grid rows at 12, 55.5 (rows 55 and 56), 99 and 142.5, the threshold's at 77.25: all over the
    // bare panel above the closed gate's line.
    for (const int row : { 12, 55, 77, 99, 142 })
        EXPECT_FALSE (coloursNear (image.getPixelAt (200, row), panel, 4)) << "row " << row;
    EXPECT_TRUE (pixelIs (image, 200, 120, panel, 1));

    // The closed gate's curve, stroked on the line 2 px above the plot's bottom.
    EXPECT_TRUE (pixelIs (image, 200, 186, theme.curveStroke, 40));

    // Labels in the gutter (12, y - 5, 21, 10): "thr" at the threshold's line.
    for (const int y : { 55, 77, 99, 142 })
    {
        const auto text = textOverFill (image, { 12, y - 5, 21, 10 }, panel, theme.textSecondary);
        EXPECT_GT (text.textPixels, 8) << "label at " << y;
        EXPECT_LE (text.ink.getRight(), 33);
    }
}

TEST (GateActivityView, RendersForALookByEye)
{
    ViewRig rig;
    rig.setThreshold (-50.0f);

    // Four seconds of a gate that opens on hits and closes between them, each hit a little different:
    // open for 150 to 300 ms, then a release of 200 ms down to the range.
    for (int i = 0; i < 160; ++i)
    {
        const int phase = i % 40;
        const int open = 6 + (i / 40) * 2;
        const float gain = phase < open       ? 0.0f
                           : phase < open + 8 ? -10.0f * static_cast<float> (phase - open + 1)
                                              : -80.0f;
        rig.processor.minGainDb[0].store (gain);
        rig.view.tick (rig.now += 25.0);
    }

    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = rig.view.createComponentSnapshot (rig.view.getLocalBounds(), true, scale);
        EXPECT_EQ (image.getWidth(), juce::roundToInt (412 * scale));
        EXPECT_TRUE (writeScreenshot (image, "GateActivityView@" + juce::String (juce::roundToInt (scale)) + "x"));
    }
}

} // namespace
