/*
 * Builds the gate's editor: it creates the activity view, two meters, a section label and six
 * knobs bound to the processor's state, attaches tooltips, and places everything once in the base
 * coordinates of the 560 × 500 frame.
 */
#include "Editor.h"

#include "gui/TooltipLayer.h"

namespace ko::plugins::kogate
{

namespace
{
constexpr int frameWidth = 560;
constexpr int frameHeight = 500;
constexpr juce::uint32 accentArgb = 0xFF5F7A1E;

/** The knobs' row: 84 × 140 on a 90-px pitch from x 13. */
constexpr int knobX = 13;
constexpr int knobPitch = 90;
constexpr int knobY = 254;
constexpr int knobWidth = 84;
constexpr int knobHeight = 140;
} // namespace

Editor::Editor (Processor& processorToEdit)
    : EditorShell (processorToEdit, juce::Colour (accentArgb), frameWidth, frameHeight)
{
    auto& stateManager = processorToEdit.getStateManager();

    // The activity view gets the processor's minGainDb atomic, which its timer swaps back to 0 on
    // each tick to read the lowest gain since the previous one.
    activityView = std::make_unique<GateActivityView> (processorToEdit.minGainDb, stateManager, theme);
    inMeter = std::make_unique<ko::gui::LevelMeter> (processorToEdit.inputMeter, theme, 2, "in");
    outMeter = std::make_unique<ko::gui::LevelMeter> (processorToEdit.outputMeter, theme, 2, "out");

    // Tooltips are stored as component properties under the tooltip layer's property key.
    const auto& tooltip = ko::gui::TooltipLayer::tooltipProperty();
    activityView->getProperties().set (tooltip, "Gate-Aktivitaet: offen = hohe Flaeche, geschlossen = Linie unten");
    inMeter->getProperties().set (tooltip, "Eingangspegel (Klick: Clip-Anzeige zuruecksetzen)");
    outMeter->getProperties().set (tooltip, "Ausgangspegel (Klick: Clip-Anzeige zuruecksetzen)");

    sectionLabel = std::make_unique<ko::gui::SectionLabel> ("gate", theme);

    // Each knob is bound by parameter ID, so these IDs must match the processor's layout.
    const auto makeKnob = [&stateManager, this] (const juce::String& paramId, const juce::String& caption,
                                                 const juce::String& text, ko::gui::Knob::Size size)
    { return std::make_unique<ko::gui::Knob> (stateManager, paramId, caption, theme, false, text, size); };

    using Size = ko::gui::Knob::Size;
    thresholdKnob =
        makeKnob ("threshold", "threshold",
                  "Threshold: Gate oeffnet ueber diesem Pegel (-80 bis 0 dB), schliesst 4 dB darunter", Size::Large);
    attackKnob = makeKnob ("attack", "attack", "Attack: Oeffnungszeit 0.01-50 ms", Size::Medium);
    holdKnob = makeKnob ("hold", "hold", "Hold: Mindest-Offenzeit nach dem Oeffnen 0-500 ms", Size::Medium);
    releaseKnob = makeKnob ("release", "release", "Release: Schliesszeit 5-2000 ms", Size::Medium);
    rangeKnob = makeKnob ("range", "range",
                          "Range: Absenkung bei geschlossenem Gate, -80 bis 0 dB (0 = keine Absenkung)", Size::Medium);
    scHpfKnob = makeKnob ("scHpf", "sc filter", "SC Filter: Highpass nur im Detektorpfad, 20-2000 Hz, ganz links = Off",
                          Size::Medium);

    // Columns step by 90 px: column 5 starts at x 13 + 450 = 463 and ends at 547, inside the
    // 560-px frame.
    const auto knobAt = [] (int column)
    { return juce::Rectangle<int> (knobX + knobPitch * column, knobY, knobWidth, knobHeight); };

    // The meters reach 15 px lower than the 200-px activity view; the label at y 233 sits between
    // them and the knob row at y 254.
    placeInContent ({
        { activityView.get(), { 16, 12, 412, 200 } },
        { inMeter.get(), { 448, 12, 44, 215 } },
        { outMeter.get(), { 500, 12, 44, 215 } },
        { sectionLabel.get(), { 16, 233, 528, 16 } },
        { thresholdKnob.get(), knobAt (0) },
        { attackKnob.get(), knobAt (1) },
        { holdKnob.get(), knobAt (2) },
        { releaseKnob.get(), knobAt (3) },
        { rangeKnob.get(), knobAt (4) },
        { scHpfKnob.get(), knobAt (5) },
    });
}

Editor::~Editor() = default;

// Defined here, beside the editor it builds; in JUCE the caller owns the returned editor.
juce::AudioProcessorEditor* Processor::createEditor()
{
    return new Editor (*this);
}

} // namespace ko::plugins::kogate
