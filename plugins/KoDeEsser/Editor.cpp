/*
 * Builds the de-esser's window on the shared editor frame. It creates the gain-reduction display,
 * which reads the processor's minGainDb pair; the input and output meters; a caption; three large
 * knobs bound by parameter id to the processor's state; and a listen toggle placed in the bottom
 * bar. The editor owns every control through unique_ptr. The destructor clears the bar's pointer
 * to the toggle before the members that hold the toggle are destroyed.
 */
#include "Editor.h"

namespace ko::plugins::kodeesser
{

namespace
{
constexpr int frameWidth = 560;
constexpr int frameHeight = 480;
constexpr juce::uint32 accentArgb = 0xFF0F7F8C;

// The display reaches down to -24 dB, the largest reduction the range parameter allows.
constexpr float grRangeDb = -24.0f;
constexpr int listenToggleWidth = 90;
} // namespace

Editor::Editor (Processor& processorToEdit)
    : EditorShell (processorToEdit, juce::Colour (accentArgb), frameWidth, frameHeight)
{
    using ko::gui::Knob;
    auto& state = processorToEdit.getStateManager();

    grMeter = std::make_unique<ko::gui::GainReductionMeter> (processorToEdit.minGainDb, theme, grRangeDb);
    inMeter = std::make_unique<ko::gui::LevelMeter> (processorToEdit.inputMeter, theme, 2, "in");
    outMeter = std::make_unique<ko::gui::LevelMeter> (processorToEdit.outputMeter, theme, 2, "out");
    sectionLabel = std::make_unique<ko::gui::SectionLabel> ("de-esser", theme);

    // The paramId given here must match an id in createParameterLayout, or the knob has no
    // parameter to bind to.
    const auto makeKnob = [&] (const char* paramId, const char* label, const char* tooltip)
    { return std::make_unique<Knob> (state, paramId, label, theme, false, tooltip, Knob::Size::Large); };

    freqKnob = makeKnob ("freq", "freq", "Frequency: Split-Frequenz 2-12 kHz");
    thresholdKnob =
        makeKnob ("threshold", "threshold", "Threshold: ab hier wird das Hoehen-Band abgesenkt (-60 bis 0 dB)");
    rangeKnob = makeKnob ("range", "range", "Range: maximale Absenkung 0-24 dB");
    listenToggle = std::make_unique<ko::gui::Toggle> (state, "listen", "listen",
                                                      "Listen: nur das bearbeitete Hoehen-Band abhoeren");

    // The toggle sits in the bottom bar, not the content area, with 90 pixels of width.
    bottomBar.setExtraControl (*listenToggle, listenToggleWidth);

    // The meters sit to the right of the 412-wide display, and the knobs form one row under the
    // caption, 136 apart.
    placeInContent ({
        { grMeter.get(), { 16, 12, 412, 200 } },
        { inMeter.get(), { 444, 12, 44, 215 } },
        { outMeter.get(), { 500, 12, 44, 215 } },
        { sectionLabel.get(), { 16, 216, 412, 16 } },
        { freqKnob.get(), { 96, 236, 96, 140 } },
        { thresholdKnob.get(), { 232, 236, 96, 140 } },
        { rangeKnob.get(), { 368, 236, 96, 140 } },
    });
}

Editor::~Editor()
{
    // The bar outlives the toggle it points at.
    bottomBar.extraControl = nullptr;
}

// The host takes ownership of the returned editor, as JUCE's createEditor requires.
juce::AudioProcessorEditor* Processor::createEditor()
{
    return new Editor (*this);
}

} // namespace ko::plugins::kodeesser
