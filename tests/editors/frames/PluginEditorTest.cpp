// The plug-ins' editors as their processors open them: every child of the content area in one table
// (type, bounds, texts, parameter, tooltip), the hovered tooltips, the controls each adds to the
// footer, a closed and reopened editor, and every editor with a live signal in its meters and views,
// rendered at scales 1, 1.13 and 1.5 into build/screenshots for a look by eye, its displays' plain insides
// alike cached and painted plainly.

#include "CachedPaintingChecks.h"
#include "GuiTestSupport.h"
#include "LiveSignals.h"
#include "TestHelpers.h"
#include "gui/GainReductionMeter.h"
#include "gui/Knob.h"
#include "gui/LevelMeter.h"
#include "gui/RoundToggle.h"
#include "gui/SectionLabel.h"
#include "gui/Toggle.h"
#include "gui/TooltipLayer.h"
#include "gui/ValueChip.h"

#include "plugins/KoCompressor/Editor.h"
#include "plugins/KoDeEsser/Editor.h"
#include "plugins/KoEQ/Editor.h"
#include "plugins/KoEQ/EqCurveView.h"
#include "plugins/KoGate/Editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using ko::gui::Knob;
using ko::plugins::kocompressor::TransferCurveView;
using ko::plugins::koeq::EqCurveView;
using ko::plugins::kogate::GateActivityView;
using namespace ko::tests::gui;

// Checks each plug-in's editor, opened through its processor, against a table of its content-area
// children built with small helper functions and listed in the order the editor adds them. The
// EditorTest fixture makes a fresh processor and editor for each parameterised test; the tests
// compare types, bounds and tooltips, knob bindings, hovered tooltips, and a closed and reopened
// editor. Separate plain tests cover each plug-in's footer, where the extra controls live.
// playLive feeds a test signal block by block through the processor and ticks every display after
// each block. The live test then reads the meters, gain-reduction histories and gate activity and
// writes snapshots at three scales, and the last test compares cached and plain painting of the
// displays.
enum class Kind
{
    transferCurve,
    activityView,
    eqCurve,
    gainReduction,
    levelMeter,
    caption,
    knob
};

/** One child of an editor's content area, in the order the editor adds them. */
struct Child
{
    // Chooses expectKind's branch; a caption also changes what the hover test expects to find
    // under the pointer.
    Kind kind;
    // In content-area coordinates.
    juce::Rectangle<int> bounds;
    juce::String text;    // a meter's or caption's label, a knob's caption
    juce::String paramId; // knobs
    // Rows that are not knobs keep Large, which expectKind never reads for them.
    Knob::Size size = Knob::Size::Large;
    juce::String tooltip; // empty: none
    bool bipolar = false; // knobs: the value arc starts at twelve o'clock
};

// Builders for the table rows: each fills the fields its kind does not use with empty text and
// Large, so every row stays one call. view and meter default the tooltip to empty, which means
// none.
Child view (Kind kind, juce::Rectangle<int> bounds, juce::String tooltip = {})
{
    return { kind, bounds, {}, {}, Knob::Size::Large, std::move (tooltip) };
}

Child meter (juce::Rectangle<int> bounds, juce::String label, juce::String tooltip = {})
{
    return { Kind::levelMeter, bounds, std::move (label), {}, Knob::Size::Large, std::move (tooltip) };
}

Child caption (juce::Rectangle<int> bounds, juce::String text)
{
    return { Kind::caption, bounds, std::move (text), {}, Knob::Size::Large, {} };
}

// Takes paramId before label, the reverse of the struct's order, and swaps them into place; mixing
// up the two arguments would bind the wrong parameter or caption.
Child knob (juce::Rectangle<int> bounds, juce::String paramId, juce::String label, Knob::Size size,
            juce::String tooltip, bool bipolar = false)
{
    return { Kind::knob, bounds, std::move (label), std::move (paramId), size, std::move (tooltip), bipolar };
}

// Lets table rows say bipolar instead of a bare true.
constexpr bool bipolar = true;

// One parameterised case; the name serves both as the instance name and as part of the screenshot
// file name.
struct EditorLayout
{
    std::string name;
    // Called once per test by the fixture, so no state carries over between tests.
    std::function<std::unique_ptr<ko::core::ProcessorBase>()> makeProcessor;
    int width, height;
    // Compared by position with the content area's children, so their order must follow the order
    // the editor adds them.
    std::vector<Child> children;

    /** Parameters (in their own units) set for the live signal. */
    std::vector<std::pair<juce::String, float>> liveSettings;

