#pragma once

// What the tests that need a real X display share: a bare virtual display made usable, input
// through XTest, screen capture, and a built module's editor embedded in a host window the way a
// VST3 host embeds it. The tests run on a display of their own (tests/support/run-with-xvfb.sh).

#include "GuiTestSupport.h"
#include "gui/UiScale.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace ko::tests::desktop
{

using ko::tests::gui::pumpUntil;

/** Our own connection to the test's X display, open for the whole run, for input and capture. (The
    atoms a bare X server lacks are made before main by the window tests' WindowManagerAtoms.cpp,
    which this executable shares.) */
class TestDisplay
{
public:
    static TestDisplay& get()
    {
        static TestDisplay instance;
        return instance;
    }

    ::Display* display() const noexcept { return connection; }

    /** A left click at a point of the screen, as a user's pointer makes it. */
    void click (juce::Point<int> screenPoint) const
    {
        moveTo (screenPoint);
        XTestFakeButtonEvent (connection, 1, True, CurrentTime);
        XSync (connection, False);
        XTestFakeButtonEvent (connection, 1, False, CurrentTime);
        XSync (connection, False);
    }

    /** Presses at from, moves to to in steps (letting the message loop run between them) and
        releases there. */
    void drag (juce::Point<int> from, juce::Point<int> to, int steps = 12) const
    {
        moveTo (from);
        XTestFakeButtonEvent (connection, 1, True, CurrentTime);
        XSync (connection, False);

        for (int i = 1; i <= steps; ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (15);
            moveTo (from + (to - from) * i / steps);
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (15);
        XTestFakeButtonEvent (connection, 1, False, CurrentTime);
        XSync (connection, False);
    }

    void moveTo (juce::Point<int> screenPoint) const
    {
        XTestFakeMotionEvent (connection, -1, screenPoint.x, screenPoint.y, CurrentTime);
        XSync (connection, False);
    }

    /** What the screen shows in the area: every window drawn there, foreign ones included. */
    juce::Image capture (juce::Rectangle<int> area) const
    {
        XSync (connection, False);
        auto* image = XGetImage (connection, DefaultRootWindow (connection), area.getX(), area.getY(),
                                 static_cast<unsigned int> (area.getWidth()),
                                 static_cast<unsigned int> (area.getHeight()), AllPlanes, ZPixmap);
        juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

        if (image == nullptr)
            return result;

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                result.setPixelAt (x, y,
                                   juce::Colour (static_cast<juce::uint8> ((pixel >> 16) & 0xff),
                                                 static_cast<juce::uint8> ((pixel >> 8) & 0xff),
                                                 static_cast<juce::uint8> (pixel & 0xff)));
            }

        XDestroyImage (image);
        return result;
    }

    TestDisplay (const TestDisplay&) = delete;
    TestDisplay& operator= (const TestDisplay&) = delete;

private:
    TestDisplay()
        : connection (XOpenDisplay (nullptr))
    {
        if (connection == nullptr)
            throw std::runtime_error ("no X display: run the test through tests/support/run-with-xvfb.sh");
    }

    ::Display* const connection;
};

/** A built module's editor in a window of the host at a fixed place on the screen, embedded the way
    JUCE's VST3 hosting embeds it (the module draws into a child window of its own). */
class HostedEditor
{
public:
    explicit HostedEditor (juce::AudioPluginInstance& instanceToShow, juce::Point<int> screenPosition = { 40, 40 })
        : instance (instanceToShow)
    {
        TestDisplay::get();
        editor.reset (instance.createEditorIfNeeded());

        if (editor == nullptr)
            return;

        window.setOpaque (true);
        window.setTopLeftPosition (screenPosition);
        window.addAndMakeVisible (*editor);
        window.setSize (editor->getWidth(), editor->getHeight());
        window.addToDesktop (0);
        window.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    }

    ~HostedEditor()
    {
        if (editor != nullptr)
        {
            window.removeChildComponent (editor.get());
            editor.reset();
        }

        window.removeFromDesktop();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    juce::AudioProcessorEditor* get() const noexcept { return editor.get(); }

    /** The host's own top-level window, which holds the module's. */
    ::Window hostWindow() const
    {
        auto* peer = window.getPeer();
        return peer != nullptr ? static_cast<::Window> (reinterpret_cast<std::uintptr_t> (peer->getNativeHandle())) : 0;
    }

    /** Follows the module's own size, as a host does when the view asks to be resized. */
    void fitWindow()
    {
        window.setSize (editor->getWidth(), editor->getHeight());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    /** The editor's area on the screen. */
    juce::Rectangle<int> screenBounds() const { return editor->getScreenBounds(); }

    /** A point given in the module's base coordinates at its current scale, on the screen. */
    juce::Point<int> toScreen (juce::Point<float> point, float scale = 1.0f) const
    {
        return screenBounds().getPosition() + (point * scale).roundToInt();
    }

    void click (juce::Point<float> point, float scale = 1.0f) const
    {
        TestDisplay::get().click (toScreen (point, scale));
    }

    void drag (juce::Point<float> from, juce::Point<float> to, float scale = 1.0f) const
    {
        TestDisplay::get().drag (toScreen (from, scale), toScreen (to, scale));
    }

    juce::Image capture() const { return TestDisplay::get().capture (screenBounds()); }

    HostedEditor (const HostedEditor&) = delete;
    HostedEditor& operator= (const HostedEditor&) = delete;

private:
    juce::AudioPluginInstance& instance;
    juce::Component window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** A plug-in's window scale file for one test: written for any scale but 1 (which needs none), and
    removed when the test ends, failed or not, so that the next test opens its editor at 100 %. */
class ScopedUiScale
{
public:
    ScopedUiScale (const juce::String& pluginName, float scale)
        : file (ko::gui::UiScale::fileFor (pluginName))
        , written (scale == 1.0f || ko::gui::UiScale::writeFile (file, scale))
    {
    }

    ~ScopedUiScale() { file.deleteFile(); }

    /** Whether the editor will open at the scale. */
    bool isWritten() const noexcept { return written; }

    ScopedUiScale (const ScopedUiScale&) = delete;
    ScopedUiScale& operator= (const ScopedUiScale&) = delete;

private:
    const juce::File file;
    const bool written;
};

/** The host's view of every parameter's normalised value, in the host's order. */
inline std::vector<float> hostValues (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;

    for (auto* parameter : instance.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

} // namespace ko::tests::desktop
