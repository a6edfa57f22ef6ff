#pragma once

#include "GateActivityView.h"
#include "Processor.h"
#include "gui/EditorShell.h"
#include "gui/Knob.h"
#include "gui/LevelMeter.h"
#include "gui/SectionLabel.h"

#include <memory>

namespace ko::plugins::kogate
{

/** The noise gate's window: in the editor frame, the activity view, the input and output meters, the
    caption "gate" and six knobs, one per parameter. The view and the meters carry tooltips of their
    own. Laid out once in base coordinates; the frame scales it as a whole. */
class Editor : public ko::gui::EditorShell
{
public:
    explicit Editor (Processor& processor);
    ~Editor() override;

private:
    std::unique_ptr<GateActivityView> activityView;
    std::unique_ptr<ko::gui::LevelMeter> inMeter;
    std::unique_ptr<ko::gui::LevelMeter> outMeter;
    std::unique_ptr<ko::gui::SectionLabel> sectionLabel;
    std::unique_ptr<ko::gui::Knob> thresholdKnob;
    std::unique_ptr<ko::gui::Knob> attackKnob;
    std::unique_ptr<ko::gui::Knob> holdKnob;
    std::unique_ptr<ko::gui::Knob> releaseKnob;
    std::unique_ptr<ko::gui::Knob> rangeKnob;
    std::unique_ptr<ko::gui::Knob> scHpfKnob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

} // namespace ko::plugins::kogate
