// The de-esser's and the equaliser's editors as their processors open them: every child of the
// content area and of the bottom bar in one table (place, kind, binding, caption, tooltip), the
// tooltips as the frame shows them on hover, and a closed and reopened editor.

#include "GuiTestSupport.h"
#include "PluginChecks.h"
#include "TestHelpers.h"
#include "gui/BottomBar.h"
#include "gui/EditorShell.h"
#include "gui/GainReductionMeter.h"
#include "gui/Knob.h"
#include "gui/LevelMeter.h"
#include "gui/SectionLabel.h"
#include "gui/Toggle.h"
#include "gui/TooltipLayer.h"
#include "gui/ValueChip.h"

#include "plugins/KoDeEsser/Processor.h"
#include "plugins/KoEQ/EqCurveView.h"
#include "plugins/KoEQ/Processor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using ko::gui::Knob;
using ko::tests::gui::findDescendant;
using ko::tests::gui::pressOn;

// Checks that the de-esser's and equaliser's editors, each opened through its own processor, match
// a table row by row. Each row's component is found by its position in the content area, or as the
// bottom bar's extra control for the toggle, and its bounds, parent, tooltip, type and parameter
// binding are then compared. OpenedEditor holds one processor and its editor for a test, and can
// reopen the editor on the same processor. The hover test sends the shell's mouseEnter events
// built on each control and its inner parts, then reads what the TooltipLayer shows. The reopen
// test closes and recreates the editor and compares parameter values and child bounds before and
// after.
enum class Kind
{
    gainReduction,
    level,
    caption,
    knob,
    toggle,
    eqCurve
};

/** One child of an editor: where it sits, what it is and shows, and its tooltip ("" for none). */
struct Child
{
    // Used only to label failures through SCOPED_TRACE; it is never looked up in the editor.
    const char* member;
    // Chooses which branch of expectKindAndBinding checks the row; toggle rows are also looked up
    // in the bottom bar instead of the content area.
    Kind kind;
    juce::Rectangle<int> bounds; // in the content area; in the bottom bar for the toggle
    const char* text;            // caption, meter label or knob/toggle label
    const char* paramId;         // knobs and the toggle
    // Rows that are not knobs fill bipolar and size with false and L, and these values are never
    // read for them.
    bool bipolar;                // knobs
    Knob::Size size;             // knobs
    // Compared word for word with TooltipLayer::tooltipFor; an empty string means the hover test
    // expects no target and a pending hide.
    const char* tooltip;
};

// One parameterised case. The name also names the test instance, the factory lets each test build
// a fresh processor, and the children are listed in the order the content area holds them.
struct EditorLayout
{
    std::string name;
    std::function<std::unique_ptr<ko::core::ProcessorBase>()> makeProcessor;
    // The EditorShell's own size in pixels; the expected content-area bounds are derived from it.
    int width, height;
    std::vector<Child> children;
};

// Lets gtest print a failing parameter as its plug-in name instead of the struct's raw bytes.
void PrintTo (const EditorLayout& layout, std::ostream* out)
{
    *out << layout.name;
}

// Turns a processor type into a plain function that the table's std::function can hold; each call
// default-constructs a new processor.
template <typename Processor>
std::unique_ptr<ko::core::ProcessorBase> make()
{
    return std::make_unique<Processor>();
}

// Short names that keep the table's columns aligned.
constexpr auto L = Knob::Size::Large;
constexpr auto M = Knob::Size::Medium;

