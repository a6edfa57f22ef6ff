// The equaliser's curve view: its curve against the core filter's response at the processor's
// sample rate and, independently, against the analogue prototypes; following the processor's rate;
// its redraw rule; its grid and frequency scale; and renderings for a look by eye.

#include "plugins/KoEQ/EqCurveView.h"
#include "EqUnderTest.h"
#include "GuiTestSupport.h"
#include "PluginChecks.h"
#include "core/dsp/StateVariableFilter.h"
#include "plugins/KoEQ/Processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using ko::core::StateVariableFilter;
using ko::plugins::koeq::EqCurveView;
using ko::tests::koeq::EqSettings;
using namespace ko::tests::gui;

const ko::gui::Theme theme (juce::Colour (0xFF9333B8));

/** The editor's view: 532 x 200, graph (38, 12, 482, 160). */
const juce::Rectangle<float> graph (38.0f, 12.0f, 482.0f, 160.0f);

/** The view on an equaliser processor prepared at 48 kHz, as the editor will build it. Settings go
    through the tree as a host sets them; setRaw writes a value finer than a parameter's step. */
struct ViewRig
{
    ViewRig() { view.setSize (532, 200); }

    void set (const EqSettings& s) { harness.set (s); }

    /** The values the processor and the view read, after the parameters' steps. */
    EqSettings applied() { return harness.settings(); }

    void setRaw (const char* id, float value)
    {
        harness.processor.getStateManager().apvts.getRawParameterValue (id)->store (value);
    }

    void prepareAt (double rate)
    {
        harness.processor.releaseResources();
        harness.processor.prepareToPlay (rate, 512);
    }

    ko::tests::koeq::EqUnderTest harness;
    EqCurveView view { harness.processor.getStateManager(), harness.processor.preparedSampleRate, theme };
};

/** The equaliser's four filters as the core builds them at a rate: high-pass (Q 0.707) above 20.05 Hz,
    low shelf at 100 Hz, bell, high shelf at 8 kHz (Q 0.7), each corner at most 0.49 times the rate. */
float coreResponseDb (const EqSettings& s, double rate, float frequency)
{
    using Type = StateVariableFilter::Type;
    const auto magnitude = [rate, frequency] (Type type, float cutoff, float q, float gainDb)
    {
        StateVariableFilter filter;
        filter.prepare (rate, 1);
        filter.type = type;
        filter.cutoffHz = std::min (cutoff, static_cast<float> (0.49 * rate));
        filter.q = q;
        filter.gainDb = gainDb;
        filter.updateCoefficients();
        return filter.getMagnitudeDb (frequency);
    };

    return (s.hpf > 20.05f ? magnitude (Type::HighPass, s.hpf, 0.707f, 0.0f) : 0.0f) +
           magnitude (Type::LowShelf, 100.0f, 0.7f, s.lowGain) + magnitude (Type::Bell, s.midFreq, 0.7f, s.midGain) +
           magnitude (Type::HighShelf, 8000.0f, 0.7f, s.highGain);
}

/** Settings across the ranges: flat, each band alone at its extremes, the high-pass high and low,
    and factory presets. */
const std::vector<EqSettings> settingsTable {
    { 20.0f, 0.0f, 0.0f, 1000.0f, 0.0f },     // flat, high-pass off
    { 20.1f, 0.0f, 0.0f, 1000.0f, 0.0f },     // high-pass just on
    { 500.0f, 0.0f, 0.0f, 1000.0f, 0.0f },    // high-pass at the top
    { 20.0f, 12.0f, 0.0f, 1000.0f, 0.0f },    // low shelf boost
    { 20.0f, 0.0f, -12.0f, 200.0f, 0.0f },    // bell cut at its lowest
    { 20.0f, 0.0f, 12.0f, 8000.0f, 0.0f },    // bell boost at its highest
    { 20.0f, 0.0f, 0.0f, 1000.0f, -12.0f },   // high shelf cut
    { 110.0f, -1.5f, -3.0f, 300.0f, 1.0f },   // "Vocals - De-Mud"
    { 350.0f, -12.0f, 6.0f, 1500.0f, -9.0f }, // "Creative - Telephone"
};

