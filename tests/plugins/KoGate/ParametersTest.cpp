/*
 * Checks the gate's parameters as a host sees them and checks that each factory preset loads its
 * values, by passing two tables to the shared checks. Each layout row gives the id, display name,
 * minimum, maximum, default, one further number and the default's displayed text. Each preset row
 * gives a name and six values in the layout's order, as the Default preset shows by repeating the
 * layout's defaults.
 */
#include "PluginChecks.h"
#include "plugins/KoGate/Processor.h"

namespace
{
using ko::tests::ParameterRow;
using ko::tests::PresetRow;

// clang-format off
const std::vector<ParameterRow> layout {
    { "threshold", "Threshold", -80.0f, 0.0f, -40.0f, 1.0f, "-40.0 dB" },
    { "attack", "Attack", 0.01f, 50.0f, 1.0f, 0.21502f, "1.0 ms" },
    { "hold", "Hold", 0.0f, 500.0f, 50.0f, 0.37824f, "50 ms" },
    { "release", "Release", 5.0f, 2000.0f, 200.0f, 0.29808f, "200 ms" },
    { "range", "Range", -80.0f, 0.0f, -80.0f, 1.0f, "-80.0 dB" },
    { "scHpf", "SC Filter", 20.0f, 2000.0f, 20.0f, 0.28906f, "off" },
};

// A preset's six values follow the layout rows: threshold, attack, hold, release, range, scHpf. An
// scHpf of 20 is the filter's minimum, which the layout displays as off.
const std::vector<PresetRow> presets {
    { "Default", { -40.0f, 1.0f, 50.0f, 200.0f, -80.0f, 20.0f } },
    { "Drums - Toms", { -45.0f, 0.3f, 100.0f, 180.0f, -80.0f, 100.0f } },
    { "Drums - Tight Snare", { -35.0f, 0.1f, 40.0f, 80.0f, -80.0f, 200.0f } },
    { "Drums - Kick Focus", { -38.0f, 0.1f, 60.0f, 120.0f, -80.0f, 20.0f } },
    { "Drums - Room Control", { -42.0f, 0.5f, 120.0f, 250.0f, -18.0f, 120.0f } },
    { "Vocals - Cleanup", { -50.0f, 2.0f, 100.0f, 300.0f, -25.0f, 100.0f } },
    { "Vocals - Broadcast", { -45.0f, 1.0f, 150.0f, 400.0f, -40.0f, 120.0f } },
    { "Vocals - Stack Tightener", { -48.0f, 1.5f, 80.0f, 250.0f, -60.0f, 150.0f } },
    { "Vocals - Podcast Dialog", { -52.0f, 2.0f, 200.0f, 500.0f, -20.0f, 100.0f } },
    { "Guitar - Amp Hiss", { -55.0f, 1.0f, 60.0f, 250.0f, -50.0f, 80.0f } },
    { "Guitar - Chug", { -40.0f, 0.05f, 30.0f, 60.0f, -80.0f, 120.0f } },
    { "Guitar - Hum Control", { -52.0f, 1.0f, 80.0f, 300.0f, -45.0f, 20.0f } },
    { "Bus - Drum Bus Tighten", { -45.0f, 0.3f, 100.0f, 200.0f, -12.0f, 60.0f } },
    { "Creative - Stutter Hard", { -30.0f, 0.01f, 0.0f, 5.0f, -80.0f, 20.0f } },
    { "Creative - Gated Reverb", { -35.0f, 0.1f, 200.0f, 50.0f, -80.0f, 150.0f } },
    { "Creative - Transient Only", { -30.0f, 0.05f, 20.0f, 40.0f, -80.0f, 20.0f } },
};
// clang-format on

TEST (KoGateParameters, LayoutAsTheHostSeesIt)
{
    ko::plugins::kogate::Processor processor;
    ko::tests::expectLayout (processor, layout);
    EXPECT_EQ (processor.getName(), "KoGate");
    // Besides the layout, the plugin's name, version and state version are checked, and that it is
    // not marked stereo-only.
    EXPECT_EQ (processor.getPluginInfo().version, "1.0.0");
    EXPECT_EQ (processor.getPluginInfo().stateVersion, 2);
    EXPECT_FALSE (processor.getPluginInfo().stereoOnly);
}

TEST (KoGateParameters, EveryFactoryPresetLoadsItsValues)
{
    ko::plugins::kogate::Processor processor;
    ko::tests::expectPresets (processor, layout, presets);
}

} // namespace
