#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace ko::core
{

/** One compiled-in preset: its listed name and (parameter id, value in parameter units) pairs,
    applied in order. */
struct FactoryPreset
{
    juce::String name;
    std::vector<std::pair<juce::String, float>> values;
};

} // namespace ko::core
