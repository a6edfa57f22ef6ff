#pragma once

#include "gui/DropShadow.h"
#include "gui/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ko::core
{
class StateManager;
}

namespace ko::gui
{

/** A circular icon button for a bool parameter: a power symbol (bypass) or a delta triangle. A click
    released over it flips the parameter as one host gesture and one undo step of its own. With an id the
    tree lacks it is disabled and painted off. */
class RoundToggle : public juce::Component
{
public:
    enum class Icon
    {
        Power = 0,
        Delta = 1
    };

    RoundToggle (ko::core::StateManager& stateManager, const juce::String& paramId, Icon icon, const Theme& theme,
                 const juce::String& tooltip);
    ~RoundToggle() override;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** Whether the parameter's last value was above 0.5. */
    bool isOn() const noexcept { return on; }

private:
    Theme theme;
    Icon icon = Icon::Power;
    DropShadow shadow;
    ko::core::StateManager* stateManager = nullptr;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    bool on = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoundToggle)
};

} // namespace ko::gui
