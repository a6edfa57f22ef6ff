#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ko::core
{
class StateManager;
}

namespace ko::gui
{

/** A labelled on/off switch for a bool parameter, drawn as a pill by the kit's look and feel. Bound
    through JUCE's button attachment with the tree's undo manager, so a click is one host gesture and one
    undo step. With an id the tree lacks it stays enabled and unattached, flipping only itself. */
class Toggle : public juce::ToggleButton
{
public:
    Toggle (ko::core::StateManager& stateManagerToUse, const juce::String& paramId, const juce::String& label,
            const juce::String& tooltip);
    ~Toggle() override;

private:
    // Every click of the user's (mouse, keyboard, accessibility press, triggerClick) comes through here;
    // the attachment following the parameter does not.
    void internalClickCallback (const juce::ModifierKeys& modifiers) override;

    ko::core::StateManager* stateManager = nullptr; // only while attached
    std::unique_ptr<juce::ButtonParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
};

} // namespace ko::gui
