#include "gui/LevelMeter.h"
#include "core/dsp/AtomicExtremes.h"
#include "gui/ko_Typography.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using ko::gui::LevelMeter;
using ko::gui::Theme;
using namespace ko::tests::gui;

const Theme theme (juce::Colour (0xFF5F7A1E));

/** A meter of the editors' size on its own source, with a clock the test moves. */
struct MeterRig
{
    explicit MeterRig (int channels = 2, const juce::String& label = "in")
        : meter (source, theme, channels, label)
    {
        meter.setSize (36, 205);
        meter.tick (nowMs);
    }

    /** Raises the source's readings as a block with these peak and RMS levels would. */
    void feed (float peak, float rms, int channel = 0)
    {
        ko::core::raiseTo (source.peak[channel], peak);
        ko::core::raiseTo (source.rms[channel], rms);
    }

    void tickAfter (double ms)
    {
        nowMs += ms;
        meter.tick (nowMs);
    }

    const LevelMeter::ChannelDisplay& bar (int channel = 0) const { return meter.getChannelDisplay (channel); }

    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    ko::core::MeterSource source;
    double nowMs = juce::Time::getMillisecondCounterHiRes(); // before the meter's own clock: the first tick counts 1 ms
    LevelMeter meter;
};

float dbOf (float level)
{
    return 20.0f * std::log10 (level);
}

TEST (LevelMeter, ShowsOneOrTwoBarsWhateverCountItIsGiven)
{
    ko::core::MeterSource source;
    const std::pair<int, int> cases[] { { 0, 1 }, { -3, 1 }, { 1, 1 }, { 2, 2 }, { 3, 2 } };

    for (const auto& [asked, shown] : cases)
        EXPECT_EQ (LevelMeter (source, theme, asked, "in").getNumChannels(), shown) << asked;
}

TEST (LevelMeter, ItsOwnTimerTakesTheReadings)
{
    MeterRig rig;
    rig.feed (0.5f, 0.25f);
    ASSERT_TRUE (pumpUntil ([&] { return rig.source.peak[0].load() == 0.0f; }));
    EXPECT_GT (rig.bar().peakDb, dbOf (0.5f) - 3.0f);
    EXPECT_GT (rig.bar().rmsDb, dbOf (0.25f) - 3.0f);
}

TEST (LevelMeter, ReadsLinearLevelsInDecibelsFlooredAtMinus60)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // An infinite reading must not pin the bar at the top for ever.
    const std::pair<float, float> cases[] { { 0.0f, -60.0f },     { -0.5f, -60.0f },     { nan, -60.0f },
                                            { 1.0e-4f, -60.0f },  { 0.001f, -60.0f },    { 0.5f, dbOf (0.5f) },
                                            { 1.0f, 0.0f },       { 2.0f, dbOf (2.0f) }, { infinity, 0.0f },
                                            { -infinity, -60.0f } };

    for (const auto& [level, db] : cases)
        EXPECT_NEAR (LevelMeter::readingDb (level), db, 1.0e-4f) << level;
}

TEST (LevelMeter, PeakAndRmsRiseAtOnceAndFallAt30And24DecibelsPerSecond)
{
    MeterRig rig;
    rig.feed (1.0f, 0.5f);
    rig.feed (0.25f, 0.125f, 1);
    rig.tickAfter (33.0);

    EXPECT_FLOAT_EQ (rig.bar (0).peakDb, 0.0f);
    EXPECT_NEAR (rig.bar (0).rmsDb, dbOf (0.5f), 1.0e-5f);
    EXPECT_NEAR (rig.bar (1).peakDb, dbOf (0.25f), 1.0e-5f);
    EXPECT_NEAR (rig.bar (1).rmsDb, dbOf (0.125f), 1.0e-5f);
    EXPECT_FLOAT_EQ (rig.source.peak[0].load(), 0.0f) << "the reading is taken, not copied";

    for (int tick = 1; tick <= 20; ++tick)
    {
        rig.tickAfter (25.0);
        const auto seconds = 0.025f * static_cast<float> (tick);
        EXPECT_NEAR (rig.bar (0).peakDb, -30.0f * seconds, 1.0e-4f) << tick;
        EXPECT_NEAR (rig.bar (0).rmsDb, dbOf (0.5f) - 24.0f * seconds, 1.0e-4f) << tick;
        EXPECT_NEAR (rig.bar (1).peakDb, dbOf (0.25f) - 30.0f * seconds, 1.0e-4f) << tick;
    }

    // A louder reading lifts the falling bar at once; a quieter one leaves the fall alone.
    rig.feed (0.5f, 0.001f);
    rig.tickAfter (25.0);
    EXPECT_NEAR (rig.bar (0).peakDb, dbOf (0.5f), 1.0e-5f);
    EXPECT_NEAR (rig.bar (0).rmsDb, dbOf (0.5f) - 24.0f * 0.525f, 1.0e-4f);

    // Both end on the floor and stay there.
    for (int tick = 0; tick < 100; ++tick)
        rig.tickAfter (33.0);
    EXPECT_FLOAT_EQ (rig.bar (0).peakDb, -60.0f);
    EXPECT_FLOAT_EQ (rig.bar (0).rmsDb, -60.0f);
}