TEST (EqCurveView, DrawsTheCoreFiltersResponseAtTheProcessorsRate)
{
    ViewRig rig;

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& settings : settingsTable)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, hpf " + juce::String (settings.hpf) + ", gains " +
                          juce::String (settings.lowGain) + "/" + juce::String (settings.midGain) + " at " +
                          juce::String (settings.midFreq) + "/" + juce::String (settings.highGain));
            rig.prepareAt (rate);
            rig.set (settings);
            const auto applied = rig.applied();
            ASSERT_TRUE (rig.view.poll());
            ASSERT_EQ (rig.view.getDisplaySampleRate(), rate);

            // Every point of the curve, one per pixel column from 20 Hz to 20 kHz.
            const auto curve = rig.view.curvePath (graph);
            juce::Path::Iterator it (curve);
            int column = 0;
            while (it.next())
            {
                const float frequency = 20.0f * std::pow (1000.0f, static_cast<float> (column) / 482.0f);
                const float expected = coreResponseDb (applied, rate, frequency);
                ASSERT_NEAR (rig.view.responseDb (frequency), expected, 1.0e-4f) << frequency << " Hz";
                ASSERT_NEAR (it.x1, 38.0f + static_cast<float> (column), 1.0e-4f);
                ASSERT_NEAR (it.y1, 12.0f + 160.0f * (15.0f - std::clamp (expected, -15.0f, 15.0f)) / 30.0f, 1.0e-3f)
                    << frequency << " Hz";
                ++column;
            }
            EXPECT_EQ (column, 483);
        }
}

TEST (EqCurveView, AgreesWithTheAnaloguePrototypesAtTheirCornersAndBeyond)
{
    // Independent of the core filter: the textbook prototypes, bilinear-transformed with each corner
    // pre-warped, which is what the filter is meant to run.
    ViewRig rig;

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& settings : settingsTable)
        {
            rig.prepareAt (rate);
            rig.set (settings);
            const auto applied = rig.applied();
            rig.view.poll();

            for (const float frequency :
                 { 20.0f, 50.0f, 100.0f, 350.0f, 1000.0f, 1500.0f, 3000.0f, 8000.0f, 15000.0f, 20000.0f })
                EXPECT_NEAR (rig.view.responseDb (frequency), ko::tests::koeq::responseDb (applied, frequency, rate),
                             0.01)
                    << frequency << " Hz at " << rate << " Hz, hpf " << settings.hpf;
        }

    // A few points by hand: at its corner a shelf gives half its gain, a bell all of it.
    rig.prepareAt (48000.0);
    rig.set ({ 20.0f, 12.0f, 0.0f, 1000.0f, 0.0f });
    rig.view.poll();
    EXPECT_NEAR (rig.view.responseDb (100.0f), 6.0f, 0.01f);
    rig.set ({ 20.0f, 0.0f, -9.0f, 2000.0f, 0.0f });
    rig.view.poll();
    EXPECT_NEAR (rig.view.responseDb (2000.0f), -9.0f, 0.01f);
    rig.set ({ 200.0f, 0.0f, 0.0f, 1000.0f, 0.0f });
    rig.view.poll();
    EXPECT_NEAR (rig.view.responseDb (200.0f), -3.01f, 0.02f);
}

TEST (EqCurveView, FollowsTheRateTheProcessorIsPreparedAt)
{
    ko::plugins::koeq::Processor processor;
    ASSERT_EQ (processor.preparedSampleRate.load(), 0.0) << "nothing published before the first prepare";

    EqCurveView view (processor.getStateManager(), processor.preparedSampleRate, theme);
    EXPECT_EQ (view.getDisplaySampleRate(), 48000.0) << "until then the view works at 48 kHz";
    EXPECT_TRUE (view.poll());
    EXPECT_FALSE (view.poll());

    // A bell at 8 kHz, where the rate matters most.
    ko::tests::setParameter (processor, "midFreq", 8000.0f);
    ko::tests::setParameter (processor, "midGain", 12.0f);
    EXPECT_TRUE (view.poll());
    const float at48k = view.responseDb (12000.0f);

    processor.prepareToPlay (96000.0, 512);
    EXPECT_EQ (processor.preparedSampleRate.load(), 96000.0);

    // No parameter moved, yet the curve is redrawn at the new rate.
    EXPECT_TRUE (view.poll());
    EXPECT_EQ (view.getDisplaySampleRate(), 96000.0);
    EXPECT_FALSE (view.poll());

    const EqSettings bell { 20.0f, 0.0f, 12.0f, 8000.0f, 0.0f };
    EXPECT_NEAR (view.responseDb (12000.0f), coreResponseDb (bell, 96000.0, 12000.0f), 1.0e-4f);
    EXPECT_GT (std::abs (view.responseDb (12000.0f) - at48k), 1.0f) << "the 48 kHz curve would be wrong here";

    processor.releaseResources();
    processor.prepareToPlay (44100.0, 256);
    EXPECT_TRUE (view.poll());
    EXPECT_EQ (view.getDisplaySampleRate(), 44100.0);
    EXPECT_NEAR (view.responseDb (12000.0f), coreResponseDb (bell, 44100.0, 12000.0f), 1.0e-4f);
}

