#pragma once

// The process-wide X error handler a GTK host installs before any plug-in is loaded, made to record
// every error instead of ending the process, and the windows a host embeds a module's editor in.

#include <X11/Xlib.h>

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace ko::tests::desktop
{

/** Installed for the whole process while it lives, as a GTK host installs its own, and put back
    afterwards. Records every error that reaches it with the connection it came on. */
class RecordingXErrorHandler
{
public:
    RecordingXErrorHandler()
        : previous (XSetErrorHandler (record))
    {
        const std::lock_guard lock (mutex());
        recorded().clear();
    }

    ~RecordingXErrorHandler() { XSetErrorHandler (previous); }

    /** The errors recorded on any connection but these. */
    std::vector<std::string> errorsExceptOn (std::initializer_list<::Display*> connections) const
    {
        return errorsWhere (
            [&] (::Display* display)
            { return std::find (connections.begin(), connections.end(), display) == connections.end(); });
    }

    /** The errors recorded on that connection. */
    std::vector<std::string> errorsOn (::Display* connection) const
    {
        return errorsWhere ([connection] (::Display* display) { return display == connection; });
    }

    /** Whether this is still the process's handler: nobody has left another in its place. */
    static bool isInstalled()
    {
        const auto current = XSetErrorHandler (record);
        XSetErrorHandler (current);
        return current == record;
    }

    RecordingXErrorHandler (const RecordingXErrorHandler&) = delete;
    RecordingXErrorHandler& operator= (const RecordingXErrorHandler&) = delete;

private:
    struct Error
    {
        ::Display* display;
        std::string text;
    };

    template <typename Predicate>
    static std::vector<std::string> errorsWhere (Predicate onConnection)
    {
        const std::lock_guard lock (mutex());
        std::vector<std::string> texts;

        for (const auto& error : recorded())
            if (onConnection (error.display))
                texts.push_back (error.text);

        return texts;
    }

    static std::mutex& mutex()
    {
        static std::mutex instance;
        return instance;
    }

    static std::vector<Error>& recorded()
    {
        static std::vector<Error> instance;
        return instance;
    }

    static int record (::Display* display, XErrorEvent* event)
    {
        std::ostringstream text;
        text << "request " << int (event->request_code) << "." << int (event->minor_code) << " on 0x" << std::hex
             << event->resourceid << std::dec << " failed with error " << int (event->error_code);

        const std::lock_guard lock (mutex());
        recorded().push_back ({ display, text.str() });
        return 0;
    }

    const XErrorHandler previous;
};

/** The children of a window, or none when it has gone. */
inline std::vector<::Window> childrenOf (::Display* display, ::Window parent)
{
    ::Window rootReturned = 0, parentReturned = 0, *children = nullptr;
    unsigned int numChildren = 0;
    std::vector<::Window> result;

    if (XQueryTree (display, parent, &rootReturned, &parentReturned, &children, &numChildren) != 0)
    {
        result.assign (children, children + numChildren);
        XFree (children);
    }

    return result;
}

/** The window JUCE's VST3 hosting gives the module's view: the child of the host's window that holds
    exactly one window, the module's own (the host's window also holds a key proxy, which holds none). */
inline ::Window viewParentIn (::Display* display, ::Window host)
{
    for (const auto child : childrenOf (display, host))
        if (childrenOf (display, child).size() == 1)
            return child;

    return 0;
}

/** The module's own window in the host's window. */
inline ::Window embeddedWindowIn (::Display* display, ::Window host)
{
    const auto parent = viewParentIn (display, host);
    const auto children = parent != 0 ? childrenOf (display, parent) : std::vector<::Window>();
    return children.size() == 1 ? children.front() : 0;
}

} // namespace ko::tests::desktop
