#pragma once

#include "core/FactoryPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace ko::plugins::koeq
{

/** The five host parameters, in host order: hpf, lowGain, midGain, midFreq, highGain ("bypass" is
    appended by the processor base). */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The nineteen factory presets, "Default" first, each listing all five parameters. */
std::vector<ko::core::FactoryPreset> createFactoryPresets();

} // namespace ko::plugins::koeq