// clang-format off
const EditorLayout layouts[] {
    { "KoDeEsser", make<ko::plugins::kodeesser::Processor>, 560, 480, {
        { "grMeter",       Kind::gainReduction, { 16, 12, 412, 200 },  "",          "",          false, L, "" },
        { "inMeter",       Kind::level,         { 444, 12, 44, 215 },  "in",        "",          false, L, "" },
        { "outMeter",      Kind::level,         { 500, 12, 44, 215 },  "out",       "",          false, L, "" },
        { "sectionLabel",  Kind::caption,       { 16, 216, 412, 16 },  "de-esser",  "",          false, L, "" },
        { "freqKnob",      Kind::knob,          { 96, 236, 96, 140 },  "freq",      "freq",      false, L,
          "Frequency: Split-Frequenz 2-12 kHz" },
        { "thresholdKnob", Kind::knob,          { 232, 236, 96, 140 }, "threshold", "threshold", false, L,
          "Threshold: ab hier wird das Hoehen-Band abgesenkt (-60 bis 0 dB)" },
        { "rangeKnob",     Kind::knob,          { 368, 236, 96, 140 }, "range",     "range",     false, L,
          "Range: maximale Absenkung 0-24 dB" },
        { "listenToggle",  Kind::toggle,        { 235, 11, 90, 22 },   "listen",    "listen",    false, L,
          "Listen: nur das bearbeitete Hoehen-Band abhoeren" },
    } },
    { "KoEQ", make<ko::plugins::koeq::Processor>, 640, 496, {
        { "curveView",     Kind::eqCurve,       { 16, 12, 532, 200 },  "",          "",          false, L, "" },
        { "inMeter",       Kind::level,         { 556, 12, 36, 215 },  "in",        "",          false, L, "" },
        { "outMeter",      Kind::level,         { 596, 12, 36, 215 },  "out",       "",          false, L, "" },
        { "sectionLabel",  Kind::caption,       { 16, 220, 532, 16 },  "equalizer", "",          false, L, "" },
        { "hpfKnob",       Kind::knob,          { 60, 240, 96, 140 },  "hpf",       "hpf",       false, M,
          "HPF: Hochpass 20-500 Hz, ganz links Off" },
        { "lowKnob",       Kind::knob,          { 166, 240, 96, 140 }, "low",       "lowGain",   true,  L,
          "Low: Low-Shelf 100 Hz, -12 bis +12 dB" },
        { "midKnob",       Kind::knob,          { 272, 240, 96, 140 }, "mid",       "midGain",   true,  L,
          "Mid: Glockenfilter, -12 bis +12 dB" },
        { "midFreqKnob",   Kind::knob,          { 378, 240, 96, 140 }, "mid freq",  "midFreq",   false, M,
          "Mid Freq: Mittenfrequenz 200 Hz - 8 kHz" },
        { "highKnob",      Kind::knob,          { 484, 240, 96, 140 }, "high",      "highGain",  true,  L,
          "High: High-Shelf 8 kHz, -12 bis +12 dB" },
    } },
};
// clang-format on

/** A processor and the editor it opens, with the files the editor writes in a folder of their own. */
struct OpenedEditor
{
    // The processor must exist before open() runs, because open() calls its createEditor.
    explicit OpenedEditor (const EditorLayout& layout)
        : processor (layout.makeProcessor())
    {
        open();
    }

    void open()
    {
        // reset destroys any earlier editor first, so open() also serves to reopen after
        // editor.reset().
        editor.reset (processor->createEditor());
        // Null if the editor is not an EditorShell; the placement test asserts against that before
        // using shell.
        shell = dynamic_cast<ko::gui::EditorShell*> (editor.get());
    }

    // Requires the shell to hold a TooltipLayer somewhere below it, because the search result is
    // dereferenced directly.
    ko::gui::TooltipLayer& tooltips() { return *findDescendant<ko::gui::TooltipLayer> (*shell); }

    /** The pointer arriving over the component, as the frame hears of it from any nested child. */
    void hover (juce::Component& component)
    {
        // The event is built on the hovered component at its centre but delivered straight to the
        // shell, which is how an enter on a nested child reaches the frame.
        shell->mouseEnter (pressOn (component, component.getLocalBounds().toFloat().getCentre()));
    }

    // Declared first, so it is set up before the processor and torn down after it. Members are
    // destroyed in reverse order, so the editor goes before the processor it was created from.
    const ko::tests::ScopedAppData appData;
    std::unique_ptr<ko::core::ProcessorBase> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    // Non-owning view of editor, reassigned by each open().
    ko::gui::EditorShell* shell = nullptr;
};

