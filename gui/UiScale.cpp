/*
 * Converts the stored UI scale to and from its file text and to window sizes. At opening,
 * readFile's content goes through atOpening, which prefers a valid number from the file over the
 * host project's value. writeFile stores toFileText's four-decimal form, and a scale read back
 * passes through the same parse and range checks.
 */
#include "gui/UiScale.h"

#include "core/PluginInfo.h"
#include "core/platform/Platform.h"

#include <charconv>
#include <cmath>

namespace ko::gui::UiScale
{

float clamp (float scale) noexcept
{
    if (!std::isfinite (scale))
        return 1.0f;

    return juce::jlimit (minimum, maximum, scale);
}

double parseLeadingNumber (const char* text, std::size_t length) noexcept
{
    const char* const end = text + length;
    const char* start = text;

    // Tab, line feed, vertical tab, form feed and carriage return all lie in the range '\t' to
    // '\r'.
    while (start != end && (*start == ' ' || (*start >= '\t' && *start <= '\r')))
        ++start;

    // from_chars reads the C locale's form whatever the process's locale is; it takes no plus sign.
    if (start != end && *start == '+')
        ++start;

    double value = 0.0;
    const auto result = std::from_chars (start, end, value, std::chars_format::general);
    // A missing or out-of-range number reports an error and yields 0, which fromFileContent
    // rejects; "1.25\n" reads as 1.25.
    return result.ec == std::errc() ? value : 0.0;
}

std::optional<float> fromFileContent (const juce::MemoryBlock& content) noexcept
{
    const auto number =
        static_cast<float> (parseLeadingNumber (static_cast<const char*> (content.getData()), content.getSize()));

    // The test is written negated so that NaN, for which both comparisons fail, is rejected too;
    // 2.005 passes and is clamped to 2, while 2.02 is refused.
    if (!(number >= acceptedMinimum && number <= acceptedMaximum))
        return std::nullopt;

    return clamp (number);
}

float atOpening (float projectScale, const std::optional<juce::MemoryBlock>& fileContent) noexcept
{
    if (fileContent.has_value())
        if (const auto fromFile = fromFileContent (*fileContent))
            return *fromFile;

    return clamp (projectScale);
}

juce::String toFileText (float scale)
{
    // Integer arithmetic only: no locale can turn the point into a comma.
    const auto tenThousandths = std::llround (static_cast<double> (scale) * 10000.0);
    // Example: 1.25 gives 12500, so 1 and 2500, and the text "1.2500"; 0.75 gives "0.7500".
    const auto whole = tenThousandths / 10000;
    const auto fraction = tenThousandths % 10000;
    return juce::String (whole) + "." + juce::String (fraction).paddedLeft ('0', 4);
}

juce::Point<int> sizeForScale (int baseWidth, int baseHeight, float scale) noexcept
{
    return { juce::roundToInt (static_cast<float> (baseWidth) * scale),
             juce::roundToInt (static_cast<float> (baseHeight) * scale) };
}

juce::Point<int> sizeForFactor (int baseWidth, int baseHeight, float factor) noexcept
{
    // Example: 333 at 1.5 is 499.5, truncated here to 499, where sizeForScale gives 500.
    return { static_cast<int> (static_cast<float> (baseWidth) * factor),
             static_cast<int> (static_cast<float> (baseHeight) * factor) };
}

std::optional<juce::MemoryBlock> readFile (const juce::File& file)
{
    if (file == juce::File())
        return std::nullopt;

    return core::platform::readRegularFile (file, maxFileBytes);
}

bool writeFile (const juce::File& file, float scale)
{
    // createDirectory also succeeds for a folder that already exists.
    if (file == juce::File() || !file.getParentDirectory().createDirectory())
        return false;

    return file.replaceWithText (toFileText (scale), false, false, nullptr);
}

juce::File fileFor (const juce::String& pluginName)
{
    const auto appData = core::platform::applicationDataFolder();

    if (!appData.has_value())
        return {};

    return appData->getChildFile (ko::core::vendorName).getChildFile (pluginName).getChildFile (fileName);
}

} // namespace ko::gui::UiScale
