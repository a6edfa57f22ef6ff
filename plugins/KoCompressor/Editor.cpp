/*
 * Builds the compressor's editor on top of EditorShell. The constructor creates every view, meter,
 * caption, knob and the auto-makeup switch from the processor's state manager and meter sources.
 * It then puts the mix chip and the switch into the footer and passes each content widget, with
 * its rectangle in base coordinates, to placeInContent in one call. Processor::createEditor
 * returns a new Editor bound to its processor.
 */
#include "Editor.h"

namespace ko::plugins::kocompressor
{

namespace
{
// Base frame size handed to EditorShell; every rectangle below fits inside it, e.g. the output
// meter ends at x 596 + 36 = 632, leaving an 8-unit margin like the 12 on the left.
constexpr int frameWidth = 640;
constexpr int frameHeight = 496;
constexpr juce::uint32 accentArgb = 0xFFC98418;

/** The gain-reduction meter's full scale. */
constexpr float reductionRangeDb = -24.0f;

// Footer width in base units reserved for the auto-makeup switch.
constexpr int autoMakeupWidth = 76;
} // namespace

Editor::Editor (Processor& processorToEdit)
    : EditorShell (processorToEdit, juce::Colour (accentArgb), frameWidth, frameHeight)
{
    auto& stateManager = processorToEdit.getStateManager();

    curveView = std::make_unique<TransferCurveView> (stateManager, theme);
    // The meter reads the processor's minGainDb and draws -24 dB as full scale.
    grMeter = std::make_unique<ko::gui::GainReductionMeter> (processorToEdit.minGainDb, theme, reductionRangeDb);
    inMeter = std::make_unique<ko::gui::LevelMeter> (processorToEdit.inputMeter, theme, 2, "in");
    outMeter = std::make_unique<ko::gui::LevelMeter> (processorToEdit.outputMeter, theme, 2, "out");
    compressionLabel = std::make_unique<ko::gui::SectionLabel> ("compression", theme);
    timingLabel = std::make_unique<ko::gui::SectionLabel> ("timing / detector", theme);

    // Each knob binds to its parameter through stateManager by paramId; the id and the caption
    // differ only for scHpf.
    const auto makeKnob = [&stateManager, this] (const juce::String& paramId, const juce::String& caption,
                                                 const juce::String& tooltip, ko::gui::Knob::Size size)
    { return std::make_unique<ko::gui::Knob> (stateManager, paramId, caption, theme, false, tooltip, size); };

    using Size = ko::gui::Knob::Size;
    thresholdKnob =
        makeKnob ("threshold", "threshold", "threshold: ab hier wird komprimiert, -60 bis 0 dB", Size::Large);
    ratioKnob = makeKnob ("ratio", "ratio", "ratio: kompressionsverhaeltnis 1:1 bis 20:1", Size::Large);
    makeupKnob = makeKnob ("makeup", "makeup", "makeup: pegelausgleich 0-24 dB", Size::Large);
    attackKnob = makeKnob ("attack", "attack", "attack: ansprechzeit 0.1-100 ms", Size::Medium);
    releaseKnob = makeKnob ("release", "release", "release: erholzeit 10-1000 ms", Size::Medium);
    scHpfKnob =
        makeKnob ("scHpf", "sc filter", "sc filter: sidechain-hochpass im detektor 20-500 Hz, 20 = aus", Size::Medium);

    autoMakeupToggle = std::make_unique<ko::gui::Toggle> (stateManager, "autoMakeup", "auto",
                                                          "auto makeup: pegelausgleich automatisch");

    // Mix gets no knob: it is edited as a value chip in the footer.
    bottomBar.addValueChip ("mix", "mix", "mix: parallel-compression 0-100 %");
    bottomBar.setExtraControl (*autoMakeupToggle, autoMakeupWidth);

    // Meters and the curve share the top row at y 12, captions sit at y 208 and the knobs at y 228
    // in six 96-wide columns 104 apart; the compression caption's 304 width spans threshold to
    // makeup (12 to 220 + 96).
    placeInContent ({
        { curveView.get(), { 12, 12, 224, 190 } },
        { grMeter.get(), { 248, 12, 300, 190 } },
        { inMeter.get(), { 556, 12, 36, 205 } },
        { outMeter.get(), { 596, 12, 36, 205 } },
        { compressionLabel.get(), { 12, 208, 304, 16 } },
        { timingLabel.get(), { 324, 208, 224, 16 } },
        { thresholdKnob.get(), { 12, 228, 96, 140 } },
        { ratioKnob.get(), { 116, 228, 96, 140 } },
        { makeupKnob.get(), { 220, 228, 96, 140 } },
        { attackKnob.get(), { 324, 228, 96, 140 } },
        { releaseKnob.get(), { 428, 228, 96, 140 } },
        { scHpfKnob.get(), { 532, 228, 96, 140 } },
    });
}

// Members are destroyed before the EditorShell base, so the toggle is freed while bottomBar still
// exists; clearing the pointer leaves the footer no dangling reference to it.
Editor::~Editor()
{
    // The switch goes before the footer that places it.
    bottomBar.extraControl = nullptr;
}

juce::AudioProcessorEditor* Processor::createEditor()
{
    // The host takes ownership of the returned editor, as juce::AudioProcessor::createEditor
    // requires.
    return new Editor (*this);
}

} // namespace ko::plugins::kocompressor
