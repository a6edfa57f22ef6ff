#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ko::gui
{

/** The advance width of the text laid out on one line in the font, in pixels: what layouts that fit a
    box or a rule around a text measure. */
inline float textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

} // namespace ko::gui
