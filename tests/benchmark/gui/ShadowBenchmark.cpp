// The shadows of a 78-px knob at display scale 2: its two drop shadows and its inner shadow, rendered
// from scratch and repainted from their caches; and the one shadow a value chip repaints with itself.

#include "gui/DropShadow.h"
#include "gui/InnerShadow.h"
#include "gui/Theme.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct KnobShadows
{
    explicit KnobShadows (const ko::gui::Theme& theme)
        : body (theme.knobShadow)
        , contact (theme.knobContactShadow)
        , inner (juce::Colour (0x40FFFFFF), 3, { 0, 1 })
    {
    }

    void render (juce::Graphics& g, const juce::Path& path)
    {
        body.render (g, path);
        contact.render (g, path);
        inner.render (g, path);
    }

    ko::gui::DropShadow body, contact;
    ko::gui::InnerShadow inner;
};

/** A knob's slider area plus margin at scale 2, and the body's circle in it. */
struct Canvas
{
    Canvas() { knob.addEllipse (29.0f, 31.0f, 78.0f, 78.0f); }

    const juce::ScopedJuceInitialiser_GUI juce;
    const ko::gui::Theme theme { juce::Colour (0xFFC98418) };
    juce::Image image { juce::Image::ARGB, 272, 280, true, juce::SoftwareImageType() };
    juce::Path knob;
};

void knobShadowsFirstRender (benchmark::State& state)
{
    Canvas canvas;
    juce::Graphics g (canvas.image);
    g.addTransform (juce::AffineTransform::scale (2.0f));

    for (auto _ : state)
    {
        KnobShadows shadows (canvas.theme);
        shadows.render (g, canvas.knob);
        benchmark::DoNotOptimize (shadows.body.getRenderCount());
    }
}

void knobShadowsCachedRepaint (benchmark::State& state)
{
    Canvas canvas;
    juce::Graphics g (canvas.image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    KnobShadows shadows (canvas.theme);
    shadows.render (g, canvas.knob);

    for (auto _ : state)
        shadows.render (g, canvas.knob);

    if (shadows.body.getRenderCount() != 1 || shadows.inner.getRenderCount() != 1)
        state.SkipWithError ("the shadows were rendered again");
}

void chipShadowCachedRepaint (benchmark::State& state)
{
    Canvas canvas;
    juce::Graphics g (canvas.image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    juce::Path pill;
    pill.addRoundedRectangle (17.0f, 21.0f, 62.0f, 18.0f, 9.0f);
    ko::gui::DropShadow shadow (canvas.theme.controlShadow);
    shadow.render (g, pill);

    for (auto _ : state)
        shadow.render (g, pill);

    if (shadow.getRenderCount() != 1)
        state.SkipWithError ("the shadow was rendered again");
}
} // namespace

BENCHMARK (knobShadowsFirstRender)->Unit (benchmark::kMicrosecond);
BENCHMARK (knobShadowsCachedRepaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (chipShadowCachedRepaint)->Unit (benchmark::kMicrosecond);
