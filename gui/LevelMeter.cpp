/*
 * Shows peak, RMS and peak-hold levels with falling ballistics, plus a clip light. A 33 ms timer
 * takes each channel's peak and RMS from the shared source and converts them to dB. ChannelDisplay
 * then applies the fall rates and the hold. Only the vertical span between the levels last painted
 * and the new ones is repainted. The clip strip is repainted alone when its flag changes. A click
 * clears the clip flag and the holds. paint draws the static layer, the clip strip, the zoned RMS
 * fill, the tick lines, the peak and hold lines and the scale labels.
 */
#include "gui/LevelMeter.h"

#include "core/dsp/Decibels.h"
#include "gui/MeterTiming.h"
#include "gui/ko_Typography.h"

#include <algorithm>
#include <cmath>

namespace ko::gui
{

namespace
{
// At a 33 ms tick the peak falls about 1 dB per tick (30 × 0.033).
constexpr float peakFallDbPerSecond = 30.0f;
constexpr float rmsFallDbPerSecond = 24.0f;
constexpr float holdFallDbPerSecond = 30.0f;
constexpr double holdLastsMs = 1500.0;
// Peak or RMS changes no larger than this do not count as movement and cause no repaint.
constexpr float visibleChangeDb = 0.05f;

/** A hold at or below this level is not drawn: it has fallen to the floor. */
constexpr float hiddenHoldDb = -59.0f;

constexpr float tickLevelsDb[] { -12.0f, -36.0f };
} // namespace

// A level rises at once and falls at most at its rate. A peak of -10 dB with an input of -40 dB
// and dt 0.033 becomes -10.99. A new peak above the hold restarts the hold. Otherwise the hold
// falls after 1500 ms, but never below floorDb. Only peak and RMS decide the return value.
bool LevelMeter::ChannelDisplay::advance (float peakInDb, float rmsInDb, double nowMs, float dt) noexcept
{
    const auto newPeak = std::max (peakDb - peakFallDbPerSecond * dt, peakInDb);
    const auto newRms = std::max (rmsDb - rmsFallDbPerSecond * dt, rmsInDb);

    if (newPeak > holdDb)
    {
        holdDb = newPeak;
        holdTimeMs = nowMs;
    }
    else if (nowMs - holdTimeMs > holdLastsMs)
    {
        holdDb = std::max (holdDb - holdFallDbPerSecond * dt, floorDb);
    }

    const bool moved = std::abs (newPeak - peakDb) > visibleChangeDb || std::abs (newRms - rmsDb) > visibleChangeDb;
    peakDb = newPeak;
    rmsDb = newRms;
    return moved;
}

LevelMeter::ShownLevels LevelMeter::ShownLevels::of (const ChannelDisplay& bar) noexcept
{
    const auto [lowest, highest] = std::minmax ({ bar.peakDb, bar.rmsDb, bar.holdDb });
    return { lowest, highest };
}

void LevelMeter::ShownLevels::include (const ChannelDisplay& bar) noexcept
{
    const auto levels = of (bar);
    lowestDb = std::min (lowestDb, levels.lowestDb);
    highestDb = std::max (highestDb, levels.highestDb);
}

float LevelMeter::Layout::levelY (float db) const noexcept
{
    // Maps floorDb..0 dB linearly onto bottom..top and clamps levels outside that range. A level
    // at half of floorDb sits halfway up the bar.
    const auto fraction = std::clamp ((db - floorDb) / -floorDb, 0.0f, 1.0f);
    return bottom - fraction * barHeight();
}

LevelMeter::LevelMeter (core::MeterSource& meterSource, const Theme& themeToUse, int numChannels, juce::String caption)
    : source (&meterSource)
    , theme (themeToUse)
    , channels (std::clamp (numChannels, 1, 2))
    , label (std::move (caption))
    , lastTickMs (juce::Time::getMillisecondCounterHiRes())
{
    startTimer (33);
}

LevelMeter::~LevelMeter()
{
    stopTimer();
}

const LevelMeter::ChannelDisplay& LevelMeter::getChannelDisplay (int channel) const noexcept
{
    // Any channel index outside 0..1 is clamped to the nearest of the two displays.
    return display[static_cast<size_t> (std::clamp (channel, 0, 1))];
}

float LevelMeter::readingDb (float level) noexcept
{
    // This test catches zero, negative values and NaN. All of them read as floorDb, while infinity
    // reads as 0 dB.
    if (!(level > 0.0f))
        return floorDb;

    if (std::isinf (level))
        return 0.0f;

    return std::max (core::decibels::fromLevel (level), floorDb);
}

void LevelMeter::timerCallback()
{
    tick (juce::Time::getMillisecondCounterHiRes());
}

void LevelMeter::tick (double nowMs)
{
    const auto dt = meterTickSeconds (lastTickMs, nowMs);
    bool moved = false;

    for (int c = 0; c < channels; ++c)
    {
        // exchange takes each value and leaves zero. A reading is used once, and a tick with
        // nothing new reads floorDb, so the bars fall.
        const auto peak = source->peak[c].exchange (0.0f);
        const auto rms = source->rms[c].exchange (0.0f);

        if (display[static_cast<size_t> (c)].advance (readingDb (peak), readingDb (rms), nowMs, dt))
            moved = true;
    }

    // A hold that only falls waits for the next move: its fall shows then.
    if (moved)
        repaintMovedBars();

    // Only a change of the clip flag repaints, and then only the strip.
    if (const bool clip = source->clip.load(); clip != shownClip)
    {
        shownClip = clip;
        repaint (
            layoutFor (static_cast<float> (getWidth()), static_cast<float> (getHeight()), channels, label.isNotEmpty())
                .clipStrip.getSmallestIntegerContainer());
    }
}

void LevelMeter::repaintMovedBars()
{
    const auto layout =
        layoutFor (static_cast<float> (getWidth()), static_cast<float> (getHeight()), channels, label.isNotEmpty());

    juce::Rectangle<float> moved;

    for (size_t c = 0; c < static_cast<size_t> (channels); ++c)
    {
        // Every line and fill edge between the levels the bar may show and where it is now.
        auto levels = shown[c];
        // Joining the range painted last with the current levels covers both the old lines to
        // erase and the new ones to draw. The -1 and +2.5 px margins take in the 1.5-px peak line
        // and the 1-px lines.
        levels.include (display[c]);
        const auto top = layout.levelY (levels.highestDb) - 1.0f;
        const auto bottom = layout.levelY (levels.lowestDb) + 2.5f;
        const auto x = layout.barX (static_cast<int> (c));

        const juce::Rectangle<float> bar (x, top, layout.barWidth, bottom - top);
        // All channels' spans are joined so a single repaint covers them.
        moved = c == 0 ? bar : moved.getUnion (bar);
        shown[c] = ShownLevels::of (display[c]);
    }

    repaint (moved.getSmallestIntegerContainer());
}

void LevelMeter::mouseDown (const juce::MouseEvent&)
{
    // Clearing the source's flag too keeps the next tick from lighting the strip again.
    source->clip.store (false);
    shownClip = false;

    for (auto& bar : display)
        bar.holdDb = floorDb;

    for (size_t c = 0; c < shown.size(); ++c)
        shown[c] = ShownLevels::of (display[c]);

    repaint();
}

// A 20 × 200 meter with a caption gives the strip (1, 0.5, 18, 5), top 8, caption at y 187, height
// 13 and bottom 186. Two bars then get (20 - 3) / 2 = 8.5 px each.
LevelMeter::Layout LevelMeter::layoutFor (float width, float height, int numChannels, bool hasCaption) noexcept
{
    Layout layout;
    const auto clipHeight = std::min (height, 6.0f);
    layout.clipStrip = { 1.0f, 0.5f, std::max (width - 2.0f, 0.0f), std::max (clipHeight - 1.0f, 0.0f) };

    auto rest = height - clipHeight;
    const auto gap = std::min (rest, 2.0f);
    layout.top = clipHeight + gap;
    rest -= gap;

    if (hasCaption)
    {
        const auto captionHeight = std::min (rest, 13.0f);
        layout.caption = { 0.0f, layout.top + rest - captionHeight, width, captionHeight };
        rest -= captionHeight;
        rest -= std::min (rest, 1.0f);
    }

    layout.bottom = layout.top + rest;

    const auto bars = static_cast<float> (std::clamp (numChannels, 1, 2));
    // Two bars leave a 3-px gap between them, and the width never goes negative.
    layout.barWidth = std::max ((width - 3.0f * (bars - 1.0f)) / bars, 0.0f);
    return layout;
}

std::array<LevelMeter::ScaleLabel, 3> LevelMeter::scaleLabelsFor (const Layout& layout, int width) noexcept
{
    std::array<ScaleLabel, 3> labels;
    // The 0 dB label sits just under the top of the bars and is always drawn.
    labels[0] = { 0, { 0, juce::roundToInt (layout.top + 1.0f), width, 10 }, true };
    auto lastDrawn = labels[0].box;

    for (size_t i = 0; i < 2; ++i)
    {
        auto& scaleLabel = labels[i + 1];
        scaleLabel.db = static_cast<int> (tickLevelsDb[i]);
        scaleLabel.box = { 0, juce::roundToInt (layout.levelY (tickLevelsDb[i]) - 11.0f), width, 10 };
        // A tick's label ends 1 px above its line. It is dropped when it overlaps the last drawn
        // label widened by 1 px, as happens on short meters.
        scaleLabel.drawn = !scaleLabel.box.intersects (lastDrawn.expanded (0, 1));

        if (scaleLabel.drawn)
            lastDrawn = scaleLabel.box;
    }

    return labels;
}

void LevelMeter::paintStaticLayer (juce::Graphics& g, const Layout& layout) const
{
    if (label.isNotEmpty())
    {
        g.setColour (theme.textSecondary);
        g.setFont (displayFont (10.0f));
        g.drawText (label, layout.caption, juce::Justification::centred, true);
    }

    const auto top = layout.top, height = layout.barHeight(), bw = layout.barWidth;

    for (int c = 0; c < channels; ++c)
    {
        const auto x = layout.barX (c);
        g.setColour (theme.surface);
        g.fillRoundedRectangle ({ x, top, bw, height }, 3.0f);
        g.setColour (theme.stroke.withAlpha (static_cast<juce::uint8> (0xB2)));
        g.drawRoundedRectangle ({ x + 0.5f, top + 0.5f, std::max (bw - 1.0f, 0.0f), std::max (height - 1.0f, 0.0f) },
                                3.0f, 1.0f);
    }
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto layout =
        layoutFor (static_cast<float> (getWidth()), static_cast<float> (getHeight()), channels, label.isNotEmpty());

    // The caption and the bars' backs lie beneath everything that moves.
    staticLayer.draw (g, getWidth(), getHeight(), [&] (juce::Graphics& layer) { paintStaticLayer (layer, layout); });

    // The strip's colour comes from the source's current flag rather than shownClip.
    g.setColour (source->clip.load() ? theme.clip : theme.stroke.withAlpha (static_cast<juce::uint8> (0x8C)));
    g.fillRoundedRectangle (layout.clipStrip, 2.5f);

    const auto top = layout.top, bottom = layout.bottom, height = layout.barHeight();
    const auto bw = layout.barWidth;
    const auto innerWidth = std::max (bw - 3.0f, 0.0f);
    const auto lineWidth = std::max (bw - 2.0f, 0.0f);
    const auto y70 = bottom - 0.7f * height; // -18 dB
    const auto y90 = bottom - 0.9f * height; // -6 dB

    for (int c = 0; c < channels; ++c)
    {
        const auto& bar = display[static_cast<size_t> (c)];
        const auto x = layout.barX (c);

        // When this paint covers a bar, the levels it shows are recorded, so the next partial
        // repaint reaches them when they move.
        if (g.clipRegionIntersects (juce::Rectangle<float> (x, top, bw, height).getSmallestIntegerContainer()))
            shown[static_cast<size_t> (c)].include (bar);

        // The RMS fill, in the zone colours it reaches.
        const auto rmsY = layout.levelY (bar.rmsDb);
        const auto fillZone = [&] (float zoneTop, float zoneBottom, juce::Colour colour)
        {
            // Each zone is filled from the higher of its top and the RMS level down to its bottom.
            // An RMS between the -6 and -18 dB lines fills the low zone fully, the mid zone partly
            // and the hot zone not at all.
            const auto t = std::max (zoneTop, rmsY);

            if (t < zoneBottom)
            {
                g.setColour (colour);
                g.fillRect (juce::Rectangle<float> (x + 1.5f, t, innerWidth, zoneBottom - t));
            }
        };
        fillZone (y70, bottom, theme.meterLow);
        fillZone (y90, y70, theme.meterMid);
        fillZone (top, y90, theme.meterHot);

        g.setColour (theme.stroke);
        for (const auto db : tickLevelsDb)
            g.fillRect (juce::Rectangle<float> (x + 1.0f, layout.levelY (db), lineWidth, 1.0f));

        g.setColour (theme.textPrimary.withAlpha (static_cast<juce::uint8> (0xD9)));
        g.fillRect (juce::Rectangle<float> (x + 1.0f, layout.levelY (bar.peakDb), lineWidth, 1.5f));

        // A hold at or below hiddenHoldDb is not drawn, including one reset to floorDb by a click.
        if (bar.holdDb > hiddenHoldDb)
        {
            g.setColour (theme.textSecondary.withAlpha (static_cast<juce::uint8> (0xCC)));
            g.fillRect (juce::Rectangle<float> (x + 1.0f, layout.levelY (bar.holdDb), lineWidth, 1.0f));
        }
    }

    g.setColour (theme.textSecondary);
    g.setFont (bodyFont (8.5f));

    for (const auto& scaleLabel : scaleLabelsFor (layout, getWidth()))
        if (scaleLabel.drawn)
            g.drawText (juce::String (scaleLabel.db), scaleLabel.box, juce::Justification::centred, true);
}

} // namespace ko::gui
