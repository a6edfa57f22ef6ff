#pragma once

#include "gui/ShadowBlur.h"
#include "gui/Theme.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

namespace ko::gui
{

/** What the drop and inner shadows share: a blurred image of a path at the graphics context's physical
    pixel scale, rendered in software and kept while the path and the scale stay the same, so a repaint
    only blits it. Message thread only. */
class CachedShadow
{
public:
    /** Paints the shadow of the path (in the context's current coordinates). */
    void render (juce::Graphics& g, const juce::Path& path);

    const ShadowSpec& getSpec() const noexcept { return spec; }

    /** How often the blurred image was made: once per new path or scale. */
    int getRenderCount() const noexcept { return renderCount; }

    /** The scale shadows are rendered at: the context's, limited to 0.25..8. */
    static float renderScaleFor (juce::Graphics& g);

protected:
    explicit CachedShadow (const ShadowSpec& shadowSpec);
    virtual ~CachedShadow() = default;
    CachedShadow (const CachedShadow&) = default;
    CachedShadow& operator= (const CachedShadow&) = default;

    /** The shadow of the path at the scale, in physical pixels of the path's coordinates. */
    virtual ShadowImage renderShadow (const juce::Path& path, float scale) const = 0;

    /** The blur's sigma in physical pixels: half the radius, at the scale. */
    float sigmaAt (float scale) const noexcept { return 0.5f * static_cast<float> (std::max (spec.radius, 0)) * scale; }

    ShadowSpec spec;

private:
    juce::Path cachedPath;
    float cachedScale = 0.0f;
    ShadowImage cached;
    int renderCount = 0;
};

} // namespace ko::gui
