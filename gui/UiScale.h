#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace ko::gui
{

/** The rules by which an editor window is scaled and its scale remembered in "ui-scale.txt": one
    number with four decimals, shared by every instance of a plug-in. */
namespace UiScale
{
inline constexpr float minimum = 0.75f;
inline constexpr float maximum = 2.0f;

/** A stored number outside these bounds is not taken; inside them it is clamped to the limits. */
inline constexpr float acceptedMinimum = 0.74f;
inline constexpr float acceptedMaximum = 2.01f;

/** Larger files are not read: ours holds six bytes. */
inline constexpr std::size_t maxFileBytes = 64;

inline constexpr const char* fileName = "ui-scale.txt";

/** The scale limited to minimum … maximum; a value that is no number counts as 1. */
float clamp (float scale) noexcept;

/** The leading decimal number of the text (white space before it skipped, anything after it ignored),
    read the same whatever the locale; 0 when the text does not begin with a number. */
double parseLeadingNumber (const char* text, std::size_t length) noexcept;

/** The clamped scale that a file of this content holds, or nothing when it holds no number in
    acceptedMinimum … acceptedMaximum. */
std::optional<float> fromFileContent (const juce::MemoryBlock& content) noexcept;

/** The scale an editor opens at: the file's when it has one, else the host project's, clamped. */
float atOpening (float projectScale, const std::optional<juce::MemoryBlock>& fileContent) noexcept;

/** The file's text for a scale: four decimals with a point, no line end ("1.2500"). */
juce::String toFileText (float scale);

/** The window size for a scale: each side rounded to the nearest pixel (halves to even). */
juce::Point<int> sizeForScale (int baseWidth, int baseHeight, float scale) noexcept;

/** The window size for a menu factor: each side truncated to whole pixels. */
juce::Point<int> sizeForFactor (int baseWidth, int baseHeight, float factor) noexcept;

/** The content of the file when it is a regular file of at most maxFileBytes; nothing otherwise (a
    folder, a device or a FIFO included, which is never waited on). */
std::optional<juce::MemoryBlock> readFile (const juce::File& file);

/** Writes the scale through a temporary file moved over the target, creating the folder; false when
    anything fails. An empty path writes nothing. */
bool writeFile (const juce::File& file, float scale);

/** <application data>/De Zarir/<plug-in>/ui-scale.txt, or an empty path without an application-data
    folder. */
juce::File fileFor (const juce::String& pluginName);

} // namespace UiScale

} // namespace ko::gui