/** The component of a row: the content area's children in table order, the bottom bar's extra control. */
juce::Component* componentOf (ko::gui::EditorShell& shell, const EditorLayout& layout, const Child& child)
{
    // The toggle lives in the bottom bar, not the content area, so it is taken from there and does
    // not count towards the index.
    if (child.kind == Kind::toggle)
        return shell.bottomBar.extraControl;

    // A row's content child index is the number of earlier non-toggle rows. KoDeEsser's rangeKnob
    // is row 6 with no toggle before it, so it is content child 6; any row after a toggle would
    // shift back by one.
    int index = 0;
    for (const auto& row : layout.children)
    {
        // Rows are matched by address, so child must be a reference into layout.children and not a
        // copy; a row not found there falls through to nullptr.
        if (&row == &child)
            return shell.content.getChildComponent (index);

        index += row.kind == Kind::toggle ? 0 : 1;
    }

    return nullptr;
}

/** The processor's input or output level source. */
ko::core::MeterSource& meterSource (ko::core::ProcessorBase& processor, bool input)
{
    // Only the two processor types of this file are handled; for any other type, the reference
    // cast below throws std::bad_cast.
    if (auto* deEsser = dynamic_cast<ko::plugins::kodeesser::Processor*> (&processor))
        return input ? deEsser->inputMeter : deEsser->outputMeter;

    auto& eq = dynamic_cast<ko::plugins::koeq::Processor&> (processor);
    return input ? eq.inputMeter : eq.outputMeter;
}

void setFromHost (ko::core::ProcessorBase& processor, const juce::String& id, float normalised)
{
    // getParameter's result is dereferenced, so id must name a parameter in the tree;
    // setValueNotifyingHost takes a normalised value from 0 to 1.
    processor.getStateManager().apvts.getParameter (id)->setValueNotifyingHost (normalised);
}

/** What a child of each kind is made of and bound to, checked through what it shows. */
void expectKindAndBinding (ko::core::ProcessorBase& processor, juce::Component& component, const Child& child)
{
    switch (child.kind)
    {
        case Kind::gainReduction:
        {
            auto* meter = dynamic_cast<ko::gui::GainReductionMeter*> (&component);
            ASSERT_NE (meter, nullptr);
            EXPECT_EQ (meter->getRangeDb(), -24.0f);

            // It reads the de-esser's gain-reduction pair.
            auto& deEsser = dynamic_cast<ko::plugins::kodeesser::Processor&> (processor);
            // The first slot is written directly, so the meter's reading comes from this value
            // alone, without any audio.
            deEsser.minGainDb[0] = -6.0f;
            // The tick time lies 33 ms past the current clock, so the meter sees one full
            // interval.
            meter->tick (juce::Time::getMillisecondCounterHiRes() + 33.0);
            EXPECT_FLOAT_EQ (meter->getDisplay().displayDb, -6.0f);
            // The tick both reads the slot and resets it to 0, which proves that this meter is the
            // one consuming the de-esser's pair.
            EXPECT_EQ (deEsser.minGainDb[0].load(), 0.0f) << "taken by the meter";
            break;
        }

        case Kind::level:
        {
            auto* meter = dynamic_cast<ko::gui::LevelMeter*> (&component);
            ASSERT_NE (meter, nullptr);
            EXPECT_EQ (meter->getNumChannels(), 2);
            EXPECT_EQ (meter->getLabel(), child.text);

            // "in" reads the processor's input levels, "out" its output levels.
            auto& source = meterSource (processor, juce::String (child.text) == "in");
            for (int channel = 0; channel < 2; ++channel)
            {
                // Both channels get a peak of 0.5 and an RMS of 0.25; in decibels, 20·log10(0.5) ≈
                // -6.02 and 20·log10(0.25) ≈ -12.04, the values checked after one tick.
                source.peak[channel] = 0.5f;
                source.rms[channel] = 0.25f;
            }
            meter->tick (juce::Time::getMillisecondCounterHiRes() + 33.0);
            EXPECT_NEAR (meter->getChannelDisplay (1).peakDb, -6.02f, 0.01f);
            EXPECT_NEAR (meter->getChannelDisplay (0).rmsDb, -12.04f, 0.01f);
            break;
        }

        case Kind::caption:
        {
            auto* label = dynamic_cast<ko::gui::SectionLabel*> (&component);
            ASSERT_NE (label, nullptr);
            EXPECT_EQ (label->getText(), child.text);
            bool self = true, children = true;
            // Both flags start true, so the check fails unless the call clears them.
            label->getInterceptsMouseClicks (self, children);
            EXPECT_FALSE (self || children) << "presses pass through the caption";
            break;
        }

        case Kind::knob:
        {
            auto* knob = dynamic_cast<Knob*> (&component);
            ASSERT_NE (knob, nullptr);
            EXPECT_TRUE (knob->isEnabled()) << "bound to a parameter the tree holds";
            EXPECT_EQ (knob->getLabel(), child.text);
            EXPECT_EQ (knob->isBipolar(), child.bipolar);
            EXPECT_EQ (knob->getSize(), child.size);

            // A value the host sets turns this knob and no other.
            auto& parameter = *processor.getStateManager().apvts.getParameter (child.paramId);
            // The slider holds its value in the parameter's own units, so the expectation is
            // converted from 0.8 through the parameter's range.
            setFromHost (processor, child.paramId, 0.8f);
            EXPECT_NEAR (knob->getSlider().getValue(), parameter.convertFrom0to1 (0.8f), 1.0e-3);
            // getDefaultValue is already normalised, so this puts the parameter back to its
            // default before the next row runs.
            setFromHost (processor, child.paramId, parameter.getDefaultValue());
            EXPECT_NEAR (knob->getSlider().getValue(), parameter.convertFrom0to1 (parameter.getDefaultValue()), 1.0e-3);
            break;
        }

        case Kind::toggle:
        {
            auto* toggle = dynamic_cast<ko::gui::Toggle*> (&component);
            ASSERT_NE (toggle, nullptr);
            EXPECT_EQ (toggle->getButtonText(), child.text);
            // Switching on and then off leaves listen off for the rest of the test.
            setFromHost (processor, child.paramId, 1.0f);
            EXPECT_TRUE (toggle->getToggleState());
            setFromHost (processor, child.paramId, 0.0f);
            EXPECT_FALSE (toggle->getToggleState());
            break;
        }

        case Kind::eqCurve:
        {
            auto* view = dynamic_cast<ko::plugins::koeq::EqCurveView*> (&component);
            ASSERT_NE (view, nullptr);
            // No children: the view draws the response and holds no controls of its own.
            EXPECT_EQ (view->getNumChildComponents(), 0);

            // It draws the equaliser's own parameters.
            ko::tests::setParameter (processor, "midGain", 6.0f);
            view->poll();
            EXPECT_NEAR (view->responseDb (1000.0f), 6.0f, 0.01f);
            // Set back to 0 dB and polled, so the midGain knob row later starts from the default.
            ko::tests::setParameter (processor, "midGain", 0.0f);
            view->poll();
            break;
        }
    }
}

