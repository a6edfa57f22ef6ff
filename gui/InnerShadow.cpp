/*
 * Draws the inward shadow of a path: the area outside the path is moved by the offset and blurred.
 * It is then kept only where the unmoved path covers, and the result is coloured with the spec's
 * colour. Sizes are in physical pixels at the given scale.
 */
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
    // The offset is a logical distance, scaled with everything else: an offset of (0, 1) at scale
    // 2 moves the shape 2 physical pixels.
    const auto moved = juce::AffineTransform::translation (spec.offset.toFloat()).scaled (scale);
    const auto sigma = sigmaAt (scale);

    // The outside must reach as far beyond both shapes as the blur spreads, so that every pass sees
    // it go on.
    const auto inside = shadowAreaFor (path.getBoundsTransformed (toPhysical), 1);
    const auto area =
        shadowAreaFor (path.getBoundsTransformed (toPhysical).getUnion (path.getBoundsTransformed (moved)),
                       gaussianBlurReach (sigma) + 3);

    // If either area comes out empty, no image is made.
    if (!inside || !area)
        return {};

    auto outside = coverageOf (path, moved, *area);

    for (auto& value : outside.values)
        value = 1.0f - value;

    gaussianBlur (outside, sigma);

    auto shadow = coverageOf (path, toPhysical, *inside);
    // These turn a pixel of the inside grid into the matching pixel of the larger blurred grid, so
    // each covered pixel is weighted by how much blurred outside reaches it.
    const auto dx = inside->getX() - area->getX(), dy = inside->getY() - area->getY();

    for (int y = 0; y < inside->getHeight(); ++y)
        for (int x = 0; x < inside->getWidth(); ++x)
            shadow.values[static_cast<size_t> (y * inside->getWidth() + x)] *= outside.at (x + dx, y + dy);

    return shadowImageOf (shadow, spec.colour);
}

} // namespace ko::gui
