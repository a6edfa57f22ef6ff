/*
 * Tests the separable blur on ShadowPlane against reference Gaussian formulas, then the DropShadow
 * and InnerShadow renderers painted at several scales. Each edge profile is compared with the
 * Gaussian tail of half the shadow radius, measured in logical units. The CachedShadow tests use
 * getRenderCount to show when a renderer rebuilds its image and when it reuses it: a new scale or
 * a moved path triggers a rebuild, while an equal path does not. They also check that transparent
 * colours, empty or oversized paths, and negative radii are handled without painting stray pixels.
 */
#include "gui/DropShadow.h"
#include "gui/InnerShadow.h"
#include "gui/ShadowBlur.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace ko::tests::gui;

/** The share of a Gaussian of the sigma that lies beyond the distance from its centre. */
double gaussianTail (double distance, double sigma)
{
    // The chance that a normal variable exceeds the distance. It gives 0.5 at distance 0 and more
    // than 0.5 for negative distances, which is how points inside a shape reach full strength.
    return 0.5 * std::erfc (distance / (sigma * std::sqrt (2.0)));
}

double gaussian (double x, double sigma)
{
    // The normal density, used to compare the blurred values pixel by pixel.
    return std::exp (-0.5 * x * x / (sigma * sigma)) / (sigma * std::sqrt (2.0 * juce::MathConstants<double>::pi));
}

TEST (GaussianBlur, AnImpulseSpreadsWithTheVarianceOfTheSigmaInAGaussianShape)
{
    for (const float sigma : { 0.75f, 1.5f, 3.0f, 7.0f, 14.0f, 24.0f })
    {
        SCOPED_TRACE (sigma);
        const int reach = ko::gui::gaussianBlurReach (sigma);
        // For example, sigma 3 must give a reach between 8 and 14.
        EXPECT_GE (reach, static_cast<int> (std::ceil (2.5f * sigma)));
        EXPECT_LE (reach, static_cast<int> (std::ceil (3.5f * sigma)) + 3);

        // One row: the column passes leave it as it is.
        const int width = 2 * reach + 21, centre = reach + 10;
        ko::gui::ShadowPlane plane { { 0, 0, width, 1 }, std::vector<float> (static_cast<size_t> (width)) };
        plane.values[static_cast<size_t> (centre)] = 1.0f;
        ko::gui::gaussianBlur (plane, sigma);

        double sum = 0.0, variance = 0.0;
        for (int x = 0; x < width; ++x)
        {
            sum += plane.at (x, 0);
            variance += plane.at (x, 0) * (x - centre) * (x - centre);
        }

        // Blurring must neither gain nor lose weight, and the second moment about the impulse must
        // equal sigma squared to within 0.1 %.
        EXPECT_NEAR (sum, 1.0, 1.0e-5);
        EXPECT_NEAR (variance, sigma * sigma, 1.0e-3 * sigma * sigma);
        // Nothing may spread past the reported reach.
        EXPECT_NEAR (plane.at (centre - reach - 1, 0), 0.0f, 1.0e-6f);
        EXPECT_NEAR (plane.at (centre + reach + 1, 0), 0.0f, 1.0e-6f);

        // The shape comparison runs only for sigma of 1.5 and above.
        if (sigma < 1.5f)
            continue;

        for (const double at : { 0.0, 1.0, 2.0 })
        {
            // Samples fall on whole columns, so the offset is rounded. For example, sigma 7 at one
            // sigma checks column centre + 7.
            const auto offset = std::round (at * sigma);
            // Three boxes make a slightly flatter bell than the Gaussian: 6 % low at the top.
            EXPECT_NEAR (plane.at (centre + static_cast<int> (offset), 0), gaussian (offset, sigma),
                         0.07 * gaussian (0.0, sigma))
                << "at " << at << " sigma";
        }
    }
}

