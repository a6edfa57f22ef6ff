#include "gui/Toggle.h"

#include "core/StateManager.h"
#include "gui/TooltipLayer.h"

namespace ko::gui
{

Toggle::Toggle (ko::core::StateManager& stateManager, const juce::String& paramId, const juce::String& label,
                const juce::String& tooltip)
    : juce::ToggleButton (label)
{
    if (auto* parameter = stateManager.apvts.getParameter (paramId))
    {
        attachment = std::make_unique<juce::ButtonParameterAttachment> (*parameter, *this, &stateManager.undoManager);

        // The click's value belongs to its own undo step, not to whatever the user does next.
        onClick = [&stateManager] { ko::core::flushParameterValues (stateManager.apvts); };
    }

    if (tooltip.isNotEmpty())
        getProperties().set (TooltipLayer::tooltipProperty(), tooltip);
}

Toggle::~Toggle()
{
    attachment.reset();
}

} // namespace ko::gui