TEST (LevelMeter, TheHoldStaysOneAndAHalfSecondsThenFallsAt30DecibelsPerSecondToTheFloor)
{
    MeterRig rig;
    rig.feed (0.5f, 0.1f);
    rig.tickAfter (50.0);
    const auto heldAt = rig.nowMs;
    const auto held = dbOf (0.5f);
    EXPECT_NEAR (rig.bar().holdDb, held, 1.0e-5f);
    EXPECT_DOUBLE_EQ (rig.bar().holdTimeMs, heldAt);

    // 1500 ms after its rise the hold still stands, though the peak has long fallen below it.
    for (int tick = 1; tick <= 30; ++tick)
        rig.tickAfter (50.0);
    EXPECT_DOUBLE_EQ (rig.nowMs - heldAt, 1500.0);
    EXPECT_NEAR (rig.bar().holdDb, held, 1.0e-5f);
    EXPECT_NEAR (rig.bar().peakDb, held - 45.0f, 1.0e-4f);

    for (int tick = 1; tick <= 10; ++tick)
    {
        rig.tickAfter (50.0);
        EXPECT_NEAR (rig.bar().holdDb, held - 1.5f * static_cast<float> (tick), 1.0e-4f) << tick;
    }

    for (int tick = 0; tick < 60; ++tick)
        rig.tickAfter (50.0);
    EXPECT_FLOAT_EQ (rig.bar().holdDb, -60.0f);

    // A new peak raises the hold again and restarts its wait.
    rig.feed (0.1f, 0.0f);
    rig.tickAfter (50.0);
    EXPECT_NEAR (rig.bar().holdDb, -20.0f, 1.0e-5f);
    EXPECT_DOUBLE_EQ (rig.bar().holdTimeMs, rig.nowMs);
}

TEST (LevelMeter, ATickCountsAtLeastOneAndAtMostAHundredMilliseconds)
{
    const std::pair<double, float> gaps[] { { 2000.0, 0.1f }, { 100.0, 0.1f }, { 40.0, 0.04f },
                                            { 1.0, 0.001f },  { 0.2, 0.001f }, { -50.0, 0.001f } };

    for (const auto& [gapMs, countedSeconds] : gaps)
    {
        MeterRig rig;
        rig.feed (1.0f, 1.0f);
        rig.tickAfter (33.0);
        rig.tickAfter (gapMs);
        EXPECT_NEAR (rig.bar().peakDb, -30.0f * countedSeconds, 1.0e-4f) << gapMs;
        EXPECT_NEAR (rig.bar().rmsDb, -24.0f * countedSeconds, 1.0e-4f) << gapMs;
    }
}

TEST (LevelMeter, AChannelCountsAsMovedOnlyBeyondTwentiethOfADecibel)
{
    LevelMeter::ChannelDisplay bar;
    EXPECT_FALSE (bar.advance (-60.0f, -60.0f, 0.0, 0.033f)) << "at rest on the floor";
    EXPECT_TRUE (bar.advance (-30.0f, -60.0f, 10.0, 0.033f));
    EXPECT_FALSE (bar.advance (-60.0f, -60.0f, 20.0, 0.001f)) << "a 0.03 dB fall";
    EXPECT_TRUE (bar.advance (-60.0f, -60.0f, 30.0, 0.002f)) << "a 0.06 dB fall";
    EXPECT_TRUE (bar.advance (-60.0f, -59.9f, 40.0, 0.001f)) << "the RMS alone";
}

