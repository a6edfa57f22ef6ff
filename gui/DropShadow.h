#pragma once

#include "gui/CachedShadow.h"

namespace ko::gui
{

/** The blurred, offset shadow beneath a shape: the path's coverage moved by the offset, blurred by a
    Gaussian of sigma = radius / 2 and painted in the colour. Paint it before the shape. */
class DropShadow : public CachedShadow
{
public:
    explicit DropShadow (const ShadowSpec& shadowSpec);

private:
    ShadowImage renderShadow (const juce::Path& path, float scale) const override;
};

} // namespace ko::gui
