#include "gui/InnerShadow.h"

namespace ko::gui
{

InnerShadow::InnerShadow (const ShadowSpec& shadowSpec)
    : CachedShadow (shadowSpec)
{
}

InnerShadow::InnerShadow (juce::Colour colour, int radius, juce::Point<int> offset)
    : CachedShadow (ShadowSpec { colour, radius, offset })
{
}

ShadowImage InnerShadow::renderShadow (const juce::Path& path, float scale) const
{
    const auto toPhysical = juce::AffineTransform::scale (scale);
    const auto moved = juce::AffineTransform::translation (spec.offset.toFloat()).scaled (scale);
    const auto inside = path.getBoundsTransformed (toPhysical).getSmallestIntegerContainer().expanded (1);

    // The outside must reach as far beyond both shapes as the blur spreads, so that every pass sees
    // it go on.
    const auto sigma = sigmaAt (scale);
    const auto area = inside.getUnion (path.getBoundsTransformed (moved).getSmallestIntegerContainer())
                          .expanded (gaussianBlurReach (sigma) + 2);

    auto outside = coverageOf (path, moved, area);

    for (auto& value : outside.values)
        value = 1.0f - value;

    gaussianBlur (outside, sigma);

    const auto shape = coverageOf (path, toPhysical, inside);
    ShadowPlane shadow { inside, shape.values };
    const auto dx = inside.getX() - area.getX(), dy = inside.getY() - area.getY();

    for (int y = 0; y < inside.getHeight(); ++y)
        for (int x = 0; x < inside.getWidth(); ++x)
            shadow.values[static_cast<size_t> (y * inside.getWidth() + x)] *= outside.at (x + dx, y + dy);

    return shadowImageOf (shadow, spec.colour);
}

} // namespace ko::gui
