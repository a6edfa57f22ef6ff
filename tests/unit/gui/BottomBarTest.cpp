/*
 * Tests the footer bar in three ways. The pure layOut function places the bypass and delta
 * switches, the value chips with their captions, and an optional extra control for a given bar
 * width. The signature function places the logo and version text. The live component binds its
 * switches from a processor's parameter tree and adds chips only for parameters that exist. Layout
 * checks compare exact rectangles, component checks read child bounds and tooltips, and the
 * drawing check probes pixels of a snapshot and saves a screenshot.
 */
#include "gui/BottomBar.h"

#include "GuiTestSupport.h"
#include "TestHelpers.h"
#include "TestProcessor.h"
#include "gui/TooltipLayer.h"
#include "gui/ko_Typography.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace
{
using ko::gui::BottomBar;
using Rect = juce::Rectangle<int>;

// One theme shared by the component tests and by the pixel checks that read its colours.
const ko::gui::Theme theme { juce::Colour (0xFFC98418) };

// Measures a caption in the 12-pt display font, as the bar draws it, so the expected caption boxes
// follow the font actually present.
float labelWidth (const juce::String& label)
{
    return ko::gui::displayFont (12.0f).getStringWidthFloat (label);
}

/** A processor whose tree also has a "delta" switch. */
class DeltaProcessor : public ko::core::ProcessorBase
{
public:
    // The layout holds only the boolean "delta" parameter, so a bar built on this processor finds
    // delta in its tree.
    DeltaProcessor()
        : ProcessorBase ({ "KoDeltaTest", "2.3.4", 2, false }, layout(), { { "Default", {} } })
    {
    }

    // No editor and no audio work: only the parameter tree matters to these tests.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>&) override {}

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout parameters;
        parameters.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "delta", 1 }, "Delta", false));
        return parameters;
    }
};

// One footer to lay out: the inputs (bar width, delta present, caption labels, extra control
// width) and the expected rectangles. An empty optional means that slot is absent.
struct LayoutCase
{
    const char* what;
    int width;
    bool hasDelta;
    std::vector<juce::String> labels;
    std::optional<int> extraWidth;
    Rect bypass;
    std::optional<Rect> delta;
    std::vector<Rect> chips;
    std::optional<Rect> extra;
};

TEST (BottomBar, LaysOutEachPlugInsFooter)
{
    // The extra control is centred: (640 - 76) / 2 = 282 and (560 - 90) / 2 = 235. An extra width
    // of 0 gets 130 px at 640 and 100 px at 400, still centred. Delta sits at 50 = 14 + 28 + 8,
    // and the rightmost chip ends 32 px from the edge: 640 - 542 - 66 = 32.
    const LayoutCase cases[] = {
        { "compressor: mix chip, auto-makeup toggle",
          640,
          false,
          { "mix" },
          76,
          { 14, 8, 28, 28 },
          {},
          { { 542, 11, 66, 22 } },
          Rect (282, 11, 76, 22) },
        { "gate: bypass only", 560, false, {}, {}, { 14, 8, 28, 28 }, {}, {}, {} },
        { "de-esser: listen toggle", 560, false, {}, 90, { 14, 8, 28, 28 }, {}, {}, Rect (235, 11, 90, 22) },
        { "equaliser: bypass only", 640, false, {}, {}, { 14, 8, 28, 28 }, {}, {}, {} },
        { "a tree with delta", 640, true, {}, {}, { 14, 8, 28, 28 }, Rect (50, 8, 28, 28), {}, {} },
        { "extra control of width 0", 640, false, {}, 0, { 14, 8, 28, 28 }, {}, {}, Rect (255, 11, 130, 22) },
        { "extra control of width 0, narrow bar",
          400,
          false,
          {},
          0,
          { 14, 8, 28, 28 },
          {},
          {},
          Rect (150, 11, 100, 22) },
        { "no room at all",
          20,
          true,
          { "mix" },
          76,
          { 0, 8, 28, 28 },
          Rect (0, 8, 28, 28),
          { { -19, 11, 66, 22 } },
          Rect (-28, 11, 76, 22) },
    };

    // Caption widths are measured first, because layOut takes widths rather than strings.
    for (const auto& c : cases)
    {
        std::vector<float> widths;
        for (const auto& label : c.labels)
            widths.push_back (labelWidth (label));

        // Every case uses a bar 44 px high.
        const auto layout = BottomBar::layOut (c.width, 44, c.hasDelta, widths, c.extraWidth);
        EXPECT_EQ (layout.bypass, c.bypass) << c.what;
        EXPECT_EQ (layout.delta, c.delta) << c.what;
        EXPECT_EQ (layout.extra, c.extra) << c.what;
        // Stops this case before indexing if the chip count differs.
        ASSERT_EQ (layout.chips.size(), c.chips.size()) << c.what;

        for (std::size_t i = 0; i < c.chips.size(); ++i)
        {
            EXPECT_EQ (layout.chips[i].first, c.chips[i]) << c.what;

            // Each caption box ends where its chip begins and is the caption's width plus 8, rounded up.
            if (c.width >= 200)
            {
                EXPECT_EQ (layout.chips[i].second.getRight(), c.chips[i].getX()) << c.what;
                EXPECT_EQ (layout.chips[i].second.getWidth(), static_cast<int> (std::ceil (widths[i])) + 8) << c.what;
                EXPECT_EQ (layout.chips[i].second.getY(), 8) << c.what;
                EXPECT_EQ (layout.chips[i].second.getHeight(), 28) << c.what;
            }
        }
    }
}

