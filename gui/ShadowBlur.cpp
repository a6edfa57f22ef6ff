/*
 * Builds soft shadows in physical pixels: a path's anti-aliased coverage is rendered into a float
 * plane, blurred by an approximate Gaussian and turned into a cropped, premultiplied ARGB image.
 * shadowAreaFor bounds the plane, coverageOf fills it, gaussianBlur works on it in place and
 * shadowImageOf converts it, in that order. The blur runs three box passes down the columns,
 * transposes the plane so that rows become columns, repeats the passes and transposes back. Each
 * box gets fractional end taps so that three passes reach a variance of sigma squared.
 */
#include "gui/ShadowBlur.h"

#include <algorithm>
#include <cmath>

namespace ko::gui
{

namespace
{
/** One box of the three: its whole-tap radius and the weight of the two taps just beyond it. */
struct Box
{
    int radius = 0;
    float endWeight = 0.0f;
};

// Splits the variance into three equal passes. For sigma 3 each pass needs 3: radius 2 (box
// variance 2) plus end taps of weight 5/12 carrying the rest.
Box boxFor (float sigma)
{
    constexpr double passes = 3.0;
    const double variance = static_cast<double> (sigma) * sigma / passes;

    if (variance <= 0.0)
        return {};

    // The widest whole box whose variance r (r + 1) / 3 does not exceed the pass's, then end taps
    // that make up the rest.
    const auto radius = static_cast<int> (std::floor (0.5 * std::sqrt (12.0 * variance + 1.0) - 0.5));
    const double r = radius;
    const double endWeight =
        (2.0 * r + 1.0) * (variance - r * (r + 1.0) / 3.0) / (2.0 * ((r + 1.0) * (r + 1.0) - variance));
    return { radius, static_cast<float> (endWeight) };
}

/** Box-filters every column of a width x height plane, from source into target, with the running sum
    held for a whole row at once so that the loops over a row vectorise. */
void boxColumns (const float* source, float* target, int width, int height, Box box, std::vector<float>& sum)
{
    const auto row = [source, width, height] (int y)
    { return source + static_cast<ptrdiff_t> (std::clamp (y, 0, height - 1)) * width; };

    // Normalises the weights, 2r + 1 whole taps plus two end taps, to a sum of 1.
    const float scale = 1.0f / (2.0f * static_cast<float> (box.radius) + 1.0f + 2.0f * box.endWeight);
    const float endScale = box.endWeight * scale;
    auto* running = sum.data();
    // The sum buffer is shared between passes, so it is zeroed each time.
    std::fill (sum.begin(), sum.end(), 0.0f);

    // Primes the running sum with rows -r to r, the clamped lambda repeating row 0 above the top.
    for (int k = -box.radius; k <= box.radius; ++k)
    {
        const auto* in = row (k);

        for (int x = 0; x < width; ++x)
            running[x] += in[x];
    }

    for (int y = 0; y < height; ++y)
    {
        auto* out = target + static_cast<ptrdiff_t> (y) * width;
        const auto* before = row (y - box.radius - 1);
        const auto* after = row (y + box.radius + 1);
        const auto* leaving = row (y - box.radius);

        for (int x = 0; x < width; ++x)
        {
            // Each output is the whole-tap window plus the two end taps just outside it; then the
            // window slides down by adding the next row and dropping the oldest.
            out[x] = running[x] * scale + (before[x] + after[x]) * endScale;
            running[x] += after[x] - leaving[x];
        }
    }
}

void transpose (const float* source, float* target, int width, int height)
{
    // Works in 32 x 32 tiles so the strided writes stay within a small block of memory at a time.
    constexpr int tile = 32;

    for (int y0 = 0; y0 < height; y0 += tile)
        for (int x0 = 0; x0 < width; x0 += tile)
            for (int y = y0; y < std::min (y0 + tile, height); ++y)
                for (int x = x0; x < std::min (x0 + tile, width); ++x)
                    target[static_cast<ptrdiff_t> (x) * height + y] = source[static_cast<ptrdiff_t> (y) * width + x];
}

/** Three box passes down the columns, ending in values. */
void blurColumns (std::vector<float>& values, std::vector<float>& scratch, int width, int height, Box box)
{
    std::vector<float> sum (static_cast<size_t> (width));
    boxColumns (values.data(), scratch.data(), width, height, box, sum);
    boxColumns (scratch.data(), values.data(), width, height, box, sum);
    boxColumns (values.data(), scratch.data(), width, height, box, sum);
    // The passes alternate buffers, leaving the result in scratch; the swap moves it into values.
    values.swap (scratch);
}
} // namespace

std::optional<juce::Rectangle<int>> shadowAreaFor (juce::Rectangle<float> physicalBounds, int margin)
{
    // Bounds must stay far inside int range before rounding to whole pixels.
    constexpr float limit = 1.0e6f;
    constexpr juce::int64 maxPixels = 4096 * 4096;

    if (!physicalBounds.isFinite() || physicalBounds.getX() < -limit || physicalBounds.getY() < -limit ||
        physicalBounds.getRight() > limit || physicalBounds.getBottom() > limit)
        return std::nullopt;

    const auto area = physicalBounds.getSmallestIntegerContainer().expanded (margin);

    // The product is taken in 64 bits so huge sides cannot overflow; e.g. 4097 x 4096 is refused.
    if (static_cast<juce::int64> (area.getWidth()) * area.getHeight() > maxPixels)
        return std::nullopt;

    return area;
}

ShadowPlane coverageOf (const juce::Path& path, const juce::AffineTransform& toPhysical, juce::Rectangle<int> area)
{
    // The values start at zero, so an empty area returns an empty plane.
    ShadowPlane plane { area, std::vector<float> (static_cast<size_t> (area.getWidth() * area.getHeight())) };

    if (area.isEmpty())
        return plane;

    // The single-channel mask is created cleared, so uncovered pixels read 0.
    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        // The path is shifted so the area's top-left lands on the mask's origin.
        g.fillPath (path, toPhysical.translated (static_cast<float> (-area.getX()), static_cast<float> (-area.getY())));
    }

