/*
 * Paints a centred caption and, when there is room, a horizontal rule on each side at half the
 * height. The font height and rule length come from two static functions of the size alone, which
 * paint feeds with the measured text width.
 */
#include "gui/SectionLabel.h"

#include "gui/TextWidth.h"
#include "gui/ko_Typography.h"

#include <algorithm>
#include <cmath>

namespace ko::gui
{

SectionLabel::SectionLabel (const juce::String& caption, const Theme& themeToUse)
    : text (caption)
    , theme (themeToUse)
{
    // Neither the label nor any child takes clicks.
    setInterceptsMouseClicks (false, false);
}

SectionLabel::~SectionLabel() = default;

float SectionLabel::fontHeightFor (float height) noexcept
{
    // A 12 px tall label gets 10.2 px text; 15 px or taller gets the 12.5 px cap.
    return std::min (height * 0.85f, 12.5f);
}

float SectionLabel::ruleLengthFor (float width, float textWidth) noexcept
{
    // Width 200 and text 50 give a block of 66 and rules of (200 - 66) / 2 - 4 = 63 px each.
    const auto textBlock = std::min (std::ceil (textWidth) + 16.0f, width - 24.0f);
    const auto side = (width - textBlock) * 0.5f - 4.0f;
    return side > 2.0f ? side : 0.0f;
}

void SectionLabel::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    const auto font = displayFont (fontHeightFor (height));

    g.setColour (theme.textSecondary);
    g.setFont (font);
    g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, width, height), juce::Justification::centred, true);

    const auto rule = ruleLengthFor (width, textWidth (font, text));

    if (rule > 0.0f)
    {
        g.setColour (theme.stroke);
        g.fillRect (juce::Rectangle<float> (0.0f, height * 0.5f, rule, 1.0f));
        g.fillRect (juce::Rectangle<float> (width - rule, height * 0.5f, rule, 1.0f));
    }
}

} // namespace ko::gui
