#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ko::gui
{

/** A table of embedded resources in the shape of JUCE's generated BinaryData functions: the resource
    names in list order, the file name recorded for a name, and the data and size of a name. The
    module's own table is embeddedResources(); tests hand in their own. */
struct EmbeddedResourceTable
{
    const char* const* names = nullptr;
    int count = 0;
    const char* (*originalFilename) (const char* resourceName) = nullptr;
    const char* (*data) (const char* resourceName, int& sizeInBytes) = nullptr;
};

/** The resources compiled into this module (typefaces, images, design tokens). */
const EmbeddedResourceTable& embeddedResources();

/** File name of the bold face that titles are drawn in; it keeps the text face's family. */
inline constexpr const char* titleTypefaceFile = "CoFoSans-Bold.ttf";

/** The name of the first resource with data whose file name ends in ".ttf" and contains the family
    (both ignoring case; an empty family matches any), trying "CoFoSans" before the family; null when
    none matches. A null family is skipped. */
const char* findEmbeddedTypefaceResource (const char* family, const EmbeddedResourceTable& table);

/** A typeface created from the resource findEmbeddedTypefaceResource picks in the module's table, or
    null. Every family therefore yields the CoFoSans face while "CoFoSans.ttf" is embedded. */
juce::Typeface::Ptr loadEmbeddedTypeface (const char* family);

/** The same lookup in the given table. */
juce::Typeface::Ptr loadEmbeddedTypeface (const char* family, const EmbeddedResourceTable& table);

/** The bold title face (titleTypefaceFile, matched ignoring case), or null when it is not embedded. */
juce::Typeface::Ptr loadEmbeddedTitleTypeface (const EmbeddedResourceTable& table = embeddedResources());

/** A font of the typeface at the given height; with a null typeface JUCE's default sans. */
juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height);

/** The kit's embedded faces, shared by every editor of the module.

    Get it only through juce::SharedResourcePointer<TypefaceCache>: the instance lives while anyone
    holds such a pointer (the editor shell, the processor's typefaceHold, a font call for its
    duration) and is built again, with a line in the session log, when a request finds none. Building
    creates three typefaces from memory, so holders keep it rare. Message thread only. */
class TypefaceCache
{
public:
    TypefaceCache();

    /** Face of the display texts (captions, buttons, labels); requested as "HankenGrotesk". */
    juce::Typeface::Ptr display;

    /** Face of the body texts (values, scales, tooltips); requested as "Inter". */
    juce::Typeface::Ptr body;

    /** Bold weight of the text face, for titles; null when not embedded. */
    juce::Typeface::Ptr title;

private:
    JUCE_DECLARE_NON_COPYABLE (TypefaceCache)
};

/** The display face at the given height. */
juce::Font displayFont (float height);

/** The body face at the given height. */
juce::Font bodyFont (float height);

/** The bold title face at the given height: the plug-in name in the header. JUCE 7's bold flag drops
    a typeface loaded from memory and draws a system sans, so bold text uses its own embedded face;
    without one it falls back to the display face. */
juce::Font titleFont (float height);

} // namespace ko::gui
