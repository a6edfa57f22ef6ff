#include "gui/CachedLayer.h"

#include <algorithm>
#include <cmath>

namespace ko::gui
{

namespace
{
int livePaintingScopes = 0;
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

void CachedLayer::fillLeftOut (juce::Graphics& g, const juce::RectangleList<int>& paintedOver,
                               juce::Colour colour) const
{
    if (isPaintingLive() || !image.isValid())
        return;

    // Filled as logical rectangles on the physical pixel grid: an integer rectangle is filled into every
    // physical pixel it touches.
    g.setColour (colour);

    for (const auto& area : paintedOver)
        if (const auto inside = imagePixelsInside (area); !inside.isEmpty())
            g.fillRect (inside.toFloat() / cachedScale);
}

void CachedLayer::blit (juce::Graphics& g, const juce::RectangleList<int>& paintedOver) const
{
    // Only the parts the repaint needs, each a subsection of the image (a blit of the whole image
    // through a clip walks every row of it), worked out in the image's own pixels so that none is
    // blended twice.
    juce::RectangleList<int> needed (
        (g.getClipBounds().toFloat() * cachedScale).getSmallestIntegerContainer().getIntersection (image.getBounds()));

    for (const auto& area : paintedOver)
        needed.subtract (imagePixelsInside (area));

    // Images are drawn with the opacity of the colour last set: the caller's, not the layer's.
    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    for (const auto& source : needed)
        g.drawImageTransformed (
            image.getClippedImage (source),
            juce::AffineTransform::translation (source.getPosition().toFloat()).scaled (1.0f / cachedScale));
}

} // namespace ko::gui