TEST (LevelMeter, LayoutOfClipStripBarsAndCaption)
{
    struct Case
    {
        float width, height;
        int channels;
        bool caption;
        float top, bottom, barWidth;
        juce::Rectangle<float> clipStrip, captionBox;
    };

    const Case cases[] {
        // The compressor's meters, and the same without a caption: the bars reach the bottom edge.
        { 36, 205, 2, true, 8, 191, 16.5f, { 1, 0.5f, 34, 5 }, { 0, 192, 36, 13 } },
        { 36, 205, 2, false, 8, 205, 16.5f, { 1, 0.5f, 34, 5 }, {} },
        // The gate's and the de-esser's.
        { 44, 215, 2, true, 8, 201, 20.5f, { 1, 0.5f, 42, 5 }, { 0, 202, 44, 13 } },
        { 20, 100, 1, true, 8, 86, 20.0f, { 1, 0.5f, 18, 5 }, { 0, 87, 20, 13 } },
        // Too small for every part: each takes what is left.
        { 36, 4, 2, true, 4, 4, 16.5f, { 1, 0.5f, 34, 3 }, { 0, 4, 36, 0 } },
        { 36, 7, 2, true, 7, 7, 16.5f, { 1, 0.5f, 34, 5 }, { 0, 7, 36, 0 } },
        { 36, 20, 2, true, 8, 8, 16.5f, { 1, 0.5f, 34, 5 }, { 0, 8, 36, 12 } },
        { 2, 50, 2, false, 8, 50, 0.0f, { 1, 0.5f, 0, 5 }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto layout = LevelMeter::layoutFor (c.width, c.height, c.channels, c.caption);
        EXPECT_FLOAT_EQ (layout.top, c.top);
        EXPECT_FLOAT_EQ (layout.bottom, c.bottom);
        EXPECT_FLOAT_EQ (layout.barWidth, c.barWidth);
        EXPECT_EQ (layout.clipStrip, c.clipStrip);
        EXPECT_EQ (layout.caption, c.captionBox);
    }

    const auto layout = LevelMeter::layoutFor (36, 205, 2, true);
    EXPECT_FLOAT_EQ (layout.barX (1), 19.5f);
    EXPECT_FLOAT_EQ (layout.levelY (0.0f), 8.0f);
    EXPECT_FLOAT_EQ (layout.levelY (6.0f), 8.0f);
    EXPECT_FLOAT_EQ (layout.levelY (-60.0f), 191.0f);
    EXPECT_FLOAT_EQ (layout.levelY (-90.0f), 191.0f);
    EXPECT_FLOAT_EQ (layout.levelY (-12.0f), 191.0f - 0.8f * 183.0f);
}

TEST (LevelMeter, ScaleLabelsEndAbovetheirTicksAndGiveWayToTheLabelAbove)
{
    using Boxes = std::array<juce::Rectangle<int>, 3>;
    const auto boxesOf = [] (const std::array<LevelMeter::ScaleLabel, 3>& labels) {
        return Boxes { labels[0].box, labels[1].box, labels[2].box };
    };

    // Tall enough for all three: "-12" at y 44.6 and "-36" at y 117.8.
    const auto tall = LevelMeter::scaleLabelsFor (LevelMeter::layoutFor (36, 205, 2, true), 36);
    EXPECT_EQ (tall[0].db, 0);
    EXPECT_EQ (tall[1].db, -12);
    EXPECT_EQ (tall[2].db, -36);
    EXPECT_EQ (boxesOf (tall), (Boxes { { { 0, 9, 36, 10 }, { 0, 34, 36, 10 }, { 0, 107, 36, 10 } } }));
    EXPECT_TRUE (tall[0].drawn && tall[1].drawn && tall[2].drawn);

    // Bars 8..58: "-12" (box 7..17) meets "0" (9..19) and is left out; "-36" (box 27..37) is not.
    const auto shorter = LevelMeter::scaleLabelsFor (LevelMeter::layoutFor (36, 58, 2, false), 36);
    EXPECT_EQ (boxesOf (shorter), (Boxes { { { 0, 9, 36, 10 }, { 0, 7, 36, 10 }, { 0, 27, 36, 10 } } }));
    EXPECT_TRUE (shorter[0].drawn);
    EXPECT_FALSE (shorter[1].drawn);
    EXPECT_TRUE (shorter[2].drawn);

    // Only a gap of a pixel or more keeps a label: "-36" right under "0" (rows 9..18) is left out.
    const std::pair<float, bool> gaps[] { { 36.0f, false }, { 38.0f, true } };
    for (const auto& [barHeight, drawn] : gaps)
    {
        const auto labels = LevelMeter::scaleLabelsFor (LevelMeter::layoutFor (36, 8 + barHeight, 2, false), 36);
        EXPECT_EQ (labels[2].box.getY(), drawn ? 20 : 19);
        EXPECT_EQ (labels[2].drawn, drawn);
        EXPECT_FALSE (labels[1].drawn);
    }
}

/** The meter rendered at scale 1 after the bars were fed and ticked. */
juce::Image renderAfter (MeterRig& rig, float peak, float rms)
{
    rig.feed (peak, rms);
    rig.feed (peak, rms, 1);
    rig.tickAfter (33.0);
    return snapshotOf (rig.meter);
}

TEST (LevelMeter, TheRmsFillTakesTheZoneColoursItReaches)
{
    // On the 36 x 205 meter: bottom 191, -36 dB tick at 117.8, y70 (-18 dB) at 62.9, -12 dB at 44.6,
    // y90 (-6 dB) at 26.3, -3 dB at 17.15, top 8. Columns 4 and 32 lie inside the two fills, clear of the
    // labels centred between the bars.
    struct Case
    {
        float rmsDb;
        std::vector<std::pair<int, juce::Colour>> rows;
    };

    const Case cases[] {
        { -12.0f,
          { { 150, theme.meterLow },
            { 100, theme.meterLow },
            { 55, theme.meterMid },
            { 40, theme.surface },
            { 20, theme.surface } } },
        { -3.0f,
          { { 150, theme.meterLow },
            { 55, theme.meterMid },
            { 35, theme.meterMid },
            { 20, theme.meterHot },
            { 12, theme.surface } } },
        { 0.0f, { { 55, theme.meterMid }, { 20, theme.meterHot }, { 10, theme.meterHot } } },
        { 12.0f, { { 20, theme.meterHot }, { 10, theme.meterHot } } }, // over full scale: clamped to the top
        { -60.0f, { { 180, theme.surface }, { 150, theme.surface } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rmsDb);
        MeterRig rig;
        const auto rms = std::pow (10.0f, c.rmsDb / 20.0f);
        const auto image = renderAfter (rig, c.rmsDb > -60.0f ? rms : 0.0f, c.rmsDb > -60.0f ? rms : 0.0f);

        for (const auto& [row, colour] : c.rows)
        {
            EXPECT_TRUE (pixelIs (image, 4, row, colour));
            EXPECT_TRUE (pixelIs (image, 32, row, colour));
        }
    }
}

/** The rows of a column inside the bar (clear of its outline) that show more than the bar's back. */
std::vector<int> markedRows (const juce::Image& image, int x, const LevelMeter::Layout& layout)
{
    std::vector<int> rows;
    for (int y = static_cast<int> (layout.top) + 2; y < static_cast<int> (layout.bottom) - 1; ++y)
        if (!coloursNear (image.getPixelAt (x, y), theme.surface, 3))
            rows.push_back (y);
    return rows;
}

/** The rows a line from y of the thickness touches. */
std::vector<int> rowsOfLine (float y, float thickness)
{
    std::vector<int> rows;
    for (int row = static_cast<int> (std::floor (y)); static_cast<float> (row) < y + thickness; ++row)
        rows.push_back (row);
    return rows;
}

TEST (LevelMeter, DrawsPeakHoldAndTicksAsLinesAndTheCaptionBelow)
{
    MeterRig rig;
    const auto layout = LevelMeter::layoutFor (36, 205, 2, true);
    rig.feed (0.5f, 0.0f);
    rig.feed (0.5f, 0.0f, 1);
    rig.tickAfter (33.0);

    // After 0.5 s the peak has fallen 15 dB below the hold, which waits.
    for (int tick = 0; tick < 10; ++tick)
        rig.tickAfter (50.0);
    ASSERT_NEAR (rig.bar().holdDb - rig.bar().peakDb, 15.0f, 1.0e-3f);

    const auto image = snapshotOf (rig.meter);
    EXPECT_TRUE (writeScreenshot (rig.meter.createComponentSnapshot (rig.meter.getLocalBounds(), true, 2.0f),
                                  "level-meter-peak-and-hold@2x"));

    std::vector<int> expected;
    for (const auto& line :
         { rowsOfLine (layout.levelY (rig.bar().holdDb), 1.0f), rowsOfLine (layout.levelY (-12.0f), 1.0f),
           rowsOfLine (layout.levelY (rig.bar().peakDb), 1.5f), rowsOfLine (layout.levelY (-36.0f), 1.0f) })
        expected.insert (expected.end(), line.begin(), line.end());

    EXPECT_EQ (markedRows (image, 4, layout), expected);
    EXPECT_EQ (markedRows (image, 32, layout), expected);

    // A whole-pixel line shows its colour: the -36 dB tick lies at 117.8, so row 118 is mostly tick.
    EXPECT_TRUE (pixelIs (image, 4, 118, theme.surface.interpolatedWith (theme.stroke, 0.8f), 3));

    // The caption is drawn in its strip under the bars.
    const auto caption = textOverFill (image, { 0, 192, 36, 13 }, juce::Colours::transparentBlack, theme.textSecondary);
    EXPECT_GT (caption.textPixels, 10);

    // Once the hold has fallen to -59 dB or below it is no longer drawn; the peak lies on the floor.
    for (int tick = 0; tick < 80; ++tick)
        rig.tickAfter (50.0);
    rig.feed (0.0f, 0.01f); // an RMS reading makes the bars repaint
    rig.tickAfter (33.0);
    EXPECT_FLOAT_EQ (rig.bar().holdDb, -60.0f);
    const auto later = snapshotOf (rig.meter);
    const auto rmsTop = static_cast<int> (layout.levelY (-40.0f)); // 130 exactly
    ASSERT_FLOAT_EQ (layout.levelY (-40.0f), 130.0f);
    expected = rowsOfLine (layout.levelY (-12.0f), 1.0f);
    for (const auto row : rowsOfLine (layout.levelY (-36.0f), 1.0f))
        expected.push_back (row);
    for (int row = rmsTop; row < static_cast<int> (layout.bottom) - 1; ++row)
        expected.push_back (row);
    EXPECT_EQ (markedRows (later, 4, layout), expected);
}

TEST (LevelMeter, TheAudioSideSetsTheClipStripAndAClickClearsItWithTheHolds)
{
    MeterRig rig;
    const auto unlit = theme.stroke.withAlpha (static_cast<juce::uint8> (0x8C));
    EXPECT_TRUE (pixelIs (snapshotOf (rig.meter), 18, 3, unlit, 2));

    // A block whose magnitude exceeds 1.0 sets the flag on the audio side.
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    block.setSample (0, 10, 1.0f);
    rig.source.measure (block);
    EXPECT_FALSE (rig.source.clip.load()) << "exactly full scale is no clip";
    block.setSample (1, 20, -1.25f);
    rig.source.measure (block);
    rig.tickAfter (33.0);
    EXPECT_TRUE (pixelIs (snapshotOf (rig.meter), 18, 3, theme.clip));

    // It stays set through any number of ticks, until the click.
    for (int tick = 0; tick < 100; ++tick)
        rig.tickAfter (33.0);
    EXPECT_TRUE (rig.source.clip.load());
    rig.feed (0.5f, 0.25f);
    rig.tickAfter (33.0);
    const auto peakBefore = rig.bar().peakDb, rmsBefore = rig.bar().rmsDb;
    EXPECT_GT (rig.bar().holdDb, -59.0f);
    EXPECT_GT (rig.bar (1).holdDb, -59.0f);

    rig.meter.mouseDown (pressOn (rig.meter, { 18.0f, 100.0f }));
    EXPECT_FALSE (rig.source.clip.load());
    EXPECT_FLOAT_EQ (rig.bar (0).holdDb, -60.0f);
    EXPECT_FLOAT_EQ (rig.bar (1).holdDb, -60.0f);
    EXPECT_FLOAT_EQ (rig.bar().peakDb, peakBefore);
    EXPECT_FLOAT_EQ (rig.bar().rmsDb, rmsBefore);
    EXPECT_TRUE (pixelIs (snapshotOf (rig.meter), 18, 3, unlit, 2));

    // The next block over full scale lights it again.
    rig.source.measure (block);
    EXPECT_TRUE (pixelIs (snapshotOf (rig.meter), 18, 3, theme.clip));
}

TEST (LevelMeter, AOneBarMeterClearsBothHolds)
{
    MeterRig rig (1);
    rig.feed (0.5f, 0.1f);
    rig.feed (0.5f, 0.1f, 1);
    rig.tickAfter (33.0);
    EXPECT_GT (rig.bar (0).holdDb, -59.0f);
    EXPECT_FLOAT_EQ (rig.bar (1).holdDb, -60.0f) << "the second channel is not read";
    EXPECT_FLOAT_EQ (rig.source.peak[1].load(), 0.5f);

    rig.meter.mouseDown (pressOn (rig.meter, { 10.0f, 50.0f }));
    EXPECT_FLOAT_EQ (rig.bar (0).holdDb, -60.0f);
}

TEST (LevelMeter, RepaintsOnlyWhilePeakOrRmsMove)
{
    MeterRig rig;
    auto& repaints = countRepaintsOf (rig.meter);

    for (int tick = 0; tick < 100; ++tick)
        rig.tickAfter (33.0);
    EXPECT_EQ (repaints.count, 0) << "silence";

    // A single loud block: the peak falls 1 dB per 33-ms tick and reaches the floor within two
    // seconds; the hold falls from 1.5 s after the block to 3.5 s, unseen.
    rig.feed (1.0f, 0.0f);
    rig.tickAfter (33.0);
    EXPECT_EQ (repaints.count, 1);

    int ticks = 0;
    while (rig.bar().peakDb > -60.0f)
    {
        rig.tickAfter (33.0);
        ++ticks;
        ASSERT_EQ (repaints.count, 1 + ticks) << "each tick of the falling peak repaints";
    }
    EXPECT_EQ (ticks, 61);

    const auto afterPeak = repaints.count;
    const auto holdBefore = rig.bar().holdDb;

    for (int tick = 0; tick < 60; ++tick)
        rig.tickAfter (33.0);
    EXPECT_LT (rig.bar().holdDb, holdBefore) << "the hold moved";
    EXPECT_FLOAT_EQ (rig.bar().holdDb, -60.0f);
    EXPECT_EQ (repaints.count, afterPeak) << "a moving hold alone does not repaint";

    rig.meter.mouseDown (pressOn (rig.meter, { 10.0f, 50.0f }));
    EXPECT_EQ (repaints.count, afterPeak + 1);
}

TEST (LevelMeter, ScreenshotOfAMovingSignalThatClipped)
{
    MeterRig rig;
    for (int tick = 0; tick < 60; ++tick)
    {
        const auto phase = 0.2f * static_cast<float> (tick);
        rig.feed (0.7f + 0.45f * std::sin (phase), 0.3f + 0.2f * std::sin (phase));
        rig.feed (0.5f + 0.3f * std::sin (phase + 1.0f), 0.2f + 0.1f * std::sin (phase + 1.0f), 1);
        rig.tickAfter (33.0);
    }
    rig.source.clip.store (true);

    const auto image = rig.meter.createComponentSnapshot (rig.meter.getLocalBounds(), true, 2.0f);
    EXPECT_TRUE (writeScreenshot (image, "level-meter@2x"));
    EXPECT_TRUE (pixelIs (image, 36, 6, theme.clip));
}

} // namespace
