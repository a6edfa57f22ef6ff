/*
 * Builds the equaliser's host parameter layout and its factory presets; each preset names the same
 * five parameter IDs that the layout creates, so the two lists must change together.
 */
#include "Parameters.h"

#include "core/ParameterFactory.h"

namespace ko::plugins::koeq
{

using ko::core::ParameterFactory;

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The high-pass defaults to the bottom of its 20 to 500 Hz range, where the processor's
    // updateFilters leaves it out of the chain, which fits the "off" text passed only here.
    layout.add (ParameterFactory::makeHz ("hpf", 1, "HPF", 20.0f, 500.0f, 20.0f, "off"));
    // The three gains share a range of -12 to +12 dB with a default of 0, so a fresh instance is
    // flat.
    layout.add (ParameterFactory::makeDb ("lowGain", 1, "Low", -12.0f, 12.0f, 0.0f));
    layout.add (ParameterFactory::makeDb ("midGain", 1, "Mid", -12.0f, 12.0f, 0.0f));
    // The bell's centre ranges from 200 Hz to 8 kHz, starts at 1 kHz and passes no extra text.
    layout.add (ParameterFactory::makeHz ("midFreq", 1, "Mid Freq", 200.0f, 8000.0f, 1000.0f, {}));
    layout.add (ParameterFactory::makeDb ("highGain", 1, "High", -12.0f, 12.0f, 0.0f));
    return layout;
}

namespace
{
// Pairs a preset name with a value for each of the five parameters, keyed by the layout's IDs and
// given in parameter units (Hz and dB).
ko::core::FactoryPreset preset (const char* name, float hpf, float lowGain, float midGain, float midFreq,
                                float highGain)
{
    return { name,
             { { "hpf", hpf },
               { "lowGain", lowGain },
               { "midGain", midGain },
               { "midFreq", midFreq },
               { "highGain", highGain } } };
}
} // namespace

// "Default" repeats the layout's defaults (20, 0, 0, 1000, 0). Every hpf of 20 Hz keeps the
// high-pass out, and all values lie inside their ranges, with "Creative - Telephone" at the -12 dB
// floor of the low gain.
std::vector<ko::core::FactoryPreset> createFactoryPresets()
{
    // clang-format off
    return {
        preset ("Default",                    20.0f,     0.0f,     0.0f,  1000.0f,     0.0f),
        preset ("Vocals - Air",               90.0f,     0.0f,    -1.0f,   400.0f,     3.5f),
        preset ("Vocals - Presence",         100.0f,     0.0f,     2.5f,  3000.0f,     1.0f),
        preset ("Vocals - De-Mud",           110.0f,    -1.5f,    -3.0f,   300.0f,     1.0f),
        preset ("Vocals - De-Harsh",          90.0f,     0.0f,    -2.5f,  3500.0f,     1.5f),
        preset ("Drums - Kick Body",          20.0f,     3.5f,    -3.0f,   400.0f,     2.0f),
        preset ("Drums - Snare Crack",        80.0f,     1.0f,     2.5f,  2000.0f,     2.0f),
        preset ("Drums - Overhead Sheen",    300.0f,     0.0f,    -1.5f,   500.0f,     3.0f),
        preset ("Drums - Tom Punch",          40.0f,     3.0f,    -2.5f,   600.0f,     1.5f),
        preset ("Bass - Focus",               30.0f,     1.5f,     2.5f,   700.0f,    -1.5f),
        preset ("Bus - Brighten",             20.0f,     0.0f,     0.0f,  1000.0f,     2.0f),
        preset ("Bus - Warmth",               20.0f,     2.0f,     1.0f,   250.0f,    -1.0f),
        preset ("Master - Tilt Bright",       20.0f,    -1.5f,     0.0f,  1000.0f,     1.5f),
        preset ("Master - Tilt Warm",         20.0f,     1.5f,     0.0f,  1000.0f,    -1.5f),
        preset ("Master - Smile",             20.0f,     1.5f,    -1.5f,   800.0f,     1.5f),
        preset ("Cleanup - Rumble Cut",       40.0f,     0.0f,     0.0f,  1000.0f,     0.0f),
        preset ("Cleanup - Mud Cut",          40.0f,    -1.0f,    -3.0f,   300.0f,     0.0f),
        preset ("Creative - Telephone",      350.0f,   -12.0f,     6.0f,  1500.0f,    -9.0f),
        preset ("Creative - Lo-Fi Warm",      20.0f,     3.0f,     1.0f,   500.0f,    -6.0f),
    };
    // clang-format on
}

} // namespace ko::plugins::koeq
