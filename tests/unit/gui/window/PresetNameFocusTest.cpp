// The preset panel's name field and the keyboard focus of its window. A window manager that focuses on
// click (openbox under Ardour) takes the focus from the window for a moment when the field is pressed;
// the focus coming back must leave the field that took it meanwhile, and bring back the component that
// had it before only when nothing took it since.

#include "gui/LookAndFeel.h"
#include "gui/PresetPanel.h"
#include "gui/ko_Typography.h"

#include "GuiTestSupport.h"
#include "TestHelpers.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <cstdint>

namespace
{
using ko::gui::PresetPanel;
using namespace ko::tests::gui;

const ko::gui::Theme theme (juce::Colour (0xFF0F7F8C));

/** A second client of the X server doing what a window manager does to our window: taking the keyboard
    focus from it, giving it back, and sending it a protocol message. */
class WindowManagerStandIn
{
public:
    WindowManagerStandIn()
        : display (XOpenDisplay (nullptr))
    {
    }

    ~WindowManagerStandIn()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    WindowManagerStandIn (const WindowManagerStandIn&) = delete;
    WindowManagerStandIn& operator= (const WindowManagerStandIn&) = delete;

    bool isConnected() const noexcept { return display != nullptr; }

    void focusRoot() { focus (DefaultRootWindow (display)); }

    void focus (Window window)
    {
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XSync (display, False);
    }

    /** WM_DELETE_WINDOW: the server queues it behind every event it has sent the window's owner so far. */
    void askToClose (Window window)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long> (XInternAtom (display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XSync (display, False);
    }

private:
    Display* display;
};

/** The window around the panel; asked to close, it only notes the request. */
struct PanelWindow : juce::Component
{
    void userTriedToCloseWindow() override { closeAsked = true; }

    bool closeAsked = false;
};

struct PresetNameInWindow : ::testing::Test
{
    PresetNameInWindow()
    {
        window.setLookAndFeel (&lookAndFeel);
        window.setSize (310, 280);
        window.addAndMakeVisible (panel);
        panel.setBounds (10, 10, 290, 260);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~PresetNameInWindow() override
    {
        window.removeFromDesktop();
        window.setLookAndFeel (nullptr);
        juce::ModifierKeys::currentModifiers = {};
    }

    Window windowId() const
    {
        return static_cast<Window> (reinterpret_cast<std::uintptr_t> (window.getWindowHandle()));
    }

    /** Waits until the window has handled every X event sent to it before this call. */
    ::testing::AssertionResult settle()
    {
        window.closeAsked = false;
        windowManager.askToClose (windowId());

        if (!pumpUntil ([this] { return window.closeAsked; }))
            return ::testing::AssertionFailure() << "the window's X events are not handled";

        return ::testing::AssertionSuccess();
    }

    /** The Save button takes the focus, the window with it (once it is on the screen). */
    ::testing::AssertionResult focusSave()
    {
        if (!pumpUntil ([this] { return window.isShowing() && window.getPeer() != nullptr; }))
            return ::testing::AssertionFailure() << "the window does not show";

        auto& save = panel.saveButton;

        const auto takesFocus = [&save]
        {
            save.grabKeyboardFocus();
            return save.hasKeyboardFocus (false);
        };

        if (!pumpUntil (takesFocus))
            return ::testing::AssertionFailure() << "the Save button does not take the focus";

        return settle();
    }

    /** A press and release on the name field, as the window delivers them. */
    void clickName()
    {
        const auto position =
            window.getLocalArea (&panel.nameEditor, panel.nameEditor.getLocalBounds()).getCentre().toFloat();
        const auto send = [this, position] (juce::ModifierKeys buttons, juce::int64 at)
        {
            window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                                juce::MouseInputSource::defaultPressure,
                                                juce::MouseInputSource::defaultOrientation, at);
        };

        send ({}, time += 1000);
        send (juce::ModifierKeys::leftButtonModifier, time += 10);
        send ({}, time += 60);
        juce::ModifierKeys::currentModifiers = {};
    }

    const juce::Component* focused() const { return juce::Component::getCurrentlyFocusedComponent(); }

    const char* nameOf (const juce::Component* component) const
    {
        if (component == nullptr)
            return "nothing";

        if (component == &panel.saveButton)
            return "the Save button";

        if (component == &panel.nameEditor)
            return "the name field";

        return "another component";
    }

    /** A time that JUCE's double-click detection has not seen yet, in its clock. */
    juce::int64 time = juce::Time::currentTimeMillis() + 10000;

    ko::tests::ScopedAppData appData;
    juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    ko::tests::TestProcessor processor;
    ko::gui::LookAndFeel lookAndFeel { theme };
    WindowManagerStandIn windowManager;
    PanelWindow window;
    PresetPanel panel { processor.getPresetManager(), theme };
};

enum class Meanwhile
{
    nothing,
    nameTakesFocus,
    nameClicked,
};

struct Case
{
    const char* name;
    Meanwhile meanwhile;
};

TEST_F (PresetNameInWindow, FocusComingBackLeavesTheComponentThatTookItSinceTheLoss)
{
    ASSERT_TRUE (windowManager.isConnected());

    const Case cases[] {
        { "nothing took the focus meanwhile: it comes back to Save", Meanwhile::nothing },
        { "the name field took the focus", Meanwhile::nameTakesFocus },
        { "a click into the name field took the focus", Meanwhile::nameClicked },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (focusSave());
        auto* peer = window.getPeer();

        peer->handleFocusLoss();
        ASSERT_EQ (focused(), nullptr);

        if (c.meanwhile == Meanwhile::nameTakesFocus)
            panel.nameEditor.grabKeyboardFocus();
        else if (c.meanwhile == Meanwhile::nameClicked)
            clickName();

        const juce::Component* const expected =
            c.meanwhile == Meanwhile::nothing ? static_cast<juce::Component*> (&panel.saveButton) : &panel.nameEditor;

        if (c.meanwhile != Meanwhile::nothing)
        {
            ASSERT_STREQ (nameOf (focused()), nameOf (expected));
        }

        peer->handleFocusGain();
        EXPECT_STREQ (nameOf (focused()), nameOf (expected));
    }
}

TEST_F (PresetNameInWindow, ClickWhileTheWindowManagerHoldsTheFocusLeavesItInTheNameField)
{
    ASSERT_TRUE (windowManager.isConnected());

    // The window manager takes the focus for a moment; then either the click into the field asks the
    // server for it (and the focus event that request causes follows), or the window manager gives it
    // back by itself.
    const Case cases[] {
        { "the window manager gives the focus back: Save has it again", Meanwhile::nothing },
        { "the click into the name field takes it back", Meanwhile::nameClicked },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (focusSave());

        windowManager.focusRoot();
        ASSERT_TRUE (pumpUntil ([this] { return focused() == nullptr; })) << nameOf (focused());

        const juce::Component* expected = &panel.saveButton;

        if (c.meanwhile == Meanwhile::nameClicked)
        {
            clickName();
            expected = &panel.nameEditor;
            ASSERT_STREQ (nameOf (focused()), nameOf (expected));
        }
        else
        {
            windowManager.focus (windowId());
        }

        ASSERT_TRUE (settle());
        EXPECT_STREQ (nameOf (focused()), nameOf (expected));
    }
}

} // namespace
