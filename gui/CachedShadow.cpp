/*
 * Blurs a path into a shadow image at the context's physical pixel scale and blits it, scaled back
 * by 1 / scale, at the image's origin. A subclass's renderShadow makes the image. This code keeps
 * it and renders again only when the path or the scale changes. While a ScopedLivePainting lives,
 * it renders on every call.
 */
#include "gui/CachedShadow.h"

#include "gui/CachedLayer.h"

#include <algorithm>
#include <cmath>

namespace ko::gui
{

CachedShadow::CachedShadow (const ShadowSpec& shadowSpec)
    : spec (shadowSpec)
{
}

float CachedShadow::renderScaleFor (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    return std::isfinite (scale) ? std::clamp (scale, 0.25f, 8.0f) : 1.0f;
}

void CachedShadow::render (juce::Graphics& g, const juce::Path& path)
{
    if (path.isEmpty() || spec.colour.isTransparent())
        return;

    const auto scale = renderScaleFor (g);
    const auto draw = [&g, scale] (const ShadowImage& shadow)
    {
        if (shadow.image.isValid())
            g.drawImageTransformed (shadow.image,
                                    juce::AffineTransform::translation (shadow.origin.toFloat()).scaled (1.0f / scale));
    };

    if (CachedLayer::isPaintingLive())
    {
        draw (renderShadow (path, scale));
        return;
    }

    // cachedScale starts at 0, which renderScaleFor never returns, so the first render always
    // builds the image.
    if (cachedScale != scale || !(cachedPath == path))
    {
        cached = renderShadow (path, scale);
        cachedPath = path;
        cachedScale = scale;
        ++renderCount;
    }

    draw (cached);
}

} // namespace ko::gui
