/*
 * Declares the de-esser's host parameters and its factory presets. The ids freq, threshold, range
 * and listen are the keys the processor reads and the editor binds to. Each preset gives a value
 * for all four of them, so renaming an id means changing it in all three places.
 */
#include "Parameters.h"

#include "core/ParameterFactory.h"

namespace ko::plugins::kodeesser
{

using ko::core::ParameterFactory;

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Frequency runs from 2 to 12 kHz with a default of 6 kHz; every parameter here is at version
    // 1.
    layout.add (ParameterFactory::makeHz ("freq", 1, "Frequency", 2000.0f, 12000.0f, 6000.0f, {}));
    layout.add (ParameterFactory::makeDb ("threshold", 1, "Threshold", -60.0f, 0.0f, -30.0f));
    layout.add (ParameterFactory::makeDb ("range", 1, "Range", 0.0f, 24.0f, 12.0f));
    // The processor reads listen through its raw value and treats anything above 0.5 as on.
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "listen", 1 }, "Listen", false));
    return layout;
}

namespace
{
// Listen is passed as a float, like the other values in a preset: 0 for off, 1 for on.
ko::core::FactoryPreset preset (const char* name, float freq, float threshold, float range, float listen)
{
    return { name, { { "freq", freq }, { "threshold", threshold }, { "range", range }, { "listen", listen } } };
}
} // namespace

std::vector<ko::core::FactoryPreset> createFactoryPresets()
{
    // clang-format off
    return {
        preset ("Default",                    6000.0f,   -30.0f,    12.0f,     0.0f),
        preset ("Vocals - Female Soft",       7800.0f,   -26.0f,     6.0f,     0.0f),
        preset ("Vocals - Female Strong",     7500.0f,   -34.0f,    14.0f,     0.0f),
        preset ("Vocals - Male Soft",         5500.0f,   -26.0f,     6.0f,     0.0f),
        preset ("Vocals - Male Strong",       5200.0f,   -34.0f,    14.0f,     0.0f),
        preset ("Vocals - Broadcast",         6000.0f,   -32.0f,    10.0f,     0.0f),
        preset ("Vocals - Airy Pop",          8500.0f,   -30.0f,     8.0f,     0.0f),
        preset ("Vocals - Whisper Control",   7000.0f,   -40.0f,    10.0f,     0.0f),
        preset ("Drums - Hi-Hat Tamer",       9000.0f,   -28.0f,    16.0f,     0.0f),
        preset ("Drums - Cymbal Ess",        10500.0f,   -30.0f,    12.0f,     0.0f),
        preset ("Drums - Overhead Polish",    8000.0f,   -26.0f,     8.0f,     0.0f),
        preset ("Bus - Vocal Stack",          6800.0f,   -28.0f,     8.0f,     0.0f),
        preset ("Bus - Backing Vocals",       7200.0f,   -32.0f,    12.0f,     0.0f),
        preset ("Master - Mix Polish",        7500.0f,   -22.0f,     3.0f,     0.0f),
        preset ("Creative - Dark Vocal",      4500.0f,   -45.0f,    24.0f,     0.0f),
        preset ("Creative - Soft Focus",      3500.0f,   -38.0f,    18.0f,     0.0f),
    };
    // clang-format on
}

} // namespace ko::plugins::kodeesser
