#include "gui/CachedLayer.h"

#include <algorithm>
#include <cmath>

namespace ko::gui
{

namespace
{
int livePaintingScopes = 0;

/** The transform from a software renderer's user space onto its pixels. JUCE 7's graphics context keeps it
    to itself; its state, a protected member of the renderer's base, holds it. */
struct SoftwareRendererTransform : juce::LowLevelGraphicsSoftwareRenderer
{
    static juce::AffineTransform of (juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        return (renderer.*&SoftwareRendererTransform::stack)->transform.getTransform();
    }
};

/** The whole pixel the software renderer blits an image to whose top left lies at the position: the nearest,
    from the position in 256ths of a pixel. */
int wholePixelOf (float position) noexcept
{
    return (static_cast<int> (position * 256.0f) + 128) >> 8;
}
} // namespace

CachedLayer::ScopedLivePainting::ScopedLivePainting() noexcept
{
    ++livePaintingScopes;
}

CachedLayer::ScopedLivePainting::~ScopedLivePainting()
{
    --livePaintingScopes;
}

bool CachedLayer::isPaintingLive() noexcept
{
    return livePaintingScopes > 0;
}

float CachedLayer::scaleFor (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    return std::isfinite (scale) ? std::clamp (scale, 0.25f, 8.0f) : 1.0f;
}

void CachedLayer::invalidate() noexcept
{
    image = {};
    cachedScale = 0.0f;
}

bool CachedLayer::matches (int width, int height, float scale) const noexcept
{
    return image.isValid() && width == cachedWidth && height == cachedHeight && scale == cachedScale;
}

void CachedLayer::prepare (int width, int height, float scale)
{
    const auto physical = [scale] (int size)
    { return std::max (static_cast<int> (std::ceil (static_cast<float> (size) * scale)), 1); };

    image = juce::Image (juce::Image::ARGB, physical (width), physical (height), true, juce::SoftwareImageType());
    cachedWidth = width;
    cachedHeight = height;
    cachedScale = scale;
    ++renderCount;
}

juce::Rectangle<int> CachedLayer::imagePixelsInside (juce::Rectangle<int> area) const noexcept
{
    const auto covered = area.toFloat() * cachedScale;
    return juce::Rectangle<int>::leftTopRightBottom (
        static_cast<int> (std::ceil (covered.getX())), static_cast<int> (std::ceil (covered.getY())),
        static_cast<int> (std::floor (covered.getRight())), static_cast<int> (std::floor (covered.getBottom())));
}

juce::AffineTransform CachedLayer::Placement::blitting (juce::Point<int> imagePixel) const noexcept
{
    return juce::AffineTransform::translation ((origin + imagePixel).toFloat()).followedBy (toUser);
}

juce::Rectangle<int> CachedLayer::Placement::imagePixelsIn (juce::Rectangle<int> area) const noexcept
{
    return area.toFloat().transformedBy (toPixel).getSmallestIntegerContainer() - origin;
}

juce::Rectangle<float> CachedLayer::Placement::landed (juce::Rectangle<int> imagePixels) const noexcept
{
    return (imagePixels + origin).toFloat().transformedBy (toUser);
}

std::optional<CachedLayer::Placement> CachedLayer::placementIn (juce::Graphics& g) const
{
    auto* const renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());

    if (renderer == nullptr)
        return std::nullopt;

    const auto toPixel = SoftwareRendererTransform::of (*renderer);

    // The renderer copies an image pixel for pixel when its transform onto the pixels is a translation but
    // for an error of 0.002; the image's own is a scale by 1 / cachedScale.
    const auto imageToPixel = juce::AffineTransform::scale (1.0f / cachedScale).followedBy (toPixel);
    const auto near = [] (float value, float target) { return std::abs (value - target) < 0.002f; };

    if (!(near (imageToPixel.mat00, 1.0f) && near (imageToPixel.mat11, 1.0f) && near (imageToPixel.mat01, 0.0f) &&
          near (imageToPixel.mat10, 0.0f)))
        return std::nullopt;

    return Placement { { wholePixelOf (toPixel.getTranslationX()), wholePixelOf (toPixel.getTranslationY()) },
                       toPixel.inverted(),
                       toPixel };
}

void CachedLayer::fillLeftOut (juce::Graphics& g, const juce::RectangleList<int>& paintedOver,
                               juce::Colour colour) const
{
    if (isPaintingLive() || !image.isValid())
        return;

    const auto placement = placementIn (g);

    if (!placement)
        return;

    // Each area's pixels filled where the blit put their neighbours: whole physical pixels, with no edge for
    // the renderer to smooth into what lies beneath.
    g.setColour (colour);

    for (const auto& area : paintedOver)
        if (const auto inside = imagePixelsInside (area); !inside.isEmpty())
            g.fillRect (placement->landed (inside));
}

void CachedLayer::blit (juce::Graphics& g, const juce::RectangleList<int>& paintedOver) const
{
    // Images are drawn with the opacity of the colour last set: the caller's, not the layer's.
    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    const auto placement = placementIn (g);

    if (!placement)
    {
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / cachedScale));
        return;
    }

    // Only the parts the repaint needs, each a subsection of the image (a blit of the whole image
    // through a clip walks every row of it), worked out in the image's own pixels so that none is
    // blended twice. Each lands on the placement's whole pixels, whatever rounding its own position
    // would have met.
    juce::RectangleList<int> needed (placement->imagePixelsIn (g.getClipBounds()).getIntersection (image.getBounds()));

    for (const auto& area : paintedOver)
        needed.subtract (imagePixelsInside (area));

    for (const auto& source : needed)
        g.drawImageTransformed (image.getClippedImage (source), placement->blitting (source.getPosition()));
}

} // namespace ko::gui
