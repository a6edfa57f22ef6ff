#pragma once

#include "Processor.h"
#include "gui/EditorShell.h"
#include "gui/GainReductionMeter.h"
#include "gui/Knob.h"
#include "gui/LevelMeter.h"
#include "gui/SectionLabel.h"
#include "gui/Toggle.h"

#include <memory>

namespace ko::plugins::kodeesser
{

/** The de-esser's window: the editor frame in the plug-in's base size and accent, with the
    gain-reduction display, the input and output meters, the "de-esser" caption and the frequency,
    threshold and range knobs in the content area, and the listen switch in the bottom bar. */
class Editor : public ko::gui::EditorShell
{
public:
    explicit Editor (Processor& processor);
    ~Editor() override;

private:
    std::unique_ptr<ko::gui::GainReductionMeter> grMeter;
    std::unique_ptr<ko::gui::LevelMeter> inMeter;
    std::unique_ptr<ko::gui::LevelMeter> outMeter;
    std::unique_ptr<ko::gui::SectionLabel> sectionLabel;
    std::unique_ptr<ko::gui::Knob> freqKnob;
    std::unique_ptr<ko::gui::Knob> thresholdKnob;
    std::unique_ptr<ko::gui::Knob> rangeKnob;
    std::unique_ptr<ko::gui::Toggle> listenToggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

} // namespace ko::plugins::kodeesser
