#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace ko::gui
{

/** A plane of values in physical pixels, row by row: the shadows' coverage masks while they are blurred. */
struct ShadowPlane
{
    /** Where the plane lies, in physical pixels of the shadow's coordinates. */
    juce::Rectangle<int> area;
    std::vector<float> values;

    float at (int x, int y) const noexcept { return values[static_cast<size_t> (y * area.getWidth() + x)]; }
};

/** The whole-pixel area holding the physical bounds plus a margin on every side; none for bounds that
    are not finite or an area beyond 4096 x 4096 pixels, which no shadow of the interface reaches. */
std::optional<juce::Rectangle<int>> shadowAreaFor (juce::Rectangle<float> physicalBounds, int margin);

/** The coverage (0..1, anti-aliased) of a path, taken by the transform into physical pixels, in the area. */
ShadowPlane coverageOf (const juce::Path& path, const juce::AffineTransform& toPhysical, juce::Rectangle<int> area);

/** Blurs the plane in place by a Gaussian of the given sigma in pixels: three box passes along each axis,
    each box widened by fractional end taps so that the variance is exactly sigma squared. Each pass
    repeats the edge values beyond the plane, so a plane whose outer band of gaussianBlurReach pixels
    holds one value is blurred as if that value went on for ever. */
void gaussianBlur (ShadowPlane& plane, float sigma);

/** How far, in pixels on each side, gaussianBlur spreads a value. */
int gaussianBlurReach (float sigma);

/** A finished shadow: a premultiplied ARGB software image and where its top-left pixel lies, in physical
    pixels of the shadow's coordinates. */
struct ShadowImage
{
    juce::Image image;
    juce::Point<int> origin;
};

/** Alpha levels (of 255) at or under this are left out where they fringe a finished shadow: too faint to
    see, and each pixel kept costs a blend on every repaint. */
inline constexpr int faintestShadowLevel = 1;

/** The colour with its alpha scaled by the plane's values, cropped to the pixels above
    faintestShadowLevel; an invalid image when none is left. */
ShadowImage shadowImageOf (const ShadowPlane& plane, juce::Colour colour);

} // namespace ko::gui