TEST (BottomBar, ChipsFillFromTheRightInTheOrderTheyWereAdded)
{
    // Caption widths round up and gain 8: 20.2 gives 29, and 31.0 gives 39.
    const std::vector<float> widths { 20.2f, 31.0f };
    const auto layout = BottomBar::layOut (640, 44, false, widths, std::nullopt);
    ASSERT_EQ (layout.chips.size(), 2u);

    const auto& [chipA, labelA] = layout.chips[0];
    const auto& [chipB, labelB] = layout.chips[1];

    // The last one added sits rightmost, 32 px from the bar's right edge.
    EXPECT_EQ (chipB, Rect (542, 11, 66, 22));
    // The caption box is 31 + 8 = 39 wide and ends where the chip begins.
    EXPECT_EQ (labelB, Rect (542 - 39, 8, 39, 28));

    // The first one 10 px left of the second one's caption.
    EXPECT_EQ (chipA.getRight(), labelB.getX() - 10);
    // 20.2 rounds up to 21, and 21 + 8 = 29.
    EXPECT_EQ (labelA, Rect (chipA.getX() - 29, 8, 29, 28));
}

TEST (BottomBar, VersionFollowsTheLogoOrTakesItsPlace)
{
    // A blank image the size of the embedded logo, so the measured geometry matches the real one.
    const juce::Image logo (juce::Image::ARGB, 1489, 386, true);
    const auto withLogo = BottomBar::signature (logo, 44, false, "1.0.0");
    ASSERT_TRUE (withLogo.logo.has_value());
    // Logo height 15 is centred on the 44-px bar: (44 - 15) / 2 = 14.5. Its width keeps the aspect
    // ratio: 15 × 1489 / 386 ≈ 57.86. It starts at 54, which is 12 px past the bypass switch's
    // right edge at 42.
    EXPECT_FLOAT_EQ (withLogo.logo->getX(), 54.0f);
    EXPECT_FLOAT_EQ (withLogo.logo->getY(), 14.5f);
    EXPECT_NEAR (withLogo.logo->getWidth(), 57.86f, 0.005f);
    EXPECT_FLOAT_EQ (withLogo.logo->getHeight(), 15.0f);
    // The version text starts past the logo's right edge, which is about 111.9.
    EXPECT_EQ (withLogo.textX, 119);
    EXPECT_EQ (withLogo.text, "v1.0.0");

    const auto withDelta = BottomBar::signature (logo, 44, true, "1.0.0");
    // With delta, everything shifts right by 36, the delta switch's offset: 54 → 90 and 119 → 155.
    EXPECT_FLOAT_EQ (withDelta.logo->getX(), 90.0f);
    EXPECT_EQ (withDelta.textX, 155);

    // An invalid image means no logo, and the text takes the logo's place at 54 with a name
    // prefix.
    const auto withoutLogo = BottomBar::signature (juce::Image(), 44, false, "1.0.0");
    EXPECT_FALSE (withoutLogo.logo.has_value());
    EXPECT_EQ (withoutLogo.textX, 54);
    EXPECT_EQ (withoutLogo.text, "de zarir  -  v1.0.0");

    const auto withoutLogoWithDelta = BottomBar::signature (juce::Image(), 44, true, "2.3.4");
    EXPECT_EQ (withoutLogoWithDelta.textX, 90);
    EXPECT_EQ (withoutLogoWithDelta.text, "de zarir  -  v2.3.4");

    // The module carries the logo, and it is the one measured above.
    const auto embedded = BottomBar::embeddedLogo();
    ASSERT_TRUE (embedded.isValid());
    EXPECT_EQ (embedded.getBounds(), logo.getBounds());
}

