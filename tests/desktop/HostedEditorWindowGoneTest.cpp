// Each built module's editor in a host whose window goes before the host removes the view: a host
// that destroys it first, or a window manager or crash handler that kills it under the editor. The
// module's window goes with it, and none of the module's requests about it afterwards (its meters'
// repaints, its teardown) may end in an X error that reaches the host's handler: a GTK host installs
// one for the whole process, and it ends the process.

// JUCE's X11 layer, to tell the host's own connection from the module's.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "DesktopSupport.h"
#include "GuiTestSupport.h"
#include "HostSupport.h"
#include "ModuleTable.h"
#include "RecordingXErrorHandler.h"

#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using namespace ko::tests::desktop;
using ko::tests::host::LoadedModule;
using ko::tests::host::ModuleIdentity;

/** Plays a loud tone through the instance block by block, on the test's thread, while the message
    loop runs between the blocks: the editor's meters and displays keep moving and repainting. */
void playFor (juce::AudioPluginInstance& instance, int milliseconds)
{
    // Five whole periods of 1 kHz at 48 kHz: block after block, one steady tone.
    const auto tone = ko::tests::host::sine (2, 240, 1000.0, 48000.0, 0.7f);
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);

    while (juce::Time::getMillisecondCounter() < end)
    {
        block.makeCopyOf (tone, true);
        instance.processBlock (block, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}

/** When the host removes the view after its window has gone. */
struct Removal
{
    std::string name;
    int playAfterTheWindowWent; // ms
};

void PrintTo (const Removal& removal, std::ostream* out)
{
    *out << removal.name;
}

class HostedEditorWindowGoneTest : public ::testing::TestWithParam<std::tuple<ModuleIdentity, Removal>>
{
};

TEST_P (HostedEditorWindowGoneTest, NoXErrorOfTheModulesReachesTheHostsHandler)
{
    const auto& [identity, removal] = GetParam();
    const RecordingXErrorHandler hostsHandler;

    auto* testConnection = TestDisplay::get().display();
    const std::unique_ptr<::Display, decltype (&XCloseDisplay)> killer (XOpenDisplay (nullptr), XCloseDisplay);
    ASSERT_NE (killer, nullptr);

    const LoadedModule module (identity.sharedObject);
    auto instance = module.create (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    auto hosted = std::make_unique<HostedEditor> (*instance);
    ASSERT_NE (hosted->get(), nullptr);

    const auto viewParent = viewParentIn (killer.get(), hosted->hostWindow());
    ASSERT_NE (viewParent, ::Window {}) << "the module's window is not in the host's";
    playFor (*instance, 300);

    // The window the host gave the view goes, and the module's own window with it.
    XDestroyWindow (killer.get(), viewParent);
    XSync (killer.get(), False);

    playFor (*instance, removal.playAfterTheWindowWent);
    hosted.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    instance.reset();

    // The host's own connections meet the window's end too (JUCE's hosting keeps drawing into it); only
    // the module's errors are its fault.
    EXPECT_EQ (hostsHandler.errorsExceptOn (
                   { testConnection, killer.get(), juce::XWindowSystem::getInstance()->getDisplay() }),
               std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P (Modules, HostedEditorWindowGoneTest,
                          ::testing::Combine (::testing::ValuesIn (ko::tests::host::shippedModules()),
                                              ::testing::Values (Removal { "RemovedAtOnce", 0 },
                                                                 Removal { "RemovedWhileMetersMove", 300 })),
                          [] (const auto& test) {
                              return std::string (std::get<0> (test.param).name) + "_" + std::get<1> (test.param).name;
                          });

} // namespace