TEST (EqCurveView, AtLowRatesItClampsTheCornersAsTheProcessorDoes)
{
    ViewRig rig;
    rig.prepareAt (16000.0);
    const EqSettings settings { 20.0f, 0.0f, 6.0f, 8000.0f, 6.0f };
    rig.set (settings);
    rig.view.poll();

    // Both the bell and the high shelf sit at 7840 Hz.
    for (const float frequency : { 1000.0f, 5000.0f, 7840.0f })
        EXPECT_NEAR (rig.view.responseDb (frequency), coreResponseDb (settings, 16000.0, frequency), 1.0e-4f);
    EXPECT_NEAR (rig.view.responseDb (7840.0f), 6.0f + 3.0f, 0.05f);
}

TEST (EqCurveView, RedrawsWhenAValueMovedByMoreThanAHundredth)
{
    ViewRig rig;
    EXPECT_EQ (rig.view.getTimerInterval(), 100);
    EXPECT_TRUE (rig.view.poll()) << "the first poll redraws whatever the values";
    EXPECT_FALSE (rig.view.poll());

    const std::pair<const char*, float> defaults[] {
        { "hpf", 20.0f }, { "lowGain", 0.0f }, { "midGain", 0.0f }, { "midFreq", 1000.0f }, { "highGain", 0.0f }
    };

    for (const auto& [id, value] : defaults)
    {
        SCOPED_TRACE (id);

        // 1/128 stays under 0.01, 1/64 goes over; both exact in binary.
        rig.setRaw (id, value + 0.0078125f);
        EXPECT_FALSE (rig.view.poll());
        rig.setRaw (id, value + 0.015625f);
        EXPECT_TRUE (rig.view.poll()) << "measured from the last redraw, not the last poll";
        rig.setRaw (id, value + 0.015625f + 0.02f);
        EXPECT_TRUE (rig.view.poll());
        rig.setRaw (id, value);
        EXPECT_TRUE (rig.view.poll());
    }

    // A moved value is drawn from the next redraw on, not before.
    const float before = rig.view.responseDb (1000.0f);
    rig.setRaw ("midGain", 6.0f);
    EXPECT_EQ (rig.view.responseDb (1000.0f), before);
    rig.view.poll();
    EXPECT_NEAR (rig.view.responseDb (1000.0f), 6.0f, 0.01f);
}

TEST (EqCurveView, LeavesAHighPassSwitchedOffOutBeforeTheNextRedraw)
{
    ViewRig rig;
    rig.setRaw ("hpf", 200.0f);
    rig.view.poll();
    EXPECT_NEAR (rig.view.responseDb (200.0f), -3.01f, 0.02f);

    rig.setRaw ("hpf", 20.0f);
    EXPECT_EQ (rig.view.responseDb (200.0f), 0.0f) << "a paint before the next tick already leaves it out";

    rig.setRaw ("hpf", 20.1f);
    EXPECT_NEAR (rig.view.responseDb (200.0f), -3.01f, 0.02f) << "switched on again only by the next redraw";
}

TEST (EqCurveView, LaysOutTheGraphGridAndFrequencyScale)
{
    const auto layout = EqCurveView::layoutFor ({ 0.0f, 0.0f, 532.0f, 200.0f });
    EXPECT_EQ (layout.inner, juce::Rectangle<float> (12.0f, 12.0f, 508.0f, 176.0f));
    EXPECT_EQ (layout.plot, graph);

    EXPECT_FLOAT_EQ (EqCurveView::levelToY (graph, 6.0f), 60.0f);
    EXPECT_FLOAT_EQ (EqCurveView::levelToY (graph, 0.0f), 92.0f);
    EXPECT_FLOAT_EQ (EqCurveView::levelToY (graph, -6.0f), 124.0f);
    EXPECT_FLOAT_EQ (EqCurveView::levelToY (graph, 15.0f), 12.0f);
    EXPECT_FLOAT_EQ (EqCurveView::levelToY (graph, 30.0f), 12.0f);
    EXPECT_FLOAT_EQ (EqCurveView::levelToY (graph, -40.0f), 172.0f);

    EXPECT_NEAR (EqCurveView::frequencyToX (graph, 100.0f), 150.3f, 0.05f);
    EXPECT_NEAR (EqCurveView::frequencyToX (graph, 1000.0f), 311.0f, 0.05f);
    EXPECT_NEAR (EqCurveView::frequencyToX (graph, 10000.0f), 471.6f, 0.05f);

    EXPECT_FLOAT_EQ (EqCurveView::frequencyAt (0, 482), 20.0f);
    EXPECT_NEAR (EqCurveView::frequencyAt (482, 482), 20000.0f, 0.05f);
    EXPECT_NEAR (EqCurveView::frequencyAt (241, 482), 632.456f, 0.01f);

    EXPECT_TRUE (EqCurveView::layoutFor ({ 0.0f, 0.0f, 50.0f, 200.0f }).plot.isEmpty());
}

