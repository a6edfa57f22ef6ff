/*
 * Checks the compressor's parameters, as a host sees them, and its factory presets against the two
 * tables below. Each layout row gives a parameter's id, display name, range, default, a further
 * per-parameter number, and the text shown at the default. Each preset lists one value per
 * parameter, in layout row order. Each test builds its own Processor, so nothing carries over
 * between them.
 */
#include "PluginChecks.h"
#include "plugins/KoCompressor/Processor.h"

namespace
{
using ko::tests::ParameterRow;
using ko::tests::PresetRow;

// clang-format off
const std::vector<ParameterRow> layout {
    { "threshold", "Threshold", -60.0f, 0.0f, -18.0f, 1.0f, "-18.0 dB" },
    { "ratio", "Ratio", 1.0f, 20.0f, 4.0f, 0.37552f, "4.0:1" },
    { "attack", "Attack", 0.1f, 100.0f, 10.0f, 0.29985f, "10 ms" },
    { "release", "Release", 10.0f, 1000.0f, 150.0f, 0.35436f, "150 ms" },
    { "makeup", "Makeup", 0.0f, 24.0f, 0.0f, 1.0f, "0.0 dB" },
    { "autoMakeup", "Auto Makeup", 0.0f, 1.0f, 0.0f, 0.0f, "Off" },
    { "mix", "Mix", 0.0f, 100.0f, 100.0f, 1.0f, "100 %" },
    { "scHpf", "SC Filter", 20.0f, 500.0f, 20.0f, 0.38685f, "off" },
};

// Slots follow the layout rows, threshold first and scHpf last, so adding or moving a layout row
// means reordering every preset here. For example, "Drums - Parallel Smash" puts makeup 8 dB in
// the fifth slot and mix 40 % in the seventh; autoMakeup is 1.0 for On and 0.0 for Off.
const std::vector<PresetRow> presets {
    { "Default", { -18.0f, 4.0f, 10.0f, 150.0f, 0.0f, 0.0f, 100.0f, 20.0f } },
    { "Vocals - Smooth", { -24.0f, 2.5f, 20.0f, 250.0f, 0.0f, 1.0f, 100.0f, 20.0f } },
    { "Vocals - Upfront", { -28.0f, 4.0f, 5.0f, 120.0f, 0.0f, 1.0f, 100.0f, 100.0f } },
    { "Vocals - Ballad Leveler", { -26.0f, 2.0f, 30.0f, 400.0f, 0.0f, 1.0f, 100.0f, 20.0f } },
    { "Vocals - Rap Control", { -30.0f, 6.0f, 3.0f, 100.0f, 0.0f, 1.0f, 100.0f, 80.0f } },
    { "Vocals - Background Tuck", { -30.0f, 5.0f, 5.0f, 150.0f, 0.0f, 1.0f, 100.0f, 100.0f } },
    { "Drums - Punch", { -18.0f, 4.0f, 30.0f, 80.0f, 0.0f, 1.0f, 100.0f, 20.0f } },
    { "Drums - Snare Crack", { -16.0f, 5.0f, 40.0f, 120.0f, 0.0f, 1.0f, 100.0f, 20.0f } },
    { "Drums - Glue", { -16.0f, 2.0f, 30.0f, 250.0f, 1.5f, 0.0f, 100.0f, 60.0f } },
    { "Drums - Parallel Smash", { -35.0f, 10.0f, 1.0f, 100.0f, 8.0f, 0.0f, 40.0f, 20.0f } },
    { "Drums - Room Crush", { -30.0f, 12.0f, 0.5f, 60.0f, 10.0f, 0.0f, 60.0f, 20.0f } },
    { "Bus - 2:1 Glue", { -20.0f, 2.0f, 30.0f, 300.0f, 1.5f, 0.0f, 100.0f, 100.0f } },
    { "Bus - Tight Pop Glue", { -22.0f, 3.0f, 15.0f, 200.0f, 2.0f, 0.0f, 100.0f, 90.0f } },
    { "Bus - Parallel Warmth", { -30.0f, 5.0f, 10.0f, 200.0f, 4.0f, 0.0f, 50.0f, 80.0f } },
    { "Master - Gentle 1.5:1", { -24.0f, 1.5f, 30.0f, 300.0f, 1.0f, 0.0f, 100.0f, 90.0f } },
    { "Master - Final Polish", { -20.0f, 2.0f, 20.0f, 250.0f, 2.0f, 0.0f, 100.0f, 100.0f } },
    { "Creative - Pump", { -35.0f, 8.0f, 0.5f, 150.0f, 6.0f, 0.0f, 100.0f, 20.0f } },
    { "Creative - Sustainer", { -30.0f, 8.0f, 60.0f, 800.0f, 6.0f, 0.0f, 100.0f, 20.0f } },
    { "Creative - Total Squash", { -40.0f, 20.0f, 0.1f, 50.0f, 12.0f, 0.0f, 100.0f, 20.0f } },
};
// clang-format on

TEST (KoCompressorParameters, LayoutAsTheHostSeesIt)
{
    ko::plugins::kocompressor::Processor processor;
    // The row order of the table is compared as well, and the preset check below relies on it.
    ko::tests::expectLayout (processor, layout);
    EXPECT_EQ (processor.getName(), "KoCompressor");
    EXPECT_EQ (processor.getPluginInfo().version, "1.0.0");
    // The state version is pinned separately from the plugin version, so changing either makes
    // this test fail.
    EXPECT_EQ (processor.getPluginInfo().stateVersion, 2);
    EXPECT_FALSE (processor.getPluginInfo().stereoOnly);
}

TEST (KoCompressorParameters, EveryFactoryPresetLoadsItsValues)
{
    ko::plugins::kocompressor::Processor processor;
    // The layout is passed along so that each preset value is matched to its parameter by
    // position.
    ko::tests::expectPresets (processor, layout, presets);
}

} // namespace
