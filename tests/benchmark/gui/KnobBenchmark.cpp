// One knob of the compressor's size (96 x 140, 78-px dial, its value chip beneath) repainted at display
// scale 2 once its body image is cached: at rest, and while dragged (lit arcs, a new value each frame).

#include "gui/Knob.h"
#include "gui/ko_Typography.h"

#include "TestProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Holds everything a knob repaint needs; members are built in declaration order, so JUCE and the
// processor exist before the knob, and the image before the Graphics that draws into it.
struct KnobCanvas
{
    KnobCanvas()
    {
        knob.setBounds (0, 0, 96, 140);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        // This first paint renders and caches the knob's body, so the timed loops should find its
        // body render count already at 1.
        repaint();
    }

    void repaint() { knob.paintEntireComponent (g, false); }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    ko::tests::TestProcessor processor;
    ko::gui::Knob knob {
        processor.getStateManager(), "gain", "threshold", ko::gui::Theme (juce::Colour (0xFFC98418)), false, {},
        ko::gui::Knob::Size::Large
    };
    // 192 x 280 is the knob's 96 x 140 bounds at the scale-2 transform.
    juce::Image image { juce::Image::ARGB, 192, 280, true, juce::SoftwareImageType() };
    juce::Graphics g { image };
};

void knobRepaintAtRest (benchmark::State& state)
{
    KnobCanvas canvas;

    for (auto _ : state)
        canvas.repaint();

    if (canvas.knob.getBodyRenderCount() != 1)
        state.SkipWithError ("the body was rendered again");
}

void knobRepaintWhileDragged (benchmark::State& state)
{
    KnobCanvas canvas;
    auto& slider = canvas.knob.getSlider();
    const auto& source = juce::Desktop::getInstance().getMainMouseSource();
    // A synthetic mouse-enter on the slider, sent once before timing, so every timed frame paints
    // with the pointer over the knob.
    canvas.knob.mouseEnter (juce::MouseEvent (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider,
                                              juce::Time(), {}, juce::Time(), 1, false));
    int frame = 0;

    for (auto _ : state)
    {
        // Cycles through 64 values, from -12 to 3.75 in 0.25 steps; synchronous notification lets
        // listeners react before the repaint.
        slider.setValue (-12.0 + 0.25 * (frame++ % 64), juce::sendNotificationSync);
        canvas.repaint();
    }

    if (canvas.knob.getBodyRenderCount() != 1)
        state.SkipWithError ("the body was rendered again");
}
} // namespace

BENCHMARK (knobRepaintAtRest)->Unit (benchmark::kMicrosecond);
BENCHMARK (knobRepaintWhileDragged)->Unit (benchmark::kMicrosecond);
