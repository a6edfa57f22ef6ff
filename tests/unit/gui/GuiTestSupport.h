#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace ko::tests::gui
{

/** A transparent ARGB image of width x height logical pixels at the scale, painted by the function in
    logical coordinates. */
inline juce::Image paintedImage (int width, int height, float scale, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (width) * scale),
                       juce::roundToInt (static_cast<float> (height) * scale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

/** The component (with its look and feel) rendered at scale 1. */
inline juce::Image snapshotOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

inline ::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    const bool near = std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance &&
                      std::abs (actual.getRed() - expected.getRed()) <= tolerance &&
                      std::abs (actual.getGreen() - expected.getGreen()) <= tolerance &&
                      std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;

    if (near)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not within " << tolerance
                                         << " of " << expected.toDisplayString (true);
}

inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected,
                                           int tolerance = 1)
{
    return coloursNear (image.getPixelAt (x, y), expected, tolerance) << " at (" << x << ", " << y << ")";
}

/** How many pixels in the area are within the tolerance of the colour. */
inline int countPixelsNear (const juce::Image& image, juce::Colour colour, int tolerance = 2,
                            juce::Rectangle<int> area = {})
{
    if (area.isEmpty())
        area = image.getBounds();

    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += coloursNear (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;

    return count;
}

/** The smallest rectangle holding every pixel the test accepts; empty when none does. */
inline juce::Rectangle<int> boundsOfPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& test)
{
    juce::Rectangle<int> bounds;
    bool any = false;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (test (image.getPixelAt (x, y)))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                bounds = any ? bounds.getUnion (pixel) : pixel;
                any = true;
            }

    return bounds;
}

/** Text drawn in one colour over a fill in another: every pixel of the area is a blend of the two. */
struct TextOverFill
{
    int textPixels = 0;     // pixels that differ from the fill
    int otherPixels = 0;    // pixels that are no blend of the fill and the text colour
    float strongest = 0.0f; // the largest share of the text colour in a pixel
    juce::Rectangle<int> ink;
};

inline TextOverFill textOverFill (const juce::Image& image, juce::Rectangle<int> area, juce::Colour fill,
                                  juce::Colour text)
{
    TextOverFill result;
    const float fillRgb[] { fill.getFloatRed(), fill.getFloatGreen(), fill.getFloatBlue() };
    const float span[] { text.getFloatRed() - fillRgb[0], text.getFloatGreen() - fillRgb[1],
                         text.getFloatBlue() - fillRgb[2] };
    const float spanSquared = span[0] * span[0] + span[1] * span[1] + span[2] * span[2];

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            const float rgb[] { pixel.getFloatRed() - fillRgb[0], pixel.getFloatGreen() - fillRgb[1],
                                pixel.getFloatBlue() - fillRgb[2] };
            const float share = (rgb[0] * span[0] + rgb[1] * span[1] + rgb[2] * span[2]) / spanSquared;
            float offLine = 0.0f;

            for (int i = 0; i < 3; ++i)
                offLine = std::max (offLine, std::abs (rgb[i] - share * span[i]));

            if (offLine > 3.0f / 255.0f)
                ++result.otherPixels;
            else if (share > 0.05f)
            {
                ++result.textPixels;
                result.strongest = std::max (result.strongest, share);
                result.ink =
                    result.ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : result.ink.getUnion ({ x, y, 1, 1 });
            }
        }

    return result;
}

/** The summed alpha of the image, in whole pixels: how much ink was drawn. */
inline double inkOf (const juce::Image& image)
{
    double ink = 0.0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ink += image.getPixelAt (x, y).getFloatAlpha();

    return ink;
}

/** WCAG's relative luminance of the colour's red, green and blue (its alpha is not looked at). */
inline double relativeLuminance (juce::Colour colour)
{
    const auto linear = [] (float channel)
    { return channel <= 0.04045f ? channel / 12.92 : std::pow ((channel + 0.055) / 1.055, 2.4); };

    return 0.2126 * linear (colour.getFloatRed()) + 0.7152 * linear (colour.getFloatGreen()) +
           0.0722 * linear (colour.getFloatBlue());
}

/** WCAG's contrast ratio of two colours: 1 for the same luminance, 21 for black on white. */
inline double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = relativeLuminance (a), lb = relativeLuminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

/** Text as it came out over what lies behind it: the ground is the area's most frequent opaque colour,
    the ink the opaque pixel that contrasts most with it (a glyph's fully covered pixels). */
struct InkOnGround
{
    juce::Colour ground, ink;
    double ratio = 1.0;
};

inline InkOnGround inkOnGround (const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto pixel = image.getPixelAt (x, y); pixel.isOpaque())
                ++counts[pixel.getARGB()];

    InkOnGround result;

    if (counts.empty())
        return result;

    const auto commonest = std::max_element (counts.begin(), counts.end(),
                                             [] (const auto& a, const auto& b) { return a.second < b.second; });
    result.ground = result.ink = juce::Colour (commonest->first);

    for (const auto& [argb, count] : counts)
        if (const auto ratio = contrastRatio (juce::Colour (argb), result.ground); ratio > result.ratio)
        {
            result.ink = juce::Colour (argb);
            result.ratio = ratio;
        }

    return result;
}

