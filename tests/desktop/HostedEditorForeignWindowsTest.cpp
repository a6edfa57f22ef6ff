// Each built module's editor in a host whose windows around it go while the editor handles focus,
// XEmbed and window-manager messages. The module's requests about windows it does not own then
// fail, and none of those errors may reach the host's X error handler: a GTK host installs one for
// the whole process, and it ends the process. The test plays the host and the window manager on a
// connection of its own, and a relay between the module and the X server holds the module's request
// until the window it asks about has gone, the moment a real window manager hits only by chance.

#include "DesktopSupport.h"
#include "GuiTestSupport.h"
#include "HostSupport.h"
#include "ModuleTable.h"
#include "RecordingXErrorHandler.h"
#include "XRequestTap.h"

#include <cstdint>
#include <cstdlib>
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

/** The window manager's and the host's windows around the hosted editor, on the test's own
    connection: the host's window in a frame of the window manager's, and another top-level window
    of the host's (its mixer, say) with a child that can hold the focus. */
class WindowsAroundTheEditor
{
public:
    WindowsAroundTheEditor (::Display* connection, ::Window hostWindowToFrame)
        : display (connection)
        , root (DefaultRootWindow (connection))
        , hostWindow (hostWindowToFrame)
        , editorWindow (embeddedWindowIn (connection, hostWindowToFrame))
    {
        XWindowAttributes host {};
        XGetWindowAttributes (display, hostWindow, &host);
        hostPosition = { host.x, host.y };

        frame = XCreateSimpleWindow (display, root, host.x - 4, host.y - 24, static_cast<unsigned int> (host.width + 8),
                                     static_cast<unsigned int> (host.height + 28), 0, 0, 0);
        XMapWindow (display, frame);
        XReparentWindow (display, hostWindow, frame, 4, 24);

        otherWindow = XCreateSimpleWindow (display, root, 0, 0, 20, 20, 0, 0, 0);
        XSetWindowAttributes inputOnly {};
        otherWindowChild =
            XCreateWindow (display, otherWindow, 0, 0, 10, 10, 0, 0, InputOnly, CopyFromParent, 0, &inputOnly);
        XMapWindow (display, otherWindowChild);
        XMapWindow (display, otherWindow);
        XSync (display, False);
    }

    ~WindowsAroundTheEditor()
    {
        closeFrame();
        closeOtherWindow();
    }

    ::Window focusWindow() const
    {
        ::Window window = 0;
        int revertTo = 0;
        XGetInputFocus (display, &window, &revertTo);
        return window;
    }

    void focus (::Window window)
    {
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XSync (display, False);
    }

    /** What a window manager does when the host closes its window: it lets the window go and
        destroys its frame. */
    void closeFrame()
    {
        if (frame == 0)
            return;

        XReparentWindow (display, hostWindow, root, hostPosition.x, hostPosition.y);
        XDestroyWindow (display, frame);
        XSync (display, False);
        frame = 0;
    }

    void unmapFrame()
    {
        XUnmapWindow (display, frame);
        XSync (display, False);
    }

    void closeOtherWindow()
    {
        if (otherWindow == 0)
            return;

        XDestroyWindow (display, otherWindow);
        XSync (display, False);
        otherWindow = otherWindowChild = 0;
    }

    /** A message of the XEmbed protocol to the editor's window, as an embedding host sends it. */
    void sendXEmbed (long message)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = editorWindow;
        event.xclient.message_type = XInternAtom (display, "_XEMBED", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = message;
        XSendEvent (display, editorWindow, False, NoEventMask, &event);
        XSync (display, False);
    }

    /** Moving a top-level window tells everyone who watches the root window. */
    void moveOtherWindow()
    {
        XMoveWindow (display, otherWindow, 1, 0);
        XSync (display, False);
    }

    /** A click on the editor's ground, left of its widgets. */
    void clickEditor()
    {
        for (const int type : { ButtonPress, ButtonRelease })
        {
            XEvent event {};
            event.xbutton.type = type;
            event.xbutton.window = editorWindow;
            event.xbutton.root = root;
            event.xbutton.x = 3;
            event.xbutton.y = 200;
            event.xbutton.button = Button1;
            event.xbutton.same_screen = True;
            XSendEvent (display, editorWindow, False, NoEventMask, &event);
        }

        XSync (display, False);
    }

    ::Display* const display;
    const ::Window root, hostWindow, editorWindow;
    ::Window frame = 0, otherWindow = 0, otherWindowChild = 0;

    WindowsAroundTheEditor (const WindowsAroundTheEditor&) = delete;
    WindowsAroundTheEditor& operator= (const WindowsAroundTheEditor&) = delete;

private:
    juce::Point<int> hostPosition;
};

constexpr long xembedFocusIn = 4, xembedFocusOut = 5;
constexpr std::uint8_t queryTreeRequest = 15, setInputFocusRequest = 42; // the core protocol's codes

/** What the host or the window manager sets up, what the editor is made to handle, the module's
    request that is held back, the window it names, and what happens to the windows meanwhile. */
struct Scenario
{
    std::string name;
    void (*prepare) (WindowsAroundTheEditor&);
    void (*trigger) (WindowsAroundTheEditor&);
    std::uint8_t heldRequest;
    ::Window (*askedAbout) (const WindowsAroundTheEditor&);
    void (*meanwhile) (WindowsAroundTheEditor&);
};