TEST (EqCurveView, AFlatResponseIsALineAt0Db)
{
    ViewRig rig;
    rig.view.poll();

    const auto curve = rig.view.curvePath (graph);
    juce::Path::Iterator it (curve);
    while (it.next())
        ASSERT_FLOAT_EQ (it.y1, 92.0f);

    EXPECT_TRUE (rig.view.curvePath ({ 38.0f, 12.0f, 0.5f, 160.0f }).isEmpty()) << "no axis to draw on";
}

TEST (EqCurveView, PaintsGridLinesTicksAndLabelsWhereTheyBelong)
{
    ViewRig rig;
    rig.set ({ 20.0f, 0.0f, -12.0f, 1000.0f, 0.0f }); // a dip, so that the +6 and 0 dB rows are over bare panel
    rig.view.poll();
    const auto image = snapshotOf (rig.view);
    const auto panel = theme.displayBackground;

    // Grid rows: the grid colour at 0xD9, then a light row, over the panel (at 10 kHz the curve is
    // back at 0 dB, so the 0 dB row is checked left of it).
    const auto gridRow = panel.overlaidWith (theme.grid.withAlpha (static_cast<juce::uint8> (0xD9)));
    const auto lightRow = panel.overlaidWith (juce::Colour (0x33FFFFFF));
    EXPECT_TRUE (pixelIs (image, 300, 60, gridRow, 2));
    EXPECT_TRUE (pixelIs (image, 300, 61, lightRow, 2));
    EXPECT_TRUE (pixelIs (image, 300, 62, panel, 1));
    EXPECT_TRUE (pixelIs (image, 60, 59, panel, 1));

    // Labels "+6", "0", "-6": right-aligned in (12, y - 5, 22, 11).
    for (const int y : { 60, 92, 124 })
    {
        const auto text = textOverFill (image, { 12, y - 5, 22, 11 }, panel, theme.textSecondary);
        EXPECT_GT (text.textPixels, 4) << "label at " << y;
        EXPECT_EQ (text.otherPixels, 0);
        EXPECT_GE (text.ink.getRight(), 31);
        EXPECT_LE (text.ink.getRight(), 34);
    }

    // Ticks 1 px wide from y 172 to 176 at 150.3, 311.0 and 471.6, and their labels below.
    for (const int x : { 150, 311, 471 })
    {
        EXPECT_FALSE (coloursNear (image.getPixelAt (x, 173), panel, 20)) << "tick at " << x;
        EXPECT_TRUE (pixelIs (image, x, 171, theme.curveFillLow, 40)) << "the fill above it";
        EXPECT_TRUE (pixelIs (image, x + 3, 173, panel, 1));

        const auto text = textOverFill (image, { x - 16, 176, 32, 11 }, panel, theme.textSecondary);
        EXPECT_GT (text.textPixels, 4) << "label at " << x;
        EXPECT_NEAR (text.ink.getCentreX(), x, 3);
    }
}

TEST (EqCurveView, RendersForALookByEye)
{
    ViewRig rig;
    rig.set ({ 80.0f, 3.0f, -4.5f, 2500.0f, 6.0f });
    rig.view.poll();

    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = rig.view.createComponentSnapshot (rig.view.getLocalBounds(), true, scale);
        EXPECT_EQ (image.getWidth(), juce::roundToInt (532 * scale));
        EXPECT_TRUE (writeScreenshot (image, "EqCurveView@" + juce::String (juce::roundToInt (scale)) + "x"));
    }
}

} // namespace
