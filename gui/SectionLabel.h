#pragma once

#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ko::gui
{

/** A caption that titles an area of an editor: the text centred, with a thin rule from each edge to
    just short of it. Clicks pass through it to whatever lies below. */
class SectionLabel : public juce::Component
{
public:
    SectionLabel (const juce::String& text, const Theme& theme);
    ~SectionLabel() override;

    void paint (juce::Graphics& g) override;

    const juce::String& getText() const noexcept { return text; }

    /** The caption's font height for a label of the height: 0.85 of it, at most 12.5. */
    static float fontHeightFor (float height) noexcept;

    /** The length of each rule for a label of the width around a text of the width (in its font): the
        text block is the text rounded up plus 8 px on each side, at most the width less 24, and each
        rule stops 4 px short of it. 0 (no rules) when a rule would be 2 px or shorter. */
    static float ruleLengthFor (float width, float textWidth) noexcept;

private:
    juce::String text;
    Theme theme;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionLabel)
};

} // namespace ko::gui
