// The widgets paint what does not move from images (layers, shadows, knob bodies) and the meters ask for
// repaints of what moved only: both must leave exactly what painting everything plainly, every time,
// would show, whatever else repaints them in between.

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

/** A meter whose signal the test plays (what the audio thread writes) and whose timer it ticks, apart:
    repaints from elsewhere come in between. */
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

    /** A signal that swells, clips once, stops (holds and peaks fall) and comes back; from block 190 it
        fades by less than the meter's move threshold a tick, and from block 250 it jumps back up. */
    void play (int n) override
    {
        if (n >= 190)
        {
            const auto peakDb = n < 250 ? -10.0f - 0.04f * static_cast<float> (n - 190) : -8.0f;
            for (int channel = 0; channel < 2; ++channel)
            {
                ko::core::raiseTo (source.peak[channel], juce::Decibels::decibelsToGain (peakDb));
                ko::core::raiseTo (source.rms[channel], juce::Decibels::decibelsToGain (peakDb - 6.0f));
            }
            return;
        }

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

// A meter at an odd position in an editor scaled by the corner grip or the host lies between physical pixels:
// its layer is blitted on the nearest pixel, and the plain inside it leaves out must be filled there too,
// with no seam between the two.
TEST (CachedPainting, AGainReductionMetersPlainInsideLooksAsItsPlainPaintingOffThePixelGrid)
{
    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;

    playedMeter<GainReductionRig> (100) (
        [] (juce::Component& meter)
        {
            for (const auto position : offTheGridPositions)
                for (const float scale : offTheGridScales)
                    EXPECT_TRUE (plainInsideLooksAsPaintedLive (meter, position, scale, theme.displayBackground))
                        << "at " << position.toString() << ", scale " << scale;
        });
}

// One case per meter and scale, so that the runner spreads their many whole paints over its cores.
enum class MeterKind
{
    levelMeterOneBar,
    levelMeterTwoBars,
    gainReductionMeter,
};

std::unique_ptr<MeterRig> makeRig (MeterKind kind)
{
    switch (kind)
    {
        case MeterKind::levelMeterOneBar:
            return std::make_unique<LevelMeterRig> (1);
        case MeterKind::levelMeterTwoBars:
            return std::make_unique<LevelMeterRig> (2);
        case MeterKind::gainReductionMeter:
            break;
    }

    return std::make_unique<GainReductionRig>();
}

class MeterRepainting : public ::testing::TestWithParam<std::tuple<MeterKind, float>>
{
};

TEST_P (MeterRepainting, WhatTheMeterAsksForShowsWhatAWholePaintShowsWhateverRepaintedItInBetween)
{
    const auto [kind, scale] = GetParam();
    const auto rig = makeRig (kind);
    auto& widget = rig->widget();
    RepaintWatch watch (widget, scale);
    int askedPixels = 0;

    for (int n = 0; n < 260; ++n)
    {
        // Between the audio thread's block and the tick.
        rig->play (n);
        watch.repaintFromElsewhereOnBlock (n);
        ASSERT_TRUE (watch.showsWhatItShould()) << "after the repaint from elsewhere, tick " << n;

        rig->tick();

        if (n == 60) // a click clears the clip strip and the holds, and the maximum
            widget.mouseDown (pressOn (widget, { 10.0f, 100.0f }));

        askedPixels += watch.repaintAsked();
        ASSERT_TRUE (watch.showsWhatItShould()) << "tick " << n;
    }

    // Bars and a history that move by a few dB a tick repaint a small part of the meter.
    EXPECT_LT (askedPixels, 260 * widget.getWidth() * widget.getHeight() / 3);
}

std::string meterCaseName (const ::testing::TestParamInfo<std::tuple<MeterKind, float>>& info)
{
    static const char* const kinds[] { "LevelMeterOneBar", "LevelMeterTwoBars", "GainReductionMeter" };
    const auto [kind, scale] = info.param;
    return std::string (kinds[static_cast<int> (kind)]) + "AtScale" +
           juce::String (scale, 2).replaceCharacter ('.', '_').toStdString();
}

INSTANTIATE_TEST_SUITE_P (CachedPainting, MeterRepainting,
                          ::testing::Combine (::testing::Values (MeterKind::levelMeterOneBar,
                                                                 MeterKind::levelMeterTwoBars,
                                                                 MeterKind::gainReductionMeter),
                                              ::testing::ValuesIn (paintingScales)),
                          meterCaseName);

// A level that drifts by less than the meter's move threshold asks for no repaint, but a repaint from
// elsewhere paints it where it is; the next move must paint over that too.
TEST (CachedPainting, ALevelMeterPaintsOverWhatARepaintFromElsewhereShowedOfASlowFade)
{
    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;

    for (const float scale : paintingScales)
    {
        ko::core::MeterSource source;
        LevelMeter meter (source, theme, 1, "in");
        meter.setSize (30, 200);
        double nowMs = juce::Time::getMillisecondCounterHiRes();
        meter.tick (nowMs);
        RepaintWatch watch (meter, scale);

        const auto playAt = [&] (float peakDb)
        {
            ko::core::raiseTo (source.peak[0], juce::Decibels::decibelsToGain (peakDb));
            ko::core::raiseTo (source.rms[0], juce::Decibels::decibelsToGain (peakDb - 3.0f));
            meter.tick (nowMs += 33.0);
            watch.repaintAsked();
        };
        const auto fade = [&] (float fromDb, float toDb)
        {
            const auto steps = static_cast<int> (std::abs (toDb - fromDb) / 0.04f);
            for (int i = 0; i <= steps; ++i)
                playAt (fromDb + (toDb - fromDb) * static_cast<float> (i) / static_cast<float> (steps));
        };

        fade (-10.0f, -22.0f);
        watch.repaintFromElsewhere (meter.getLocalBounds());
        fade (-22.0f, -12.0f);
        playAt (-11.5f);

        EXPECT_EQ (watch.pixelsUnlikeAWholePaint(), 0) << "scale " << scale;
    }
}

// The same for the gain-reduction meter: a move too small to ask for a repaint, or a new lowest gain that
// the audio thread reported after the last tick, painted by a repaint from elsewhere, and then left behind
// by the next move.
TEST (CachedPainting, AGainReductionMeterPaintsOverWhatARepaintFromElsewhereShowed)
{
    struct Tick
    {
        float gainDb;
        double ms;
    };
    const auto repeated = [] (int count, Tick tick) { return std::vector<Tick> (static_cast<size_t> (count), tick); };
    const auto joined = [] (std::vector<Tick> first, const std::vector<Tick>& second)
    {
        first.insert (first.end(), second.begin(), second.end());
        return first;
    };
    const juce::Rectangle<int> whole (0, 0, 300, 190);

    // The ticks before the repaint from elsewhere, and those after it, the first of whose blocks the audio
    // thread reports before it.
    const struct
    {
        const char* name;
        std::vector<Tick> before;
        juce::Rectangle<int> elsewhere;
        std::vector<Tick> after;
    } cases[] {
        { "the bar, deepened by a tick too short to scroll the history and back on the next",
          joined (repeated (12, { -8.0f, 33.0 }), { { -8.03f, 1.0 } }),
          whole,
          { { -8.0f, 33.0 } } },
        { "the history, scrolled out of the plot by a resting meter before a new reduction",
          repeated (10, { -0.04f, 33.0 }), whole, joined (repeated (140, { 0.0f, 33.0 }), { { -6.0f, 33.0 } }) },
        { "the pill, its left half repainted after a deeper reduction came in",
          repeated (5, { -6.0f, 33.0 }),
          { 150, 150, 60, 30 },
          { { -12.0f, 33.0 } } },
    };

    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;

    for (const auto& c : cases)
        for (const float scale : paintingScales)
        {
            GainReductionRig rig;
            ASSERT_EQ (rig.meter.getLocalBounds(), whole);
            RepaintWatch watch (rig.meter, scale);
            const auto report = [&] (float gainDb)
            {
                ko::core::lowerTo (rig.pair[0], gainDb);
                ko::core::lowerTo (rig.pair[1], gainDb);
            };
            const auto play = [&] (const std::vector<Tick>& ticks)
            {
                for (const auto& tick : ticks)
                {
                    report (tick.gainDb);
                    rig.meter.tick (rig.nowMs += tick.ms);
                    watch.repaintAsked();
                }
            };

            play (c.before);
            report (c.after.front().gainDb);
            watch.repaintFromElsewhere (c.elsewhere);
            play (c.after);

            EXPECT_EQ (watch.pixelsUnlikeAWholePaint(), 0) << c.name << ", scale " << scale;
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

// Where the image cannot land on the context's pixels one for one (unequal scales, a rotation), no fill could
// meet it pixel for pixel: it is blitted whole through the context's transform, the inside included.
TEST (CachedLayer, LeavesNothingOutWhereItsImageCannotLandPixelForPixel)
{
    const auto paintPanel = [] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::darkblue);
        g.fillRect (0, 0, 40, 30);
    };
    const juce::RectangleList<int> inside ({ 1, 1, 38, 28 });

    for (const auto& transform :
         { juce::AffineTransform::scale (1.5f, 1.0f), juce::AffineTransform::rotation (0.3f).translated (20.0f, 4.0f) })
    {
        CachedLayer layer;
        const auto image = paintedOver (juce::Colours::black, 80, 60,
                                        [&] (juce::Graphics& g)
                                        {
                                            g.addTransform (transform);
                                            layer.draw (g, 40, 30, paintPanel, inside);
                                            layer.fillLeftOut (g, inside, juce::Colours::red);
                                        });
        const auto middle = juce::Point<float> (20.0f, 15.0f).transformedBy (transform).toInt();

        EXPECT_TRUE (pixelIs (image, middle.x, middle.y, juce::Colours::darkblue)) << transform.mat00;
    }
}
} // namespace
