// JUCE 7 creates its windows with atoms that a window manager would have made, and without a window
// manager (a bare Xvfb) the first window ends the process on BadAtom. Making them here, on a connection
// that stays open until the process ends, lets the window tests run on a bare virtual display.

#include <X11/Xlib.h>

#include <initializer_list>

namespace
{
class WindowManagerAtoms
{
public:
    WindowManagerAtoms()
        : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;

        for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE",
                                  "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE" })
            XInternAtom (display, name, False);

        XSync (display, False);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    Display* display;
};

const WindowManagerAtoms atoms;
} // namespace