TEST (BottomBar, BindsItsSwitchesAndAddsOnlyChipsTheTreeHas)
{
    // The test processor has no "delta" parameter, so only the bypass switch is created.
    ko::tests::TestProcessor processor;
    BottomBar bar (processor, theme);
    bar.setBounds (0, 0, 640, 44);

    // Bypass only: the test processor has no "delta".
    ASSERT_EQ (bar.getNumChildComponents(), 1);
    auto* bypass = bar.getChildComponent (0);
    EXPECT_EQ (bypass->getBounds(), Rect (14, 8, 28, 28));
    EXPECT_EQ (ko::gui::TooltipLayer::tooltipFor (*bypass), "bypass: plugin klanglos durchschleifen");
    EXPECT_TRUE (bypass->isEnabled());

    // An id missing from the tree adds no chip, and the child count stays at 1.
    bar.addValueChip ("gain", "noSuchParameter", "nichts");
    EXPECT_EQ (bar.getNumChildComponents(), 1);

    bar.addValueChip ("mix", "mix", "mix: parallel-compression 0-100 %");
    ASSERT_EQ (bar.getNumChildComponents(), 2);
    auto* chip = bar.getChildComponent (1);
    EXPECT_EQ (chip->getBounds(), Rect (542, 11, 66, 22));
    EXPECT_EQ (ko::gui::TooltipLayer::tooltipFor (*chip), "mix: parallel-compression 0-100 %");

    // The extra control is set through public fields, and resized must run to place it. (640 - 90)
    // / 2 = 275.
    juce::TextButton listen ("listen");
    bar.extraControl = &listen;
    bar.extraControlWidth = 90;
    bar.addAndMakeVisible (listen);
    bar.resized();
    EXPECT_EQ (listen.getBounds(), Rect (275, 11, 90, 22));
    bar.removeChildComponent (&listen);

    DeltaProcessor withDelta;
    BottomBar deltaBar (withDelta, theme);
    deltaBar.setBounds (0, 0, 640, 44);
    // With delta in the tree, the bar has two children, and the second is the delta switch at 50.
    ASSERT_EQ (deltaBar.getNumChildComponents(), 2);
    EXPECT_EQ (deltaBar.getChildComponent (1)->getBounds(), Rect (50, 8, 28, 28));
    EXPECT_EQ (ko::gui::TooltipLayer::tooltipFor (*deltaBar.getChildComponent (1)),
               "delta: nur den bearbeiteten Anteil hoeren");
}

TEST (BottomBar, DrawsTheVersionAfterTheLogoAndTheCaptionsBesideTheirChips)
{
    ko::tests::TestProcessor processor;
    BottomBar bar (processor, theme);
    bar.setBounds (0, 0, 640, 44);
    bar.addValueChip ("mix", "mix", {});

    // Paints the bar offscreen, so its pixels can be probed.
    const auto image = ko::tests::gui::snapshotOf (bar);

    // The top rule, then the bar's ground.
    EXPECT_TRUE (ko::tests::gui::pixelIs (image, 320, 0, theme.stroke));
    // Row 0 is the top rule. Row 30 lies in the plain ground, below the switches' and chips'
    // content.
    EXPECT_TRUE (ko::tests::gui::pixelIs (image, 320, 30, theme.barBackground));

    // Version text from x 119 in the disabled text colour, nothing of it before.
    const auto version =
        ko::tests::gui::textOverFill (image, { 119, 1, 150, 43 }, theme.barBackground, theme.textDisabled);
    EXPECT_GT (version.textPixels, 20);
    EXPECT_EQ (version.otherPixels, 0);
    // The ink starts within 2 px of 119, so the text does begin at its laid-out x.
    EXPECT_LE (version.ink.getX(), 121);

    // The logo, faded, between the switch and the text.
    EXPECT_GT (ko::tests::gui::countPixelsNear (image, theme.barBackground, 2, { 54, 15, 57, 14 }), 0);
    // Over the logo area, some pixels stay near the ground colour and some do not, which shows a
    // faded logo rather than a blank one or a solid block.
    EXPECT_LT (ko::tests::gui::countPixelsNear (image, theme.barBackground, 2, { 54, 15, 57, 14 }), 57 * 14);

    // "mix", right-aligned against its chip in the secondary text colour.
    const float captionWidth = labelWidth ("mix");
    // The same caption box that layOut makes: ceil(width) + 8 wide, ending at the chip's left edge
    // at 542.
    const Rect captionBox (542 - static_cast<int> (std::ceil (captionWidth)) - 8, 8,
                           static_cast<int> (std::ceil (captionWidth)) + 8, 28);
    const auto caption = ko::tests::gui::textOverFill (image, captionBox, theme.barBackground, theme.textSecondary);
    EXPECT_GT (caption.textPixels, 10);
    // Ink reaching 538 or further, within 4 px of the chip, shows that the caption is
    // right-aligned.
    EXPECT_GE (caption.ink.getRight(), 538);

    ko::tests::gui::writeScreenshot (image, "bottom-bar");
}

} // namespace
