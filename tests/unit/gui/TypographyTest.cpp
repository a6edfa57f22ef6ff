/*
 * Tests how embedded fonts are found and loaded, how fonts are made from them, and how long the
 * shared typeface cache lives. FakeResources stands in for a resource table: its static callbacks
 * reach the one live instance through a static pointer and serve the module's real fonts, chosen
 * by file name. A loaded face's name therefore tells which entry the lookup took. The lookup and
 * load tests run against these fakes, the rest against the module's own table. The last test
 * counts cache builds in the session log, showing that a build happens only when no holder keeps
 * the cache.
 */
#include "gui/ko_Typography.h"

#include "DiagnosticsTestSupport.h"
#include "TestHelpers.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
using ko::gui::EmbeddedResourceTable;

// With hasData false, data returns null for the entry while its name and file name stay listed.
struct FakeResource
{
    const char* name;
    const char* fileName;
    bool hasData = true;
};

/** A resource table of chosen names whose data are the module's own font files by turns, so that each
    entry yields a face that tells which one was taken. Only one exists at a time. */
class FakeResources
{
public:
    // names is filled before table takes names.data(), and nothing adds to it later, so that
    // pointer stays valid for the table's life. Setting current first makes the static callbacks
    // serve this instance.
    explicit FakeResources (std::vector<FakeResource> entries)
        : resources (std::move (entries))
    {
        current = this;

        for (const auto& resource : resources)
            names.push_back (resource.name);

        table = { names.data(), static_cast<int> (names.size()), &originalFilename, &data };
    }

    // find uses current without a check, so a table from get() is only for use while its
    // FakeResources lives.
    ~FakeResources() { current = nullptr; }

    const EmbeddedResourceTable& get() const noexcept { return table; }

private:
    // This is a linear search by exact, case-sensitive name. The first match wins, and null means
    // no entry.
    static const FakeResource* find (const char* name)
    {
        for (const auto& resource : current->resources)
            if (std::strcmp (resource.name, name) == 0)
                return &resource;
        return nullptr;
    }

    static const char* originalFilename (const char* name)
    {
        const auto* resource = find (name);
        return resource != nullptr ? resource->fileName : nullptr;
    }

    // size is zeroed first, so a missing or data-less entry reports zero length along with the
    // null.
    static const char* data (const char* name, int& size)
    {
        size = 0;
        const auto* resource = find (name);

        if (resource == nullptr || !resource->hasData)
            return nullptr;

        // Every entry carries a real font; which one follows from the file name, so faces differ.
        const juce::String fileName (resource->fileName);
        // A file name with "Inter" serves Inter_ttf, one with "Hanken" serves HankenGrotesk_ttf,
        // and anything else, such as CoFoSans-Alt.ttf, serves CoFoSans_ttf, all read from the
        // module's real table.
        const char* source = fileName.containsIgnoreCase ("Inter")    ? "Inter_ttf"
                             : fileName.containsIgnoreCase ("Hanken") ? "HankenGrotesk_ttf"
                                                                      : "CoFoSans_ttf";
        return ko::gui::embeddedResources().data (source, size);
    }

    static inline FakeResources* current = nullptr;
    std::vector<FakeResource> resources;
    std::vector<const char*> names;
    EmbeddedResourceTable table;
};

// These are the module's own first six entries in the same order, without its last,
// CoFoSans-Bold.ttf.
const std::vector<FakeResource> moduleLike { { "designtokens_json", "design-tokens.json" },
                                             { "CoFoSans_ttf", "CoFoSans.ttf" },
                                             { "HankenGrotesk_ttf", "HankenGrotesk.ttf" },
                                             { "Inter_ttf", "Inter.ttf" },
                                             { "kologo_png", "kologo.png" },
                                             { "komoon1024_png", "ko-moon-1024.png" } };

const std::vector<FakeResource> withoutCoFoSans { { "designtokens_json", "design-tokens.json" },
                                                  { "HankenGrotesk_ttf", "HankenGrotesk.ttf" },
                                                  { "Inter_ttf", "Inter.ttf" },
                                                  { "kologo_png", "kologo.png" } };

// Only the first entry's suffix is in upper case, so a match here shows the ttf check ignores
// case.
const std::vector<FakeResource> upperCaseTtf { { "inter_TTF", "Inter.TTF" }, { "other_ttf", "Other.ttf" } };

const std::vector<FakeResource> firstWithoutData { { "CoFoSans_ttf", "CoFoSans.ttf", false },
                                                   { "CoFoSansAlt_ttf", "CoFoSans-Alt.ttf" } };

