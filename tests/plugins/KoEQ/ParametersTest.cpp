/*
 * Checks the equaliser's five parameters and its nineteen factory presets as a host sees them,
 * through the shared expectLayout and expectPresets helpers. Each preset row lists its values in
 * the layout's order: hpf, lowGain, midGain, midFreq, highGain. The plugin's name, version, state
 * version and stereoOnly flag are checked as well.
 */
#include "PluginChecks.h"
#include "plugins/KoEQ/Processor.h"

namespace
{
using ko::tests::ParameterRow;
using ko::tests::PresetRow;

// clang-format off
const std::vector<ParameterRow> layout {
    { "hpf", "HPF", 20.0f, 500.0f, 20.0f, 0.38685f, "off" },
    { "lowGain", "Low", -12.0f, 12.0f, 0.0f, 1.0f, "0.0 dB" },
    { "midGain", "Mid", -12.0f, 12.0f, 0.0f, 1.0f, "0.0 dB" },
    { "midFreq", "Mid Freq", 200.0f, 8000.0f, 1000.0f, 0.34810f, "1.0 kHz" },
    { "highGain", "High", -12.0f, 12.0f, 0.0f, 1.0f, "0.0 dB" },
};

// An hpf of 20 sits at the bottom of its range, where the layout's default text reads "off". In
// EqCorners, too, the high-pass comes in only above 20.05 Hz. Creative - Telephone takes lowGain
// down to its -12 dB floor.
const std::vector<PresetRow> presets {
    { "Default", { 20.0f, 0.0f, 0.0f, 1000.0f, 0.0f } },
    { "Vocals - Air", { 90.0f, 0.0f, -1.0f, 400.0f, 3.5f } },
    { "Vocals - Presence", { 100.0f, 0.0f, 2.5f, 3000.0f, 1.0f } },
    { "Vocals - De-Mud", { 110.0f, -1.5f, -3.0f, 300.0f, 1.0f } },
    { "Vocals - De-Harsh", { 90.0f, 0.0f, -2.5f, 3500.0f, 1.5f } },
    { "Drums - Kick Body", { 20.0f, 3.5f, -3.0f, 400.0f, 2.0f } },
    { "Drums - Snare Crack", { 80.0f, 1.0f, 2.5f, 2000.0f, 2.0f } },
    { "Drums - Overhead Sheen", { 300.0f, 0.0f, -1.5f, 500.0f, 3.0f } },
    { "Drums - Tom Punch", { 40.0f, 3.0f, -2.5f, 600.0f, 1.5f } },
    { "Bass - Focus", { 30.0f, 1.5f, 2.5f, 700.0f, -1.5f } },
    { "Bus - Brighten", { 20.0f, 0.0f, 0.0f, 1000.0f, 2.0f } },
    { "Bus - Warmth", { 20.0f, 2.0f, 1.0f, 250.0f, -1.0f } },
    { "Master - Tilt Bright", { 20.0f, -1.5f, 0.0f, 1000.0f, 1.5f } },
    { "Master - Tilt Warm", { 20.0f, 1.5f, 0.0f, 1000.0f, -1.5f } },
    { "Master - Smile", { 20.0f, 1.5f, -1.5f, 800.0f, 1.5f } },
    { "Cleanup - Rumble Cut", { 40.0f, 0.0f, 0.0f, 1000.0f, 0.0f } },
    { "Cleanup - Mud Cut", { 40.0f, -1.0f, -3.0f, 300.0f, 0.0f } },
    { "Creative - Telephone", { 350.0f, -12.0f, 6.0f, 1500.0f, -9.0f } },
    { "Creative - Lo-Fi Warm", { 20.0f, 3.0f, 1.0f, 500.0f, -6.0f } },
};
// clang-format on

TEST (KoEQParameters, LayoutAsTheHostSeesIt)
{
    // A processor that has only been constructed, never prepared, is all the layout check uses.
    ko::plugins::koeq::Processor processor;
    ko::tests::expectLayout (processor, layout);
    EXPECT_EQ (processor.getName(), "KoEQ");
    EXPECT_EQ (processor.getPluginInfo().version, "1.0.0");
    EXPECT_EQ (processor.getPluginInfo().stateVersion, 2);
    EXPECT_FALSE (processor.getPluginInfo().stereoOnly);
}

// Every row, including Default, is loaded and read back through the layout, so a preset whose
// values drift from the table fails by name.
TEST (KoEQParameters, EveryFactoryPresetLoadsItsValues)
{
    ko::plugins::koeq::Processor processor;
    ko::tests::expectPresets (processor, layout, presets);
}

} // namespace
