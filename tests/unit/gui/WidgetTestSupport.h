#pragma once

// What the widget tests share: a processor with a real state manager, host gestures counted as the host
// sees them, and the undo steps.

#include "TestProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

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

/** The message loop run for a while: timers and asynchronous calls get their turn. */
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

} // namespace ko::tests::gui
