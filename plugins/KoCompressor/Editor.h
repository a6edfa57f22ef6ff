#pragma once

#include "Processor.h"
#include "TransferCurveView.h"
#include "gui/EditorShell.h"
#include "gui/GainReductionMeter.h"
#include "gui/Knob.h"
#include "gui/LevelMeter.h"
#include "gui/SectionLabel.h"
#include "gui/Toggle.h"

#include <memory>

namespace ko::plugins::kocompressor
{

/** The compressor's window: in the editor frame, the transfer curve, the gain-reduction meter, the
    input and output meters, two captions and six knobs, with the auto-makeup switch and the mix chip
    in the footer. Laid out once in base coordinates; the frame scales it as a whole. */
class Editor : public ko::gui::EditorShell
{
public:
    explicit Editor (Processor& processor);
    ~Editor() override;

private:
    std::unique_ptr<TransferCurveView> curveView;
    std::unique_ptr<ko::gui::GainReductionMeter> grMeter;
    std::unique_ptr<ko::gui::LevelMeter> inMeter;
    std::unique_ptr<ko::gui::LevelMeter> outMeter;
    std::unique_ptr<ko::gui::SectionLabel> compressionLabel;
    std::unique_ptr<ko::gui::SectionLabel> timingLabel;
    std::unique_ptr<ko::gui::Knob> thresholdKnob;
    std::unique_ptr<ko::gui::Knob> ratioKnob;
    std::unique_ptr<ko::gui::Knob> makeupKnob;
    std::unique_ptr<ko::gui::Knob> attackKnob;
    std::unique_ptr<ko::gui::Knob> releaseKnob;
    std::unique_ptr<ko::gui::Knob> scHpfKnob;
    std::unique_ptr<ko::gui::Toggle> autoMakeupToggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

} // namespace ko::plugins::kocompressor
