// The equaliser's editor: the curve view in its place, redrawn on its own timer when a preset or the
// processor's rate changes it and not for changes too small to see.

#include "GuiTestSupport.h"
#include "PluginChecks.h"
#include "TestHelpers.h"
#include "gui/EditorShell.h"
#include "plugins/KoEQ/EqCurveView.h"
#include "plugins/KoEQ/Processor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using ko::plugins::koeq::EqCurveView;
using ko::tests::gui::findDescendant;
using ko::tests::gui::pumpUntil;

struct EqEditor : ::testing::Test
{
    EqEditor()
    {
        editor.reset (processor.createEditor());
        shell = dynamic_cast<ko::gui::EditorShell*> (editor.get());
        view = findDescendant<EqCurveView> (shell->content);
    }

    /** The points of the curve as the view draws it now. */
    std::vector<juce::Point<float>> curvePoints() const
    {
        std::vector<juce::Point<float>> points;
        const auto path = view->curvePath (EqCurveView::layoutFor (view->getLocalBounds().toFloat()).plot);

        for (juce::Path::Iterator it (path); it.next();)
            points.emplace_back (it.x1, it.y1);

        return points;
    }

    const ko::tests::ScopedAppData appData;
    ko::plugins::koeq::Processor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    ko::gui::EditorShell* shell = nullptr;
    EqCurveView* view = nullptr;
};

TEST_F (EqEditor, TheCurveSpans483ColumnsOfTheGraphFrom20HzTo20kHz)
{
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getLocalBounds(), juce::Rectangle<int> (532, 200));
    EXPECT_EQ (EqCurveView::layoutFor (view->getLocalBounds().toFloat()).plot,
               juce::Rectangle<float> (38.0f, 12.0f, 482.0f, 160.0f));

    const auto points = curvePoints();
    ASSERT_EQ (points.size(), 483u);
    EXPECT_FLOAT_EQ (points.front().x, 38.0f);
    EXPECT_FLOAT_EQ (points.back().x, 520.0f);

    // All gains at 0 dB and the high-pass off: a flat line on the 0 dB row.
    for (const auto& point : points)
        ASSERT_FLOAT_EQ (point.y, 92.0f);
}

TEST_F (EqEditor, APresetLoadReachesTheCurveOnItsTimer)
{
    ASSERT_NE (view, nullptr);
    auto& repaints = ko::tests::gui::countRepaintsOf (*view);

    // Its high-pass at 350 Hz and low shelf at -12 dB take the low end below the scale's -15 dB.
    ASSERT_TRUE (processor.getPresetManager().loadPreset ("Creative - Telephone"));
    ASSERT_TRUE (pumpUntil ([&] { return repaints.count > 0; }));

    const auto points = curvePoints();
    ASSERT_EQ (points.size(), 483u);
    for (int i = 0; i < 100; ++i) // 20 Hz to about 85 Hz
        ASSERT_FLOAT_EQ (points[static_cast<size_t> (i)].y, 172.0f) << "column " << i;
    EXPECT_LT (points[311 - 38].y, 92.0f) << "the bell's +6 dB at 1.5 kHz lifts the middle above 0 dB";
}

TEST_F (EqEditor, TheCurveRedrawsOnItsTimerForANewRateButNotForChangesTooSmallToSee)
{
    ASSERT_NE (view, nullptr);
    ko::tests::setParameter (processor, "midFreq", 8000.0f);
    ko::tests::setParameter (processor, "midGain", 12.0f);
    auto& repaints = ko::tests::gui::countRepaintsOf (*view);
    ASSERT_TRUE (pumpUntil ([&] { return repaints.count > 0; }));
    const float at48k = view->responseDb (12000.0f);

    // Every value moved at once, each by less than 0.01: nothing to redraw.
    repaints.count = 0;
    auto& apvts = processor.getStateManager().apvts;
    for (const char* id : { "hpf", "lowGain", "midGain", "midFreq", "highGain" })
        apvts.getRawParameterValue (id)->store (apvts.getRawParameterValue (id)->load() + 0.0078125f);
    ko::tests::pumpMessages (350);
    EXPECT_EQ (repaints.count, 0);

    // The host prepares the processor at 96 kHz: no parameter moved, yet the curve is redrawn for it.
    processor.prepareToPlay (96000.0, 512);
    ASSERT_TRUE (pumpUntil ([&] { return repaints.count > 0; }));
    EXPECT_EQ (view->getDisplaySampleRate(), 96000.0);
    EXPECT_GT (std::abs (view->responseDb (12000.0f) - at48k), 1.0f);
}

} // namespace