    /** What plays through the editor for its live rendering. */
    ko::tests::LiveSignal liveSignal = ko::tests::drumHits;
};

// Lets gtest print a failing parameter as its plug-in name instead of raw bytes.
void PrintTo (const EditorLayout& layout, std::ostream* out)
{
    *out << layout.name;
}

// Turns a processor type into a plain function the table's std::function can hold.
template <typename Processor>
std::unique_ptr<ko::core::ProcessorBase> make()
{
    return std::make_unique<Processor>();
}

// Rows list only the content area; the footer's toggles and chip are checked by the plain tests
// further down. The trailing braces hold liveSettings, which is empty where the defaults already
// suit the signal, and KoDeEsser also replaces the default signal with sibilantVoice.
const EditorLayout editors[] = {
    { "KoCompressor",
      make<ko::plugins::kocompressor::Processor>,
      640,
      496,
      {
          view (Kind::transferCurve, { 12, 12, 224, 190 }),
          view (Kind::gainReduction, { 248, 12, 300, 190 }),
          meter ({ 556, 12, 36, 205 }, "in"),
          meter ({ 596, 12, 36, 205 }, "out"),
          caption ({ 12, 208, 304, 16 }, "compression"),
          caption ({ 324, 208, 224, 16 }, "timing / detector"),
          knob ({ 12, 228, 96, 140 }, "threshold", "threshold", Knob::Size::Large,
                "threshold: ab hier wird komprimiert, -60 bis 0 dB"),
          knob ({ 116, 228, 96, 140 }, "ratio", "ratio", Knob::Size::Large,
                "ratio: kompressionsverhaeltnis 1:1 bis 20:1"),
          knob ({ 220, 228, 96, 140 }, "makeup", "makeup", Knob::Size::Large, "makeup: pegelausgleich 0-24 dB"),
          knob ({ 324, 228, 96, 140 }, "attack", "attack", Knob::Size::Medium, "attack: ansprechzeit 0.1-100 ms"),
          knob ({ 428, 228, 96, 140 }, "release", "release", Knob::Size::Medium, "release: erholzeit 10-1000 ms"),
          knob ({ 532, 228, 96, 140 }, "scHpf", "sc filter", Knob::Size::Medium,
                "sc filter: sidechain-hochpass im detektor 20-500 Hz, 20 = aus"),
      },
      {} },
    { "KoGate",
      make<ko::plugins::kogate::Processor>,
      560,
      500,
      {
          view (Kind::activityView, { 16, 12, 412, 200 },
                "Gate-Aktivitaet: offen = hohe Flaeche, geschlossen = Linie unten"),
          meter ({ 448, 12, 44, 215 }, "in", "Eingangspegel (Klick: Clip-Anzeige zuruecksetzen)"),
          meter ({ 500, 12, 44, 215 }, "out", "Ausgangspegel (Klick: Clip-Anzeige zuruecksetzen)"),
          caption ({ 16, 233, 528, 16 }, "gate"),
          knob ({ 13, 254, 84, 140 }, "threshold", "threshold", Knob::Size::Large,
                "Threshold: Gate oeffnet ueber diesem Pegel (-80 bis 0 dB), schliesst 4 dB darunter"),
          knob ({ 103, 254, 84, 140 }, "attack", "attack", Knob::Size::Medium, "Attack: Oeffnungszeit 0.01-50 ms"),
          knob ({ 193, 254, 84, 140 }, "hold", "hold", Knob::Size::Medium,
                "Hold: Mindest-Offenzeit nach dem Oeffnen 0-500 ms"),
          knob ({ 283, 254, 84, 140 }, "release", "release", Knob::Size::Medium, "Release: Schliesszeit 5-2000 ms"),
          knob ({ 373, 254, 84, 140 }, "range", "range", Knob::Size::Medium,
                "Range: Absenkung bei geschlossenem Gate, -80 bis 0 dB (0 = keine Absenkung)"),
          knob ({ 463, 254, 84, 140 }, "scHpf", "sc filter", Knob::Size::Medium,
                "SC Filter: Highpass nur im Detektorpfad, 20-2000 Hz, ganz links = Off"),
      },
      // A drum gate's quick release, so that it closes between the hits.
      { { "release", 60.0f } } },
    { "KoDeEsser",
      make<ko::plugins::kodeesser::Processor>,
      560,
      480,
      {
          view (Kind::gainReduction, { 16, 12, 412, 200 }),
          meter ({ 444, 12, 44, 215 }, "in"),
          meter ({ 500, 12, 44, 215 }, "out"),
          caption ({ 16, 216, 412, 16 }, "de-esser"),
          knob ({ 96, 236, 96, 140 }, "freq", "freq", Knob::Size::Large, "Frequency: Split-Frequenz 2-12 kHz"),
          knob ({ 232, 236, 96, 140 }, "threshold", "threshold", Knob::Size::Large,
                "Threshold: ab hier wird das Hoehen-Band abgesenkt (-60 bis 0 dB)"),
          knob ({ 368, 236, 96, 140 }, "range", "range", Knob::Size::Large, "Range: maximale Absenkung 0-24 dB"),
      },
      {},
      ko::tests::sibilantVoice },
    { "KoEQ",
      make<ko::plugins::koeq::Processor>,
      640,
      496,
      {
          view (Kind::eqCurve, { 16, 12, 532, 200 }),
          meter ({ 556, 12, 36, 215 }, "in"),
          meter ({ 596, 12, 36, 215 }, "out"),
          caption ({ 16, 220, 532, 16 }, "equalizer"),
          knob ({ 60, 240, 96, 140 }, "hpf", "hpf", Knob::Size::Medium, "HPF: Hochpass 20-500 Hz, ganz links Off"),
          knob ({ 166, 240, 96, 140 }, "lowGain", "low", Knob::Size::Large, "Low: Low-Shelf 100 Hz, -12 bis +12 dB",
                bipolar),
          knob ({ 272, 240, 96, 140 }, "midGain", "mid", Knob::Size::Large, "Mid: Glockenfilter, -12 bis +12 dB",
                bipolar),
          knob ({ 378, 240, 96, 140 }, "midFreq", "mid freq", Knob::Size::Medium,
                "Mid Freq: Mittenfrequenz 200 Hz - 8 kHz"),
          knob ({ 484, 240, 96, 140 }, "highGain", "high", Knob::Size::Large, "High: High-Shelf 8 kHz, -12 bis +12 dB",
                bipolar),
      },
      // A curve with every filter at work, cutting only, so that the output stays below the input.
      { { "hpf", 60.0f }, { "lowGain", -4.0f }, { "midFreq", 700.0f }, { "midGain", -6.0f }, { "highGain", -3.0f } } },
};

