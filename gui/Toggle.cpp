#include "gui/Toggle.h"

#include "core/StateManager.h"
#include "gui/TooltipLayer.h"

namespace ko::gui
{

Toggle::Toggle (ko::core::StateManager& stateManagerToUse, const juce::String& paramId, const juce::String& label,
                const juce::String& tooltip)
    : juce::ToggleButton (label)
{
    if (auto* parameter = stateManagerToUse.apvts.getParameter (paramId))
    {
        stateManager = &stateManagerToUse;
        attachment = std::make_unique<juce::ButtonParameterAttachment> (*parameter, *this, &stateManager->undoManager);
    }

    if (tooltip.isNotEmpty())
        getProperties().set (TooltipLayer::tooltipProperty(), tooltip);
}

Toggle::~Toggle()
{
    attachment.reset();
}

void Toggle::internalClickCallback (const juce::ModifierKeys& modifiers)
{
    const juce::Component::SafePointer<Toggle> alive (this);
    juce::ToggleButton::internalClickCallback (modifiers);

    // The click's value belongs to its own undo step, not to whatever the user does next. A change
    // from the host, an undo, a preset or a restored state reaches the toggle inside the parameter's
    // listener lock, where a flush would take the tree's lock in the order opposite to a restore's.
    if (alive != nullptr && stateManager != nullptr)
        ko::core::flushParameterValues (stateManager->apvts);
}

} // namespace ko::gui