class EditorLayoutTest : public ::testing::TestWithParam<EditorLayout>
{
};

TEST_P (EditorLayoutTest, PlacesEveryChildAsTheTableSays)
{
    const auto& layout = GetParam();
    OpenedEditor opened (layout);
    ASSERT_NE (opened.shell, nullptr);
    auto& shell = *opened.shell;

    EXPECT_EQ (shell.getWidth(), layout.width);
    EXPECT_EQ (shell.getHeight(), layout.height);
    // The content area spans the full width and leaves 56 pixels above and 44 below; for KoDeEsser
    // at 560 by 480, that gives 0, 56, 560, 380.
    EXPECT_EQ (shell.content.getBounds(), juce::Rectangle<int> (0, 56, layout.width, layout.height - 100));

    // KoDeEsser's eight rows minus its one toggle give seven content children; KoEQ has nine rows
    // and no toggle.
    const auto inContent = std::count_if (layout.children.begin(), layout.children.end(),
                                          [] (const Child& c) { return c.kind != Kind::toggle; });
    EXPECT_EQ (shell.content.getNumChildComponents(), inContent) << "nothing else in the content area";

    for (const auto& child : layout.children)
    {
        SCOPED_TRACE (child.member);
        auto* component = componentOf (shell, layout, child);
        ASSERT_NE (component, nullptr);
        EXPECT_TRUE (component->isVisible());
        // Bounds are in the parent's coordinates, which for the toggle is the bottom bar.
        EXPECT_EQ (component->getBounds(), child.bounds);
        // The cast gives both branches of the conditional the same pointer type.
        EXPECT_EQ (component->getParentComponent(),
                   child.kind == Kind::toggle ? static_cast<juce::Component*> (&shell.bottomBar) : &shell.content);
        EXPECT_EQ (ko::gui::TooltipLayer::tooltipFor (*component), child.tooltip);
        expectKindAndBinding (*opened.processor, *component, child);
    }

    // The listen switch is the bottom bar's only addition; no value chip in either plug-in.
    const bool hasToggle = std::any_of (layout.children.begin(), layout.children.end(),
                                        [] (const Child& c) { return c.kind == Kind::toggle; });
    // True for KoDeEsser and false for KoEQ.
    EXPECT_EQ (shell.bottomBar.extraControl != nullptr, hasToggle);
    EXPECT_EQ (findDescendant<ko::gui::ValueChip> (shell.bottomBar), nullptr);
    EXPECT_EQ (findDescendant<ko::gui::Toggle> (shell.content), nullptr) << "the content area holds no switch";
}

