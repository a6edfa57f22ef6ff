// Draws the kit's two images into resources/: the maker's wordmark (kologo.png, 1489 x 386) and the
// header's crescent (ko-moon-1024.png, 1024 x 1024), both on a transparent ground, lettered in the
// embedded bold face. scripts/render-artwork.sh builds and runs it.
//
//   ko_render_artwork <resources folder>

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
const juce::Colour ink { 0xFF2F3542 };
const juce::Colour inkTop { 0xFF4A4A55 };
const juce::Colour inkBottom { 0xFF2A2A32 };

/** The crescent filling a square image: a disc with a smaller one cut out towards the upper right,
    reaching past the rim so that both horns end in points. */
juce::Image crescentImage (int size)
{
    const auto scale = juce::AffineTransform::scale (static_cast<float> (size) / 20.0f);
    juce::Image disc (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Image cut (juce::Image::SingleChannel, size, size, true, juce::SoftwareImageType());

    {
        juce::Path outer;
        outer.addEllipse (0.0f, 0.0f, 20.0f, 20.0f);
        juce::Graphics g (disc);
        g.setGradientFill (
            juce::ColourGradient (inkTop, 0.0f, 0.0f, inkBottom, 0.0f, static_cast<float> (size), false));
        g.fillPath (outer, scale);
    }
    {
        juce::Path inner;
        inner.addEllipse (5.4f, -1.2f, 17.0f, 17.0f);
        juce::Graphics g (cut);
        g.setColour (juce::Colours::white);
        g.fillPath (inner, scale);
    }

    const juce::Image::BitmapData discPixels (disc, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData cutPixels (cut, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            reinterpret_cast<juce::PixelARGB*> (discPixels.getPixelPointer (x, y))
                ->multiplyAlpha (255 - *cutPixels.getPixelPointer (x, y));

    return disc;
}

/** The text as outlines, scaled to fit the box and centred in it by its ink. */
juce::Path letteringIn (const juce::String& text, const juce::Typeface::Ptr& face, juce::Rectangle<float> box)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (face).withHeight (100.0f), text, 0.0f, 0.0f);

    juce::Path outline;
    glyphs.createPath (outline);
    const auto inkBounds = outline.getBounds();
    outline.applyTransform (
        juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (inkBounds, box));
    return outline;
}

juce::Image drawMoon()
{
    juce::Image image (juce::Image::ARGB, 1024, 1024, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.drawImageAt (crescentImage (960), 32, 32);
    return image;
}

juce::Image drawWordmark (const juce::Typeface::Ptr& face)
{
    juce::Image image (juce::Image::ARGB, 1489, 386, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    const juce::Rectangle<int> mark (24, 24, 338, 338);
    g.drawImageAt (crescentImage (mark.getWidth()), mark.getX(), mark.getY());

    g.setColour (ink);
    const auto right = static_cast<float> (mark.getRight());
    g.fillPath (letteringIn ("de zarir", face, { right + 56.0f, 70.0f, 1489.0f - right - 80.0f, 246.0f }));
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: ko_render_artwork <resources folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File resources (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    juce::MemoryBlock fontData;
    if (!resources.getChildFile ("CoFoSans-Bold.ttf").loadFileAsData (fontData))
    {
        std::cerr << "CoFoSans-Bold.ttf not found in " << resources.getFullPathName() << "\n";
        return 1;
    }

    const auto face = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());

    if (face == nullptr || !writePng (drawWordmark (face), resources.getChildFile ("kologo.png")) ||
        !writePng (drawMoon(), resources.getChildFile ("ko-moon-1024.png")))
    {
        std::cerr << "could not draw or write the images\n";
        return 1;
    }

    return 0;
}
