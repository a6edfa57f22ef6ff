// Each Windows module's editor in JUCE's VST3 host under Wine, on a virtual display: the host
// embeds the module's view in a window of its own, the module puts its window inside, and a click
// posted to that window reaches the header, whose preset step the host then sees; a drag posted to
// it turns a knob of the plug-in's own, whose parameter the host sees move.

#include "HeaderGeometry.h"
#include "HostedEditorWindows.h"
#include "KnobGeometry.h"
#include "WindowsTestSupport.h"
#include "gui/UiScale.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace ko::tests::windows;

/** The module's one plug-in in JUCE's VST3 host, for a test that opens its editor. */
void loadForEditor (const BuiltModule& module, std::unique_ptr<juce::AudioPluginInstance>& instance)
{
    // Wine draws windows on an X display: scripts/test-windows.sh runs the tests on a virtual one.
    if (GetEnvironmentVariableW (L"DISPLAY", nullptr, 0) == 0)
        GTEST_SKIP() << "no X display for Wine";

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fromBuildPath (module.path).getFullPathName());
    ASSERT_EQ (found.size(), 1);

    juce::String error;
    instance = format.createInstanceFromDescription (*found[0], 48000.0, 256, error);
    ASSERT_NE (instance, nullptr) << error;
}

class WindowsModuleEditor : public ::testing::TestWithParam<BuiltModule>
{
protected:
    void SetUp() override { loadForEditor (GetParam(), instance); }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_P (WindowsModuleEditor, OpensInsideTheHostsWindow)
{
    ASSERT_TRUE (instance->hasEditor());

    const HostedEditor hosted (*instance);
    ASSERT_NE (hosted.get(), nullptr);
    ASSERT_NE (hosted.hostHandle(), nullptr);
    EXPECT_TRUE (IsWindowVisible (hosted.hostHandle()));

    // The host's embedding window, and the module's own window inside it.
    EXPECT_GE (descendantsOf (hosted.hostHandle()).size(), 2u);
    EXPECT_NE (hosted.moduleHandle(), nullptr);
    EXPECT_GT (hosted.get()->getWidth(), 10);
    EXPECT_GT (hosted.get()->getHeight(), 10);
}

/** The size each plug-in's editor is laid out in: its 100 %. */
juce::Point<int> baseSize (const std::string& plugin)
{
    static const std::map<std::string, juce::Point<int>> sizes { { "KoCompressor", { 640, 496 } },
                                                                 { "KoGate", { 560, 500 } },
                                                                 { "KoDeEsser", { 560, 480 } },
                                                                 { "KoEQ", { 640, 496 } } };
    return sizes.at (plugin);
}

/** The plug-in's window scale file, removed when the test ends so that later editors open at 100 %. */
struct ScopedScaleFile
{
    ~ScopedScaleFile() { file.deleteFile(); }

    const juce::File file;
};

TEST_P (WindowsModuleEditor, OpensAtExactlyItsBaseSizeAndAtTheSettingsMenusOneAndAHalfTimesIt)
{
    const auto base = baseSize (GetParam().name);
    const ScopedScaleFile scaleFile { ko::gui::UiScale::fileFor (GetParam().name) };

    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        ASSERT_TRUE (scale == 1.0f ? scaleFile.file.deleteFile() : ko::gui::UiScale::writeFile (scaleFile.file, scale));

        // The host has checked the module's size against its constraint by now: the ratio must not
        // have added a pixel to either side.
        const HostedEditor hosted (*instance);
        ASSERT_NE (hosted.get(), nullptr);
        EXPECT_EQ (hosted.get()->getWidth(), static_cast<int> (static_cast<float> (base.x) * scale));
        EXPECT_EQ (hosted.get()->getHeight(), static_cast<int> (static_cast<float> (base.y) * scale));
    }
}

bool atDefault (const juce::AudioProcessorParameter& parameter)
{
    return std::abs (parameter.getValue() - parameter.getDefaultValue()) < 1.0e-4f;
}

TEST_P (WindowsModuleEditor, AClickOnTheHeadersNextButtonStepsPresetsTheHostSees)
{
    const auto parameters = instance->getParameters();

    // Moved by the host first, so that loading the first preset ("Default") is a change it can see.
    auto* first = parameters[0];
    first->setValueNotifyingHost (first->getDefaultValue() < 0.5f ? 0.9f : 0.1f);

    // Clear of the windows other tests open at the top left, so that the pointer is over this one alone.
    const HostedEditor hosted (*instance, { 640, 520 });
    ASSERT_NE (hosted.get(), nullptr);
    ASSERT_NE (hosted.moduleHandle(), nullptr);

    // The editor opens at its base width (100 %): base coordinates are the window's pixels.
    const auto next = ko::tests::nextPresetButtonCentre (GetParam().name, hosted.get()->getWidth()).roundToInt();
    hosted.click (next);
    EXPECT_TRUE (pumpUntil ([&] { return atDefault (*first); })) << "the first preset did not arrive";

    hosted.click (next);
    EXPECT_TRUE (pumpUntil (
        [&] { return std::any_of (parameters.begin(), parameters.end(), [] (auto* p) { return !atDefault (*p); }); }))
        << "the second preset did not arrive";
}

INSTANTIATE_TEST_SUITE_P (Modules, WindowsModuleEditor, ::testing::ValuesIn (builtModules()),
                          [] (const auto& test) { return test.param.name; });

/** The knobs of the plug-ins this build made. */
std::vector<ko::tests::EditorKnob> builtKnobs()
{
    std::vector<ko::tests::EditorKnob> knobs;

    for (const auto& knob : ko::tests::editorKnobs())
        if (findBuiltModule (knob.plugin) != nullptr)
            knobs.push_back (knob);

    return knobs;
}

class WindowsKnobDrag : public ::testing::TestWithParam<ko::tests::EditorKnob>
{
protected:
    void SetUp() override { loadForEditor (*findBuiltModule (GetParam().plugin), instance); }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_P (WindowsKnobDrag, ADragUpOnAKnobMovesItsParameterAsTheHostSeesIt)
{
    juce::AudioProcessorParameter* parameter = nullptr;

    for (auto* candidate : instance->getParameters())
        if (candidate->getName (64) == GetParam().parameterName)
            parameter = candidate;

    ASSERT_NE (parameter, nullptr);
    const float before = parameter->getValue();

    // Clear of the windows other tests open at the top left; at 100 % base coordinates are pixels.
    const HostedEditor hosted (*instance, { 640, 520 });
    ASSERT_NE (hosted.moduleHandle(), nullptr);

    // 51 px up are 0.3 of the range: a knob spans it with 170 px.
    const auto dial = GetParam().dialCentre().roundToInt();
    hosted.drag (dial, dial - juce::Point<int> (0, 51));
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (parameter->getValue() - (before + 0.3f)) < 0.015f; }))
        << "the host sees " << parameter->getValue() << ", from " << before;
}

INSTANTIATE_TEST_SUITE_P (Modules, WindowsKnobDrag, ::testing::ValuesIn (builtKnobs()),
                          [] (const auto& test) { return test.param.plugin; });

} // namespace
