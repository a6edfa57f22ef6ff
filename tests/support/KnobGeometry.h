#pragma once

#include "gui/EditorShell.h"
#include "gui/Knob.h"

#include <ostream>
#include <string>
#include <vector>

namespace ko::tests
{

/** The centre of a knob's dial in the editor frame, in base coordinates, for a knob of that size at
    those bounds in the content area (which begins below the header). */
inline juce::Point<float> knobDialCentre (juce::Rectangle<int> boundsInContent, ko::gui::Knob::Size size)
{
    using ko::gui::Knob;
    const auto layout = Knob::layoutFor (boundsInContent.getWidth(), boundsInContent.getHeight());
    const auto dial = Knob::dialBounds (layout.sliderArea, size);
    return dial.getCentre() + boundsInContent.getPosition().toFloat() +
           juce::Point<float> (0.0f, static_cast<float> (ko::gui::EditorShell::headerHeight));
}

/** A knob of a plug-in's editor that a test drags: the host's name of its parameter, and where it is. */
struct EditorKnob
{
    std::string plugin;
    juce::String parameterName;
    juce::Rectangle<int> boundsInContent;
    ko::gui::Knob::Size size;

    juce::Point<float> dialCentre() const { return knobDialCentre (boundsInContent, size); }
};

inline void PrintTo (const EditorKnob& knob, std::ostream* out)
{
    *out << knob.plugin << " " << knob.parameterName;
}

/** One knob of each plug-in editor, as that editor lays it out. */
inline const std::vector<EditorKnob>& editorKnobs()
{
    static const std::vector<EditorKnob> knobs {
        { "KoCompressor", "Ratio", { 116, 228, 96, 140 }, ko::gui::Knob::Size::Large },
        { "KoGate", "Threshold", { 13, 254, 84, 140 }, ko::gui::Knob::Size::Large },
        { "KoDeEsser", "Threshold", { 232, 236, 96, 140 }, ko::gui::Knob::Size::Large },
        { "KoEQ", "Mid", { 272, 240, 96, 140 }, ko::gui::Knob::Size::Large },
    };
    return knobs;
}

} // namespace ko::tests
