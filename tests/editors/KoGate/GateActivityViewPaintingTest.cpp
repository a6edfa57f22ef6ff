// The gate activity view paints its panel and gutter labels from an image and asks for repaints of
// its plot only: both must leave what painting everything plainly, every time, would show, whatever
// else repaints it in between.

#include "CachedPaintingChecks.h"
#include "GuiTestSupport.h"
#include "core/dsp/AtomicExtremes.h"
#include "gui/CachedLayer.h"
#include "gui/ko_Typography.h"
#include "plugins/KoGate/GateActivityView.h"
#include "plugins/KoGate/Processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace
{
using ko::plugins::kogate::GateActivityView;
using namespace ko::tests::gui;

const ko::gui::Theme theme (juce::Colour (0xFF5F7A1E));

/** A view of the editor's size on a processor's tree, with a clock the test moves. */
struct ViewRig
{
    ViewRig()
        : view (pair, processor.getStateManager(), theme)
    {
        view.setSize (412, 200);
        view.tick (nowMs);
    }

    /** Block n of a gate that opens for a beat and closes, over and over, as the audio thread reports it. */
    void play (int n)
    {
        const bool open = n % 40 < 12;
        ko::core::lowerTo (pair[0], open ? -0.5f : -60.0f);
    }

    void tick() { view.tick (nowMs += 33.0); }

    void step (int n)
    {
        play (n);
        tick();
    }

    void setThreshold (float db)
    {
        auto* threshold = processor.getStateManager().apvts.getParameter ("threshold");
        threshold->setValueNotifyingHost (threshold->convertTo0to1 (db));
    }

    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    ko::plugins::kogate::Processor processor;
    std::atomic<float> pair[2] { 0.0f, 0.0f };
    double nowMs = juce::Time::getMillisecondCounterHiRes();
    GateActivityView view;
};

TEST (GateActivityViewPainting, LooksAsItDoesPaintedLiveAtEveryScaleAndThreshold)
{
    ViewRig rig;

    for (int n = 0; n < 90; ++n)
        rig.step (n);

    // -21 dB puts "thr" next to the "-20" label, which gives way to it. The first paint after a move
    // of the threshold is at the scale of the one before it, so the layer of the old labels is at hand.
    for (const float threshold : { -40.0f, -21.0f })
    {
        paintedWhole (rig.view, 1.0f);
        rig.setThreshold (threshold);
        rig.step (90);

        for (const float scale : paintingScales)
        {
            const auto painted = paintedWhole (rig.view, scale);
            EXPECT_TRUE (imagesMatch (painted, paintedLive (rig.view, scale)))
                << "threshold " << threshold << ", scale " << scale;
            EXPECT_TRUE (imagesMatch (paintedWhole (rig.view, scale), painted)) << "blitted again";
        }
    }
}

// At an odd position in an editor scaled by the corner grip or the host the view lies between physical
// pixels: its layer is blitted on the nearest pixel, and the plain inside it leaves out must be filled there
// too, with no seam between the two (at the gutter's edge, down the plot's left side).
TEST (GateActivityViewPainting, ItsPlainInsideLooksAsItDoesPaintedLiveOffThePixelGrid)
{
    ViewRig rig;

    for (int n = 0; n < 90; ++n)
        rig.step (n);

    for (const auto position : offTheGridPositions)
        for (const float scale : offTheGridScales)
            EXPECT_TRUE (plainInsideLooksAsPaintedLive (rig.view, position, scale, theme.displayBackground))
                << "at " << position.toString() << ", scale " << scale;
}

// The "0" label is centred on the plot's top edge, so its upper half lies above the plot, on the
// panel's plain inside: filling that inside must not paint over it.
TEST (GateActivityViewPainting, TheTopLabelShowsWhole)
{
    ViewRig rig;
    const auto image = paintedWhole (rig.view, 1.0f);
    const auto [inner, plot] = GateActivityView::layoutFor (rig.view.getLocalBounds().toFloat());
    const auto background = theme.displayBackground;

    int inkAbovePlot = 0;

    for (int y = static_cast<int> (plot.getY()) - 5; y < static_cast<int> (plot.getY()); ++y)
        for (int x = static_cast<int> (inner.getX()); x < static_cast<int> (plot.getX()); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            const int difference = std::abs (pixel.getRed() - background.getRed()) +
                                   std::abs (pixel.getGreen() - background.getGreen()) +
                                   std::abs (pixel.getBlue() - background.getBlue());
            inkAbovePlot += difference > 60 ? 1 : 0;
        }

    EXPECT_GT (inkAbovePlot, 0);
}

// One case per scale, so that the runner spreads their many whole paints over its cores.
class GateActivityViewRepainting : public ::testing::TestWithParam<float>
{
};

TEST_P (GateActivityViewRepainting, WhatItAsksForShowsWhatAWholePaintShowsWhateverRepaintedItInBetween)
{
    const auto scale = GetParam();
    ViewRig rig;
    RepaintWatch watch (rig.view, scale);

    for (int n = 0; n < 200; ++n)
    {
        if (n == 100)
            rig.setThreshold (-33.0f);

        // Between the audio thread's block and the tick.
        rig.play (n);
        watch.repaintFromElsewhereOnBlock (n);
        ASSERT_TRUE (watch.showsWhatItShould()) << "after the repaint from elsewhere, tick " << n;

        rig.tick();
        watch.repaintAsked();
        ASSERT_TRUE (watch.showsWhatItShould()) << "tick " << n;
    }
}

INSTANTIATE_TEST_SUITE_P (GateActivityViewPainting, GateActivityViewRepainting, ::testing::ValuesIn (paintingScales),
                          [] (const auto& row) {
                              return "AtScale" + juce::String (row.param, 2).replaceCharacter ('.', '_').toStdString();
                          });
} // namespace
