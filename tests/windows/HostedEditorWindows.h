#pragma once

// A built Windows module's editor in a host window under Wine, the way JUCE's VST3 hosting embeds it
// (the module's own window inside the host's), with input posted to the module's window as the
// system would send a user's. Wine draws on an X display: the tests run on a virtual one.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

namespace ko::tests::windows
{

/** Every window below the given one, at any depth, parents before their children. */
inline std::vector<HWND> descendantsOf (HWND parent)
{
    std::vector<HWND> found;
    EnumChildWindows (
        parent,
        [] (HWND child, LPARAM list) -> BOOL
        {
            reinterpret_cast<std::vector<HWND>*> (list)->push_back (child);
            return TRUE;
        },
        reinterpret_cast<LPARAM> (&found));
    return found;
}

/** Runs the message loop until the condition holds or the time is up. */
inline bool pumpUntil (const std::function<bool()>& condition, ULONGLONG timeoutMs = 5000)
{
    for (const auto until = GetTickCount64() + timeoutMs; !condition();)
    {
        if (GetTickCount64() > until)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    return true;
}

class HostedEditor
{
public:
    /** The host's window goes to the position on the screen (the top left by default). */
    explicit HostedEditor (juce::AudioPluginInstance& instance, juce::Point<int> screenPosition = {})
    {
        editor.reset (instance.createEditorIfNeeded());

        if (editor == nullptr)
            return;

        hostWindow.setBounds (juce::Rectangle<int> (editor->getWidth(), editor->getHeight()) + screenPosition);
        hostWindow.addAndMakeVisible (*editor);
        hostWindow.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        hostWindow.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    }

    ~HostedEditor()
    {
        hostWindow.removeFromDesktop();
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    juce::AudioProcessorEditor* get() const noexcept { return editor.get(); }

    /** The host's top-level window. */
    HWND hostHandle() const
    {
        return hostWindow.getPeer() != nullptr ? static_cast<HWND> (hostWindow.getPeer()->getNativeHandle()) : nullptr;
    }

    /** The module's own window: the innermost one in the host's. */
    HWND moduleHandle() const
    {
        const auto windows = descendantsOf (hostHandle());

        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            if (GetWindow (*it, GW_CHILD) == nullptr)
                return *it;

        return nullptr;
    }

    /** A left click at a point of the module's window (in its client pixels): the pointer is put
        there, as a user's would be, and the button's messages are posted to the window. */
    void click (juce::Point<int> point) const
    {
        const auto where = MAKELPARAM (point.x, point.y);
        const auto window = moduleHandle();
        POINT onScreen { point.x, point.y };
        ClientToScreen (window, &onScreen);
        SetCursorPos (onScreen.x, onScreen.y);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        PostMessageW (window, WM_MOUSEMOVE, 0, where);
        PostMessageW (window, WM_LBUTTONDOWN, MK_LBUTTON, where);
        PostMessageW (window, WM_LBUTTONUP, 0, where);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    /** A left-button drag in the module's window (client pixels) from one point to another in steps,
        the pointer following it, with the message loop running between the steps as between a
        user's moves. */
    void drag (juce::Point<int> from, juce::Point<int> to, int steps = 12) const
    {
        const auto window = moduleHandle();
        const auto moveTo = [window] (juce::Point<int> point, WPARAM buttons)
        {
            POINT onScreen { point.x, point.y };
            ClientToScreen (window, &onScreen);
            SetCursorPos (onScreen.x, onScreen.y);
            PostMessageW (window, WM_MOUSEMOVE, buttons, MAKELPARAM (point.x, point.y));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        };

        moveTo (from, 0);
        PostMessageW (window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM (from.x, from.y));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

        for (int i = 1; i <= steps; ++i)
            moveTo (from + (to - from) * i / steps, MK_LBUTTON);

        PostMessageW (window, WM_LBUTTONUP, 0, MAKELPARAM (to.x, to.y));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    HostedEditor (const HostedEditor&) = delete;
    HostedEditor& operator= (const HostedEditor&) = delete;

private:
    juce::Component hostWindow;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

} // namespace ko::tests::windows