/** A processor of the table's plug-in with its editor open, its files in a folder of the test's own. */
class EditorTest : public ::testing::TestWithParam<EditorLayout>
{
protected:
    // GetParam is usable in a parameterised fixture's constructor, so processor, editor and shell
    // are ready before each test body. Members initialise in declaration order: appData first,
    // then the processor, then the editor made from it.
    EditorTest()
        : processor (GetParam().makeProcessor())
        , editor (processor->createEditor())
        , shell (dynamic_cast<ko::gui::EditorShell*> (editor.get()))
    {
    }

    // Outlives the processor and editor, because members are destroyed in reverse order: editor
    // first, then processor, then appData.
    const ko::tests::ScopedAppData appData;
    std::unique_ptr<ko::core::ProcessorBase> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    // Null if the editor is not an EditorShell; only the placement test asserts this, and the
    // reopen test reassigns it.
    ko::gui::EditorShell* shell;
};

/** Sets a parameter to a normalised value as the host does. */
void setFromHost (ko::core::ProcessorBase& processor, const juce::String& id, float normalised)
{
    // id must name a parameter in the tree, because the lookup is dereferenced.
    processor.getStateManager().apvts.getParameter (id)->setValueNotifyingHost (normalised);
}

// Checks only what a child is; knob bindings are left to EachKnobFollowsItsOwnParameter and
// tooltips to the callers.
void expectKind (juce::Component& component, const Child& child)
{
    switch (child.kind)
    {
        case Kind::transferCurve:
            // The three view kinds are only type-checked here.
            EXPECT_NE (dynamic_cast<TransferCurveView*> (&component), nullptr);
            break;
        case Kind::activityView:
            EXPECT_NE (dynamic_cast<GateActivityView*> (&component), nullptr);
            break;
        case Kind::eqCurve:
            EXPECT_NE (dynamic_cast<EqCurveView*> (&component), nullptr);
            break;
        case Kind::gainReduction:
        {
            auto* gr = dynamic_cast<ko::gui::GainReductionMeter*> (&component);
            ASSERT_NE (gr, nullptr);
            EXPECT_EQ (gr->getRangeDb(), -24.0f);
            break;
        }
        case Kind::levelMeter:
        {
            auto* level = dynamic_cast<ko::gui::LevelMeter*> (&component);
            ASSERT_NE (level, nullptr);
            EXPECT_EQ (level->getLabel(), child.text);
            EXPECT_EQ (level->getNumChannels(), 2);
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
            EXPECT_FALSE (self || children) << "clicks pass through a caption";
            break;
        }
        case Kind::knob:
        {
            auto* knob = dynamic_cast<Knob*> (&component);
            ASSERT_NE (knob, nullptr);
            EXPECT_EQ (knob->getLabel(), child.text);
            EXPECT_EQ (knob->getSize(), child.size);
            EXPECT_EQ (knob->isBipolar(), child.bipolar);
            EXPECT_TRUE (knob->isEnabled()) << "bound to a parameter the tree holds";
            break;
        }
    }
}