TEST (GaussianBlur, BlursBothAxesAndRepeatsTheEdgesBeyondThePlane)
{
    // A plane of ones stays ones however wide the blur: the edges repeat.
    ko::gui::ShadowPlane ones { { 0, 0, 9, 7 }, std::vector<float> (63, 1.0f) };
    // Sigma 20 reaches far past a 9 by 7 plane, so any value other than 1 would show that the
    // missing neighbours were not the repeated edge.
    ko::gui::gaussianBlur (ones, 20.0f);
    for (const auto value : ones.values)
        EXPECT_NEAR (value, 1.0f, 1.0e-5f);

    // A step whose band of ones is as wide as the blur's reach is blurred as an endless one.
    constexpr float sigma = 4.0f;
    const int reach = ko::gui::gaussianBlurReach (sigma), width = 2 * reach + 1;
    ko::gui::ShadowPlane step { { 0, 0, width, 1 }, std::vector<float> (static_cast<size_t> (width)) };
    // Ones fill from column reach to the end, so the step edge lies at reach − 0.5. Column reach −
    // 1 expects tail (0.5), just under half, and column reach expects tail (−0.5), just over half.
    std::fill (step.values.begin() + reach, step.values.end(), 1.0f);
    ko::gui::gaussianBlur (step, sigma);
    for (int x = 0; x < width; ++x)
        EXPECT_NEAR (step.at (x, 0), gaussianTail (reach - 0.5 - x, sigma), 0.011) << x;

    // A point spreads alike along both axes.
    ko::gui::ShadowPlane point { { 0, 0, 41, 41 }, std::vector<float> (41 * 41) };
    // Row-major indexing: row 20, column 20 is the plane's centre.
    point.values[20 * 41 + 20] = 1.0f;
    ko::gui::gaussianBlur (point, 3.0f);
    EXPECT_NEAR (point.at (20, 26), point.at (26, 20), 1.0e-6f);
    // The peak is the product of the two axes' peaks. Each axis may run about 6 % low, so the
    // tolerance is 13 %.
    EXPECT_NEAR (point.at (20, 20), gaussian (0.0, 3.0) * gaussian (0.0, 3.0),
                 0.13 * gaussian (0.0, 3.0) * gaussian (0.0, 3.0));
}

juce::Path squareAt50()
{
    juce::Path square;
    square.addRectangle (50.0f, 50.0f, 200.0f, 200.0f);
    return square;
}

/** The shadow's alpha (0..1) at the pixel whose centre lies nearest the logical point. */
double alphaAt (const juce::Image& image, float scale, double x, double y)
{
    // Logical coordinates are scaled and floored to find the physical pixel.
    return image.getPixelAt (static_cast<int> (std::floor (x * scale)), static_cast<int> (std::floor (y * scale)))
        .getFloatAlpha();
}

/** The logical centre of the pixel that holds the logical coordinate. */
double pixelCentre (double logical, float scale)
{
    // For example, logical 250.3 at scale 2 lies in pixel 500, whose centre is 500.5 / 2 = 250.25.
    return (std::floor (logical * scale) + 0.5) / scale;
}

TEST (DropShadow, FallsOffAsAGaussianOfHalfTheRadiusAlikeInLogicalUnitsAtEveryScale)
{
    // Half the radius of 16 given below.
    constexpr double sigma = 8.0;

    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        ko::gui::DropShadow shadow ({ juce::Colours::black, 16, { 0, 6 } });
        const auto square = squareAt50();
        const auto image = paintedImage (300, 320, scale, [&] (juce::Graphics& g) { shadow.render (g, square); });

        // Across the right edge (x 250) at mid height, and across the bottom edge moved down to 256.
        for (double d = -20.0; d <= 26.0; d += 1.0 / scale)
        {
            // The offset (0, 6) leaves the right edge at 250 but moves the bottom edge from 250 to
            // 256. The horizontal samples therefore run along y 156, the moved mid height.
            const double x = pixelCentre (250.0 + d, scale), y = pixelCentre (256.0 + d, scale);
            EXPECT_NEAR (alphaAt (image, scale, x, 156.0), gaussianTail (x - 250.0, sigma), 0.012) << "x " << x;
            EXPECT_NEAR (alphaAt (image, scale, 150.0, y), gaussianTail (y - 256.0, sigma), 0.012) << "y " << y;
        }

        // About half strength at the shape's edge.
        EXPECT_NEAR ((alphaAt (image, scale, 250.0 - 0.25 / scale, 156.0) +
                      alphaAt (image, scale, 250.0 + 0.25 / scale, 156.0)) /
                         2.0,
                     0.5, 0.01);
        // Deep inside the moved square the shadow is fully opaque.
        EXPECT_NEAR (alphaAt (image, scale, 150.0, 156.0), 1.0, 0.004);
        // With alpha removed, the colour matches the shadow colour exactly, so the falloff only
        // changes alpha.
        EXPECT_TRUE (coloursNear (
            image.getPixelAt (static_cast<int> (260 * scale), static_cast<int> (156 * scale)).withAlpha (1.0f),
            juce::Colours::black, 0));
    }
}

