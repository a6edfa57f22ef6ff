/*
 * Renders the drop shadow: the path moved by the offset and then scaled to physical pixels, its
 * coverage over the transformed bounds grown by the blur's reach plus one pixel, blurred, then
 * tinted; an empty image when there is no area.
 */
#include "gui/DropShadow.h"

namespace ko::gui
{

DropShadow::DropShadow (const ShadowSpec& shadowSpec)
    : CachedShadow (shadowSpec)
{
}

ShadowImage DropShadow::renderShadow (const juce::Path& path, float scale) const
{
    const auto sigma = sigmaAt (scale);
    const auto toPhysical = juce::AffineTransform::translation (spec.offset.toFloat()).scaled (scale);
    const auto area = shadowAreaFor (path.getBoundsTransformed (toPhysical), gaussianBlurReach (sigma) + 1);

    if (!area)
        return {};

    auto plane = coverageOf (path, toPhysical, *area);
    gaussianBlur (plane, sigma);
    return shadowImageOf (plane, spec.colour);
}

} // namespace ko::gui
