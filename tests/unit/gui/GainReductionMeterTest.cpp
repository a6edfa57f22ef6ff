#include "gui/GainReductionMeter.h"
#include "core/dsp/AtomicExtremes.h"
#include "gui/ko_Typography.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace
{
using ko::gui::GainReductionMeter;
using ko::gui::Theme;
using namespace ko::tests::gui;
using Display = GainReductionMeter::Display;

const Theme theme (juce::Colour (0xFFC98418));

/** A meter of the compressor's size on its own gain-reduction pair, with a clock the test moves. */
struct MeterRig
{
    explicit MeterRig (float rangeDb = -24.0f)
        : meter (pair, theme, rangeDb)
    {
        meter.setSize (300, 190);
        meter.tick (nowMs);
    }

    /** Lowers both entries as a processed block with this lowest gain does. */
    void reduce (float gainDb)
    {
        ko::core::lowerTo (pair[0], gainDb);
        ko::core::lowerTo (pair[1], gainDb);
    }

    void tickAfter (double ms)
    {
        nowMs += ms;
        meter.tick (nowMs);
    }

    const Display& display() const { return meter.getDisplay(); }

    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    std::atomic<float> pair[2] { 0.0f, 0.0f };
    double nowMs = juce::Time::getMillisecondCounterHiRes(); // before the meter's own clock: the first tick counts 1 ms
    GainReductionMeter meter;
};

TEST (GainReductionMeter, TakesItsFullScaleFromTheRangeUnlessItIsNoReduction)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const std::pair<float, float> cases[] { { -24.0f, -24.0f }, { -0.6f, -0.6f },     { -48.0f, -48.0f },
                                            { -0.5f, -24.0f },  { 0.0f, -24.0f },     { 6.0f, -24.0f },
                                            { nan, -24.0f },    { -infinity, -24.0f } };
    std::atomic<float> pair[2] { 0.0f, 0.0f };

    for (const auto& [asked, range] : cases)
        EXPECT_FLOAT_EQ (GainReductionMeter (pair, theme, asked).getRangeDb(), range) << asked;
}

TEST (GainReductionMeter, ItsOwnTimerTakesTheNewestReduction)
{
    MeterRig rig;
    rig.reduce (-12.0f);
    ASSERT_TRUE (pumpUntil ([&] { return rig.pair[0].load() == 0.0f; }));
    EXPECT_LT (rig.display().displayDb, -8.0f);
    EXPECT_FLOAT_EQ (rig.pair[1].load(), -12.0f);
}

