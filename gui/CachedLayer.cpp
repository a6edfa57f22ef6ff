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

bool CachedLayer::livePaintingForced() noexcept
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

void CachedLayer::blit (juce::Graphics& g, const juce::RectangleList<int>& paintedOver) const
{
    const juce::Graphics::ScopedSaveState state (g);

    for (const auto& area : paintedOver)
        g.excludeClipRegion (area);

    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / cachedScale));
}

} // namespace ko::gui
