/*
 * Builds the equaliser's editor window. It passes the frame size and accent colour to the shell,
 * then creates the response view, the two meters, the caption and five knobs bound to the
 * processor's state, and places them in the content area. The curve view and the meters keep
 * references into the processor and read them for as long as the editor exists.
 */
#include "Editor.h"

namespace ko::plugins::koeq
{

namespace
{
constexpr int frameWidth = 640;
constexpr int frameHeight = 496;
constexpr juce::uint32 accentArgb = 0xFF9333B8;
} // namespace

Editor::Editor (Processor& processorToEdit)
    : EditorShell (processorToEdit, juce::Colour (accentArgb), frameWidth, frameHeight)
{
    using ko::gui::Knob;
    auto& state = processorToEdit.getStateManager();

    // The view gets the processor's preparedSampleRate atomic itself rather than a copy, so it can
    // follow rate changes after the editor has opened.
    curveView = std::make_unique<EqCurveView> (state, processorToEdit.preparedSampleRate, theme);
    inMeter = std::make_unique<ko::gui::LevelMeter> (processorToEdit.inputMeter, theme, 2, "in");
    outMeter = std::make_unique<ko::gui::LevelMeter> (processorToEdit.outputMeter, theme, 2, "out");
    sectionLabel = std::make_unique<ko::gui::SectionLabel> ("equalizer", theme);

    // Each knob is bound to the state manager by its parameter id and shares the editor's theme.
    // The bool selects a bipolar knob, which is used only for the three gain knobs.
    const auto makeKnob =
        [&] (const char* paramId, const char* label, bool bipolar, Knob::Size size, const char* tooltip)
    { return std::make_unique<Knob> (state, paramId, label, theme, bipolar, tooltip, size); };

    hpfKnob = makeKnob ("hpf", "hpf", false, Knob::Size::Medium, "HPF: Hochpass 20-500 Hz, ganz links Off");
    lowKnob = makeKnob ("lowGain", "low", true, Knob::Size::Large, "Low: Low-Shelf 100 Hz, -12 bis +12 dB");
    midKnob = makeKnob ("midGain", "mid", true, Knob::Size::Large, "Mid: Glockenfilter, -12 bis +12 dB");
    midFreqKnob =
        makeKnob ("midFreq", "mid freq", false, Knob::Size::Medium, "Mid Freq: Mittenfrequenz 200 Hz - 8 kHz");
    highKnob = makeKnob ("highGain", "high", true, Knob::Size::Large, "High: High-Shelf 8 kHz, -12 bis +12 dB");

    // Five knobs on a 106-px pitch, centred in the width.
    placeInContent ({
        { curveView.get(), { 16, 12, 532, 200 } },
        { inMeter.get(), { 556, 12, 36, 215 } },
        { outMeter.get(), { 596, 12, 36, 215 } },
        { sectionLabel.get(), { 16, 220, 532, 16 } },
        { hpfKnob.get(), { 60, 240, 96, 140 } },
        { lowKnob.get(), { 166, 240, 96, 140 } },
        { midKnob.get(), { 272, 240, 96, 140 } },
        { midFreqKnob.get(), { 378, 240, 96, 140 } },
        { highKnob.get(), { 484, 240, 96, 140 } },
    });
}

// Members are destroyed in reverse order of declaration, so the knobs go before the caption, the
// meters and the curve view.
Editor::~Editor() = default;

juce::AudioProcessorEditor* Processor::createEditor()
{
    // The caller takes ownership of the returned editor.
    return new Editor (*this);
}

} // namespace ko::plugins::koeq