TEST (GainReductionMeter, MapsGainsOntoDepthsUpToTheRange)
{
    const struct
    {
        float gainDb, rangeDb, height, depth;
    } cases[] {
        { 0.0f, -24.0f, 170.0f, 0.0f },     { -3.0f, -24.0f, 170.0f, 21.25f },  { -12.0f, -24.0f, 170.0f, 85.0f },
        { -24.0f, -24.0f, 170.0f, 170.0f }, { -30.0f, -24.0f, 170.0f, 170.0f }, { 2.0f, -24.0f, 170.0f, 0.0f },
        { -0.3f, -0.6f, 100.0f, 50.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (GainReductionMeter::depthOf (c.gainDb, c.rangeDb, c.height), c.depth) << c.gainDb;
}

TEST (GainReductionMeter, LayoutOfPlotColumnAndPill)
{
    const struct
    {
        float width, height;
        juce::Rectangle<float> plot, column, caption;
        juce::Point<float> pill;
    } cases[] {
        // The compressor's and the de-esser's meters: the column at W - 28.
        { 300, 190, { 12, 10, 250, 170 }, { 272, 10, 16, 157 }, { 272, 167, 16, 13 }, { 162, 156 } },
        { 412, 200, { 12, 10, 362, 180 }, { 384, 10, 16, 167 }, { 384, 177, 16, 13 }, { 274, 166 } },
        // 40 wide: no plot, a 16-px column at x 12; under 24 wide: no plot and no column.
        { 40, 100, { 12, 10, 0, 80 }, { 12, 10, 16, 67 }, { 12, 77, 16, 13 }, { -88, 66 } },
        { 20, 100, { 12, 10, 0, 80 }, { 12, 10, 0, 67 }, { 12, 77, 0, 13 }, { -88, 66 } },
        { 60, 15, { 12, 10, 10, 0 }, { 32, 10, 16, 0 }, { 32, 10, 16, 0 }, { -78, -14 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto layout = GainReductionMeter::layoutFor (c.width, c.height);
        EXPECT_EQ (layout.plot, c.plot);
        EXPECT_EQ (layout.column, c.column);
        EXPECT_EQ (layout.caption, c.caption);
        EXPECT_EQ (layout.pill, c.pill);
    }
}

TEST (GainReductionMeter, FollowsADeeperReductionAtOnceAndRecoversAt40DecibelsPerSecond)
{
    MeterRig rig;
    rig.reduce (-12.0f);
    rig.tickAfter (33.0);
    EXPECT_FLOAT_EQ (rig.display().displayDb, -12.0f);
    EXPECT_FLOAT_EQ (rig.pair[0].load(), 0.0f) << "entry 0 is taken";
    EXPECT_FLOAT_EQ (rig.pair[1].load(), -12.0f) << "entry 1 is only read";

    // Back to 0 once 0.3 s have passed: 1.32 dB per 33-ms tick, so on the tenth tick.
    for (int tick = 1; tick <= 10; ++tick)
    {
        rig.tickAfter (33.0);
        EXPECT_NEAR (rig.display().displayDb, std::min (-12.0f + 1.32f * static_cast<float> (tick), 0.0f), 1.0e-4f)
            << tick;
    }
    EXPECT_FLOAT_EQ (rig.display().displayDb, 0.0f);

    // A shallower reduction while the display recovers does not hold it back.
    rig.reduce (-12.0f);
    rig.tickAfter (33.0);
    rig.reduce (-2.0f);
    rig.tickAfter (33.0);
    EXPECT_NEAR (rig.display().displayDb, -12.0f + 1.32f, 1.0e-4f);
}

TEST (GainReductionMeter, TheHistoryHoldsFourSecondsInTwentyMillisecondSlots)
{
    MeterRig rig;
    rig.reduce (-12.0f);
    rig.tickAfter (40.0); // two slots per 40-ms tick

    std::vector<float> pushed { -12.0f, -12.0f };
    for (int tick = 1; tick < 100; ++tick)
    {
        rig.tickAfter (40.0);
        const auto shown = rig.display().displayDb;
        EXPECT_NEAR (shown, std::min (-12.0f + 1.6f * static_cast<float> (tick), 0.0f), 1.0e-4f);
        pushed.insert (pushed.end(), { shown, shown });
    }

    // Four seconds after the burst its first slot is the oldest of all 200.
    ASSERT_EQ (pushed.size(), 200u);
    for (int j = 0; j < Display::historySize; ++j)
        EXPECT_FLOAT_EQ (rig.display().historyAt (j), pushed[static_cast<size_t> (j)]) << j;

    // 20 ms later it is gone, and once the recovery has passed the history reads 0 again.
    rig.tickAfter (20.0);
    EXPECT_FLOAT_EQ (rig.display().historyAt (0), -12.0f);
    EXPECT_FLOAT_EQ (rig.display().historyAt (1), pushed[2]);
    for (int tick = 0; tick < 8; ++tick)
        rig.tickAfter (40.0);
    for (int j = 0; j < Display::historySize; ++j)
        EXPECT_FLOAT_EQ (rig.display().historyAt (j), 0.0f) << j;
}

TEST (GainReductionMeter, ALongTimerGapCountsAsAHundredMillisecondsOfTheSameValue)
{
    MeterRig rig;
    rig.reduce (-12.0f);
    rig.tickAfter (2000.0);

    EXPECT_FLOAT_EQ (rig.display().displayDb, -12.0f);
    EXPECT_FLOAT_EQ (rig.display().historyAt (194), 0.0f);
    for (int j = 195; j < Display::historySize; ++j)
        EXPECT_FLOAT_EQ (rig.display().historyAt (j), -12.0f) << j;

    // Two ticks 0.2 ms apart count as 1 ms: the display recovers by 0.04 dB.
    rig.tickAfter (0.2);
    EXPECT_NEAR (rig.display().displayDb, -11.96f, 1.0e-5f);
}

TEST (GainReductionMeter, ScrollsWhileAReductionShowsAnd200PushingTicksAfterThenRests)
{
    // A display fed 20-ms ticks pushes once per tick.
    Display display;
    EXPECT_FALSE (display.advance (0.02f, 0.0f)) << "a meter that never saw a reduction does not repaint";

    EXPECT_TRUE (display.advance (0.02f, -6.0f));
    for (int tick = 0; tick < 10; ++tick)
        EXPECT_TRUE (display.advance (0.02f, -6.0f)) << "a steady reduction scrolls";

    // 6 dB recover at 0.8 dB per tick: seven ticks still show a reduction, the eighth reaches 0 and is
    // the first of the 200 pushing ticks that still repaint.
    int ticks = 0;
    while (display.displayDb < -0.05f)
    {
        EXPECT_TRUE (display.advance (0.02f, 0.0f));
        ++ticks;
    }
    EXPECT_EQ (ticks, 8);
    EXPECT_EQ (display.idleTicks, 1);

    int repaints = 0;
    for (int tick = 0; tick < 400; ++tick)
        repaints += display.advance (0.02f, 0.0f) ? 1 : 0;
    EXPECT_EQ (repaints, 199);
    EXPECT_EQ (display.idleTicks, 401);

    // Ticks without a push count nothing and repaint nothing.
    Display quiet;
    quiet.idleTicks = 150;
    EXPECT_FALSE (quiet.advance (0.01f, 0.0f));
    EXPECT_EQ (quiet.idleTicks, 150);
    EXPECT_TRUE (quiet.advance (0.01f, 0.0f));
    EXPECT_EQ (quiet.idleTicks, 151);
}

TEST (GainReductionMeter, TheIdleCounterStopsAtTheLargestIntInsteadOfWrappingIntoRepaints)
{
    Display display;
    display.idleTicks = std::numeric_limits<int>::max() - 1;

    for (int tick = 0; tick < 5; ++tick)
    {
        EXPECT_FALSE (display.advance (0.02f, 0.0f));
        EXPECT_EQ (display.idleTicks, std::numeric_limits<int>::max());
    }

    EXPECT_TRUE (display.advance (0.02f, -1.0f));
    EXPECT_EQ (display.idleTicks, 0);
}

TEST (GainReductionMeter, RepaintsOnlyWhileTheDisplayMovesOrScrolls)
{
    MeterRig rig;
    auto& repaints = countRepaintsOf (rig.meter);

    // A tick may ask for several areas: count the ticks that asked for any.
    int repaintingTicks = 0;
    const auto tick = [&]
    {
        const auto before = repaints.count;
        rig.tickAfter (33.0);
        return repaints.count > before;
    };

    for (int n = 0; n < 300; ++n)
        repaintingTicks += tick() ? 1 : 0;
    EXPECT_EQ (repaintingTicks, 0);

    rig.reduce (-12.0f);
    EXPECT_TRUE (tick());

    int ticks = 0;
    while (tick() && ticks < 1000)
        ++ticks;

    // Ten ticks of recovery, then as long as the burst scrolls through the history: 200 slots of 20 ms
    // after its last one, 121 ticks of 33 ms. The pushing ticks that follow move nothing to repaint.
    EXPECT_GE (ticks, 9 + 121);
    EXPECT_LE (ticks, 9 + 122);
    for (int j = 0; j < Display::historySize; ++j)
        EXPECT_FLOAT_EQ (rig.display().historyAt (j), 0.0f) << j;
    EXPECT_LE (rig.display().idleTicks, Display::repaintsAfterIdle) << "the display still scrolls";
    for (int n = 0; n < 300; ++n)
        repaintingTicks += tick() ? 1 : 0;
    EXPECT_EQ (repaintingTicks, 0);
}

TEST (GainReductionMeter, ThePillShowsTheLowestGainUntilAClickResetsIt)
{
    const std::pair<float, const char*> texts[] {
        { -7.3f, "-7.3 dB" }, { -12.0f, "-12.0 dB" }, { 0.0f, "0.0 dB" }, { -0.26f, "-0.3 dB" }, { -48.0f, "-48.0 dB" }
    };
    for (const auto& [gainDb, text] : texts)
        EXPECT_EQ (GainReductionMeter::maxText (gainDb), text);

    MeterRig rig;
    rig.reduce (-12.0f);
    rig.tickAfter (33.0);
    rig.reduce (-3.0f);
    const auto before = snapshotOf (rig.meter);
    const auto historyBefore = rig.display().history;

    rig.meter.mouseDown (pressOn (rig.meter, { 100.0f, 100.0f }));
    EXPECT_FLOAT_EQ (rig.pair[1].load(), 0.0f);
    EXPECT_FLOAT_EQ (rig.pair[0].load(), -3.0f) << "the next display reading stays";
    EXPECT_FLOAT_EQ (rig.display().displayDb, -12.0f);
    EXPECT_EQ (rig.display().history, historyBefore);

    // Only the pill's text changed: "-12.0 dB" became "0.0 dB".
    const auto after = snapshotOf (rig.meter);
    const auto pill = juce::Rectangle<int> (162, 156, 96, 20);
    int changedInPill = 0, changedElsewhere = 0;
    for (int y = 0; y < after.getHeight(); ++y)
        for (int x = 0; x < after.getWidth(); ++x)
            if (after.getPixelAt (x, y) != before.getPixelAt (x, y))
                ++(pill.contains (x, y) ? changedInPill : changedElsewhere);
    EXPECT_GT (changedInPill, 20);
    EXPECT_EQ (changedElsewhere, 0);

    const auto text = textOverFill (after, pill.reduced (12, 3), theme.controlFill, theme.textPrimary);
    EXPECT_GT (text.textPixels, 20);
    EXPECT_EQ (text.otherPixels, 0);
}

TEST (GainReductionMeter, DrawsTheReductionInTheColumnAndAsACurveHangingFromThePlotTop)
{
    MeterRig rig;
    const auto layout = GainReductionMeter::layoutFor (300, 190);
    const auto barInk = theme.surface.overlaidWith (theme.toggleOn.withAlpha (static_cast<juce::uint8> (0xD9)));

    // At rest: an empty plot (scale lines aside) and an empty column.
    const auto idle = snapshotOf (rig.meter);
    EXPECT_TRUE (pixelIs (idle, 100, 20, theme.displayBackground));
    EXPECT_TRUE (pixelIs (idle, 100, 150, theme.displayBackground));
    EXPECT_TRUE (pixelIs (idle, 280, 100, theme.surface));
    const auto lineY = static_cast<int> (10.0f + GainReductionMeter::depthOf (-6.0f, -24.0f, 170.0f)); // 52.5
    EXPECT_TRUE (pixelIs (idle, 100, lineY, theme.displayBackground.interpolatedWith (theme.grid, 0.5f), 2));

    // Half the range for 0.66 s: the column is filled to half its height (88.5, its -12 dB tick), the
    // newest 30-odd slots of the history to half the plot (95).
    for (int tick = 0; tick < 20; ++tick)
    {
        rig.reduce (-12.0f);
        rig.tickAfter (33.0);
    }
    const auto half = snapshotOf (rig.meter);
    const auto barBottom = 10.0f + GainReductionMeter::depthOf (-12.0f, -24.0f, layout.column.getHeight());
    EXPECT_FLOAT_EQ (barBottom, 88.5f);
    EXPECT_TRUE (pixelIs (half, 280, 20, barInk, 2));
    EXPECT_TRUE (pixelIs (half, 280, 85, barInk, 2));
    EXPECT_TRUE (pixelIs (half, 280, 91, theme.surface));
    EXPECT_FALSE (coloursNear (half.getPixelAt (240, 80), theme.displayBackground, 8)) << "the newest slots";
    EXPECT_TRUE (pixelIs (half, 240, 110, theme.displayBackground, 2)) << "below the curve";
    EXPECT_TRUE (pixelIs (half, 100, 80, theme.displayBackground, 2)) << "older slots hold no reduction";

    // Deeper than the range: everything at full depth.
    for (int tick = 0; tick < 130; ++tick)
    {
        rig.reduce (-30.0f);
        rig.tickAfter (33.0);
    }
    const auto full = snapshotOf (rig.meter);
    EXPECT_TRUE (writeScreenshot (rig.meter.createComponentSnapshot (rig.meter.getLocalBounds(), true, 2.0f),
                                  "gain-reduction-meter-full@2x"));
    EXPECT_TRUE (pixelIs (full, 280, static_cast<int> (layout.column.getBottom()) - 3, barInk, 2));
    for (const int x : { 14, 100, 259 })
        EXPECT_TRUE (coloursNear (full.getPixelAt (x, 177), theme.curveFillLow, 8)) << x;
}

TEST (GainReductionMeter, ScreenshotOfAMovingReduction)
{
    MeterRig rig;
    for (int tick = 0; tick < 120; ++tick)
    {
        const auto phase = static_cast<float> (tick) * 0.11f;
        rig.reduce (std::min (0.0f, -9.0f * std::sin (phase) - 2.0f * std::sin (3.1f * phase)));
        rig.tickAfter (33.0);
    }
    const auto image = rig.meter.createComponentSnapshot (rig.meter.getLocalBounds(), true, 2.0f);
    EXPECT_TRUE (writeScreenshot (image, "gain-reduction-meter@2x"));
    EXPECT_GT (inkOf (image), 0.0);
}

} // namespace
