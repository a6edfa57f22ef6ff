/*
 * Looks up a named embedded resource and decodes its bytes into an image, or returns an invalid
 * image when none is found.
 */
#include "gui/EmbeddedImage.h"

#include "gui/ko_Typography.h"

namespace ko::gui
{

juce::Image decodeEmbeddedImage (const char* resourceName)
{
    int size = 0;
    const auto* data = embeddedResources().data (resourceName, size);

    if (data == nullptr || size <= 0)
        return {};

    return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
}

} // namespace ko::gui