TEST_P (EditorTest, PlacesEveryChildOfTheContentAreaAsTheTableSays)
{
    const auto& layout = GetParam();
    ASSERT_NE (shell, nullptr);
    EXPECT_EQ (shell->getWidth(), layout.width);
    EXPECT_EQ (shell->getHeight(), layout.height);

    // Held by value, this list keeps the children's order for indexing by row.
    const auto children = shell->content.getChildren();
    // A missing or extra child stops the test before any positional indexing.
    ASSERT_EQ (children.size(), static_cast<int> (layout.children.size()));

    for (size_t i = 0; i < layout.children.size(); ++i)
    {
        const auto& expected = layout.children[i];
        auto& child = *children[static_cast<int> (i)];
        // The index tells apart rows with empty text, such as the views.
        SCOPED_TRACE ("child " + std::to_string (i) + " " + expected.text.toStdString());

        expectKind (child, expected);
        EXPECT_EQ (child.getBounds(), expected.bounds);
        EXPECT_TRUE (child.isVisible());
        EXPECT_EQ (ko::gui::TooltipLayer::tooltipFor (child), expected.tooltip);
    }
}

TEST_P (EditorTest, EachKnobFollowsItsOwnParameter)
{
    const auto children = shell->content.getChildren();

    // Loops over the table with the same index as the children; the placement test proves that the
    // two line up.
    for (size_t i = 0; i < GetParam().children.size(); ++i)
    {
        const auto& expected = GetParam().children[i];

        if (expected.kind != Kind::knob)
            continue;

        SCOPED_TRACE (expected.paramId.toStdString());
        auto& parameter = *processor->getStateManager().apvts.getParameter (expected.paramId);
        // Relies on the row's child being a Knob, as the placement test checks.
        auto& slider = dynamic_cast<Knob*> (children[static_cast<int> (i)])->getSlider();

        // Each knob in turn to a value no other knob shows: only its own parameter moves it.
        const float normalised = 0.1f + 0.1f * static_cast<float> (i % 8);
        setFromHost (*processor, expected.paramId, normalised);
        // The tolerance scales with the parameter's full range; a range 60 units long gives 0.06
        // units.
        EXPECT_NEAR (slider.getValue(), parameter.convertFrom0to1 (normalised),
                     1.0e-3 * parameter.getNormalisableRange().getRange().getLength());

        // Set back to default before the next knob, so each knob is checked while only its own
        // parameter differs.
        setFromHost (*processor, expected.paramId, parameter.getDefaultValue());
    }
}

TEST_P (EditorTest, HoveringAChildShowsItsTooltipWordForWordOrNone)
{
    auto* tooltips = findDescendant<ko::gui::TooltipLayer> (*shell);
    ASSERT_NE (tooltips, nullptr);
    tooltips->helpMode = true; // every tooltip at once

    const auto children = shell->content.getChildren();

    for (size_t i = 0; i < GetParam().children.size(); ++i)
    {
        const auto& expected = GetParam().children[i];
        auto& child = *children[static_cast<int> (i)];

        // What the pointer enters at the child's middle: a knob's dial, a meter or view itself, and
        // through a caption the content area below it.
        auto* hovered = shell->content.getComponentAt (child.getBounds().getCentre());
        ASSERT_NE (hovered, nullptr);
        // True for every kind but caption: for a knob, the inner dial counts as inside the child,
        // while a caption ignores the mouse, so its centre must resolve to something other than
        // the caption or anything in it.
        EXPECT_EQ (hovered == &child || child.isParentOf (hovered), expected.kind != Kind::caption);
        SCOPED_TRACE (expected.text.toStdString() + " " + expected.tooltip.toStdString());

        // The event is placed at the hovered component's origin and sent straight to the shell's
        // mouseEnter.
        shell->mouseEnter (pressOn (*hovered, {}));

        if (expected.tooltip.isEmpty())
        {
            EXPECT_EQ (tooltips->target.get(), nullptr);
            // With no text to show, the layer keeps no target and only marks itself to hide.
            EXPECT_TRUE (tooltips->hidePending);
        }
        else
        {
            EXPECT_EQ (tooltips->target.get(), hovered);
            EXPECT_TRUE (tooltips->isVisible());
            EXPECT_EQ (tooltips->getShownText(), expected.tooltip);
        }

        // Leaving after each child makes the next hover start from no target.
        shell->mouseExit (pressOn (*hovered, {}));
    }
}

