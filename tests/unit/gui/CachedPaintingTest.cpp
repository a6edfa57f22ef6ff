// The widgets paint what does not move from images (layers, shadows, knob bodies) and the meters ask for
// repaints of what moved only: both must leave exactly what painting everything plainly, every time,
// would show.

#include "core/dsp/AtomicExtremes.h"
#include "gui/CachedLayer.h"
#include "gui/GainReductionMeter.h"
#include "gui/Knob.h"
#include "gui/LevelMeter.h"
#include "gui/RoundToggle.h"
#include "gui/TooltipLayer.h"
#include "gui/ValueChip.h"
#include "gui/ko_Typography.h"

#include "CachedPaintingChecks.h"
#include "RepaintingCanvas.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using ko::gui::CachedLayer;
using ko::gui::GainReductionMeter;
using ko::gui::LevelMeter;
using ko::gui::Theme;
using namespace ko::tests::gui;

const Theme theme (juce::Colour (0xFFC98418));

/** A meter whose signal the test plays (what the audio thread writes) and whose timer it ticks. */
struct MeterRig
{
    virtual ~MeterRig() = default;
    virtual juce::Component& widget() = 0;

    /** Block n of the signal, written into the meter's source. */
    virtual void play (int n) = 0;

    /** A timer tick 33 ms after the last one. */
    virtual void tick() = 0;

    void step (int n)
    {
        play (n);
        tick();
    }
};

struct LevelMeterRig : MeterRig
{
    explicit LevelMeterRig (int channels)
        : meter (source, theme, channels, "in")
    {
        meter.setSize (36, 205);
        meter.tick (nowMs);
    }

    juce::Component& widget() override { return meter; }

    /** A signal that swells, clips once, stops (holds and peaks fall) and comes back. */
    void play (int n) override
    {
        const auto swell = 0.5f + 0.45f * std::sin (0.21f * static_cast<float> (n));
        const bool silent = n % 90 > 45;

        for (int channel = 0; channel < 2; ++channel)
            if (!silent)
            {
                ko::core::raiseTo (source.peak[channel], swell * (channel == 0 ? 1.0f : 0.6f));
                ko::core::raiseTo (source.rms[channel], 0.5f * swell * (channel == 0 ? 1.0f : 0.6f));
            }

        if (n == 20)
            source.clip.store (true);
    }

    void tick() override { meter.tick (nowMs += 33.0); }

    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    ko::core::MeterSource source;
    double nowMs = juce::Time::getMillisecondCounterHiRes();
    LevelMeter meter;
};

struct GainReductionRig : MeterRig
{
    GainReductionRig()
        : meter (pair, theme, -24.0f)
    {
        meter.setSize (300, 190);
        meter.tick (nowMs);
    }

    juce::Component& widget() override { return meter; }

    /** A reduction that pumps, then ends and scrolls away. */
    void play (int n) override
    {
        if (n < 120)
        {
            const auto phase = 0.11f * static_cast<float> (n);
            const auto gainDb = std::min (0.0f, -6.0f * std::sin (phase) - 4.0f * std::sin (2.7f * phase));
            ko::core::lowerTo (pair[0], gainDb);
            ko::core::lowerTo (pair[1], gainDb);
        }
    }

    void tick() override { meter.tick (nowMs += 33.0); }

    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    std::atomic<float> pair[2] { 0.0f, 0.0f };
    double nowMs = juce::Time::getMillisecondCounterHiRes();
    GainReductionMeter meter;
};

/** Runs the check on a widget built, sized and brought into a state worth painting. */
using WithWidget = std::function<void (const std::function<void (juce::Component&)>& check)>;

template <typename Rig, typename... Arguments>
WithWidget playedMeter (int blocks, Arguments... arguments)
{
    return [=] (const std::function<void (juce::Component&)>& check)
    {
        Rig rig (arguments...);
        for (int n = 0; n < blocks; ++n)
            rig.step (n);
        check (rig.widget());
    };
}

TEST (CachedPainting, EveryWidgetThatPaintsFromACacheLooksAsItsPlainPaintingAtEveryScale)
{
    const struct
    {
        const char* name;
        WithWidget withWidget;
    } cases[] {
        { "level meter, one bar", playedMeter<LevelMeterRig> (30, 1) },
        { "level meter, two bars", playedMeter<LevelMeterRig> (30, 2) },
        { "gain-reduction meter", playedMeter<GainReductionRig> (100) },
        { "knob with its chip",
          [] (const auto& check)
          {
              WidgetProcessor rig;
              rig.set ("gain", 7.5f);
              ko::gui::Knob knob (rig.state, "gain", "gain", theme, true, {}, ko::gui::Knob::Size::Large);
              knob.setBounds (0, 0, 96, 140);
              check (knob);
          } },
        { "round toggle",
          [] (const auto& check)
          {
              WidgetProcessor rig;
              ko::gui::RoundToggle toggle (rig.state, "bypass", ko::gui::RoundToggle::Icon::Power, theme, {});
              toggle.setBounds (0, 0, 40, 28);
              check (toggle);
          } },
        { "value chip",
          [] (const auto& check)
          {
              WidgetProcessor rig;
              ko::gui::ValueChip chip (rig.state, "mix", theme, {});
              chip.setBounds (0, 0, 64, 20);
              check (chip);
          } },
        { "tooltip box",
          [] (const auto& check)
          {
              ko::gui::TooltipLayer box (theme);
              box.setBounds (0, 0, 180, 46);
              check (box);
          } },
    };

    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;

    for (const auto& c : cases)
        c.withWidget (
            [&] (juce::Component& widget)
            {
                for (const float scale : paintingScales)
                    EXPECT_TRUE (looksAsPaintedLive (widget, scale)) << c.name << " at scale " << scale;
            });
}