    const juce::Image::BitmapData pixels (mask, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < area.getHeight(); ++y)
    {
        const auto* line = pixels.getLinePointer (y);
        auto* out = plane.values.data() + static_cast<ptrdiff_t> (y) * area.getWidth();

        for (int x = 0; x < area.getWidth(); ++x)
            out[x] = static_cast<float> (line[x * pixels.pixelStride]) * (1.0f / 255.0f);
    }

    return plane;
}

void gaussianBlur (ShadowPlane& plane, float sigma)
{
    const auto box = boxFor (sigma);
    const int width = plane.area.getWidth(), height = plane.area.getHeight();

    // Sigma 0 or below gives a box with no radius and no end taps, which would change nothing.
    if ((box.radius == 0 && box.endWeight <= 0.0f) || width <= 0 || height <= 0)
        return;

    std::vector<float> scratch (plane.values.size());
    blurColumns (plane.values, scratch, width, height, box);

    // The rows are blurred as the columns of the transposed plane.
    transpose (plane.values.data(), scratch.data(), width, height);
    plane.values.swap (scratch);
    blurColumns (plane.values, scratch, height, width, box);
    transpose (plane.values.data(), scratch.data(), height, width);
    plane.values.swap (scratch);
}

int gaussianBlurReach (float sigma)
{
    const auto box = boxFor (sigma);
    // Each of the three passes reaches r pixels, plus one more when end taps exist: sigma 3 gives
    // 3 x (2 + 1) = 9.
    return 3 * (box.radius + (box.endWeight > 0.0f ? 1 : 0));
}

ShadowImage shadowImageOf (const ShadowPlane& plane, juce::Colour colour)
{
    const int width = plane.area.getWidth(), height = plane.area.getHeight();
    const float alpha = colour.getFloatAlpha() * 255.0f;

    std::vector<juce::uint8> levels (plane.values.size());
    juce::Rectangle<int> inked;

    for (int y = 0; y < height; ++y)
    {
        int first = width, last = -1;

        for (int x = 0; x < width; ++x)
        {
            // Coverage is clamped, scaled by the colour's alpha and rounded to a byte.
            const auto level = static_cast<juce::uint8> (std::clamp (plane.at (x, y), 0.0f, 1.0f) * alpha + 0.5f);
            levels[static_cast<size_t> (y * width + x)] = level;

            if (level > faintestShadowLevel)
            {
                first = std::min (first, x);
                last = x;
            }
        }

        // Each row's span of visible levels is merged into one bounding rectangle.
        if (last >= 0)
            inked = inked.isEmpty() ? juce::Rectangle<int> (first, y, last + 1 - first, 1)
                                    : inked.getUnion ({ first, y, last + 1 - first, 1 });
    }

    if (inked.isEmpty())
        return {};

    // Precomputing all 256 premultiplied pixels turns each pixel write into one table read.
    juce::PixelARGB pixelOfLevel[256];
    for (int level = 0; level < 256; ++level)
    {
        pixelOfLevel[level].setARGB (static_cast<juce::uint8> (level), colour.getRed(), colour.getGreen(),
                                     colour.getBlue());
        pixelOfLevel[level].premultiply();
    }

    juce::Image image (juce::Image::ARGB, inked.getWidth(), inked.getHeight(), false, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < inked.getHeight(); ++y)
    {
        const auto* source = levels.data() + static_cast<ptrdiff_t> (y + inked.getY()) * width + inked.getX();
        auto* line = pixels.getLinePointer (y);

        for (int x = 0; x < inked.getWidth(); ++x)
            *reinterpret_cast<juce::PixelARGB*> (line + x * pixels.pixelStride) = pixelOfLevel[source[x]];
    }

    // The origin adds the crop's offset to the plane's position.
    return { image, plane.area.getPosition() + inked.getPosition() };
}

} // namespace ko::gui
