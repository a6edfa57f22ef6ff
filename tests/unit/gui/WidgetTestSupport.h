#pragma once

// What the widget tests share: a processor with a real state manager, host gestures counted as the host
// sees them, the undo steps, and mouse input that travels through a component peer with explicit times,
// so that JUCE's own hit-testing, drag and double-click detection run as they do for the user.

#include "TestProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ko::tests::gui
{

/** Counts the host gestures and value changes of one parameter. */
class GestureCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioProcessorParameter& parameterToWatch)
        : parameter (parameterToWatch)
    {
        parameter.addListener (this);
    }

    ~GestureCounter() override { parameter.removeListener (this); }

    int begins = 0;
    int ends = 0;
    int valueChanges = 0;

private:
    void parameterValueChanged (int, float) override { ++valueChanges; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
};

/** A test processor (gain in dB -24..24, time in ms, cutoff in Hz 20..500 with "off", mix, ratio, the
    bools "enabled" and "bypass") whose state manager the widgets bind to. */
struct WidgetProcessor
{
    ko::tests::TestProcessor processor;
    ko::core::StateManager& state = processor.getStateManager();

    juce::RangedAudioParameter& parameter (const char* id) { return *state.apvts.getParameter (id); }

    float valueOf (const char* id) { return state.apvts.getRawParameterValue (id)->load(); }

    /** Sets a value the way the host does, then lets the tree record it, outside any user action. */
    void set (const char* id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
        ko::core::flushParameterValues (state.apvts);
        state.undoManager.clearUndoHistory();
    }

    /** How many steps Undo can take back. */
    int undoSteps() { return state.undoManager.getUndoDescriptions().size(); }
};

/** One component on the desktop (no window frame; headless it needs no display) that holds the widget
    under test and receives mouse input through its peer, with event times in milliseconds. */
class PeerMouse
{
public:
    PeerMouse (juce::Component& content, juce::Rectangle<int> bounds)
    {
        content.setBounds (bounds);
        host.setSize (content.getRight() + 20, content.getBottom() + 20);
        host.addAndMakeVisible (content);
        host.setVisible (true);
        host.addToDesktop (0);
    }

    ~PeerMouse()
    {
        // Leave no button held for the next test.
        if (buttons != juce::ModifierKeys())
            send (lastPosition, {}, time += 10);

        host.removeFromDesktop();
        juce::ModifierKeys::currentModifiers = {};
    }

    /** A time that JUCE's double-click detection has not seen yet, in its clock. */
    juce::int64 time = juce::Time::currentTimeMillis() + 10000;

    void moveTo (juce::Point<float> position, juce::int64 at) { send (position, {}, at); }

    void press (juce::Point<float> position, juce::int64 at, juce::ModifierKeys mods = {})
    {
        send (position, mods, at);
        send (position, mods.withFlags (juce::ModifierKeys::leftButtonModifier), at);
    }

    void dragTo (juce::Point<float> position, juce::int64 at, juce::ModifierKeys mods = {})
    {
        send (position, mods.withFlags (juce::ModifierKeys::leftButtonModifier), at);
    }

    void release (juce::Point<float> position, juce::int64 at, juce::ModifierKeys mods = {})
    {
        send (position, mods, at);
        juce::ModifierKeys::currentModifiers = {};
    }

    /** Press and release at one point, the release 60 ms after the press; returns the release time. */
    juce::int64 click (juce::Point<float> position, juce::int64 at, juce::ModifierKeys mods = {})
    {
        press (position, at, mods);
        release (position, at + 60, mods);
        return at + 60;
    }

    /** A press, moves by the offsets one after another, and a release where the last one ended. */
    void drag (juce::Point<float> from, const std::vector<juce::Point<float>>& offsets, juce::ModifierKeys mods = {})
    {
        press (from, time += 1000, mods);

        for (const auto offset : offsets)
            dragTo (from + offset, time += 16, mods);

        release (lastPosition, time += 16, mods);
    }

    juce::Component host;

private:
    void send (juce::Point<float> position, juce::ModifierKeys mods, juce::int64 at)
    {
        // JUCE reads the keys held (Shift, Alt) from its global state, the buttons from the event.
        juce::ModifierKeys::currentModifiers = mods;
        lastPosition = position;
        buttons = mods.withOnlyMouseButtons();
        host.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                          juce::MouseInputSource::defaultPressure,
                                          juce::MouseInputSource::defaultOrientation, at);
    }

    juce::Point<float> lastPosition;
    juce::ModifierKeys buttons;
};

/** The message loop run for a while: timers and asynchronous calls get their turn. */
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

} // namespace ko::tests::gui
