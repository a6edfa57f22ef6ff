// A knob of each plug-in's editor dragged with a real pointer in the module that JUCE's VST3 hosting
// opened, at 100 % and at 150 %: the host sees the parameter move by what the drag spans, as one
// gesture. The de-esser's listen switch in the bottom bar clicked the same way.

#include "DesktopSupport.h"
#include "GuiTestSupport.h"
#include "HostSupport.h"
#include "KnobGeometry.h"
#include "ModuleTable.h"
#include "TestHelpers.h"
#include "gui/EditorShell.h"
#include "gui/Theme.h"

#include <string>
#include <tuple>
#include <vector>

namespace
{
using namespace ko::tests::desktop;
using ko::tests::EditorKnob;
using ko::tests::host::LoadedModule;
using ko::tests::host::parameterNamed;

/** The knobs whose plug-ins this build made. */
std::vector<EditorKnob> builtKnobs()
{
    std::vector<EditorKnob> knobs;

    for (const auto& knob : ko::tests::editorKnobs())
        for (const auto& module : ko::tests::host::shippedModules())
            if (knob.plugin == module.name)
                knobs.push_back (knob);

    return knobs;
}

const char* sharedObjectOf (const std::string& plugin)
{
    for (const auto& module : ko::tests::host::shippedModules())
        if (plugin == module.name)
            return module.sharedObject;

    return nullptr;
}

class HostedKnobDragTest : public ::testing::TestWithParam<std::tuple<EditorKnob, float>>
{
};

TEST_P (HostedKnobDragTest, DraggingAKnobUpMovesItsParameterAsTheHostSeesIt)
{
    const auto& [knob, scale] = GetParam();
    const ScopedUiScale uiScale (knob.plugin, scale);
    ASSERT_TRUE (uiScale.isWritten());

    const LoadedModule module (sharedObjectOf (knob.plugin));
    auto instance = module.create();
    ASSERT_NE (instance, nullptr);
    auto* parameter = parameterNamed (*instance, knob.parameterName);
    ASSERT_NE (parameter, nullptr);
    const float before = parameter->getValue();
    const ko::tests::ParameterTraffic traffic (*instance);

    {
        HostedEditor hosted (*instance);
        ASSERT_NE (hosted.get(), nullptr);

        // Drawn once its window has come up: the dial's body is dark where the frame's ground is light.
        const auto dial = knob.dialCentre();
        const auto dialPixel = (dial * scale).roundToInt();
        ASSERT_TRUE (
            pumpUntil ([&] { return hosted.capture().getPixelAt (dialPixel.x, dialPixel.y).getBrightness() < 0.4f; }))
            << "the knob is not drawn where its editor places it";

        // 51 px of the editor's base size up are 0.3 of the range: the knob spans it with 170 px.
        hosted.drag (dial, dial - juce::Point<float> (0.0f, 51.0f), scale);
        EXPECT_TRUE (pumpUntil ([&] { return std::abs (parameter->getValue() - (before + 0.3f)) < 0.015f; }))
            << "the host sees " << parameter->getValue() << ", from " << before;

        const int index = parameter->getParameterIndex();
        EXPECT_TRUE (pumpUntil ([&] { return traffic.gestureEnds.count (index) > 0; }));
        EXPECT_EQ (traffic.gestures.count (index) > 0 ? traffic.gestures.at (index) : 0, 1);
        EXPECT_EQ (traffic.totalGestures(), 1) << "no other parameter moved";

        ko::tests::gui::writeScreenshot (hosted.capture(), "hosted-drag-" + juce::String (knob.plugin) + "-" +
                                                               ko::tests::gui::scaleSuffix (scale));
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, HostedKnobDragTest,
                          ::testing::Combine (::testing::ValuesIn (builtKnobs()), ::testing::Values (1.0f, 1.5f)),
                          [] (const auto& test) {
                              return std::get<0> (test.param).plugin +
                                     (std::get<1> (test.param) == 1.0f ? "_100" : "_150");
                          });

#ifdef KO_MODULE_KODEESSER
class HostedListenSwitchTest : public ::testing::TestWithParam<float>
{
};

TEST_P (HostedListenSwitchTest, ClickingTheDeEssersListenSwitchReachesTheHost)
{
    const float scale = GetParam();
    const ScopedUiScale uiScale ("KoDeEsser", scale);
    ASSERT_TRUE (uiScale.isWritten());

    const LoadedModule module (KO_MODULE_KODEESSER);
    auto instance = module.create();
    ASSERT_NE (instance, nullptr);
    auto* listen = parameterNamed (*instance, "Listen");
    ASSERT_NE (listen, nullptr);
    ASSERT_LT (listen->getValue(), 0.5f);

    HostedEditor hosted (*instance);
    ASSERT_NE (hosted.get(), nullptr);

    // The switch sits in the middle of the bottom bar, 90 px wide.
    constexpr float width = 560.0f, height = 480.0f;
    const juce::Point<float> centre (width / 2.0f, height - ko::gui::EditorShell::bottomBarHeight / 2.0f);
    const ko::gui::Theme theme { juce::Colour (0xFF0F7F8C) };
    const auto ground = (juce::Point<float> (3.0f, 200.0f) * scale).roundToInt();
    ASSERT_TRUE (pumpUntil (
        [&] {
            return ko::tests::gui::coloursNear (hosted.capture().getPixelAt (ground.x, ground.y), theme.background, 2);
        }))
        << "the editor is not drawn";

    hosted.click (centre, scale);
    EXPECT_TRUE (pumpUntil ([&] { return listen->getValue() > 0.5f; })) << "the switch did not reach the host";
    hosted.click (centre, scale);
    EXPECT_TRUE (pumpUntil ([&] { return listen->getValue() < 0.5f; })) << "the second click did not switch it back";
}

INSTANTIATE_TEST_SUITE_P (Scales, HostedListenSwitchTest, ::testing::Values (1.0f, 1.5f),
                          [] (const auto& test) { return test.param == 1.0f ? "100" : "150"; });
#endif

} // namespace
