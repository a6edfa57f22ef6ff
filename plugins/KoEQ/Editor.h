#pragma once

#include "EqCurveView.h"
#include "Processor.h"
#include "gui/EditorShell.h"
#include "gui/Knob.h"
#include "gui/LevelMeter.h"
#include "gui/SectionLabel.h"

#include <memory>

namespace ko::plugins::koeq
{

/** The equaliser's window: the editor frame in the plug-in's base size and accent, with the response
    curve, the input and output meters, the "equalizer" caption and five knobs in the content area:
    the two frequency knobs unipolar and medium, the three gain knobs bipolar and large. */
class Editor : public ko::gui::EditorShell
{
public:
    explicit Editor (Processor& processor);
    ~Editor() override;

private:
    std::unique_ptr<EqCurveView> curveView;
    std::unique_ptr<ko::gui::LevelMeter> inMeter;
    std::unique_ptr<ko::gui::LevelMeter> outMeter;
    std::unique_ptr<ko::gui::SectionLabel> sectionLabel;
    std::unique_ptr<ko::gui::Knob> hpfKnob;
    std::unique_ptr<ko::gui::Knob> lowKnob;
    std::unique_ptr<ko::gui::Knob> midKnob;
    std::unique_ptr<ko::gui::Knob> midFreqKnob;
    std::unique_ptr<ko::gui::Knob> highKnob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

} // namespace ko::plugins::koeq
