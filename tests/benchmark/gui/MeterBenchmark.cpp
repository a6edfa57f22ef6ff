// One repaint of a level meter at display scale 2 and of a gain-reduction meter at scales 1 and 2, in the
// sizes of the compressor's editor, showing a moving signal; and their timer ticks with the repaints they
// ask for, at scales 1 and 2.

#include "RepaintingCanvas.h"
#include "core/dsp/AtomicExtremes.h"
#include "gui/GainReductionMeter.h"
#include "gui/LevelMeter.h"
#include "gui/ko_Typography.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace
{
/** Paints the whole component into an image at a scale, as a repaint on a display of that scale does. */
struct Canvas
{
    explicit Canvas (juce::Component& componentToPaint, int canvasScale = 2)
        : component (componentToPaint)
        , scale (canvasScale)
        , image (juce::Image::ARGB, component.getWidth() * scale, component.getHeight() * scale, true,
                 juce::SoftwareImageType())
    {
    }

    void repaint()
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
        component.paintEntireComponent (g, true);
    }

    juce::Component& component;
    int scale;
    juce::Image image;
};

struct Surroundings
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    const ko::gui::Theme theme { juce::Colour (0xFFC98418) };
};

void levelMeterRepaint (benchmark::State& state)
{
    Surroundings surroundings;
    ko::core::MeterSource source;
    ko::gui::LevelMeter meter (source, surroundings.theme, 2, "in");
    meter.setSize (36, 205);
    Canvas canvas (meter);

    double nowMs = 0.0;
    for (int tick = 0; tick < 40; ++tick)
    {
        const auto level = 0.3f + 0.25f * std::sin (0.4f * static_cast<float> (tick));
        for (int channel = 0; channel < 2; ++channel)
        {
            ko::core::raiseTo (source.peak[channel], level * 1.4f);
            ko::core::raiseTo (source.rms[channel], level);
        }
        meter.tick (nowMs += 33.0);
    }
    canvas.repaint();

    for (auto _ : state)
        canvas.repaint();
}

void gainReductionMeterRepaint (benchmark::State& state)
{
    Surroundings surroundings;
    std::atomic<float> pair[2] { 0.0f, 0.0f };
    ko::gui::GainReductionMeter meter (pair, surroundings.theme, -24.0f);
    meter.setSize (300, 190);
    Canvas canvas (meter, static_cast<int> (state.range (0)));

    // Four seconds of a reduction moving between 0 and -10 dB fill the history.
    double nowMs = 0.0;
    for (int tick = 0; tick < 130; ++tick)
    {
        const auto phase = 0.11f * static_cast<float> (tick);
        const auto gainDb = std::min (0.0f, -6.0f * std::sin (phase) - 4.0f * std::sin (2.7f * phase));
        ko::core::lowerTo (pair[0], gainDb);
        ko::core::lowerTo (pair[1], gainDb);
        meter.tick (nowMs += 33.0);
    }
    canvas.repaint();

    for (auto _ : state)
        canvas.repaint();
}

/** A meter's timer ticks while a signal plays, each followed by the repaint it asked for at the
    scale: what a meter costs the message thread per tick. Counts the share of the meter repainted. */
template <typename Rig>
void meterTicks (benchmark::State& state)
{
    Surroundings surroundings;
    Rig rig (surroundings.theme);
    ko::tests::RepaintingCanvas canvas (rig.meter, static_cast<float> (state.range (0)) / 100.0f);
    double repainted = 0.0, ticks = 0.0;

    for (auto _ : state)
    {
        rig.step();
        repainted += canvas.repaintAskedAreas();
        ticks += 1.0;
    }

    state.counters["repaintedShare"] = repainted / (ticks * rig.meter.getWidth() * rig.meter.getHeight());
}

struct LevelMeterRig
{
    explicit LevelMeterRig (const ko::gui::Theme& theme)
        : meter (source, theme, 2, "in")
    {
        meter.setSize (36, 205);
    }

    void step()
    {
        const auto level = 0.3f + 0.25f * std::sin (0.4f * static_cast<float> (++tick));
        for (int channel = 0; channel < 2; ++channel)
        {
            ko::core::raiseTo (source.peak[channel], level * 1.4f);
            ko::core::raiseTo (source.rms[channel], level);
        }
        meter.tick (nowMs += 33.0);
    }

    ko::core::MeterSource source;
    ko::gui::LevelMeter meter;
    double nowMs = 0.0;
    int tick = 0;
};

struct GainReductionMeterRig
{
    explicit GainReductionMeterRig (const ko::gui::Theme& theme)
        : meter (pair, theme, -24.0f)
    {
        meter.setSize (300, 190);
    }

    void step()
    {
        const auto phase = 0.11f * static_cast<float> (++tick);
        const auto gainDb = std::min (0.0f, -6.0f * std::sin (phase) - 4.0f * std::sin (2.7f * phase));
        ko::core::lowerTo (pair[0], gainDb);
        ko::core::lowerTo (pair[1], gainDb);
        meter.tick (nowMs += 33.0);
    }

    std::atomic<float> pair[2] { 0.0f, 0.0f };
    ko::gui::GainReductionMeter meter;
    double nowMs = 0.0;
    int tick = 0;
};
} // namespace

BENCHMARK (levelMeterRepaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (gainReductionMeterRepaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (meterTicks, LevelMeterRig)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (meterTicks, GainReductionMeterRig)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