TEST (CompressorEditor, TheFooterHoldsTheAutoSwitchInTheMiddleAndTheMixChipOnTheRight)
{
    const ko::tests::ScopedAppData appData;
    ko::plugins::kocompressor::Processor processor;
    ko::plugins::kocompressor::Editor editor (processor);
    auto& bar = editor.bottomBar;

    // findDescendant returns the first Toggle found under the bar; the next line requires it to be
    // a direct child.
    auto* toggle = findDescendant<ko::gui::Toggle> (bar);
    ASSERT_NE (toggle, nullptr);
    EXPECT_EQ (toggle->getParentComponent(), &bar);
    EXPECT_TRUE (toggle->isVisible());
    // Centred in the editor's 640 pixel width: (640 − 76) / 2 = 282, which puts its middle at 320.
    EXPECT_EQ (toggle->getBounds(), juce::Rectangle<int> (282, 11, 76, 22));
    EXPECT_EQ (toggle->getButtonText(), "auto");
    EXPECT_EQ (ko::gui::TooltipLayer::tooltipFor (*toggle), "auto makeup: pegelausgleich automatisch");
    EXPECT_EQ (bar.extraControl, toggle);
    // The width the bar reserves equals the toggle's 76 pixels.
    EXPECT_EQ (bar.extraControlWidth, 76);

    // It switches "autoMakeup", and the parameter switches it.
    auto& autoMakeup = *processor.getStateManager().apvts.getParameter ("autoMakeup");
    // The parameter starts off, so one click must switch it on.
    ASSERT_EQ (autoMakeup.getValue(), 0.0f);
    clickCentreOf (*toggle);
    EXPECT_EQ (autoMakeup.getValue(), 1.0f);
    // The reverse direction: a host change must reach the toggle's state.
    setFromHost (processor, "autoMakeup", 0.0f);
    EXPECT_FALSE (toggle->getToggleState());

    auto* chip = findDescendant<ko::gui::ValueChip> (bar);
    ASSERT_NE (chip, nullptr);
    // Its right edge lies at 542 + 66 = 608.
    EXPECT_EQ (chip->getBounds(), juce::Rectangle<int> (542, 11, 66, 22));
    EXPECT_EQ (ko::gui::TooltipLayer::tooltipFor (*chip), "mix: parallel-compression 0-100 %");

    // A double-click on it sets "mix" back to its default.
    auto& mix = *processor.getStateManager().apvts.getParameter ("mix");
    // A normalised 0.4 moves mix away from its default, so the reset can be seen.
    setFromHost (processor, "mix", 0.4f);
    // The event is placed at the chip's centre and delivered to mouseDoubleClick directly.
    chip->mouseDoubleClick (pressOn (*chip, chip->getLocalBounds().getCentre().toFloat()));
    EXPECT_EQ (mix.getValue(), mix.getDefaultValue());

    // Its caption "mix" is drawn just left of it.
    const auto image = snapshotOf (bar);
    // Classifies the pixels in the strip from x 500 to 542, just left of the chip, as text colour,
    // bar background, or other.
    const auto ink = textOverFill (image, { 500, 8, 42, 28 }, editor.theme.barBackground, editor.theme.textSecondary);
    EXPECT_GT (ink.textPixels, 10);
    EXPECT_EQ (ink.otherPixels, 0);
    // The caption's ink must end between 530 and 542: no more than 12 pixels left of the chip, and
    // never under it.
    EXPECT_GE (ink.ink.getRight(), 530);
    EXPECT_LE (ink.ink.getRight(), 542);
}

