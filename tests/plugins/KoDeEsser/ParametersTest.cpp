/*
 * Checks the de-esser's parameters as a host sees them: each layout row gives an id, a name, a
 * range, a default and the default's text, and each preset row gives four values in the layout's
 * order (freq, threshold, range, listen), as the Default row's match with the defaults shows. The
 * shared expectLayout and expectPresets helpers do the comparing, and the plugin's name, version,
 * state version and stereoOnly flag are checked alongside.
 */
#include "PluginChecks.h"
#include "plugins/KoDeEsser/Processor.h"

namespace
{
using ko::tests::ParameterRow;
using ko::tests::PresetRow;

// clang-format off
const std::vector<ParameterRow> layout {
    { "freq", "Frequency", 2000.0f, 12000.0f, 6000.0f, 0.55979f, "6.0 kHz" },
    { "threshold", "Threshold", -60.0f, 0.0f, -30.0f, 1.0f, "-30.0 dB" },
    { "range", "Range", 0.0f, 24.0f, 12.0f, 1.0f, "12.0 dB" },
    { "listen", "Listen", 0.0f, 1.0f, 0.0f, 0.0f, "Off" },
};

// Every preset keeps listen at 0, so none of them loads with Listen on. All the other values stay
// inside their ranges, and Creative - Dark Vocal sits exactly on the 24 dB top of range.
const std::vector<PresetRow> presets {
    { "Default", { 6000.0f, -30.0f, 12.0f, 0.0f } },
    { "Vocals - Female Soft", { 7800.0f, -26.0f, 6.0f, 0.0f } },
    { "Vocals - Female Strong", { 7500.0f, -34.0f, 14.0f, 0.0f } },
    { "Vocals - Male Soft", { 5500.0f, -26.0f, 6.0f, 0.0f } },
    { "Vocals - Male Strong", { 5200.0f, -34.0f, 14.0f, 0.0f } },
    { "Vocals - Broadcast", { 6000.0f, -32.0f, 10.0f, 0.0f } },
    { "Vocals - Airy Pop", { 8500.0f, -30.0f, 8.0f, 0.0f } },
    { "Vocals - Whisper Control", { 7000.0f, -40.0f, 10.0f, 0.0f } },
    { "Drums - Hi-Hat Tamer", { 9000.0f, -28.0f, 16.0f, 0.0f } },
    { "Drums - Cymbal Ess", { 10500.0f, -30.0f, 12.0f, 0.0f } },
    { "Drums - Overhead Polish", { 8000.0f, -26.0f, 8.0f, 0.0f } },
    { "Bus - Vocal Stack", { 6800.0f, -28.0f, 8.0f, 0.0f } },
    { "Bus - Backing Vocals", { 7200.0f, -32.0f, 12.0f, 0.0f } },
    { "Master - Mix Polish", { 7500.0f, -22.0f, 3.0f, 0.0f } },
    { "Creative - Dark Vocal", { 4500.0f, -45.0f, 24.0f, 0.0f } },
    { "Creative - Soft Focus", { 3500.0f, -38.0f, 18.0f, 0.0f } },
};
// clang-format on

TEST (KoDeEsserParameters, LayoutAsTheHostSeesIt)
{
    ko::plugins::kodeesser::Processor processor;
    ko::tests::expectLayout (processor, layout);
    EXPECT_EQ (processor.getName(), "KoDeEsser");
    EXPECT_EQ (processor.getPluginInfo().version, "1.0.0");
    EXPECT_EQ (processor.getPluginInfo().stateVersion, 2);
    EXPECT_FALSE (processor.getPluginInfo().stereoOnly);
}

// The layout goes in with the presets because a preset row carries only values, and these are
// matched to parameters by their position.
TEST (KoDeEsserParameters, EveryFactoryPresetLoadsItsValues)
{
    ko::plugins::kodeesser::Processor processor;
    ko::tests::expectPresets (processor, layout, presets);
}

} // namespace
