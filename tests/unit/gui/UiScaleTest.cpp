/*
 * Tests the window-scale helpers, from parsing the scale file's text to writing it. They cover
 * clamping a scale to 0.75–2, reading the leading number of a text, and choosing the scale at
 * opening from the file or else the project. They also cover the file's four-decimal text, window
 * sizes by scale or menu factor, the checks on a file before it is read, and where the file lives.
 * The file is written by moving a new file over the old one. The file tests run inside a
 * ScopedAppData folder so that every file they create stays there.
 */
#include "gui/UiScale.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace UiScale = ko::gui::UiScale;

// Copies exactly text.size() bytes with no terminator, so the "binary" case keeps its embedded
// zero byte and an empty string gives an empty block, which differs from no file at all.
juce::MemoryBlock bytes (const std::string& text)
{
    return { text.data(), text.size() };
}

TEST (UiScale, ClampKeepsTheWindowBetweenThreeQuartersAndTwiceTheBaseSize)
{
    // Finite values outside the range pin to the nearer end (0.5 and -1 give 0.75, 3 gives 2),
    // while NaN and infinity give 1.0 rather than an end.
    const struct
    {
        float scale, expected;
    } cases[] = {
        { 1.0f, 1.0f },
        { 0.75f, 0.75f },
        { 2.0f, 2.0f },
        { 0.5f, 0.75f },
        { 3.0f, 2.0f },
        { -1.0f, 0.75f },
        { 1.337f, 1.337f },
        { std::numeric_limits<float>::quiet_NaN(), 1.0f },
        { std::numeric_limits<float>::infinity(), 1.0f },
    };

    // An exact compare: a value already inside the range, such as 1.337, must come back unchanged
    // and not be rounded.
    for (const auto& c : cases)
        EXPECT_EQ (UiScale::clamp (c.scale), c.expected) << c.scale;
}