TEST (DeEsserEditor, TheFooterHoldsTheListenSwitchInTheMiddle)
{
    const ko::tests::ScopedAppData appData;
    ko::plugins::kodeesser::Processor processor;
    ko::plugins::kodeesser::Editor editor (processor);
    auto& bar = editor.bottomBar;

    auto* toggle = findDescendant<ko::gui::Toggle> (bar);
    ASSERT_NE (toggle, nullptr);
    EXPECT_EQ (toggle->getParentComponent(), &bar);
    EXPECT_TRUE (toggle->isVisible());
    // (560 − 90) / 2 = 235 centres the 90 pixel switch in the 560 pixel editor.
    EXPECT_EQ (toggle->getBounds(), juce::Rectangle<int> (235, 11, 90, 22));
    EXPECT_EQ (toggle->getButtonText(), "listen");
    EXPECT_EQ (ko::gui::TooltipLayer::tooltipFor (*toggle), "Listen: nur das bearbeitete Hoehen-Band abhoeren");
    EXPECT_EQ (bar.extraControl, toggle);
    EXPECT_EQ (bar.extraControlWidth, 90);
    // The de-esser has no mix chip.
    EXPECT_EQ (findDescendant<ko::gui::ValueChip> (bar), nullptr);

    // It switches "listen", and the parameter switches it.
    auto& listen = *processor.getStateManager().apvts.getParameter ("listen");
    ASSERT_EQ (listen.getValue(), 0.0f);
    clickCentreOf (*toggle);
    EXPECT_EQ (listen.getValue(), 1.0f);
    setFromHost (processor, "listen", 0.0f);
    EXPECT_FALSE (toggle->getToggleState());
}

// Each instantiation has its own scope, so each editor and its files are gone before the next
// call.
template <typename Processor, typename Editor>
void expectOnlyTheBypassSwitchInTheFooter()
{
    const ko::tests::ScopedAppData appData;
    Processor processor;
    Editor editor (processor);
    auto& bar = editor.bottomBar;

    EXPECT_EQ (bar.extraControl, nullptr);
    // The bar's only child must be the bypass switch, a RoundToggle.
    ASSERT_EQ (bar.getNumChildComponents(), 1);
    EXPECT_NE (dynamic_cast<ko::gui::RoundToggle*> (bar.getChildComponent (0)), nullptr);
}

TEST (GateAndEqEditors, TheFooterHoldsOnlyTheBypassSwitch)
{
    expectOnlyTheBypassSwitchInTheFooter<ko::plugins::kogate::Processor, ko::plugins::kogate::Editor>();
    expectOnlyTheBypassSwitchInTheFooter<ko::plugins::koeq::Processor, ko::plugins::koeq::Editor>();
}

TEST_P (EditorTest, ReopensWithTheSameLayoutAndLeavesTheParametersAlone)
{
    // A normalised 0.3 for all parameters gives a non-default state, so any reset during close or
    // reopen would show.
    for (auto* parameter : processor->getParameters())
        parameter->setValueNotifyingHost (0.3f);

    const auto values = [&]
    {
        std::vector<float> v;
        for (auto* parameter : processor->getParameters())
            v.push_back (parameter->getValue());
        return v;
    };
    // Direct children only, in child order.
    const auto boundsOf = [] (juce::Component& parent)
    {
        std::vector<juce::Rectangle<int>> bounds;
        for (auto* child : parent.getChildren())
            bounds.push_back (child->getBounds());
        return bounds;
    };
    const auto before = values();
    const auto contentBefore = boundsOf (shell->content);
    const auto barBefore = boundsOf (shell->bottomBar);

    // Destroys the editor while the processor stays alive; shell is not touched again until it is
    // reassigned below.
    editor.reset();
    EXPECT_EQ (values(), before);

    editor.reset (processor->createEditor());
    // The old shell pointed into the destroyed editor, so it is taken again from the new one.
    shell = dynamic_cast<ko::gui::EditorShell*> (editor.get());
    ASSERT_NE (shell, nullptr);
    ko::tests::pumpMessages (150); // the views' and meters' first ticks
    EXPECT_EQ (values(), before);
    EXPECT_EQ (boundsOf (shell->content), contentBefore);
    EXPECT_EQ (boundsOf (shell->bottomBar), barBefore);
}

//==============================================================================
/** Plays the signal (drum hits near -6 dBFS lie above the compressor's default threshold and the
    gate's, the voice's sibilants above the de-esser's) through the processor as a host would, 33 ms at
    a time, and ticks every meter and view of the content after each stretch with the stretch's end as
    their time. Returns the largest input magnitude. */
