/*
 * Implements the kit's JUCE look-and-feel. The constructor maps the theme onto JUCE colour ids
 * once. The drawing overrides then paint buttons, toggle buttons and rotary sliders straight from
 * the copied theme rather than from those ids or the colour JUCE passes in. drawButtonText asks
 * getTextButtonFont for its font, so an override of that one method changes both layout and
 * drawing.
 */
#include "gui/LookAndFeel.h"

#include "gui/ko_Typography.h"

#include <algorithm>

namespace ko::gui
{

LookAndFeel::LookAndFeel (const Theme& themeToUse)
    : theme (themeToUse)
{
    setColour (juce::Label::textColourId, theme.textSecondary);
    setColour (juce::TextButton::buttonColourId, theme.controlFill);
    setColour (juce::TextButton::buttonOnColourId, theme.accentSoft);
    setColour (juce::TextButton::textColourOffId, theme.textPrimary);
    setColour (juce::TextButton::textColourOnId, theme.textPrimary);
    setColour (juce::TextEditor::backgroundColourId, theme.controlFill);
    setColour (juce::TextEditor::textColourId, theme.textPrimary);
    setColour (juce::TextEditor::outlineColourId, theme.controlOutline);
    setColour (juce::TextEditor::focusedOutlineColourId, theme.accent);
    setColour (juce::TextEditor::highlightColourId, theme.accentSoft);
    setColour (juce::CaretComponent::caretColourId, theme.textPrimary);
    // A fully transparent list background, so whatever lies behind a list box shows through it.
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::PopupMenu::backgroundColourId, theme.controlFill);
    setColour (juce::PopupMenu::textColourId, theme.textPrimary);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, theme.accentSoft);
    setColour (juce::ScrollBar::thumbColourId, theme.stroke);
    setColour (juce::Slider::textBoxTextColourId, theme.textPrimary);

    // JUCE draws these texts over the fills above; its dark defaults for them are white.
    setColour (juce::PopupMenu::headerTextColourId, theme.textPrimary);
    setColour (juce::PopupMenu::highlightedTextColourId, theme.textPrimary);
    setColour (juce::TextEditor::highlightedTextColourId, theme.textPrimary);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Taking one pixel off and starting at 0.5 puts the 1 px outline on pixel centres inside the
    // bounds; the clamp keeps a zero-sized button from giving a negative rectangle. Example: an 80
    // by 24 button gives a 79 by 23 pill at (0.5, 0.5) with radius 11.5.
    const auto width = std::max (static_cast<float> (button.getWidth()) - 1.0f, 0.0f);
    const auto height = std::max (static_cast<float> (button.getHeight()) - 1.0f, 0.0f);
    const juce::Rectangle<float> pill (0.5f, 0.5f, width, height);
    // Half the height rounds the ends into full semicircles.
    const auto radius = height / 2.0f;

    // A toggled button returns here, so pressed and hover states do not change it.
    if (button.getToggleState())
    {
        g.setColour (theme.toggleOn);
        g.fillRoundedRectangle (pill, radius);
        return;
    }

    auto fill = theme.controlFill;

    if (shouldDrawButtonAsDown)
        fill = theme.accentSoft;
    else if (shouldDrawButtonAsHighlighted)
        fill = theme.controlFill.darker (0.04f);

    g.setColour (fill);
    g.fillRoundedRectangle (pill, radius);
    g.setColour (theme.controlOutline);
    g.drawRoundedRectangle (pill, radius, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Example: a 24 px button gets 13.92; a 30 px button would get 17.4, capped to 14.
    return displayFont (std::min (static_cast<float> (buttonHeight) * 0.58f, 14.0f));
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));

    if (button.getToggleState())
        g.setColour (theme.textOnDark);
    else
        g.setColour (button.isEnabled() ? theme.textPrimary : theme.textDisabled);

    // The final true shortens text that does not fit with an ellipsis instead of overflowing the
    // button.
    g.drawText (button.getButtonText(), button.getLocalBounds().toFloat(), juce::Justification::centred, true);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                    bool)
{
    // A 1 px inset on every side. The outline below is a further half pixel in and one pixel
    // smaller, so its 1.2 px line stays inside the filled pill.
    const auto width = std::max (static_cast<float> (button.getWidth()) - 2.0f, 0.0f);
    const auto height = std::max (static_cast<float> (button.getHeight()) - 2.0f, 0.0f);
    const juce::Rectangle<float> pill (1.0f, 1.0f, width, height);
    const auto radius = height / 2.0f;
    const bool on = button.getToggleState();

    if (on)
    {
        g.setColour (theme.toggleOn);
        g.fillRoundedRectangle (pill, radius);
    }
    else
    {
        g.setColour (theme.controlFill);
        g.fillRoundedRectangle (pill, radius);
        // Hover shows only as a lighter rim, and only while the button is off.
        g.setColour (shouldDrawButtonAsHighlighted ? theme.textSecondary : theme.controlOutline);
        g.drawRoundedRectangle ({ 1.5f, 1.5f, std::max (width - 1.0f, 0.0f), std::max (height - 1.0f, 0.0f) }, radius,
                                1.2f);
    }

    g.setColour (on ? theme.textOnDark : theme.textPrimary);
    // Example: a 22 px button gives a 20 px pill and an 11 px font; the font never exceeds 13.
    g.setFont (displayFont (std::min (height * 0.55f, 13.0f)));
    g.drawText (button.getButtonText(), pill, juce::Justification::centred, true);
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    return bodyFont (label.getFont().getHeight());
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    // A 6 px margin on each side, clamped at zero for tiny sliders.
    const auto w = static_cast<float> (std::max (width - 12, 0));
    const auto h = static_cast<float> (std::max (height - 12, 0));
    const auto centreX = static_cast<float> (x) + 6.0f + w / 2.0f;
    const auto centreY = static_cast<float> (y) + 6.0f + h / 2.0f;
    // Four more pixels in leave room for the arc's stroke width; the floor of 1 keeps the arc
    // valid when the slider is tiny. Example: 60 by 60 gives 48 by 48 and a radius of 20.
    const auto radius = std::max (std::min (w, h) / 2.0f - 4.0f, 1.0f);
    const juce::PathStrokeType stroke (theme.arcWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    const auto strokeArc = [&] (float from, float to, juce::Colour colour)
    {
        juce::Path arc;
        arc.addCentredArc (centreX, centreY, radius, radius, 0.0f, from, to, true);
        g.setColour (colour);
        g.strokePath (arc, stroke);
    };

    strokeArc (rotaryStartAngle, rotaryEndAngle, theme.controlTrack);
    // The value arc runs from the start angle to the slider's proportion of the full sweep.
    strokeArc (rotaryStartAngle, rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle),
               theme.accent);
}

// Left empty so no grip is drawn over the editor.
void LookAndFeel::drawCornerResizer (juce::Graphics&, int, int, bool, bool) {}

} // namespace ko::gui
