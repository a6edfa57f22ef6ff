#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace ko::core
{

/** Reads one tree written by juce::ValueTree::writeToStream, strictly.

    JUCE's own reader returns whatever it managed to read from damaged bytes (a stream cut inside a
    value yields 0). This one returns an invalid tree unless the whole tree parses: every count and
    length is checked against the bytes that remain, values must have their type's exact size, every
    text must be valid UTF-8, and nesting is bounded. Bytes after the tree are ignored. */
juce::ValueTree readCompleteValueTree (const void* data, std::size_t numBytes);

} // namespace ko::core
