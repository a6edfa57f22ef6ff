// Each built module's editor opened by JUCE's VST3 hosting in a window on the screen: it draws its
// frame in its base size (or at the scale its file holds) and answers a pointer the way it answers a
// user's, and the host sees what the click changed.

#include "DesktopSupport.h"
#include "GuiTestSupport.h"
#include "HeaderGeometry.h"
#include "HostSupport.h"
#include "ModuleTable.h"
#include "gui/Theme.h"

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using namespace ko::tests::desktop;
using ko::tests::host::LoadedModule;

/** A module and the frame its editor opens in. */
struct HostedFrame
{
    const char* sharedObject;
    std::string name;
    int width, height;
    juce::uint32 accent;
};

void PrintTo (const HostedFrame& frame, std::ostream* out)
{
    *out << frame.name;
}

std::vector<HostedFrame> hostedFrames()
{
    std::vector<HostedFrame> frames { { KO_MODULE_KOTESTPLUGIN, "KoTestPlugin", 640, 496, 0xFF2F6DB5 } };
#ifdef KO_MODULE_KOCOMPRESSOR
    frames.push_back ({ KO_MODULE_KOCOMPRESSOR, "KoCompressor", 640, 496, 0xFFC98418 });
#endif
#ifdef KO_MODULE_KOGATE
    frames.push_back ({ KO_MODULE_KOGATE, "KoGate", 560, 500, 0xFF5F7A1E });
#endif
#ifdef KO_MODULE_KODEESSER
    frames.push_back ({ KO_MODULE_KODEESSER, "KoDeEsser", 560, 480, 0xFF0F7F8C });
#endif
#ifdef KO_MODULE_KOEQ
    frames.push_back ({ KO_MODULE_KOEQ, "KoEQ", 640, 496, 0xFF9333B8 });
#endif
    return frames;
}

class HostedEditorTest : public ::testing::TestWithParam<std::tuple<HostedFrame, float>>
{
};

TEST_P (HostedEditorTest, OpensItsFrameInTheHostsWindowAtExactlyItsScaledSize)
{
    const auto& [frame, scale] = GetParam();
    const ScopedUiScale uiScale (frame.name, scale);
    ASSERT_TRUE (uiScale.isWritten());

    const LoadedModule module (frame.sharedObject);
    auto instance = module.create();
    ASSERT_NE (instance, nullptr);

    HostedEditor hosted (*instance);
    ASSERT_NE (hosted.get(), nullptr);
    // The host has checked the module's size against its constraint by now: the ratio must not have
    // added a pixel to either side (every base size times 1 and 1.5 is whole).
    EXPECT_EQ (hosted.get()->getWidth(), static_cast<int> (static_cast<float> (frame.width) * scale));
    EXPECT_EQ (hosted.get()->getHeight(), static_cast<int> (static_cast<float> (frame.height) * scale));

    // The module's own window draws the frame: its ground at the content area's left edge, clear of the
    // plug-in's widgets and their shadows.
    const ko::gui::Theme theme { juce::Colour (frame.accent) };
    const auto ground = (juce::Point<float> (3.0f, 200.0f) * scale).roundToInt();
    ASSERT_TRUE (pumpUntil (
        [&] {
            return ko::tests::gui::coloursNear (hosted.capture().getPixelAt (ground.x, ground.y), theme.background, 2);
        }));
}

bool atDefault (const juce::AudioProcessorParameter& parameter)
{
    return std::abs (parameter.getValue() - parameter.getDefaultValue()) < 1.0e-4f;
}

class HostedEditorClickTest : public ::testing::TestWithParam<std::tuple<HostedFrame, float>>
{
};

TEST_P (HostedEditorClickTest, TheHeadersNextButtonStepsPresetsAndTheHostSeesTheParameters)
{
    const auto& [frame, scale] = GetParam();
    const ScopedUiScale uiScale (frame.name, scale);
    ASSERT_TRUE (uiScale.isWritten());

    const LoadedModule module (frame.sharedObject);
    auto instance = module.create();
    ASSERT_NE (instance, nullptr);
    const auto parameters = instance->getParameters();

    // Moved by the host first, so that loading the first preset ("Default") is a change it can see.
    auto* first = parameters[0];
    first->setValueNotifyingHost (first->getDefaultValue() < 0.5f ? 0.9f : 0.1f);
    ASSERT_FALSE (atDefault (*first));

    {
        HostedEditor hosted (*instance);
        ASSERT_NE (hosted.get(), nullptr);
        EXPECT_NEAR (hosted.get()->getWidth(), frame.width * scale, 1.0f);
        EXPECT_NEAR (hosted.get()->getHeight(), frame.height * scale, 1.0f);

        const ko::gui::Theme theme { juce::Colour (frame.accent) };
        const auto ground = (juce::Point<float> (3.0f, 200.0f) * scale).roundToInt();
        ASSERT_TRUE (pumpUntil (
            [&] {
                return ko::tests::gui::coloursNear (hosted.capture().getPixelAt (ground.x, ground.y), theme.background,
                                                    2);
            }));

        const auto next = ko::tests::nextPresetButtonCentre (frame.name, frame.width);
        hosted.click (next, scale);
        EXPECT_TRUE (pumpUntil ([&] { return atDefault (*first); })) << "the first preset did not arrive";

        // The next preset moves parameters away from their defaults; "bypass" stays where it was.
        hosted.click (next, scale);
        EXPECT_TRUE (pumpUntil (
            [&]
            { return std::any_of (parameters.begin(), parameters.end(), [] (auto* p) { return !atDefault (*p); }); }))
            << "the second preset did not arrive";
        EXPECT_TRUE (atDefault (*instance->getBypassParameter()));

        // The header names the preset once its change message and repaint have come through.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (800);

        ko::tests::gui::writeScreenshot (hosted.capture(), "hosted-" + juce::String (frame.name) + "-" +
                                                               ko::tests::gui::scaleSuffix (scale));
    }
}

/** The module's name and the scale its editor opens at: its base size or the settings menu's 150 %. */
std::string frameAndScaleName (const ::testing::TestParamInfo<std::tuple<HostedFrame, float>>& test)
{
    return std::get<0> (test.param).name + (std::get<1> (test.param) == 1.0f ? "_100" : "_150");
}

INSTANTIATE_TEST_SUITE_P (Modules, HostedEditorClickTest,
                          ::testing::Combine (::testing::ValuesIn (hostedFrames()), ::testing::Values (1.0f, 1.5f)),
                          frameAndScaleName);

INSTANTIATE_TEST_SUITE_P (Modules, HostedEditorTest,
                          ::testing::Combine (::testing::ValuesIn (hostedFrames()), ::testing::Values (1.0f, 1.5f)),
                          frameAndScaleName);

} // namespace