TEST (CachedPainting, RepaintingWhatTheMetersAskForShowsWhatAWholePaintShows)
{
    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);

        LevelMeterRig level (2);
        ko::tests::RepaintingCanvas levelCanvas (level.meter, scale);
        GainReductionRig reduction;
        ko::tests::RepaintingCanvas reductionCanvas (reduction.meter, scale);

        // What a window shows: the meter as painted whole when it last asked for a repaint (a move too
        // small to see asks for none and shows at the next one).
        auto levelShown = levelCanvas.getImage(), reductionShown = reductionCanvas.getImage();
        int levelPixels = 0;

        for (int n = 0; n < 260; ++n)
        {
            level.step (n);
            reduction.step (n);

            if (n == 60) // a click clears the clip strip and the holds
                level.meter.mouseDown (pressOn (level.meter, { 10.0f, 100.0f }));

            if (const auto pixels = levelCanvas.repaintAskedAreas(); pixels > 0)
            {
                levelPixels += pixels;
                levelShown = paintedWhole (level.meter, scale);
            }

            if (reductionCanvas.repaintAskedAreas() > 0)
                reductionShown = paintedWhole (reduction.meter, scale);

            ASSERT_TRUE (imagesMatch (levelCanvas.getImage(), levelShown)) << "level, tick " << n;
            ASSERT_TRUE (imagesMatch (reductionCanvas.getImage(), reductionShown)) << "gain reduction, tick " << n;
        }

        // Bars that move by a few dB a tick repaint a small part of the meter.
        EXPECT_LT (levelPixels, 260 * 36 * 205 / 3);
    }
}

TEST (CachedLayer, RendersOncePerSizeAndScaleAndLeavesOutWhatTheCallerPaintsOver)
{
    CachedLayer layer;
    int paints = 0;
    const auto paintLayer = [&paints] (juce::Graphics& g)
    {
        ++paints;
        g.setColour (juce::Colours::red);
        g.fillEllipse (2.0f, 2.0f, 16.0f, 16.0f);
    };
    const auto draw = [&] (int size, float scale, const juce::RectangleList<int>& paintedOver = {})
    {
        return paintedImage (size, size, scale,
                             [&] (juce::Graphics& g) { layer.draw (g, size, size, paintLayer, paintedOver); });
    };

    const auto first = draw (20, 1.0f);
    const auto again = paintedImage (20, 20, 1.0f,
                                     [&] (juce::Graphics& g)
                                     {
                                         g.setColour (juce::Colour (0x33FFFFFF)); // not the layer's opacity
                                         layer.draw (g, 20, 20, paintLayer);
                                     });
    EXPECT_EQ (layer.getRenderCount(), 1);
    EXPECT_TRUE (imagesMatch (again, first));
    EXPECT_TRUE (imagesMatch (first, paintedImage (20, 20, 1.0f, paintLayer)));

    draw (20, 2.0f);
    draw (24, 2.0f);
    draw (24, 2.0f);
    EXPECT_EQ (layer.getRenderCount(), 3);
    EXPECT_EQ (paints, 4); // one of them straight into the reference image

    layer.invalidate();
    const auto leftOut = draw (24, 2.0f, juce::RectangleList<int> ({ 8, 8, 6, 6 }));
    EXPECT_EQ (layer.getRenderCount(), 4);
    EXPECT_TRUE (pixelIs (leftOut, 22, 22, juce::Colours::transparentBlack));
    EXPECT_TRUE (pixelIs (leftOut, 14, 22, juce::Colours::red));

    {
        const CachedLayer::ScopedLivePainting live;
        draw (24, 2.0f);
    }
    EXPECT_EQ (layer.getRenderCount(), 4);
}

// A panel whose 1-px outline ends between physical pixels: the pixel it shares with the plain inside keeps
// the outline's smoothing.
TEST (CachedLayer, FillsWhatItLeftOutPixelForPixelAtEveryScale)
{
    const auto paintPanel = [] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::darkblue);
        g.fillRect (0, 0, 40, 30);
        g.setColour (juce::Colours::white);
        g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, 40.0f, 30.0f), 1.0f); // inside the edges
    };
    const juce::RectangleList<int> inside ({ 1, 1, 38, 28 });

    for (const float scale : paintingScales)
    {
        CachedLayer layer;
        const auto paintFromLayer = [&] (juce::Graphics& g)
        {
            layer.draw (g, 40, 30, paintPanel, inside);
            layer.fillLeftOut (g, inside, juce::Colours::darkblue);
        };
        paintedImage (40, 30, scale, paintFromLayer);

        EXPECT_TRUE (
            imagesMatch (paintedImage (40, 30, scale, paintFromLayer), paintedImage (40, 30, scale, paintPanel)))
            << "scale " << scale;

        const CachedLayer::ScopedLivePainting live;
        EXPECT_TRUE (
            imagesMatch (paintedImage (40, 30, scale, paintFromLayer), paintedImage (40, 30, scale, paintPanel)))
            << "painted live, scale " << scale;
    }
}
} // namespace
