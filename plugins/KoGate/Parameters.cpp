/*
 * Builds the gate's host parameter layout and its factory presets, both keyed by the same six
 * parameter IDs. The layout gives each parameter its ID, version, name, range and default through
 * ParameterFactory. The presets give a value for every ID through the local preset helper, so an
 * ID renamed in the layout must be renamed there as well.
 */
#include "Parameters.h"

#include "core/ParameterFactory.h"

namespace ko::plugins::kogate
{

using ko::core::ParameterFactory;

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The threshold spans -80 to 0 dB, the same span as the activity view's scale, with -40 dB as
    // its default.
    layout.add (ParameterFactory::makeDb ("threshold", 1, "Threshold", -80.0f, 0.0f, -40.0f));
    layout.add (ParameterFactory::makeMs ("attack", 1, "Attack", 0.01f, 50.0f, 1.0f, 2.0f));
    layout.add (ParameterFactory::makeMs ("hold", 1, "Hold", 0.0f, 500.0f, 50.0f, 80.0f));
    layout.add (ParameterFactory::makeMs ("release", 1, "Release", 5.0f, 2000.0f, 200.0f, 200.0f));
    // The range is the gain a closed gate applies; its default of -80 dB is the lowest it allows.
    layout.add (ParameterFactory::makeDb ("range", 1, "Range", -80.0f, 0.0f, -80.0f));
    layout.add (ParameterFactory::makeHz ("scHpf", 1, "SC Filter", 20.0f, 2000.0f, 20.0f, "off"));
    return layout;
}

namespace
{
// Pairs each value with its ID in layout order, so every row of the table below must list
// threshold, attack, hold, release, range and scHpf in that order.
ko::core::FactoryPreset preset (const char* name, float threshold, float attack, float hold, float release, float range,
                                float scHpf)
{
    return { name,
             { { "threshold", threshold },
               { "attack", attack },
               { "hold", hold },
               { "release", release },
               { "range", range },
               { "scHpf", scHpf } } };
}
} // namespace

// "Default" repeats the layout's own defaults. Hold is given in ms and becomes samples only when
// the processor reads it: "Stutter Hard" has a hold of 0 ms, so it gets 0 samples, and its Hold
// state moves to Release on the sample after it is entered. Its attack and release are at the
// lowest values their ranges allow.
std::vector<ko::core::FactoryPreset> createFactoryPresets()
{
    // clang-format off
    return {
        preset ("Default",                      -40.0f,     1.0f,    50.0f,   200.0f,   -80.0f,    20.0f),
        preset ("Drums - Toms",                 -45.0f,     0.3f,   100.0f,   180.0f,   -80.0f,   100.0f),
        preset ("Drums - Tight Snare",          -35.0f,     0.1f,    40.0f,    80.0f,   -80.0f,   200.0f),
        preset ("Drums - Kick Focus",           -38.0f,     0.1f,    60.0f,   120.0f,   -80.0f,    20.0f),
        preset ("Drums - Room Control",         -42.0f,     0.5f,   120.0f,   250.0f,   -18.0f,   120.0f),
        preset ("Vocals - Cleanup",             -50.0f,     2.0f,   100.0f,   300.0f,   -25.0f,   100.0f),
        preset ("Vocals - Broadcast",           -45.0f,     1.0f,   150.0f,   400.0f,   -40.0f,   120.0f),
        preset ("Vocals - Stack Tightener",     -48.0f,     1.5f,    80.0f,   250.0f,   -60.0f,   150.0f),
        preset ("Vocals - Podcast Dialog",      -52.0f,     2.0f,   200.0f,   500.0f,   -20.0f,   100.0f),
        preset ("Guitar - Amp Hiss",            -55.0f,     1.0f,    60.0f,   250.0f,   -50.0f,    80.0f),
        preset ("Guitar - Chug",                -40.0f,    0.05f,    30.0f,    60.0f,   -80.0f,   120.0f),
        preset ("Guitar - Hum Control",         -52.0f,     1.0f,    80.0f,   300.0f,   -45.0f,    20.0f),
        preset ("Bus - Drum Bus Tighten",       -45.0f,     0.3f,   100.0f,   200.0f,   -12.0f,    60.0f),
        preset ("Creative - Stutter Hard",      -30.0f,    0.01f,     0.0f,     5.0f,   -80.0f,    20.0f),
        preset ("Creative - Gated Reverb",      -35.0f,     0.1f,   200.0f,    50.0f,   -80.0f,   150.0f),
        preset ("Creative - Transient Only",    -30.0f,    0.05f,    20.0f,    40.0f,   -80.0f,    20.0f),
    };
    // clang-format on
}

} // namespace ko::plugins::kogate
