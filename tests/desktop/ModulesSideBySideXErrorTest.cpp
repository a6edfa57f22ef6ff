// Two of our modules in one host process. Each carries its own copy of JUCE with its own X
// connection, and while none of its editors is open its messages run on a thread of its own. A
// desktop settings change reaches both at once, and both ask the X server about the settings
// manager's window just as the manager quits (a relay holds both requests until it has gone). Those
// requests fail on two threads at the same time, round after round: none of their errors may reach
// the host's process-wide X error handler, the host's handler must stay the process's, and an error
// of the host's own, made while both modules are in the middle of such a request, must still reach
// the host's handler, once.

#include "DesktopSupport.h"
#include "GuiTestSupport.h"
#include "HostSupport.h"
#include "ModuleTable.h"
#include "RecordingXErrorHandler.h"
#include "XRequestTap.h"

#include <X11/Xatom.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace ko::tests::desktop;
using ko::tests::host::LoadedModule;

constexpr std::uint8_t changeWindowAttributesRequest = 2, getPropertyRequest = 20; // the core protocol's codes

/** The desktop's settings manager (XSETTINGS), on a connection of its own: it owns the screen's
    settings selection through a window that carries the settings. */
class SettingsManager
{
public:
    SettingsManager()
        : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            throw std::runtime_error ("no X display");

        selection = XInternAtom (display, "_XSETTINGS_S0", False);
        settings = XInternAtom (display, "_XSETTINGS_SETTINGS", False);
        takeOver();
    }

    ~SettingsManager()
    {
        if (window != 0)
            XDestroyWindow (display, window);

        XCloseDisplay (display);
    }

    /** A new manager takes the selection over with a window of its own; the old one's still exists. */
    ::Window takeOver()
    {
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner (display, selection, window, CurrentTime);
        XSync (display, False);
        return window;
    }

    /** New settings (none, under a new serial) on the window: everyone who watches it reads them. */
    void publishOn (::Window on)
    {
        const std::uint32_t serial = ++serials;
        const std::array<unsigned char, 12> header {
            LSBFirst, 0, 0, 0, static_cast<unsigned char> (serial), static_cast<unsigned char> (serial >> 8), 0, 0,
            0,        0, 0, 0
        };
        XChangeProperty (display, on, settings, settings, 8, PropModeReplace, header.data(),
                         static_cast<int> (header.size()));
        XSync (display, False);
    }

    void quit (::Window old)
    {
        XDestroyWindow (display, old);
        XSync (display, False);
    }

    ::Display* const display;
    ::Window window = 0;

    SettingsManager (const SettingsManager&) = delete;
    SettingsManager& operator= (const SettingsManager&) = delete;

private:
    Atom selection = None, settings = None;
    std::uint32_t serials = 0;
};

TEST (ModulesSideBySide, TheirFailingRequestsAboutForeignWindowsNeverReachTheHostsHandler)
{
    const auto& modules = ko::tests::host::shippedModules();
    ASSERT_GE (modules.size(), 2u);

    const RecordingXErrorHandler hostsHandler;
    TestDisplay::get();
    juce::Desktop::getInstance().getDisplays();
    SettingsManager manager;
    const std::unique_ptr<::Display, decltype (&XCloseDisplay)> hostConnection (XOpenDisplay (nullptr), XCloseDisplay);
    ASSERT_NE (hostConnection, nullptr);

    XRequestTap tap;
    std::vector<std::unique_ptr<LoadedModule>> loaded;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;

    {
        const ScopedDisplayName throughTheTap (tap.displayName());

        for (const auto& module : { modules[0], modules[1] })
        {
            loaded.push_back (std::make_unique<LoadedModule> (module.sharedObject));
            instances.push_back (loaded.back()->create());
            ASSERT_NE (instances.back(), nullptr) << module.name;
        }

        // Opened and closed: the host's run loop runs each module's messages while its editor is open,
        // and the module's own thread again once it has closed.
        for (auto& instance : instances)
        {
            const HostedEditor hosted (*instance);
            ASSERT_NE (hosted.get(), nullptr);
        }
    }

    ASSERT_GE (tap.numClients(), 2);
    ASSERT_TRUE (
        pumpUntil ([&] { return tap.numClientsThatSent (changeWindowAttributesRequest, manager.window) >= 2; }))
        << "the modules do not watch the settings manager's window";

    constexpr int rounds = 40;

    for (int round = 0; round < rounds; ++round)
    {
        const auto quitting = manager.window;
        const auto next = manager.takeOver();

        tap.hold (2, getPropertyRequest, quitting,
                  [&]
                  {
                      manager.quit (quitting);

                      // The host's own mistake, while both modules wait inside their requests.
                      XMapWindow (hostConnection.get(), quitting);
                      XSync (hostConnection.get(), False);
                  });
        manager.publishOn (quitting);

        ASSERT_TRUE (pumpUntil ([&] { return tap.hasHeld(); })) << "round " << round << ": the modules never asked";
        ASSERT_TRUE (pumpUntil ([&] { return tap.numClientsThatSent (changeWindowAttributesRequest, next) >= 2; }))
            << "round " << round << ": the modules did not find the new manager";
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    EXPECT_TRUE (RecordingXErrorHandler::isInstalled()) << "a module left its own handler in the host's place";
    EXPECT_EQ (hostsHandler.errorsOn (hostConnection.get()).size(), static_cast<std::size_t> (rounds))
        << "the host's own errors must reach its handler, each once";
    EXPECT_EQ (hostsHandler.errorsExceptOn ({ hostConnection.get() }), std::vector<std::string>());

    instances.clear();
}

} // namespace