// The names contain family text, but none ends in ttf, so none may be taken as a font.
const std::vector<FakeResource> noFonts { { "CoFoSans_png", "CoFoSans.png" },
                                          { "Inter_json", "Inter.json" },
                                          { "CoFoSans_ttf_txt", "CoFoSans.ttf.txt" } };

struct LookupCase
{
    const std::vector<FakeResource>* resources;
    const char* family;
    const char* expected; // resource name, or null
};

// The cases pin down the lookup. An entry for CoFoSans that has data wins over any requested
// family, even null or a non-font name. Without one, the family is matched ignoring case as part
// of the name among ttf entries only. An empty family takes the first ttf, and a null one takes
// none. So "grotesk" finds HankenGrotesk_ttf, while "design" finds nothing because design-tokens
// is json.
TEST (EmbeddedTypeface, LookupTriesCoFoSansFirstThenTheFamilyAmongTtfFilesIgnoringCase)
{
    const std::vector<LookupCase> cases {
        { &moduleLike, "HankenGrotesk", "CoFoSans_ttf" },
        { &moduleLike, "Inter", "CoFoSans_ttf" },
        { &moduleLike, nullptr, "CoFoSans_ttf" },
        { &moduleLike, "design-tokens", "CoFoSans_ttf" },
        { &withoutCoFoSans, "HankenGrotesk", "HankenGrotesk_ttf" },
        { &withoutCoFoSans, "Inter", "Inter_ttf" },
        { &withoutCoFoSans, "hankengrotesk", "HankenGrotesk_ttf" },
        { &withoutCoFoSans, "grotesk", "HankenGrotesk_ttf" },
        { &withoutCoFoSans, "", "HankenGrotesk_ttf" },
        { &withoutCoFoSans, nullptr, nullptr },
        { &withoutCoFoSans, "Missing", nullptr },
        { &withoutCoFoSans, "design", nullptr },
        { &withoutCoFoSans, "kologo", nullptr },
        { &upperCaseTtf, "inter", "inter_TTF" },
        { &upperCaseTtf, "", "inter_TTF" },
        { &firstWithoutData, "Missing", "CoFoSansAlt_ttf" },
        { &noFonts, "CoFoSans", nullptr },
        { &noFonts, "Inter", nullptr },
        { &noFonts, "", nullptr },
    };

    for (const auto& c : cases)
    {
        // Each case builds a fresh fake, since only one may live at a time.
        const FakeResources fake (*c.resources);
        const auto* found = ko::gui::findEmbeddedTypefaceResource (c.family, fake.get());
        // The label gives failure messages something readable for the null family.
        const juce::String family = c.family == nullptr ? "(null)" : c.family;

        if (c.expected == nullptr)
            EXPECT_EQ (found, nullptr) << family << " found " << found;
        else
            EXPECT_STREQ (found, c.expected) << family;
    }
}

// Face names come from the font data, not from resource names: the HankenGrotesk data calls itself
// Karmilla, and the CoFoSans data calls itself Manrope. Without CoFoSans no title face loads at
// all.
TEST (EmbeddedTypeface, TheFacesComeFromTheResourceTheLookupPicks)
{
    {
        const FakeResources fake (withoutCoFoSans);
        EXPECT_EQ (ko::gui::loadEmbeddedTypeface ("HankenGrotesk", fake.get())->getName(), "Karmilla");
        EXPECT_EQ (ko::gui::loadEmbeddedTypeface ("Inter", fake.get())->getName(), "Inter");
        EXPECT_EQ (ko::gui::loadEmbeddedTypeface ("Missing", fake.get()), nullptr);
        EXPECT_EQ (ko::gui::loadEmbeddedTitleTypeface (fake.get()), nullptr);
    }

    const FakeResources fake (moduleLike);
    EXPECT_EQ (ko::gui::loadEmbeddedTypeface ("Inter", fake.get())->getName(), "Manrope");
}

TEST (EmbeddedTypeface, TheModuleCarriesItsResourcesInOrderAndEveryFaceIsTheTextFace)
{
    const auto& table = ko::gui::embeddedResources();
    juce::StringArray fileNames;

    // The file names are read through the table's own callback, the way lookup code reaches them.
    for (int i = 0; i < table.count; ++i)
        fileNames.add (table.originalFilename (table.names[i]));

    EXPECT_EQ (fileNames.joinIntoString (" "), "design-tokens.json CoFoSans.ttf HankenGrotesk.ttf Inter.ttf "
                                               "kologo.png ko-moon-1024.png CoFoSans-Bold.ttf");

    // Since the module carries CoFoSans_ttf, every family, even an empty one, loads Manrope
    // Regular. Only the title face is Bold.
    for (const auto* family : { "HankenGrotesk", "Inter", "" })
    {
        const auto face = ko::gui::loadEmbeddedTypeface (family);
        ASSERT_NE (face, nullptr) << family;
        EXPECT_EQ (face->getName(), "Manrope") << family;
        EXPECT_EQ (face->getStyle(), "Regular") << family;
    }

    const auto title = ko::gui::loadEmbeddedTitleTypeface();
    ASSERT_NE (title, nullptr);
    EXPECT_EQ (title->getName(), "Manrope");
    EXPECT_EQ (title->getStyle(), "Bold");

    for (const auto* image : { "kologo_png", "komoon1024_png" })
    {
        int size = 0;
        const auto* data = table.data (image, size);
        // ImageCache decodes from memory, so a valid image shows that each entry holds a whole,
        // readable image.
        EXPECT_TRUE (juce::ImageCache::getFromMemory (data, size).isValid()) << image;
    }
}

