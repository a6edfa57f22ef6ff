// The bold title text keeps the embedded family at its bold weight. Built into the Linux tests and,
// because JUCE draws memory fonts through GDI there, into the Windows tests run under Wine.

#include "gui/ko_Typography.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The font files' advance widths of the title text, summed, in units of which one line (ascent plus
// descent, the same in the win and the hhea metrics) holds 2732. Neither file has a kerning table, so
// both platforms measure exactly these.
constexpr const char* titleText = "KoCompressor";
constexpr float regularAdvanceUnits = 13758.0f;
constexpr float boldAdvanceUnits = 14475.0f;
constexpr float lineUnits = 2732.0f;

juce::Image textImage (const juce::Font& font)
{
    return ko::tests::gui::paintedImage (220, 40, 1.0f,
                                         [&font] (juce::Graphics& g)
                                         {
                                             g.setColour (juce::Colours::black);
                                             g.setFont (font);
                                             g.drawText (titleText, 10, 0, 200, 40, juce::Justification::centredLeft,
                                                         false);
                                         });
}

TEST (TitleFont, MeasuresAsTheBoldFileAndTheDisplayFontAsTheRegularOne)
{
    const float height = 27.32f; // one hundredth of a line's units per pixel

    EXPECT_NEAR (ko::gui::titleFont (height).getStringWidthFloat (titleText), boldAdvanceUnits * height / lineUnits,
                 0.3f);
    EXPECT_NEAR (ko::gui::displayFont (height).getStringWidthFloat (titleText),
                 regularAdvanceUnits * height / lineUnits, 0.3f);
    EXPECT_EQ (ko::gui::titleFont (height).getHeight(), height);
}

TEST (TitleFont, DrawsHeavierStrokesThanRegularTextOfTheSameFace)
{
    const auto regular = textImage (ko::gui::displayFont (20.0f));
    const auto bold = textImage (ko::gui::titleFont (20.0f));
    ko::tests::gui::writeScreenshot (bold, "title-font");

    const auto regularInk = ko::tests::gui::inkOf (regular);
    const auto boldInk = ko::tests::gui::inkOf (bold);
    EXPECT_GT (regularInk, 100.0);
    EXPECT_GT (boldInk, 1.25 * regularInk);

    // Both span what they measure: the ink ends where the advance says, within a pixel or two of side
    // bearing.
    const auto inked = [] (juce::Colour c) { return c.getAlpha() > 64; };
    const auto boldWidth = ko::gui::titleFont (20.0f).getStringWidthFloat (titleText);
    EXPECT_NEAR (static_cast<float> (ko::tests::gui::boundsOfPixels (bold, inked).getRight()), 10.0f + boldWidth, 3.0f);
    EXPECT_LT (ko::tests::gui::boundsOfPixels (regular, inked).getRight(),
               ko::tests::gui::boundsOfPixels (bold, inked).getRight());
}

} // namespace
