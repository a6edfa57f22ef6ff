#pragma once

#include "gui/HeaderBar.h"

#include <cmath>

namespace ko::tests
{

/** Where the header's ">" sits in the editor frame of a plug-in of that name and base width, in base
    coordinates: what a test clicks to step to the next preset. */
inline juce::Point<float> nextPresetButtonCentre (const juce::String& pluginName, int baseWidth)
{
    using ko::gui::HeaderBar;
    const auto nameWidth = HeaderBar::nameFont (baseWidth, true).getStringWidthFloat (pluginName);
    const auto titleWidth = HeaderBar::titleWidthFor (baseWidth, static_cast<int> (std::ceil (nameWidth)));
    return HeaderBar::layoutFor (baseWidth, 56, titleWidth).next.toFloat().getCentre();
}

} // namespace ko::tests