TEST (Fonts, MakeFontUsesTheTypefaceOrJucesDefaultSans)
{
    // A null typeface falls back to JUCE's default sans name at the requested height.
    const auto fallback = ko::gui::makeFont (nullptr, 12.0f);
    EXPECT_EQ (fallback.getHeight(), 12.0f);
    EXPECT_EQ (fallback.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());

    const auto face = ko::gui::loadEmbeddedTypeface ("Inter");
    const auto font = ko::gui::makeFont (face, 17.5f);
    EXPECT_EQ (font.getHeight(), 17.5f);
    // The font keeps the very typeface pointer it was given.
    EXPECT_EQ (font.getTypefacePtr(), face);
}

TEST (Fonts, DisplayBodyAndTitleFontsAreTheEmbeddedFacesAtTheHeight)
{
    struct Case
    {
        juce::Font font;
        const char* style;
    };

    // All three fonts use Manrope at the given height, and only the title is Bold.
    for (const auto& c : { Case { ko::gui::displayFont (13.0f), "Regular" },
                           Case { ko::gui::bodyFont (13.0f), "Regular" }, Case { ko::gui::titleFont (13.0f), "Bold" } })
    {
        EXPECT_EQ (c.font.getHeight(), 13.0f);
        EXPECT_EQ (c.font.getTypefacePtr()->getName(), "Manrope");
        EXPECT_EQ (c.font.getTypefacePtr()->getStyle(), c.style);
    }
}

TEST (TypefaceCache, LivesWhileHeldIsBuiltOnceAndLogsEachBuild)
{
    using namespace ko::tests::diagnostics;

    inFreshProcess (
        []
        {
            const ko::tests::ScopedAppData appData;
            auto processor = std::make_unique<ko::tests::TestProcessor>(); // opens the session log
            using Cache = juce::SharedResourcePointer<ko::gui::TypefaceCache>;
            // Every step is checked against the number of build lines in the log.
            const auto builds = [] { return countInLog ("typeface cache BUILD (must stay rare - see ko_Typography)"); };

            // With nobody holding it, each font call builds the cache and frees it again.
            ko::gui::displayFont (12.0f);
            ko::gui::bodyFont (12.0f);
            // With no holder, displayFont and bodyFont each build and free the cache: 2.
            EXPECT_EQ (builds(), 2);

            {
                const Cache shell;
                // The first holder builds the third cache, which has all three faces and distinct
                // display and body faces.
                EXPECT_EQ (builds(), 3);
                EXPECT_NE (shell->display, nullptr);
                EXPECT_NE (shell->body, nullptr);
                EXPECT_NE (shell->title, nullptr);
                EXPECT_NE (shell->display, shell->body);

                ko::gui::displayFont (12.0f);
                ko::gui::titleFont (12.0f);
                // A second holder shares the same object, and the font calls made while shell
                // lives build nothing.
                const Cache second;
                EXPECT_EQ (&second.getObject(), &shell.getObject());
                EXPECT_EQ (builds(), 3);

                // The processor's hold keeps a reference after both local holders go out of scope.
                processor->typefaceHold = std::make_shared<Cache>();
            }

            // The processor's hold outlives the editor.
            ko::gui::bodyFont (12.0f);
            EXPECT_EQ (builds(), 3);
            // The temporary Cache and the processor's hold make 2.
            EXPECT_EQ (Cache().getReferenceCount(), 2);

            // Gone with the processor: the next request builds anew.
            processor.reset();
            // After the reset only the temporary holds the cache, so its count is 1, and making it
            // built the fourth cache.
            EXPECT_EQ (Cache().getReferenceCount(), 1);
            EXPECT_EQ (builds(), 4);
            // All four typeface cache lines in the log are builds.
            EXPECT_EQ (countInLog ("typeface cache"), 4);
        });
}

} // namespace