float playLive (ko::core::ProcessorBase& processor, juce::Component& content, ko::tests::LiveSignal signal,
                double seconds)
{
    // 1584 samples at 48 kHz are exactly 33 ms, so one block matches one display tick.
    constexpr double sampleRate = 48000.0;
    constexpr int samplesPerTick = 1584; // 33 ms
    // The block size passed here equals the size of every block processed afterwards.
    processor.prepareToPlay (sampleRate, samplesPerTick);

    juce::AudioBuffer<float> block (2, samplesPerTick);
    juce::MidiBuffer midi;
    // Display time starts at the real clock but then advances by exactly 33 ms per block, however
    // long processing takes.
    double now = juce::Time::getMillisecondCounterHiRes();
    float peak = 0.0f;
    // A running sample count keeps the signal's time continuous across blocks: block n starts at n
    // × 1584 / 48000 seconds.
    int64_t sample = 0;

    // Only whole blocks are played: 4.066 / 0.033 ≈ 123.2 gives 123 blocks, or 4.059 seconds of
    // signal.
    for (int tick = 0; tick < static_cast<int> (seconds / 0.033); ++tick)
    {
        for (int i = 0; i < samplesPerTick; ++i, ++sample)
        {
            const auto [left, right] = signal (static_cast<double> (sample) / sampleRate);
            block.setSample (0, i, left);
            block.setSample (1, i, right);
            // The peak comes from the input samples, before processBlock overwrites the block.
            peak = std::max ({ peak, std::abs (left), std::abs (right) });
        }

        // The buffer is processed in place, and the next pass refills every sample, so no output
        // carries into the next input.
        processor.processBlock (block, midi);
        now += 33.0;

        // Only direct children of the content area are updated. The meters and the gate view tick
        // with the block's end time, the two curve views only poll their parameters, and captions
        // and knobs match no cast and are skipped.
        for (auto* child : content.getChildren())
        {
            if (auto* level = dynamic_cast<ko::gui::LevelMeter*> (child))
                level->tick (now);
            else if (auto* gr = dynamic_cast<ko::gui::GainReductionMeter*> (child))
                gr->tick (now);
            else if (auto* activity = dynamic_cast<GateActivityView*> (child))
                activity->tick (now);
            else if (auto* curve = dynamic_cast<TransferCurveView*> (child))
                curve->poll();
            else if (auto* response = dynamic_cast<EqCurveView*> (child))
                response->poll();
        }
    }

    return peak;
}

// Keeps the content area's order, so the two level meters come back input first, as in the tables.
template <typename Widget>
std::vector<Widget*> childrenOfType (juce::Component& parent)
{
    std::vector<Widget*> found;

    for (auto* child : parent.getChildren())
        if (auto* widget = dynamic_cast<Widget*> (child))
            found.push_back (widget);

    return found;
}

/** Sets the table's live settings and plays its signal through the editor: four seconds fill the views'
    histories, and the last stretch ends 66 ms into a hit or a sibilant. Returns the largest input magnitude. */
float playTheLiveSignal (const EditorLayout& layout, ko::core::ProcessorBase& processor, ko::gui::EditorShell& shell)
{
    // Settings are in parameter units and are converted to normalised through each parameter's
    // range, e.g. KoGate's release of 60 ms.
    for (const auto& [id, value] : layout.liveSettings)
    {
        auto& parameter = *processor.getStateManager().apvts.getParameter (id);
        setFromHost (processor, id, parameter.convertTo0to1 (value));
    }

    return playLive (processor, shell.content, layout.liveSignal, 4.066);
}

/** Sizes the editor's window to the scale of its base size, as the corner grip or the host does. */
void scaleTo (ko::gui::EditorShell& shell, const EditorLayout& layout, float scale)
{
    // Rounds to whole pixels: KoCompressor's 640 × 496 becomes 723 × 560 at 1.13 and 960 × 744 at
    // 1.5.
    shell.setSize (juce::roundToInt (static_cast<float> (layout.width) * scale),
                   juce::roundToInt (static_cast<float> (layout.height) * scale));
}

