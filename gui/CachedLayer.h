#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <utility>

namespace ko::gui
{

/** What a component paints that changes only with its size and the display's scale (a panel with its
    shadow, scale lines, labels, the backs of bars): rendered once into an image at the graphics
    context's physical pixel scale and blitted on every later repaint, so that a meter repainting 30
    times a second fills and strokes only what moves. Message thread only.

    The image is blitted pixel for pixel: at a scale that puts the component between physical pixels
    it lands on the nearest one, sharp, rather than resampled, and what it leaves out for the caller is
    filled on that same whole-pixel offset. Where the context's pixels cannot be known (a renderer other
    than JUCE's software one) or the image cannot land on them pixel for pixel (a rotation, unequal
    scales), it is blitted whole, through the context's transform, and nothing is left out. */
class CachedLayer
{
public:
    /** Paints the layer of a component of the size with its top left at the origin: from the image
        when it was made for this size and scale, otherwise after rendering it with paintLayer (a
        function of a juce::Graphics& in the component's coordinates).

        The blit leaves out paintedOver, areas that the caller covers opaquely right after (blending
        an image costs several times what filling a rectangle does) or where the layer holds nothing. */
    template <typename PaintLayer>
    void draw (juce::Graphics& g, int width, int height, PaintLayer&& paintLayer,
               const juce::RectangleList<int>& paintedOver = {})
    {
        if (isPaintingLive())
        {
            paintLayer (g);
            return;
        }

        const auto scale = scaleFor (g);

        if (!matches (width, height, scale))
        {
            prepare (width, height, scale);
            juce::Graphics layer (image);
            layer.addTransform (juce::AffineTransform::scale (scale));
            paintLayer (layer);
        }

        blit (g, paintedOver);
    }

    /** The same for a layer that holds something only inside area (a chip drawn over a moving
        curve): nothing outside it is blitted. */
    template <typename PaintLayer>
    void drawWithin (juce::Graphics& g, int width, int height, juce::Rectangle<int> area, PaintLayer&& paintLayer)
    {
        juce::RectangleList<int> outside (juce::Rectangle<int> (width, height));
        outside.subtract (area);
        draw (g, width, height, std::forward<PaintLayer> (paintLayer), outside);
    }

    /** Covers the areas the last draw left out for the caller to cover (its paintedOver) with the colour:
        exactly the physical pixels the blit left out, those of the image wholly inside the areas, where the
        blit put the rest of the image. A pixel an area's edge cuts through (a panel's outline smoothing into
        its fill at a fractional scale) keeps the layer's. Nothing while painting live, or when the draw left
        nothing out: the layer itself painted them. */
    void fillLeftOut (juce::Graphics& g, const juce::RectangleList<int>& paintedOver, juce::Colour colour) const;

    /** Drops the image, so that the next draw renders it again (after a change of theme or content). */
    void invalidate() noexcept;

    /** How often the image was rendered: once per size, scale or invalidation. */
    int getRenderCount() const noexcept { return renderCount; }

    /** While one of these lives, every layer is painted live, and every shadow and knob body too, as they
        were before there were caches, with nothing left out or filled in their place: the plain painting
        that the cached painting is compared with. */
    class ScopedLivePainting
    {
    public:
        ScopedLivePainting() noexcept;
        ~ScopedLivePainting();
        ScopedLivePainting (const ScopedLivePainting&) = delete;
        ScopedLivePainting& operator= (const ScopedLivePainting&) = delete;
    };

    /** Whether a ScopedLivePainting lives. */
    static bool isPaintingLive() noexcept;

private:
    /** Where the image lands on the context's pixels. */
    struct Placement
    {
        juce::Point<int> origin;       // the physical pixel of the image's top left pixel
        juce::AffineTransform toUser;  // from the context's physical pixels to the component's coordinates
        juce::AffineTransform toPixel; // the reverse

        /** The transform that blits a part of the image whose top left is the pixel onto its place. */
        juce::AffineTransform blitting (juce::Point<int> imagePixel) const noexcept;

        /** The image's pixels in the area of the component's coordinates, rounded outwards. */
        juce::Rectangle<int> imagePixelsIn (juce::Rectangle<int> area) const noexcept;

        /** The image's pixels where they land, in the component's coordinates. */
        juce::Rectangle<float> landed (juce::Rectangle<int> imagePixels) const noexcept;
    };

    /** The placement in the context: on the whole physical pixel that the renderer blits the image's top left
        to, when it is JUCE's software renderer and its transform carries the image pixel for pixel. */
    std::optional<Placement> placementIn (juce::Graphics& g) const;

    static float scaleFor (juce::Graphics& g);
    bool matches (int width, int height, float scale) const noexcept;
    void prepare (int width, int height, float scale);
    void blit (juce::Graphics& g, const juce::RectangleList<int>& paintedOver) const;

    /** The image's pixels wholly inside the area (in the component's coordinates). */
    juce::Rectangle<int> imagePixelsInside (juce::Rectangle<int> area) const noexcept;

    juce::Image image;
    int cachedWidth = 0, cachedHeight = 0;
    float cachedScale = 0.0f;
    int renderCount = 0;
};

} // namespace ko::gui
