#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ko::gui
{

/** The image of that name among the module's embedded resources, decoded now; an invalid image when
    the resource is missing or does not decode.

    Decoded without JUCE's image cache on purpose: the cache keeps a timer running for seconds after
    each use, and a host that unloads the module meanwhile has JUCE destroy that running timer away
    from its message thread. The frame's bars decode their images once and keep them. */
juce::Image decodeEmbeddedImage (const char* resourceName);

} // namespace ko::gui