/** Counts the repaints a component asks for. Installed as the component's cached image it sees every
    invalidation (of a visible, non-empty component) and paints the component as usual. */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    explicit RepaintCounter (juce::Component& componentToWatch)
        : component (componentToWatch)
    {
    }

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override { return countOne(); }
    bool invalidate (const juce::Rectangle<int>&) override { return countOne(); }
    void releaseResources() override {}

    int count = 0;

private:
    bool countOne()
    {
        ++count;
        return true;
    }

    juce::Component& component;
};

/** Makes the component visible and counts its repaints from now on; the component owns the counter. */
inline RepaintCounter& countRepaintsOf (juce::Component& component)
{
    component.setVisible (true);
    auto counter = std::make_unique<RepaintCounter> (component);
    auto& counted = *counter;
    component.setCachedComponentImage (counter.release());
    counted.count = 0; // installing it asked for one
    return counted;
}

/** A press of the left button on the component at the position (its own coordinates) and time. */
inline juce::MouseEvent pressOn (juce::Component& component, juce::Point<float> position,
                                 juce::Time time = juce::Time (1000))
{
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             time,
             position,
             time,
             1,
             false };
}

/** Runs the message loop in short slices until the condition holds or the time is up; true when it held. For
    checks that a timer or an async callback runs at all, never for how soon. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

/** Writes the image as a PNG into the build's screenshot folder, for a look by eye. */
inline bool writeScreenshot (const juce::Image& image, const juce::String& name)
{
#ifdef KO_SCREENSHOT_DIR
    const juce::File folder (KO_SCREENSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
#else
    juce::ignoreUnused (image, name);
    return true;
#endif
}

/** How a screenshot's name tells the window scale it was taken at: "1_0", "1_5", "1_13". */
inline juce::String scaleSuffix (float scale)
{
    const auto tenths = juce::String (scale, 1);
    const auto text = std::abs (tenths.getFloatValue() - scale) < 0.001f ? tenths : juce::String (scale, 2);
    return text.replaceCharacter ('.', '_');
}

/** A left click (press and release) at the component's centre, delivered to the component itself. */
inline void clickCentreOf (juce::Component& component)
{
    const auto centre = component.getLocalBounds().toFloat().getCentre();
    component.mouseDown (pressOn (component, centre));
    component.mouseUp (pressOn (component, centre));
}

/** The image filled with the colour, then painted by the function: paint over a known ground. */
inline juce::Image paintedOver (juce::Colour ground, int width, int height,
                                const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (ground);
    paint (g);
    return image;
}

/** The first component of that type below the parent, searched depth first; null when there is none. */
template <typename Part>
Part* findDescendant (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* part = dynamic_cast<Part*> (child))
            return part;

        if (auto* nested = findDescendant<Part> (*child))
            return nested;
    }

    return nullptr;
}

/** Whether row y of two images of one size and format holds the same bytes. */
inline bool rowsAlike (const juce::Image::BitmapData& a, const juce::Image::BitmapData& b, int y)
{
    return a.pixelFormat == b.pixelFormat &&
           std::memcmp (a.getLinePointer (y), b.getLinePointer (y), static_cast<size_t> (a.width * a.pixelStride)) == 0;
}

/** Whether two images hold the same pixels byte for byte. */
inline bool identicalPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData aPixels (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData bPixels (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        if (!rowsAlike (aPixels, bPixels, y))
            return false;

    return true;
}

/** Whether two images are the same size and no channel of any pixel differs by more than the
    tolerance (the rounding of blending a cached layer rather than painting straight onto the target). */
inline ::testing::AssertionResult imagesMatch (const juce::Image& actual, const juce::Image& expected,
                                               int tolerance = 3)
{
    if (actual.getBounds() != expected.getBounds())
        return ::testing::AssertionFailure() << "sizes differ";

    int worst = 0;
    juce::Point<int> where;
    const juce::Image::BitmapData actualPixels (actual, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData expectedPixels (expected, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < actual.getHeight(); ++y)
    {
        // Most rows are alike byte for byte; only the others are compared colour by colour (the sanitizer
        // builds repaint and compare thousands of images).
        if (rowsAlike (actualPixels, expectedPixels, y))
            continue;

        for (int x = 0; x < actual.getWidth(); ++x)
        {
            const auto a = actualPixels.getPixelColour (x, y), e = expectedPixels.getPixelColour (x, y);
            const int difference =
                std::max ({ std::abs (a.getAlpha() - e.getAlpha()), std::abs (a.getRed() - e.getRed()),
                            std::abs (a.getGreen() - e.getGreen()), std::abs (a.getBlue() - e.getBlue()) });

            if (difference > worst)
            {
                worst = difference;
                where = { x, y };
            }
        }
    }

    if (worst <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "a channel differs by " << worst << " at (" << where.x << ", " << where.y
                                         << ")";
}

/** The component painted whole, with its children, at the scale. */
inline juce::Image paintedWhole (juce::Component& component, float scale)
{
    return paintedImage (component.getWidth(), component.getHeight(), scale,
                         [&] (juce::Graphics& g) { component.paintEntireComponent (g, true); });
}

} // namespace ko::tests::gui