TEST (UiScale, ParsesTheLeadingNumberOfTheText)
{
    // Leading whitespace is skipped and the number ends at the first character that cannot
    // continue it. So "1,5" reads 1 because a comma is no decimal mark, and "1.2.3" stops at the
    // second point and reads 1.2. Text that does not start with a number, including a lone "+",
    // reads 0.
    const struct
    {
        const char* text;
        double expected;
    } cases[] = {
        { "1.25", 1.25 },
        { "1.2500", 1.25 },
        { "  \t\r\n1.5", 1.5 },
        { "1.25 and more", 1.25 },
        { "1.25\n", 1.25 },
        { "+1.75", 1.75 },
        { ".8", 0.8 },
        { "2e0", 2.0 },
        { "1,5", 1.0 },
        { "-1.25", -1.25 },
        { "", 0.0 },
        { "word", 0.0 },
        { "x1.25", 0.0 },
        { "   ", 0.0 },
        { "+", 0.0 },
        { "1.2.3", 1.2 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (UiScale::parseLeadingNumber (c.text, std::strlen (c.text)), c.expected) << c.text;

    // The length is respected: nothing is read past it, and no terminator is needed.
    const char unterminated[] = { '1', '.', '5', '9' };
    // With a length of 3 only "1.5" is read, although the array goes on with '9'.
    EXPECT_DOUBLE_EQ (UiScale::parseLeadingNumber (unterminated, 3), 1.5);
}

TEST (UiScale, OpeningScaleComesFromTheFileWhenItHoldsANumberNearTheLimitsElseFromTheProject)
{
    const struct
    {
        const char* what;
        std::optional<std::string> file;
        float project, expected;
    } cases[] = {
        { "valid", "1.25", 1.0f, 1.25f },
        { "valid over a clamped project", "1.5000", 3.0f, 1.5f },
        { "just below the limit", "0.74", 1.0f, 0.75f },
        { "just above the limit", "2.01", 1.0f, 2.0f },
        { "lower end", "0.7500", 1.5f, 0.75f },
        { "out of range above", "2.02", 1.25f, 1.25f },
        { "out of range below", "0.7", 1.25f, 1.25f },
        { "negative", "-1.5", 1.25f, 1.25f },
        { "empty", "", 1.25f, 1.25f },
        { "garbage", "gross", 1.25f, 1.25f },
        { "not a number", "nan", 1.25f, 1.25f },
        { "infinite", "inf", 1.25f, 1.25f },
        { "binary", std::string ("\xff\xfe\x00\x31", 4), 1.25f, 1.25f },
        { "missing, project too large", std::nullopt, 3.0f, 2.0f },
        { "missing, project too small", std::nullopt, 0.5f, 0.75f },
        { "missing, project in range", std::nullopt, 1.25f, 1.25f },
    };

    for (const auto& c : cases)
    {
        // nullopt stands for no file, which is kept apart from an existing but empty file, "".
        const auto content = c.file.has_value() ? std::optional<juce::MemoryBlock> (bytes (*c.file)) : std::nullopt;
        EXPECT_EQ (UiScale::atOpening (c.project, content), c.expected) << c.what;
    }
}

// Each scale is rounded to four decimals, so 1.66666 gives "1.6667" and 1.3333334 gives "1.3333".
TEST (UiScale, FileTextHasFourDecimalsAPointAndNoLineEnd)
{
    const struct
    {
        float scale;
        const char* text;
    } cases[] = {
        { 1.25f, "1.2500" }, { 0.75f, "0.7500" },      { 2.0f, "2.0000" },
        { 1.0f, "1.0000" },  { 1.3333334f, "1.3333" }, { 1.66666f, "1.6667" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UiScale::toFileText (c.scale), c.text) << c.scale;

    // A process-wide locale whose decimal mark is a comma changes nothing.
    struct CommaDecimals : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };

    // std::locale::global returns the locale it replaces, and it is restored before any
    // expectation runs so that no later test inherits the comma. The locale owns the facet
    // allocated with new.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaDecimals));
    const auto text = UiScale::toFileText (1.5f);
    const auto parsed = UiScale::parseLeadingNumber ("1.5", 3);
    std::locale::global (previous);

    EXPECT_EQ (text, "1.5000");
    EXPECT_EQ (parsed, 1.5);
}

// The same 103 x 77 at 1.5 shows the difference between the two: 77 x 1.5 = 115.5 rounds to 116 by
// scale and truncates to 115 by factor. 103 x 1.5 = 154.5 rounds to the even 154.
TEST (UiScale, WindowSizesForScalesAndMenuFactors)
{
    // A scale from the project or the file is rounded to the nearest pixel (halves to even); a menu
    // factor is truncated.
    const auto byScale = &UiScale::sizeForScale;
    const auto byFactor = &UiScale::sizeForFactor;

    const struct
    {
        // byScale and byFactor share one signature, so this one pointer type holds either and the
        // loop can compare it with byScale.
        decltype (byScale) size;
        int width, height;
        float scale;
        int expectedWidth, expectedHeight;
    } cases[] = {
        { byScale, 640, 496, 1.25f, 800, 620 },  { byScale, 560, 500, 1.25f, 700, 625 },
        { byScale, 640, 496, 0.75f, 480, 372 },  { byScale, 560, 480, 2.0f, 1120, 960 },
        { byScale, 640, 496, 1.0f, 640, 496 },   { byScale, 103, 77, 1.5f, 154, 116 },
        { byFactor, 640, 496, 1.0f, 640, 496 },  { byFactor, 640, 496, 1.25f, 800, 620 },
        { byFactor, 560, 500, 1.25f, 700, 625 }, { byFactor, 560, 480, 1.5f, 840, 720 },
        { byFactor, 640, 496, 2.0f, 1280, 992 }, { byFactor, 103, 77, 1.5f, 154, 115 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.size (c.width, c.height, c.scale), juce::Point<int> (c.expectedWidth, c.expectedHeight))
            << c.width << " x " << c.height << " at " << c.scale << (c.size == byScale ? " (scale)" : " (factor)");
}

// Only a regular file of at most maxFileBytes is read. Directories, missing files, FIFOs, a
// default File and anything larger all give nullopt.
TEST (UiScale, ReadsOnlySmallRegularFiles)
{
    const ko::tests::ScopedAppData appData;
    const auto folder = appData.getFolder();

    const auto small = folder.getChildFile ("small.txt");
    small.replaceWithText ("1.25");
    ASSERT_TRUE (UiScale::readFile (small).has_value());
    EXPECT_EQ (UiScale::readFile (small)->toString(), "1.25");

    const auto atLimit = folder.getChildFile ("limit.txt");
    // "1.5" plus maxFileBytes - 3 spaces is exactly maxFileBytes bytes, the largest size still
    // accepted.
    atLimit.replaceWithText ("1.5" + juce::String::repeatedString (" ", static_cast<int> (UiScale::maxFileBytes) - 3));
    EXPECT_TRUE (UiScale::readFile (atLimit).has_value());

    const auto huge = folder.getChildFile ("huge.txt");
    huge.replaceWithText ("1.5" + juce::String::repeatedString (" ", 1 << 20));
    EXPECT_FALSE (UiScale::readFile (huge).has_value());

    const auto aFolder = folder.getChildFile ("folder.txt");
    aFolder.createDirectory();
    EXPECT_FALSE (UiScale::readFile (aFolder).has_value());
    EXPECT_FALSE (UiScale::readFile (folder.getChildFile ("missing.txt")).has_value());

    // A FIFO with no writer would block a plain open for ever.
    const auto fifo = folder.getChildFile ("fifo.txt");
    // ASSERT, because without the FIFO the next check would prove nothing about it.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (UiScale::readFile (fifo).has_value());
    EXPECT_FALSE (UiScale::readFile (juce::File()).has_value());
}

// The file sits in a vendor folder, then a folder named for the plug-in, under the application
// data folder that ScopedAppData redirects.
TEST (UiScale, FileLivesInThePlugInsFolderUnderTheApplicationData)
{
    const ko::tests::ScopedAppData appData;
    EXPECT_EQ (UiScale::fileFor ("KoGate"),
               appData.getFolder().getChildFile ("De Zarir").getChildFile ("KoGate").getChildFile ("ui-scale.txt"));

    // The file is written through a new file moved over the old one: a second name of the old file
    // keeps the old text, and nothing is left beside it.
    const auto file = UiScale::fileFor ("KoGate");
    ASSERT_TRUE (UiScale::writeFile (file, 1.25f));
    EXPECT_EQ (file.loadFileAsString(), "1.2500");

    const auto secondName = appData.getFolder().getChildFile ("second-name");
    // A hard link to the same inode. If the file were rewritten in place, secondName would show
    // the new text too.
    ASSERT_EQ (::link (file.getFullPathName().toRawUTF8(), secondName.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (UiScale::writeFile (file, 0.75f));
    EXPECT_EQ (file.loadFileAsString(), "0.7500");
    EXPECT_EQ (secondName.loadFileAsString(), "1.2500");
    // One child only, the file itself, so no temporary file is left after the move.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    EXPECT_FALSE (UiScale::writeFile (juce::File(), 1.0f));
}

} // namespace
