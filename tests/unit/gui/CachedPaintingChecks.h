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
#include <cmath>
#include <cstdlib>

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

/** Scales that put a child at an odd position between physical pixels: the corner grip's sizes, and a host's
    display scaling times an editor's size. */
inline constexpr float offTheGridScales[] { 1.1f, 1.13f, 1.25f, 1.37f, 1.5f, 1.75f, 1.87f };

/** Positions of a child in its parent: a display under an editor's header, and one beside another. */
inline constexpr juce::Point<int> offTheGridPositions[] { { 17, 69 }, { 24, 85 }, { 249, 4 } };

/** Whether the plain inside of a panel looks alike in two paintings: the pixels 6 physical pixels or more
    inside its outline (panel: its bounds in the images' pixels; the outline is one logical pixel wide) where
    the plain painting shows the plain colour all round, with no label, line or curve within a pixel. A
    blitted layer may lie up to half a physical pixel off the plain painting, with what it holds; the
    plain inside between must not. Alike: within 6 in the sum of the colour channels' differences. */
inline ::testing::AssertionResult plainInsidesMatch (const juce::Image& painted, const juce::Image& live,
                                                     juce::Rectangle<float> panel, float scale, juce::Colour plain)
{
    if (painted.getBounds() != live.getBounds())
        return ::testing::AssertionFailure() << "sizes differ";

    const auto inside = panel.reduced (scale + 6.0f);
    const auto pixels = juce::Rectangle<int>::leftTopRightBottom (static_cast<int> (std::ceil (inside.getX())),
                                                                  static_cast<int> (std::ceil (inside.getY())),
                                                                  static_cast<int> (std::floor (inside.getRight())),
                                                                  static_cast<int> (std::floor (inside.getBottom())))
                            .getIntersection (live.getBounds().reduced (1));

    const juce::Image::BitmapData paintedPixels (painted, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData livePixels (live, juce::Image::BitmapData::readOnly);
    const auto plainAround = [&] (int x, int y)
    {
        for (int j = y - 1; j <= y + 1; ++j)
            for (int i = x - 1; i <= x + 1; ++i)
                if (livePixels.getPixelColour (i, j) != plain)
                    return false;

        return true;
    };

    bool anyCompared = false;
    int differing = 0, worst = 0;
    juce::Point<int> where;

    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
        {
            if (!plainAround (x, y))
                continue;

            anyCompared = true;
            const auto p = paintedPixels.getPixelColour (x, y), l = livePixels.getPixelColour (x, y);
            const int difference = std::abs (p.getRed() - l.getRed()) + std::abs (p.getGreen() - l.getGreen()) +
                                   std::abs (p.getBlue() - l.getBlue());

            if (difference > 6)
                ++differing;

            if (difference > worst)
            {
                worst = difference;
                where = { x, y };
            }
        }

    if (!anyCompared)
        return ::testing::AssertionFailure() << "no plain inside to compare in " << pixels.toString();

    if (differing == 0)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << differing << " pixels of the plain inside differ, by up to " << worst
                                         << " at (" << where.x << ", " << where.y << ")";
}

/** The widget (which has no parent) as the child at the position of a parent that paints an opaque ground,
    for as long as this lives. */
class PlacedOnAGround
{
public:
    PlacedOnAGround (juce::Component& widgetToPlace, juce::Point<int> position)
        : widget (widgetToPlace)
        , formerPosition (widget.getPosition())
        , wasVisible (widget.isVisible())
    {
        parent.setSize (position.x + widget.getWidth() + 8, position.y + widget.getHeight() + 8);
        widget.setTopLeftPosition (position);
        parent.addAndMakeVisible (widget);
    }

    ~PlacedOnAGround()
    {
        parent.removeChildComponent (&widget);
        widget.setTopLeftPosition (formerPosition);
        widget.setVisible (wasVisible);
    }

    PlacedOnAGround (const PlacedOnAGround&) = delete;
    PlacedOnAGround& operator= (const PlacedOnAGround&) = delete;

    struct Ground : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    Ground parent;

private:
    juce::Component& widget;
    juce::Point<int> formerPosition;
    bool wasVisible;
};

/** Whether the plain inside of the widget's panel (its plain colour), painted from its caches as the child at
    the position of a parent painted at the scale, looks as its plain, uncached painting. */
inline ::testing::AssertionResult plainInsideLooksAsPaintedLive (juce::Component& widget, juce::Point<int> position,
                                                                 float scale, juce::Colour plain)
{
    PlacedOnAGround placed (widget, position);
    paintedWhole (placed.parent, scale);

    return plainInsidesMatch (paintedWhole (placed.parent, scale), paintedLive (placed.parent, scale),
                              widget.getBounds().toFloat() * scale, scale, plain);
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