TEST (InnerShadow, FallsOffInwardFromTheEdgeOfTheMovedOutside)
{
    // Half the radius of 12.
    constexpr double sigma = 6.0;

    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        ko::gui::InnerShadow shadow (juce::Colours::black, 12, { 0, 4 });
        const auto square = squareAt50();
        const auto image = paintedImage (300, 300, scale, [&] (juce::Graphics& g) { shadow.render (g, square); });

        // Inside from the right edge (x 250, unmoved) and down from the top edge (y 50, the outside moved
        // down to 54).
        for (double d = 0.5; d <= 24.0; d += 1.0 / scale)
        {
            const double x = pixelCentre (250.0 - d, scale), y = pixelCentre (50.0 + d, scale);
            EXPECT_NEAR (alphaAt (image, scale, x, 150.0), gaussianTail (250.0 - x, sigma), 0.012) << "x " << x;
            // For rows above 54 the distance is negative, so the expected alpha rises above one
            // half up to the top edge.
            EXPECT_NEAR (alphaAt (image, scale, 150.0, y), gaussianTail (y - 54.0, sigma), 0.012) << "y " << y;
        }

        EXPECT_NEAR (alphaAt (image, scale, 150.0, 150.0), 0.0, 0.004);
        // One pixel outside the path must be exactly empty, not just faint.
        EXPECT_EQ (alphaAt (image, scale, 251.0, 150.0), 0.0);
    }
}

TEST (InnerShadow, NeverPaintsOutsideItsPath)
{
    juce::Path blob;
    blob.addEllipse (30.0f, 40.0f, 120.0f, 70.0f);
    blob.addStar ({ 200.0f, 80.0f }, 5, 15.0f, 40.0f);

    // Scale 1.5 puts path edges on fractional pixels, where clipping is least forgiving.
    for (const float scale : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        ko::gui::InnerShadow shadow (juce::Colours::white, 12, { 5, -7 });
        const auto image = paintedImage (260, 140, scale, [&] (juce::Graphics& g) { shadow.render (g, blob); });
        const auto coverage = paintedImage (260, 140, scale,
                                            [&] (juce::Graphics& g)
                                            {
                                                g.setColour (juce::Colours::black);
                                                g.fillPath (blob);
                                            });

        int outside = 0, shaded = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto alpha = image.getPixelAt (x, y).getAlpha();
                // A pixel counts as outside when the shadow's alpha exceeds the path's own
                // coverage by more than 1 of 255.
                outside += alpha > coverage.getPixelAt (x, y).getAlpha() + 1 ? 1 : 0;
                shaded += alpha > 128 ? 1 : 0;
            }

        EXPECT_EQ (outside, 0);
        // Guards against passing by painting nothing.
        EXPECT_GT (shaded, 100);
    }
}