TEST_P (EditorTest, MetersAndViewsShowALiveSignalRenderedAtScales1And113And15)
{
    const auto& layout = GetParam();
    const float inputPeak = playTheLiveSignal (layout, *processor, *shell);

    const auto meters = childrenOfType<ko::gui::LevelMeter> (shell->content);
    ASSERT_EQ (meters.size(), 2u);
    // meters[0] is "in" and meters[1] is "out", following the table order; only channel 0 is read.
    const auto& input = meters[0]->getChannelDisplay (0);
    const auto& output = meters[1]->getChannelDisplay (0);
    // The input meter's hold must equal the largest input magnitude converted to dB, within 0.05
    // dB.
    EXPECT_NEAR (input.holdDb, juce::Decibels::gainToDecibels (inputPeak), 0.05f) << "the input meter holds the peak";
    EXPECT_GT (input.peakDb, -30.0f) << "the signal is sounding";
    EXPECT_GT (output.holdDb, -30.0f);
    EXPECT_LE (output.holdDb, input.holdDb + 0.05f);

    // Only KoCompressor and KoDeEsser have a gain-reduction meter, so this loop runs zero times
    // for the other two.
    for (auto* gr : childrenOfType<ko::gui::GainReductionMeter> (shell->content))
    {
        // Starting at 0 dB, the minimum over the whole history is the deepest reduction the meter
        // shows.
        float deepest = 0.0f;
        for (int j = 0; j < ko::gui::GainReductionMeter::Display::historySize; ++j)
            deepest = std::min (deepest, gr->getDisplay().historyAt (j));

        EXPECT_LT (deepest, -3.0f) << "the loud parts are reduced";
        EXPECT_LT (gr->getDisplay().displayDb, -1.0f);
    }

    // Only KoGate has an activity view.
    for (auto* activity : childrenOfType<GateActivityView> (shell->content))
    {
        const auto& history = activity->getHistory();
        int open = 0, closed = 0;

        for (int j = 0; j < ko::plugins::kogate::ActivityHistory::size; ++j)
        {
            // An entry above 0.99 counts as open and one below 0.05 as closed; values in between
            // count as neither.
            open += history.entry (j) > 0.99f ? 1 : 0;
            closed += history.entry (j) < 0.05f ? 1 : 0;
        }

        EXPECT_GT (open, 20) << "the gate opens on the hits";
        EXPECT_GT (closed, 20) << "and closes between them";
    }

    // The scales are applied to the same shell in turn, and each snapshot follows the resize just
    // made.
    for (const float scale : { 1.0f, 1.13f, 1.5f })
    {
        scaleTo (*shell, layout, scale);
        // A snapshot at scale factor 1.0 of the resized shell, so the image has the window's pixel
        // size.
        const auto image = shell->createComponentSnapshot (shell->getLocalBounds(), true, 1.0f);
        // The file name joins the plug-in's name with scaleSuffix's text for the scale.
        EXPECT_TRUE (writeScreenshot (image, "editor-" + juce::String (layout.name) + "-" + scaleSuffix (scale)));
    }
}

// At most of the sizes the corner grip gives, the displays lie between physical pixels: each blits its layer on
// the nearest pixel and fills its plain inside there too, with no seam between the two (down the left side of
// the gate's plot, say).
TEST_P (EditorTest, TheDisplaysPlainInsidesLookAsTheirPlainPaintingAtScales113And15)
{
    const auto& layout = GetParam();
    // Fills the displays' histories first, so their insides hold drawn content.
    playTheLiveSignal (layout, *processor, *shell);

    std::vector<juce::Component*> displays;
    // Only gain-reduction meters and gate activity views are compared; KoEQ has neither, so for it
    // only the snapshots run.
    for (auto* child : shell->content.getChildren())
        if (dynamic_cast<ko::gui::GainReductionMeter*> (child) != nullptr ||
            dynamic_cast<GateActivityView*> (child) != nullptr)
            displays.push_back (child);

    for (const float scale : { 1.13f, 1.5f })
    {
        scaleTo (*shell, layout, scale);
        const auto snapshot = [this] { return shell->createComponentSnapshot (shell->getLocalBounds(), true, 1.0f); };
        // The first snapshot after a resize builds the cached layers at the new scale; only the
        // second one, drawn from that cache, is compared.
        snapshot(); // the layers at this scale
        const auto painted = snapshot();
        const auto live = [&]
        {
            // While this object lives, the layers paint directly; it ends when the lambda returns,
            // so later snapshots use the cache again.
            const ko::gui::CachedLayer::ScopedLivePainting plainly;
            return snapshot();
        }();

        for (auto* display : displays)
        {
            // The display's area in shell coordinates; its width over the display's own width is
            // passed on as the scale the display is drawn at.
            const auto panel = shell->getLocalArea (display, display->getLocalBounds().toFloat());
            // Only the plain inside, found by the theme's display background colour, must match
            // between the cached and the plain painting.
            EXPECT_TRUE (plainInsidesMatch (painted, live, panel,
                                            panel.getWidth() / static_cast<float> (display->getWidth()),
                                            shell->theme.displayBackground))
                << "scale " << scale << ", display at " << display->getBounds().toString();
        }
    }
}

// Each instance is named after its plug-in, e.g.
// Plugins/EditorTest.EachKnobFollowsItsOwnParameter/KoGate.
INSTANTIATE_TEST_SUITE_P (Plugins, EditorTest, ::testing::ValuesIn (editors),
                          [] (const auto& test) { return test.param.name; });

} // namespace
