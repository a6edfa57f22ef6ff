// The meters paint their unmoving parts from an image and ask for repaints of what moved only: both
// must leave exactly what painting everything live, every time, would show.

#include "core/dsp/AtomicExtremes.h"
#include "gui/CachedLayer.h"
#include "gui/GainReductionMeter.h"
#include "gui/LevelMeter.h"
#include "gui/ko_Typography.h"

#include "GuiTestSupport.h"
#include "RepaintingCanvas.h"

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

juce::Image paintedLive (juce::Component& component, float scale)
{
    const CachedLayer::ScopedLivePainting live;
    return paintedWhole (component, scale);
}

struct LevelMeterRig
{
    explicit LevelMeterRig (int channels)
        : meter (source, theme, channels, "in")
    {
        meter.setSize (36, 205);
        meter.tick (nowMs);
    }

    /** Tick n of a signal that swells, clips once, stops (holds and peaks fall) and comes back. */
    void step (int n)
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

        nowMs += 33.0;
        meter.tick (nowMs);
    }

    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    ko::core::MeterSource source;
    double nowMs = juce::Time::getMillisecondCounterHiRes();
    LevelMeter meter;
};

struct GainReductionRig
{
    GainReductionRig()
        : meter (pair, theme, -24.0f)
    {
        meter.setSize (300, 190);
        meter.tick (nowMs);
    }

    /** Tick n of a reduction that pumps, then ends and scrolls away. */
    void step (int n)
    {
        if (n < 120)
        {
            const auto phase = 0.11f * static_cast<float> (n);
            const auto gainDb = std::min (0.0f, -6.0f * std::sin (phase) - 4.0f * std::sin (2.7f * phase));
            ko::core::lowerTo (pair[0], gainDb);
            ko::core::lowerTo (pair[1], gainDb);
        }

        nowMs += 33.0;
        meter.tick (nowMs);
    }

    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    std::atomic<float> pair[2] { 0.0f, 0.0f };
    double nowMs = juce::Time::getMillisecondCounterHiRes();
    GainReductionMeter meter;
};

TEST (CachedPainting, MetersLookAsTheyDoPaintedLiveAtEveryScale)
{
    for (const float scale : { 1.0f, 1.25f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);

        for (const int channels : { 1, 2 })
        {
            LevelMeterRig rig (channels);
            for (int n = 0; n < 30; ++n)
                rig.step (n);

            paintedWhole (rig.meter, scale); // the first paint renders the layer, the second blits it
            EXPECT_TRUE (imagesMatch (paintedWhole (rig.meter, scale), paintedLive (rig.meter, scale)))
                << channels << " channels";
        }

        GainReductionRig rig;
        for (int n = 0; n < 100; ++n)
            rig.step (n);

        paintedWhole (rig.meter, scale);
        EXPECT_TRUE (imagesMatch (paintedWhole (rig.meter, scale), paintedLive (rig.meter, scale))) << "gain reduction";
    }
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
} // namespace
