#pragma once

#include "gui/CachedShadow.h"

namespace ko::gui
{

/** The shadow a shape's rim casts inward: everything outside the path, moved by the offset and blurred by
    a Gaussian of sigma = radius / 2, painted in the colour inside the path only. Paint it after the shape. */
class InnerShadow : public CachedShadow
{
public:
    explicit InnerShadow (const ShadowSpec& shadowSpec);
    InnerShadow (juce::Colour colour, int radius, juce::Point<int> offset);

private:
    ShadowImage renderShadow (const juce::Path& path, float scale) const override;
};

} // namespace ko::gui
