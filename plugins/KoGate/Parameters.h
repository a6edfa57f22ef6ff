#pragma once

#include "core/FactoryPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace ko::plugins::kogate
{

/** The six host parameters, in host order: threshold, attack, hold, release, range, scHpf
    ("bypass" is appended by the processor base). */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The sixteen factory presets, "Default" first, each listing all six parameters. */
std::vector<ko::core::FactoryPreset> createFactoryPresets();

} // namespace ko::plugins::kogate