TEST_P (EditorLayoutTest, HoveringAKnobOrTheSwitchShowsItsTooltipAndAnythingElseNone)
{
    const auto& layout = GetParam();
    OpenedEditor opened (layout);
    auto& tooltips = opened.tooltips();
    tooltips.helpMode = true; // shown at once

    for (const auto& child : layout.children)
    {
        SCOPED_TRACE (child.member);
        auto* component = componentOf (*opened.shell, layout, child);
        ASSERT_NE (component, nullptr);

        // Whatever part of the control the pointer is over: a knob's dial and chip as well.
        std::vector<juce::Component*> parts { component };
        // The layer must treat each of the knob's inner parts as the target while still showing
        // the knob's text.
        if (auto* knob = dynamic_cast<Knob*> (component))
            parts.insert (parts.end(), { &knob->getSlider(), knob->getChip() });

        for (auto* part : parts)
        {
            opened.hover (*part);

            // An empty C string marks a row with no tooltip.
            if (*child.tooltip == 0)
            {
                // With nothing to show, the layer keeps no target and only schedules a hide.
                EXPECT_EQ (tooltips.target.get(), nullptr);
                EXPECT_TRUE (tooltips.hidePending);
            }
            else
            {
                EXPECT_EQ (tooltips.target.get(), part);
                EXPECT_TRUE (tooltips.isVisible());
                EXPECT_EQ (tooltips.getShownText(), child.tooltip);
            }
        }
    }
}

TEST_P (EditorLayoutTest, ReopensWithTheSameLayoutAndLeavesTheParametersAlone)
{
    const auto& layout = GetParam();
    OpenedEditor opened (layout);

    // A normalised 0.3 for every parameter differs from the defaults, so any reset during close or
    // reopen would show up.
    for (auto* parameter : opened.processor->getParameters())
        parameter->setValueNotifyingHost (0.3f);

    // Reads normalised values in getParameters() order, so two reads compare element by element.
    const auto values = [&]
    {
        std::vector<float> v;
        for (auto* parameter : opened.processor->getParameters())
            v.push_back (parameter->getValue());
        return v;
    };
    const auto before = values();

    // Only direct children, in child order; grandchildren such as a knob's slider are not
    // compared.
    const auto boundsOf = [&] (juce::Component& parent)
    {
        std::vector<juce::Rectangle<int>> bounds;
        for (auto* child : parent.getChildren())
            bounds.push_back (child->getBounds());
        return bounds;
    };
    const auto contentBefore = boundsOf (opened.shell->content);
    const auto barBefore = boundsOf (opened.shell->bottomBar);

    // Destroys the editor while the processor stays alive; shell is not used again until open()
    // sets it.
    opened.editor.reset();
    EXPECT_EQ (values(), before);

    // Creates a new editor from the same processor and points shell at it.
    opened.open();
    ko::tests::pumpMessages (150); // the views' and meters' first ticks
    EXPECT_EQ (values(), before);
    EXPECT_EQ (boundsOf (opened.shell->content), contentBefore);
    EXPECT_EQ (boundsOf (opened.shell->bottomBar), barBefore);
}

// Each instance is named after its plug-in, e.g.
// Plugins/EditorLayoutTest.PlacesEveryChildAsTheTableSays/KoDeEsser.
INSTANTIATE_TEST_SUITE_P (Plugins, EditorLayoutTest, ::testing::ValuesIn (layouts),
                          [] (const auto& test) { return test.param.name; });

} // namespace
