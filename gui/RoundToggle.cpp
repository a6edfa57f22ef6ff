/*
 * Draws a round toggle bound to one parameter of the state manager's tree and flips that parameter
 * on a click. A ParameterAttachment keeps the on flag in step with the parameter and repaints on
 * each change, including an initial update at construction. A mouse release inside the bounds
 * opens a new transaction and sets the opposite value as one complete gesture. paint draws a drop
 * shadow, a filled or outlined circle and the icon in a box taking the middle 0.4 of the diameter.
 */
#include "gui/RoundToggle.h"

#include "core/StateManager.h"
#include "gui/TooltipLayer.h"

#include <algorithm>

namespace ko::gui
{

RoundToggle::RoundToggle (ko::core::StateManager& stateManagerToUse, const juce::String& paramId, Icon iconToUse,
                          const Theme& themeToUse, const juce::String& tooltip)
    : theme (themeToUse)
    , icon (iconToUse)
    , shadow (theme.controlShadow)
    , stateManager (&stateManagerToUse)
{
    // Only an id the tree holds gets a parameter and attachment; otherwise parameter stays null,
    // which makes mouseUp return at once.
    if (stateManager->apvts.getParameter (paramId) != nullptr)
    {
        parameter = stateManager->getParameter (paramId);
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter,
            [this] (float value)
            {
                // Any value above 0.5 counts as on, so a normalised 1 is on and 0 is off.
                on = value > 0.5f;
                repaint();
            },
            nullptr);
        // Sets on from the parameter's current value before the first paint.
        attachment->sendInitialUpdate();
    }
    else
    {
        setEnabled (false);
    }

    if (tooltip.isNotEmpty())
        getProperties().set (TooltipLayer::tooltipProperty(), tooltip);
}

RoundToggle::~RoundToggle()
{
    attachment.reset();
}

void RoundToggle::mouseUp (const juce::MouseEvent& e)
{
    if (parameter == nullptr)
        return;

    const auto position = e.getPosition();

    // A release dragged off the toggle cancels the click.
    if (position.x < 0 || position.x >= getWidth() || position.y < 0 || position.y >= getHeight())
        return;

    // A new transaction makes the flip an undo step separate from earlier edits.
    stateManager->beginNewTransaction();
    // Writes the opposite of the current state: 1 when off, 0 when on.
    attachment->setValueAsCompleteGesture (on ? 0.0f : 1.0f);
    ko::core::flushParameterValues (stateManager->apvts);
}

void RoundToggle::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // The circle is the smaller side less 2 px, centred, so a 1 px margin remains on the tighter
    // axis.
    const auto d = std::min (w, h) - 2.0f;
    const auto x0 = (w - d) * 0.5f, y0 = (h - d) * 0.5f;

    juce::Path circle;
    circle.addEllipse (x0, y0, d, d);
    shadow.render (g, circle);

    if (on)
    {
        g.setColour (icon == Icon::Delta ? theme.accent : theme.textPrimary);
        g.fillPath (circle);
    }
    else
    {
        g.setColour (theme.controlFill);
        g.fillPath (circle);
        g.setColour (isMouseOver() ? theme.textSecondary : theme.controlOutline);
        g.drawEllipse (x0 + 0.5f, y0 + 0.5f, std::max (d - 1.0f, 0.0f), std::max (d - 1.0f, 0.0f), 1.2f);
    }

    g.setColour (on ? theme.textOnDark : theme.textSecondary);

    // The icon box is inset 0.3 of the diameter and spans 0.4, so it sits centred: for a 20 px
    // circle an 8 px box 6 px in.
    const auto k = 0.3f * d;
    const auto s = std::max (0.4f * d, 0.0f);
    const auto x1 = x0 + k, y1 = y0 + k;
    const auto half = s * 0.5f;
    const auto cx = x1 + half;

    if (icon == Icon::Delta)
    {
        juce::Path triangle;
        triangle.addTriangle (cx, y1, x1 + s, y1 + s, x1, y1 + s);
        g.strokePath (triangle, { 1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
        return;
    }

    // The arc opens 1.2 rad wide at the top, where the stem stands.
    juce::Path arc;
    // Ends at 2 pi less 0.6, so the gap lies symmetrically about the top.
    arc.addCentredArc (cx, y1 + half, half, half, 0.0f, 0.6f, 5.6831856f, true);
    g.strokePath (arc, { 1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    // The stem runs from 1 px above the box to 1 px above its centre, through the arc's gap.
    g.drawLine (cx, y1 - 1.0f, cx, y1 + half - 1.0f, 1.8f);
}

} // namespace ko::gui
