#pragma once

#include "core/FactoryPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace ko::plugins::kodeesser
{

/** The four host parameters, in host order: freq, threshold, range, listen ("bypass" is appended
    by the processor base). */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The sixteen factory presets, "Default" first, each listing all four parameters. */
std::vector<ko::core::FactoryPreset> createFactoryPresets();

} // namespace ko::plugins::kodeesser
