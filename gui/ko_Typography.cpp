/*
 * Finds font files among the embedded resources and turns them into typefaces and fonts. The
 * resource table is passed in, so the lookups work on any list of that shape. TypefaceCache loads
 * the display, body and title faces once per lifetime. displayFont, bodyFont and titleFont hold
 * the cache only for the call, while makeFont builds the font from it.
 */
#include "gui/ko_Typography.h"

#include "core/diagnostics/Diagnostics.h"

#include <BinaryData.h>

namespace ko::gui
{

namespace
{
bool isTypefaceFile (const juce::String& fileName, const char* family)
{
    return fileName.endsWithIgnoreCase (".ttf") && fileName.containsIgnoreCase (juce::CharPointer_UTF8 (family));
}

/** The first resource with data whose file name passes the test, in list order. */
template <typename Test>
const char* findResource (const EmbeddedResourceTable& table, Test&& test)
{
    for (int i = 0; i < table.count; ++i)
    {
        const auto* name = table.names[i];
        const auto* fileName = table.originalFilename (name);

        // Resources without a recorded file name, or with no data, are passed over, so an empty
        // file never yields a typeface.
        if (fileName == nullptr || !test (juce::String (juce::CharPointer_UTF8 (fileName))))
            continue;

        int size = 0;

        if (table.data (name, size) != nullptr && size > 0)
            return name;
    }

    return nullptr;
}

juce::Typeface::Ptr createTypeface (const char* resourceName, const EmbeddedResourceTable& table)
{
    if (resourceName == nullptr)
        return nullptr;

    int size = 0;
    const auto* data = table.data (resourceName, size);
    // size comes from the same table lookup that findResource already checked to be positive.
    return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
}

const EmbeddedResourceTable binaryDataTable { BinaryData::namedResourceList, BinaryData::namedResourceListSize,
                                              BinaryData::getNamedResourceOriginalFilename,
                                              BinaryData::getNamedResource };
} // namespace

const EmbeddedResourceTable& embeddedResources()
{
    return binaryDataTable;
}

const char* findEmbeddedTypefaceResource (const char* family, const EmbeddedResourceTable& table)
{
    // Any file whose name contains CoFoSans qualifies, titleTypefaceFile among them, so list order
    // decides which one is returned. The requested family is tried only when none of them is
    // found.
    for (const auto* candidate : { "CoFoSans", family })
    {
        if (candidate == nullptr)
            continue;

        if (const auto* name = findResource (table, [candidate] (const juce::String& fileName)
                                             { return isTypefaceFile (fileName, candidate); }))
            return name;
    }

    return nullptr;
}

juce::Typeface::Ptr loadEmbeddedTypeface (const char* family)
{
    return loadEmbeddedTypeface (family, embeddedResources());
}

juce::Typeface::Ptr loadEmbeddedTypeface (const char* family, const EmbeddedResourceTable& table)
{
    return createTypeface (findEmbeddedTypefaceResource (family, table), table);
}

juce::Typeface::Ptr loadEmbeddedTitleTypeface (const EmbeddedResourceTable& table)
{
    return createTypeface (findResource (table, [] (const juce::String& fileName)
                                         { return fileName.equalsIgnoreCase (titleTypefaceFile); }),
                           table);
}

juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height)
{
    if (typeface == nullptr)
        return juce::Font (height);

    return juce::Font (typeface).withHeight (height);
}

TypefaceCache::TypefaceCache()
    : display (loadEmbeddedTypeface ("HankenGrotesk"))
    , body (loadEmbeddedTypeface ("Inter"))
    , title (loadEmbeddedTitleTypeface())
{
    // Each build logs a line, so a cache that is rebuilt on every font call shows up in the
    // session log.
    core::Diagnostics::instance().log ("typeface cache BUILD (must stay rare - see ko_Typography)");
}

juce::Font displayFont (float height)
{
    // The local pointer keeps the cache alive only for this call; without another holder, each
    // call builds and then discards the three typefaces.
    const juce::SharedResourcePointer<TypefaceCache> cache;
    return makeFont (cache->display, height);
}

juce::Font bodyFont (float height)
{
    const juce::SharedResourcePointer<TypefaceCache> cache;
    return makeFont (cache->body, height);
}

juce::Font titleFont (float height)
{
    const juce::SharedResourcePointer<TypefaceCache> cache;
    return makeFont (cache->title != nullptr ? cache->title : cache->display, height);
}

} // namespace ko::gui
