/*
 * Checks SectionLabel's two static sizing rules as plain numbers, then paints labels and checks
 * their pixels against those same numbers. The drawing tests call ruleLengthFor to predict where
 * each rule ends, so changing that formula moves the expectations and the painted image together.
 */
#include "gui/SectionLabel.h"
#include "gui/TextWidth.h"
#include "gui/ko_Typography.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using ko::gui::SectionLabel;
using ko::gui::Theme;
using namespace ko::tests::gui;

const Theme theme (juce::Colour (0xFF0F7F8C));

TEST (SectionLabel, FontHeightIsMostOfTheLabelUpTo12AndAHalf)
{
    // The expected values fit 85 % of the label height capped at 12.5: 16 would give 13.6 before
    // the cap, and 10 gives 8.5.
    EXPECT_FLOAT_EQ (SectionLabel::fontHeightFor (16.0f), 12.5f); // not 13.6
    EXPECT_FLOAT_EQ (SectionLabel::fontHeightFor (10.0f), 8.5f);
    EXPECT_FLOAT_EQ (SectionLabel::fontHeightFor (0.0f), 0.0f);
}

TEST (SectionLabel, RulesRunFromTheEdgesTo4PixelsShortOfTheTextBlock)
{
    const struct
    {
        float width, textWidth, rule;
    } cases[] {
        { 200.0f, 40.3f, 67.5f }, // text block ceil(40.3) + 16 = 57
        { 200.0f, 41.0f, 67.5f }, { 304.0f, 60.0f, 110.0f },
        { 100.0f, 200.0f, 8.0f }, // the block is capped at the width less 24
        { 30.0f, 10.0f, 8.0f },   { 10.0f, 40.0f, 8.0f },
    };

    // Each expected rule is half of what is left beside the text block, less 4. For example, 200
    // wide with 40.3 of text gives a block of 57, so (200 − 57) / 2 − 4 = 67.5. Once the block is
    // capped at width − 24, the rule is 12 − 4 = 8 at any width, as the last three cases show.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (SectionLabel::ruleLengthFor (c.width, c.textWidth), c.rule) << c.width << ", " << c.textWidth;

    EXPECT_FLOAT_EQ (SectionLabel::ruleLengthFor (200.0f, std::nanf ("")), 0.0f)
        << "no rules around an unmeasured text";
}

TEST (SectionLabel, DrawsTheCaptionCentredBetweenTwoRulesAndLetsClicksThrough)
{
    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    SectionLabel label ("compression", theme);
    label.setBounds (0, 0, 304, 16);
    EXPECT_EQ (label.getText(), "compression");

    // Both flags start true, so a false reading can only come from the call.
    bool selfClicks = true, childClicks = true;
    label.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);
    EXPECT_FALSE (childClicks);

    const auto image = snapshotOf (label);
    EXPECT_TRUE (
        writeScreenshot (label.createComponentSnapshot (label.getLocalBounds(), true, 2.0f), "section-label@2x"));

    // 12.5 is what fontHeightFor gives for the label's 16-pixel height.
    const auto width = ko::gui::textWidth (ko::gui::displayFont (12.5f), "compression");
    const auto rule = SectionLabel::ruleLengthFor (304.0f, width);
    ASSERT_GT (rule, 100.0f);

    // Each rule fills row 8 from its edge; the pixels past its end and the rows around it stay clear.
    const auto ruleEnd = static_cast<int> (std::floor (rule));
    EXPECT_EQ (countPixelsNear (image, theme.stroke, 1, { 0, 8, ruleEnd, 1 }), ruleEnd);
    EXPECT_EQ (countPixelsNear (image, theme.stroke, 1, { 304 - ruleEnd, 8, ruleEnd, 1 }), ruleEnd);
    // Column ruleEnd itself is skipped because a fractional rule end can leave it partly covered.
    // The right rule starts at 304 − ruleEnd, so 302 − ruleEnd is the first column clear of its
    // partial pixel.
    EXPECT_EQ (image.getPixelAt (ruleEnd + 1, 8).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (302 - ruleEnd, 8).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (20, 7).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (20, 9).getAlpha(), 0);

    // The text lies between the rules, centred.
    const auto text = textOverFill (image, { ruleEnd + 2, 0, 300 - 2 * ruleEnd, 16 }, juce::Colours::transparentBlack,
                                    theme.textSecondary);
    EXPECT_GT (text.textPixels, 40);
    EXPECT_NEAR (text.ink.getCentreX(), 152, 2);
    EXPECT_NEAR (text.ink.getWidth(), width, 3.0f);
}

TEST (SectionLabel, ATooLongCaptionIsCutWithAnEllipsisBetweenShortRules)
{
    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    SectionLabel label ("timing / detector and everything else", theme);
    label.setBounds (0, 0, 80, 16);

    const auto image = snapshotOf (label);
    // At 80 wide the caption overflows the 56-pixel cap, so each rule comes to 8 pixels: columns
    // 0–7 and 72–79 of row 8.
    EXPECT_EQ (countPixelsNear (image, theme.stroke, 1, { 0, 8, 8, 1 }), 8);
    EXPECT_EQ (countPixelsNear (image, theme.stroke, 1, { 72, 8, 8, 1 }), 8);

    const auto text =
        textOverFill (image, label.getLocalBounds(), juce::Colours::transparentBlack, theme.textSecondary);
    EXPECT_GT (text.textPixels, 20);
    EXPECT_LE (text.ink.getRight(), 80);
}

} // namespace
