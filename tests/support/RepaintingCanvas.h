#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ko::tests
{

/** An image of a component at a scale that, like a window, repaints only the areas the component
    asked for: each cleared, then the component painted through a clip of them all. */
class RepaintingCanvas
{
public:
    /** Paints the component whole, then makes it visible and listens for the repaints it asks for. */
    RepaintingCanvas (juce::Component& componentToPaint, float canvasScale)
        : component (componentToPaint)
        , scale (canvasScale)
        , image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (component.getWidth()) * scale),
                 juce::roundToInt (static_cast<float> (component.getHeight()) * scale), true, juce::SoftwareImageType())
    {
        component.setVisible (true);
        auto owned = std::make_unique<Recorder>();
        recorder = owned.get();
        component.setCachedComponentImage (owned.release()); // the component owns it
        recorder->asked = component.getLocalBounds();
        repaintAskedAreas();
    }

    /** Repaints what was asked for since the last call; says how many logical pixels that was. */
    int repaintAskedAreas()
    {
        auto& asked = recorder->asked;
        asked.clipTo (component.getLocalBounds());

        if (asked.isEmpty())
            return 0;

        int pixels = 0;

        for (const auto& area : asked)
        {
            image.clear ((area.toFloat() * scale).getSmallestIntegerContainer());
            pixels += area.getWidth() * area.getHeight();
        }

        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.reduceClipRegion (asked);
            component.paintEntireComponent (g, true);
        }

        asked.clear();
        return pixels;
    }

    const juce::Image& getImage() const noexcept { return image; }

private:
    /** Installed as the component's cached image, it hears every area the component invalidates. */
    struct Recorder : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            asked.add ({ -100000, -100000, 200000, 200000 });
            return true;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            asked.add (area);
            return true;
        }
        void releaseResources() override {}

        juce::RectangleList<int> asked;
    };

    juce::Component& component;
    float scale;
    juce::Image image;
    Recorder* recorder = nullptr;
};

} // namespace ko::tests