std::vector<Scenario> scenarios()
{
    return {
        // The editor asks which window has the focus and walks up from it: from the frame, or from a
        // window of the host's through its parent.
        { "XEmbedFocusInWhileTheFocusedFrameCloses", [] (WindowsAroundTheEditor& w) { w.focus (w.frame); },
          [] (WindowsAroundTheEditor& w) { w.sendXEmbed (xembedFocusIn); }, queryTreeRequest,
          [] (const WindowsAroundTheEditor& w) { return w.frame; },
          [] (WindowsAroundTheEditor& w) { w.closeFrame(); } },
        { "XEmbedFocusOutWhileTheHostsFocusedWindowCloses",
          [] (WindowsAroundTheEditor& w) { w.focus (w.otherWindowChild); },
          [] (WindowsAroundTheEditor& w) { w.sendXEmbed (xembedFocusOut); }, queryTreeRequest,
          [] (const WindowsAroundTheEditor& w) { return w.otherWindow; },
          [] (WindowsAroundTheEditor& w) { w.closeOtherWindow(); } },
        // The editor walks up from its own window, through the host's, to the frame.
        { "TopLevelMovesWhileTheFrameCloses", [] (WindowsAroundTheEditor&) {},
          [] (WindowsAroundTheEditor& w) { w.moveOtherWindow(); }, queryTreeRequest,
          [] (const WindowsAroundTheEditor& w) { return w.frame; },
          [] (WindowsAroundTheEditor& w) { w.closeFrame(); } },
        // A click gives the editor's window the focus, which it cannot take once the frame is unmapped.
        { "ClickWhileTheFrameIsUnmapped", [] (WindowsAroundTheEditor& w) { w.focus (w.frame); },
          [] (WindowsAroundTheEditor& w) { w.clickEditor(); }, setInputFocusRequest,
          [] (const WindowsAroundTheEditor& w) { return w.editorWindow; },
          [] (WindowsAroundTheEditor& w) { w.unmapFrame(); } },
    };
}

/** A message the editor ignores. JUCE's X11 code reads the events that have come whenever it waits
    for the server, and looks at them only when more come after: this makes sure more do. */
void nudge (::Window editorWindow)
{
    auto* display = TestDisplay::get().display();
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = editorWindow;
    event.xclient.message_type = XInternAtom (display, "KO_TEST_NUDGE", False);
    event.xclient.format = 32;
    XSendEvent (display, editorWindow, False, NoEventMask, &event);
    XFlush (display);
}

void PrintTo (const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

class HostedEditorForeignWindowsTest : public ::testing::TestWithParam<std::tuple<ModuleIdentity, Scenario>>
{
};

TEST_P (HostedEditorForeignWindowsTest, NoXErrorOfTheModulesReachesTheHostsHandler)
{
    const auto& [identity, scenario] = GetParam();
    const RecordingXErrorHandler hostsHandler;

    // The test's own connections reach the server directly; only the module's goes through the tap.
    TestDisplay::get();
    juce::Desktop::getInstance().getDisplays();
    const std::unique_ptr<::Display, decltype (&XCloseDisplay)> windowManager (XOpenDisplay (nullptr), XCloseDisplay);
    const std::unique_ptr<::Display, decltype (&XCloseDisplay)> hostConnection (XOpenDisplay (nullptr), XCloseDisplay);
    ASSERT_NE (windowManager, nullptr);
    ASSERT_NE (hostConnection, nullptr);

    {
        XRequestTap tap;
        std::unique_ptr<LoadedModule> module;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<HostedEditor> hosted;

        {
            const ScopedDisplayName throughTheTap (tap.displayName());
            module = std::make_unique<LoadedModule> (identity.sharedObject);
            instance = module->create();
            ASSERT_NE (instance, nullptr);
            hosted = std::make_unique<HostedEditor> (*instance);
            ASSERT_NE (hosted->get(), nullptr);
        }

        ASSERT_GT (tap.numClients(), 0) << "the module did not connect through the tap";

        WindowsAroundTheEditor windows (windowManager.get(), hosted->hostWindow());
        ASSERT_NE (windows.editorWindow, ::Window {});
        scenario.prepare (windows);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

        tap.hold (1, scenario.heldRequest, scenario.askedAbout (windows),
                  [&]
                  {
                      scenario.meanwhile (windows);

                      // The host's own mistake while the module waits inside its request: the host's
                      // handler must still hear of it.
                      const auto gone = XCreateSimpleWindow (hostConnection.get(), windows.root, 0, 0, 1, 1, 0, 0, 0);
                      XDestroyWindow (hostConnection.get(), gone);
                      XMapWindow (hostConnection.get(), gone);
                      XSync (hostConnection.get(), False);
                  });
        scenario.trigger (windows);
        const auto asked = ko::tests::gui::pumpUntil (
            [&]
            {
                nudge (windows.editorWindow);
                return tap.hasHeld();
            });
        tap.stopHolding();
        ASSERT_TRUE (asked) << "the module never asked the server about the window; focus on 0x" << std::hex
                            << windows.focusWindow() << ", frame 0x" << windows.frame << ", host 0x"
                            << windows.hostWindow << ", editor 0x" << windows.editorWindow;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    }

    EXPECT_EQ (hostsHandler.errorsOn (hostConnection.get()).size(), 1u)
        << "the host's own error must reach its handler, once";
    EXPECT_EQ (hostsHandler.errorsExceptOn ({ hostConnection.get() }), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P (Modules, HostedEditorForeignWindowsTest,
                          ::testing::Combine (::testing::ValuesIn (ko::tests::host::shippedModules()),
                                              ::testing::ValuesIn (scenarios())),
                          [] (const auto& test) {
                              return std::string (std::get<0> (test.param).name) + "_" + std::get<1> (test.param).name;
                          });

} // namespace
