#pragma once

#include "core/FactoryPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace ko::plugins::kocompressor
{

/** The eight host parameters, in host order: threshold, ratio, attack, release, makeup,
    autoMakeup, mix, scHpf ("bypass" is appended by the processor base). */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The nineteen factory presets, "Default" first, each listing all eight parameters. */
std::vector<ko::core::FactoryPreset> createFactoryPresets();

} // namespace ko::plugins::kocompressor