TEST (CachedShadow, RendersOnlyWhenThePathOrTheScaleChanges)
{
    ko::gui::DropShadow drop ({ juce::Colour (0x80102030), 10, { 0, 3 } });
    ko::gui::InnerShadow inner (juce::Colour (0x40FFFFFF), 3, { 0, 1 });
    juce::Path knob;
    knob.addEllipse (20.0f, 20.0f, 78.0f, 78.0f);

    const auto paint = [&] (const juce::Path& path, float scale)
    {
        return paintedImage (120, 120, scale,
                             [&] (juce::Graphics& g)
                             {
                                 drop.render (g, path);
                                 inner.render (g, path);
                             });
    };

    const auto first = paint (knob, 1.0f);
    const auto again = paint (knob, 1.0f);
    EXPECT_EQ (drop.getRenderCount(), 1);
    EXPECT_EQ (inner.getRenderCount(), 1);
    // The second paint reuses the cached image, so it must match the first: same count of empty
    // pixels and the same pixel below the knob at row 101.
    EXPECT_EQ (countPixelsNear (again, juce::Colours::transparentBlack, 0),
               countPixelsNear (first, juce::Colours::transparentBlack, 0));
    EXPECT_TRUE (pixelIs (again, 60, 101, first.getPixelAt (60, 101), 0));

    juce::Path sameShape;
    sameShape.addEllipse (20.0f, 20.0f, 78.0f, 78.0f);
    // A separately built but equal ellipse does not trigger a new render.
    paint (sameShape, 1.0f);
    EXPECT_EQ (drop.getRenderCount(), 1);

    // A new scale triggers a new render of both shadows.
    paint (sameShape, 2.0f);
    EXPECT_EQ (drop.getRenderCount(), 2);
    EXPECT_EQ (inner.getRenderCount(), 2);

    // A copy of the path is also reused.
    paint (juce::Path (sameShape), 2.0f);
    EXPECT_EQ (drop.getRenderCount(), 2);

    auto moved = sameShape;
    // Moving the path by a single logical pixel triggers a new render.
    moved.applyTransform (juce::AffineTransform::translation (1.0f, 0.0f));
    paint (moved, 2.0f);
    EXPECT_EQ (drop.getRenderCount(), 3);
    EXPECT_EQ (inner.getRenderCount(), 3);
}

TEST (CachedShadow, ATransparentShadowOrAnEmptyPathDrawsNothing)
{
    ko::gui::DropShadow invisible ({ juce::Colour (0x00FF0000), 8, { 0, 2 } });
    ko::gui::DropShadow visible ({ juce::Colour (0xFF000000), 8, { 0, 2 } });
    juce::Path square;
    square.addRectangle (10.0f, 10.0f, 20.0f, 20.0f);

    const auto image = paintedImage (60, 60, 1.0f,
                                     [&] (juce::Graphics& g)
                                     {
                                         invisible.render (g, square);
                                         visible.render (g, juce::Path());
                                     });

    EXPECT_TRUE (boundsOfPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }).isEmpty());
    // Neither case renders at all: a zero-alpha colour and an empty path both leave the count at
    // 0.
    EXPECT_EQ (invisible.getRenderCount(), 0);
    EXPECT_EQ (visible.getRenderCount(), 0);
}

TEST (CachedShadow, PathsBeyondAnyScreenAreSkippedAndANegativeRadiusIsSharp)
{
    juce::Path huge;
    huge.addRectangle (0.0f, 0.0f, 5000.0f, 5000.0f);
    // Infinite rather than NaN: JUCE refuses a NaN point with an assertion as it is added.
    juce::Path broken;
    broken.startNewSubPath (0.0f, 0.0f);
    broken.lineTo (std::numeric_limits<float>::infinity(), 10.0f);
    broken.lineTo (10.0f, 10.0f);

    ko::gui::DropShadow drop ({ juce::Colours::black, 8, { 0, 2 } });
    ko::gui::InnerShadow inner (juce::Colours::black, 8, { 0, 2 });
    const auto image = paintedImage (40, 40, 1.0f,
                                     [&] (juce::Graphics& g)
                                     {
                                         for (const auto* path : { &huge, &broken })
                                         {
                                             drop.render (g, *path);
                                             inner.render (g, *path);
                                         }
                                     });
    // The 5000 by 5000 square would cover the whole 40 by 40 image, so an empty image shows that
    // the huge path and the infinite one were both skipped rather than clipped.
    EXPECT_TRUE (boundsOfPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }).isEmpty());

    // No blur: the shape itself, moved by the offset.
    ko::gui::DropShadow sharp ({ juce::Colours::black, -4, { 0, 2 } });
    juce::Path square;
    square.addRectangle (10.0f, 10.0f, 20.0f, 20.0f);
    const auto sharpImage = paintedImage (40, 40, 1.0f, [&] (juce::Graphics& g) { sharp.render (g, square); });
    // The square at (10, 10) moved by the offset (0, 2), with no pixels spreading past it.
    EXPECT_EQ (boundsOfPixels (sharpImage, [] (juce::Colour c) { return c.getAlpha() > 0; }),
               juce::Rectangle<int> (10, 12, 20, 20));
}

} // namespace
