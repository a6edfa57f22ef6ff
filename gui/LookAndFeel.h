#pragma once

#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ko::gui
{

/** Draws the JUCE controls inside an editor (text and toggle buttons, text editors, list boxes, popup
    menus, scroll bars, labels, rotary sliders) in the theme. The editor shell installs one on itself so
    that every child inherits it; the kit's own widgets draw themselves. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Copies the theme and sets the seventeen colour ids the kit's controls read, then the text colours
        JUCE draws over their fills: a menu's section header, a highlighted menu item, selected text. */
    explicit LookAndFeel (const Theme& theme);

    /** A pill: toggleOn when toggled (no outline); else controlFill, accentSoft while pressed or
        slightly darkened while hovered, with a controlOutline rim. JUCE's colour is not used. */
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The display face at 0.58 of the button's height, at most 14. */
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

    /** Centred text: textOnDark when toggled, else textPrimary, or textDisabled when disabled. */
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    /** The whole toggle button as one pill with its caption inside. */
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    /** The body face at the label's own font height. */
    juce::Font getLabelFont (juce::Label& label) override;

    /** A track arc and a value arc in the accent; no thumb, pointer or text box. */
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    /** Nothing: the editor frame draws its own resize grip. */
    void drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;

private:
    Theme theme;
};

} // namespace ko::gui
