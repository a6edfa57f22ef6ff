/*
 * Defines the compressor's eight parameters and its factory presets. createParameterLayout
 * registers each parameter with an id, version 1, display name, range and default, through
 * ParameterFactory or, for the switch, an AudioParameterBool. createFactoryPresets lists named
 * presets as id and value pairs built by the local preset helper, whose ids must match the
 * layout's or a preset value has no parameter to land on. The Default preset repeats every default
 * of the layout.
 */
#include "Parameters.h"

#include "core/ParameterFactory.h"

namespace ko::plugins::kocompressor
{

using ko::core::ParameterFactory;

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (ParameterFactory::makeDb ("threshold", 1, "Threshold", -60.0f, 0.0f, -18.0f));
    layout.add (ParameterFactory::makeRatio ("ratio", 1, "Ratio", 1.0f, 20.0f, 4.0f, 4.0f));
    layout.add (ParameterFactory::makeMs ("attack", 1, "Attack", 0.1f, 100.0f, 10.0f, 10.0f));
    layout.add (ParameterFactory::makeMs ("release", 1, "Release", 10.0f, 1000.0f, 150.0f, 150.0f));
    layout.add (ParameterFactory::makeDb ("makeup", 1, "Makeup", 0.0f, 24.0f, 0.0f));
    // A bool parameter defaulting to off; presets store it as the float 0 or 1.
    layout.add (
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "autoMakeup", 1 }, "Auto Makeup", false));
    layout.add (ParameterFactory::makePercent ("mix", 1, "Mix", 100.0f));
    // The default is the 20 Hz minimum, which the editor's tooltip treats as the filter being off.
    layout.add (ParameterFactory::makeHz ("scHpf", 1, "SC Filter", 20.0f, 500.0f, 20.0f, "off"));
    return layout;
}

namespace
{
// Arguments follow the table's column order and are given in the units of the ranges above, e.g.
// threshold -18 dB within -60 to 0.
ko::core::FactoryPreset preset (const char* name, float threshold, float ratio, float attack, float release,
                                float makeup, float autoMakeup, float mix, float scHpf)
{
    return { name,
             { { "threshold", threshold },
               { "ratio", ratio },
               { "attack", attack },
               { "release", release },
               { "makeup", makeup },
               { "autoMakeup", autoMakeup },
               { "mix", mix },
               { "scHpf", scHpf } } };
}
} // namespace

// Every value lies inside its parameter's range (attack 0.1 to 60 ms, release 50 to 800 ms,
// threshold no lower than -40 dB). Every preset with auto makeup on leaves makeup at 0, and only
// the three parallel presets mix below 100 %.
std::vector<ko::core::FactoryPreset> createFactoryPresets()
{
    // clang-format off
    return {
        // name                           thresh  ratio  attack release makeup auto  mix   scHpf
        preset ("Default",                  -18.0f, 4.0f,  10.0f,  150.0f, 0.0f,  0.0f, 100.0f, 20.0f),
        preset ("Vocals - Smooth",          -24.0f, 2.5f,  20.0f,  250.0f, 0.0f,  1.0f, 100.0f, 20.0f),
        preset ("Vocals - Upfront",         -28.0f, 4.0f,  5.0f,   120.0f, 0.0f,  1.0f, 100.0f, 100.0f),
        preset ("Vocals - Ballad Leveler",  -26.0f, 2.0f,  30.0f,  400.0f, 0.0f,  1.0f, 100.0f, 20.0f),
        preset ("Vocals - Rap Control",     -30.0f, 6.0f,  3.0f,   100.0f, 0.0f,  1.0f, 100.0f, 80.0f),
        preset ("Vocals - Background Tuck", -30.0f, 5.0f,  5.0f,   150.0f, 0.0f,  1.0f, 100.0f, 100.0f),
        preset ("Drums - Punch",            -18.0f, 4.0f,  30.0f,  80.0f,  0.0f,  1.0f, 100.0f, 20.0f),
        preset ("Drums - Snare Crack",      -16.0f, 5.0f,  40.0f,  120.0f, 0.0f,  1.0f, 100.0f, 20.0f),
        preset ("Drums - Glue",             -16.0f, 2.0f,  30.0f,  250.0f, 1.5f,  0.0f, 100.0f, 60.0f),
        preset ("Drums - Parallel Smash",   -35.0f, 10.0f, 1.0f,   100.0f, 8.0f,  0.0f, 40.0f,  20.0f),
        preset ("Drums - Room Crush",       -30.0f, 12.0f, 0.5f,   60.0f,  10.0f, 0.0f, 60.0f,  20.0f),
        preset ("Bus - 2:1 Glue",           -20.0f, 2.0f,  30.0f,  300.0f, 1.5f,  0.0f, 100.0f, 100.0f),
        preset ("Bus - Tight Pop Glue",     -22.0f, 3.0f,  15.0f,  200.0f, 2.0f,  0.0f, 100.0f, 90.0f),
        preset ("Bus - Parallel Warmth",    -30.0f, 5.0f,  10.0f,  200.0f, 4.0f,  0.0f, 50.0f,  80.0f),
        preset ("Master - Gentle 1.5:1",    -24.0f, 1.5f,  30.0f,  300.0f, 1.0f,  0.0f, 100.0f, 90.0f),
        preset ("Master - Final Polish",    -20.0f, 2.0f,  20.0f,  250.0f, 2.0f,  0.0f, 100.0f, 100.0f),
        preset ("Creative - Pump",          -35.0f, 8.0f,  0.5f,   150.0f, 6.0f,  0.0f, 100.0f, 20.0f),
        preset ("Creative - Sustainer",     -30.0f, 8.0f,  60.0f,  800.0f, 6.0f,  0.0f, 100.0f, 20.0f),
        preset ("Creative - Total Squash",  -40.0f, 20.0f, 0.1f,   50.0f,  12.0f, 0.0f, 100.0f, 20.0f),
    };
    // clang-format on
}

} // namespace ko::plugins::kocompressor
