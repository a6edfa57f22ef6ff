// Each Windows module's editor in JUCE's VST3 host under Wine, on a virtual display: the host
// embeds the module's view in a window of its own, and the module puts its window inside.

#include "HostedEditorWindows.h"
#include "WindowsTestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <windows.h>

#include <string>
#include <vector>

namespace
{
using namespace ko::tests::windows;

class WindowsModuleEditor : public ::testing::TestWithParam<BuiltModule>
{
};

TEST_P (WindowsModuleEditor, OpensInsideTheHostsWindow)
{
    // Wine draws windows on an X display: scripts/test-windows.sh runs the tests on a virtual one.
    if (GetEnvironmentVariableW (L"DISPLAY", nullptr, 0) == 0)
        GTEST_SKIP() << "no X display for Wine";

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fromBuildPath (GetParam().path).getFullPathName());
    ASSERT_EQ (found.size(), 1);

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 256, error);
    ASSERT_NE (instance, nullptr) << error;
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

INSTANTIATE_TEST_SUITE_P (Modules, WindowsModuleEditor, ::testing::ValuesIn (builtModules()),
                          [] (const auto& test) { return test.param.name; });

} // namespace
