#pragma once

// What the tests of widgets that paint from caches share: the display scales they are checked at, the
// plain painting they are compared with, and a window-like canvas that also takes repaints from
// elsewhere (a tooltip hiding, the bypass scrim, an expose).

#include "GuiTestSupport.h"
#include "RepaintingCanvas.h"
#include "gui/CachedLayer.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace ko::tests::gui
{

/** The whole scales, and those that put a 1-px line between physical pixels. */
inline constexpr float paintingScales[] { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f };

/** The component painted whole at the scale with no cache at all: every layer, shadow and body painted
    straight onto the target, as the paint functions draw them. */
inline juce::Image paintedLive (juce::Component& component, float scale)
{
    const ko::gui::CachedLayer::ScopedLivePainting live;
    return paintedWhole (component, scale);
}

/** Whether the component painted from its caches (made by a first paint at the scale) looks as its plain,
    uncached painting. */
inline ::testing::AssertionResult looksAsPaintedLive (juce::Component& component, float scale)
{
    paintedWhole (component, scale);
    return imagesMatch (paintedWhole (component, scale), paintedLive (component, scale));
}

/** A repainting canvas and what it must show: after every repaint the component asked for, a whole paint
    of the moment; after a repaint from elsewhere, what it showed before with that area painted anew. */
class RepaintWatch
{
public:
    RepaintWatch (juce::Component& componentToWatch, float canvasScale)
        : component (componentToWatch)
        , scale (canvasScale)
        , canvas (component, scale)
        , expected (canvas.getImage().createCopy())
    {
    }

    /** Repaints what the component asked for since the last call; the logical pixels that was. */
    int repaintAsked()
    {
        const auto pixels = canvas.repaintAskedAreas();

        if (pixels > 0)
            expected = paintedWhole (component, scale);

        return pixels;
    }

    /** A repaint of the area that the component did not ask for, painted at once (call it when nothing the
        component asked for waits). */
    void repaintFromElsewhere (juce::Rectangle<int> area)
    {
        component.repaint (area);
        canvas.repaintAskedAreas();

        // The canvas clears the area's physical pixels and paints them anew: the same pixels of a whole paint.
        const auto physical =
            (area.getIntersection (component.getLocalBounds()).toFloat() * scale).getSmallestIntegerContainer();
        expected.clear (physical);
        juce::Graphics g (expected);
        g.reduceClipRegion (physical);
        g.drawImageAt (paintedWhole (component, scale), 0, 0);
    }

    /** What repaints the component from elsewhere now and then, as the tooltip box hiding over it, the bypass
        scrim or a window expose do, on block n of a signal: the whole component every 37th block, an
        arbitrary part of it every 7th. */
    void repaintFromElsewhereOnBlock (int n)
    {
        const auto width = component.getWidth(), height = component.getHeight();

        if (n % 37 == 36)
            repaintFromElsewhere (component.getLocalBounds());
        else if (n % 7 == 3)
            repaintFromElsewhere ({ random.nextInt (width), random.nextInt (height), 1 + random.nextInt (width),
                                    1 + random.nextInt (std::max (height / 2, 1)) });
    }

    ::testing::AssertionResult showsWhatItShould() const
    {
        // Pixels alike byte for byte look alike on any window.
        if (identicalPixels (canvas.getImage(), expected))
            return ::testing::AssertionSuccess();

        return imagesMatch (onWindow (canvas.getImage()), onWindow (expected));
    }

    /** How many pixels differ from a whole paint of the component now by more than the blending's rounding. */
    int pixelsUnlikeAWholePaint() const
    {
        const auto whole = onWindow (paintedWhole (component, scale));
        const auto shown = onWindow (canvas.getImage());
        const juce::Image::BitmapData wholePixels (whole, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData shownPixels (shown, juce::Image::BitmapData::readOnly);
        int differing = 0;

        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                differing +=
                    coloursNear (shownPixels.getPixelColour (x, y), wholePixels.getPixelColour (x, y), 3) ? 0 : 1;

        return differing;
    }

    const juce::Image& getImage() const noexcept { return canvas.getImage(); }

private:
    /** The image over the opaque ground a window gives it. A nearly transparent pixel's colour, taken apart
        from its alpha, magnifies the rounding of a shape clipped where a repaint's edge cuts through it. */
    static juce::Image onWindow (const juce::Image& image)
    {
        juce::Image window (juce::Image::ARGB, image.getWidth(), image.getHeight(), false, juce::SoftwareImageType());
        juce::Graphics g (window);
        g.fillAll (juce::Colours::grey);
        g.drawImageAt (image, 0, 0);
        return window;
    }

    juce::Component& component;
    float scale;
    RepaintingCanvas canvas;
    juce::Image expected;
    juce::Random random { 7 };
};

} // namespace ko::tests::gui
