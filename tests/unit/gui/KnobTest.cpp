/*
 * Checks the knob's layout, drawing and wiring. The layout puts a 15 px caption on top, a 20 px
 * chip strip below, and the slider between them with the dial centred in it. Pixel checks move the
 * "gain" parameter through the fixture's WidgetProcessor, whose state the knob binds to. They then
 * sample a snapshot at angles measured clockwise from twelve o'clock around the dial centre (48,
 * 65). Further tests count renders of the cached body image and cover the tooltip property, a knob
 * without a parameter, and one too small for a body.
 */
#include "gui/Knob.h"

#include "GuiTestSupport.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace ko::tests::gui;
using ko::gui::Knob;

const ko::gui::Theme theme (juce::Colour (0xFFC98418));

/** The pixel at the angle (clockwise from twelve o'clock) and distance from the centre of a 96 x 140 knob's
    dial, at (48, 65). */
juce::Colour pixelAtAngle (const juce::Image& image, float angle, float radius = 44.0f)
{
    // Subtracting 0.5 before rounding picks the pixel whose square contains the point; a point at
    // x 47.2 maps to pixel 47.
    return image.getPixelAt (juce::roundToInt (48.0f + radius * std::sin (angle) - 0.5f),
                             juce::roundToInt (65.0f - radius * std::cos (angle) - 0.5f));
}

struct LayoutCase
{
    const char* name;
    int width, height;
    Knob::Size size;
    juce::Rectangle<int> label, slider, chip;
    juce::Rectangle<float> dial;
};

TEST (KnobLayout, CaptionSliderChipAndDialFollowTheSizeTable)
{
    // The dial is the size's table value (78, 60 or 46), capped at the slider area's smaller side
    // minus 14, and centred in that area. At 60 × 80 the slider is 60 × 40, so the dial is 40 − 14
    // = 26. With no slider height it is 0 − 14 = −14, centred at (48, 15), which gives x 55 and y
    // 22. The chip, 20 high and 64 wide (or the knob's width if narrower), is centred in whatever
    // strip remains.
    const LayoutCase cases[] {
        { "the compressor's large knob",
          96,
          140,
          Knob::Size::Large,
          { 0, 0, 96, 15 },
          { 0, 15, 96, 100 },
          { 16, 120, 64, 20 },
          { 9.0f, 26.0f, 78.0f, 78.0f } },
        { "the same as medium",
          96,
          140,
          Knob::Size::Medium,
          { 0, 0, 96, 15 },
          { 0, 15, 96, 100 },
          { 16, 120, 64, 20 },
          { 18.0f, 35.0f, 60.0f, 60.0f } },
        { "small",
          96,
          140,
          Knob::Size::Small,
          { 0, 0, 96, 15 },
          { 0, 15, 96, 100 },
          { 16, 120, 64, 20 },
          { 25.0f, 42.0f, 46.0f, 46.0f } },
        { "an unknown size counts as small",
          96,
          140,
          static_cast<Knob::Size> (7),
          { 0, 0, 96, 15 },
          { 0, 15, 96, 100 },
          { 16, 120, 64, 20 },
          { 25.0f, 42.0f, 46.0f, 46.0f } },
        { "a narrow knob: the dial is 14 px under the width, the chip as wide as the knob",
          60,
          80,
          Knob::Size::Large,
          { 0, 0, 60, 15 },
          { 0, 15, 60, 40 },
          { 0, 60, 60, 20 },
          { 17.0f, 22.0f, 26.0f, 26.0f } },
        { "40 px high: no room for a slider",
          96,
          40,
          Knob::Size::Large,
          { 0, 0, 96, 15 },
          { 0, 15, 96, 0 },
          { 16, 20, 64, 20 },
          { 55.0f, 22.0f, -14.0f, -14.0f } },
        { "30 px high: the chip strip shrinks, the chip stays 20 px and centres in it",
          50,
          30,
          Knob::Size::Large,
          { 0, 0, 50, 15 },
          { 0, 15, 50, 0 },
          { 0, 13, 50, 20 },
          { 32.0f, 22.0f, -14.0f, -14.0f } },
        { "10 px high: all caption",
          50,
          10,
          Knob::Size::Large,
          { 0, 0, 50, 10 },
          { 0, 10, 50, 0 },
          { 0, 0, 50, 20 },
          { 32.0f, 17.0f, -14.0f, -14.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = Knob::layoutFor (c.width, c.height);
        EXPECT_EQ (layout.labelArea, c.label);
        EXPECT_EQ (layout.sliderArea, c.slider);
        EXPECT_EQ (layout.chipBounds, c.chip);
        EXPECT_EQ (Knob::dialBounds (layout.sliderArea, c.size), c.dial);
    }
}

/** A knob 96 x 140 on "gain" (-24..24 dB, default 0). */
struct KnobTest : ::testing::Test
{
    // Builds the knob from the member initialiser, as a plain (non-bipolar) knob.
    KnobTest() { knob.setBounds (0, 0, 96, 140); }

    // Overrides the member initialiser for the bipolar variant; the bounds are the same.
    explicit KnobTest (bool bipolar)
        : knob (rig.state, "gain", "gain", theme, bipolar, "gain: pegel", Knob::Size::Large)
    {
        knob.setBounds (0, 0, 96, 140);
    }

    // Built before the knob that binds to its state, and destroyed after it.
    WidgetProcessor rig;
    Knob knob { rig.state, "gain", "gain", theme, false, "gain: pegel", Knob::Size::Large };
};

TEST_F (KnobTest, ThePointerAndTheArcsFollowTheValue)
{
    const auto start = ko::gui::Knob::startAngle, end = ko::gui::Knob::endAngle;
    const auto pointerAt = [this] (float angle)
    {
        // The pointer's centre lies 31.2 px from the dial's centre (39 - max (7.8, 5)).
        return pixelAtAngle (snapshotOf (knob), angle, 31.2f);
    };

    rig.set ("gain", -24.0f);
    // At the minimum the pointer sits on the start angle.
    EXPECT_TRUE (coloursNear (pointerAt (start), theme.knobPointer, 2));
    // At the minimum the value arc has no length: the track shows.
    EXPECT_TRUE (coloursNear (pixelAtAngle (snapshotOf (knob), start + 0.3f), theme.controlTrack, 2));

    rig.set ("gain", 24.0f);
    EXPECT_TRUE (coloursNear (pointerAt (end), theme.knobPointer, 2));
    // At the maximum nothing near pointer colour is left at the start, even with a tolerance of
    // 40.
    EXPECT_FALSE (coloursNear (pointerAt (start), theme.knobPointer, 40));
    EXPECT_TRUE (coloursNear (pixelAtAngle (snapshotOf (knob), start + 0.3f), theme.knobValue, 2));
}

struct BipolarKnobTest : KnobTest
{
    BipolarKnobTest()
        : KnobTest (true)
    {
    }
};

TEST_F (BipolarKnobTest, TheValueArcRunsBetweenTwelveOClockAndThePointer)
{
    // 2π: sine and cosine repeat, so pixelAtAngle samples the same twelve o'clock point as at 0,
    // with ±0.3 rad landing on either side.
    const auto twelve = 6.283186f;
    const auto colourAt = [this] (float angle) { return pixelAtAngle (snapshotOf (knob), angle); };

    // 0 dB is the middle of the range, so the arc has no length and the track shows on both sides.
    rig.set ("gain", 0.0f);
    EXPECT_TRUE (coloursNear (colourAt (twelve - 0.3f), theme.controlTrack, 2));
    EXPECT_TRUE (coloursNear (colourAt (twelve + 0.3f), theme.controlTrack, 2));

    rig.set ("gain", 12.0f);
    // Positive values draw the arc clockwise from twelve o'clock; negative values draw it the
    // other way.
    EXPECT_TRUE (coloursNear (colourAt (twelve - 0.3f), theme.controlTrack, 2));
    EXPECT_TRUE (coloursNear (colourAt (twelve + 0.3f), theme.knobValue, 2));

    rig.set ("gain", -12.0f);
    EXPECT_TRUE (coloursNear (colourAt (twelve - 0.3f), theme.knobValue, 2));
    EXPECT_TRUE (coloursNear (colourAt (twelve + 0.3f), theme.controlTrack, 2));
}

TEST_F (KnobTest, TheBodyIsRenderedOncePerScaleOrSizeNotPerRepaint)
{
    // The body is not drawn until the first paint.
    EXPECT_EQ (knob.getBodyRenderCount(), 0);

    const auto first = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
    rig.set ("gain", 6.0f);
    const auto second = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
    // A change of value repaints the arcs over the cached body; the body is not redrawn.
    EXPECT_EQ (knob.getBodyRenderCount(), 1);

    // The body's centre is the same in both; the arcs moved.
    EXPECT_EQ (first.getPixelAt (48, 65), second.getPixelAt (48, 65));

    knob.createComponentSnapshot (knob.getLocalBounds(), true, 2.0f);
    knob.createComponentSnapshot (knob.getLocalBounds(), true, 2.0f);
    // A new scale redraws the body once, and the second snapshot at that scale reuses it.
    EXPECT_EQ (knob.getBodyRenderCount(), 2);

    // Within 0.01 of the cached scale the image is kept.
    knob.createComponentSnapshot (knob.getLocalBounds(), true, 2.005f);
    EXPECT_EQ (knob.getBodyRenderCount(), 2);

    knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
    // Only one cached image is kept, so going back to scale 1 redraws the body.
    EXPECT_EQ (knob.getBodyRenderCount(), 3);

    knob.setSize (96, 120);
    knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
    // A new size redraws the body as well.
    EXPECT_EQ (knob.getBodyRenderCount(), 4);
}

TEST_F (KnobTest, CarriesItsTooltipOnItselfItsSliderAndItsChip)
{
    EXPECT_TRUE (knob.isEnabled());
    EXPECT_EQ (knob.getProperties()["koTooltip"].toString(), "gain: pegel");
    EXPECT_EQ (knob.getSlider().getProperties()["koTooltip"].toString(), "gain: pegel");
    ASSERT_NE (knob.getChip(), nullptr);
    EXPECT_EQ (knob.getChip()->getProperties()["koTooltip"].toString(), "gain: pegel");
    // The same chip and slider bounds as the 96 × 140 layout case.
    EXPECT_EQ (knob.getChip()->getBounds(), juce::Rectangle<int> (16, 120, 64, 20));
    EXPECT_EQ (knob.getSlider().getBounds(), juce::Rectangle<int> (0, 15, 96, 100));
}

TEST (KnobWithoutParameter, IsDisabledWithCaptionAndBodyOnly)
{
    WidgetProcessor rig;
    Knob knob (rig.state, "noSuchId", "none", theme, false, "a tooltip", Knob::Size::Large);
    knob.setBounds (0, 0, 96, 140);

    EXPECT_FALSE (knob.isEnabled());
    EXPECT_EQ (knob.getChip(), nullptr);
    // With no parameter, neither the slider nor the chip is added as a child.
    EXPECT_EQ (knob.getNumChildComponents(), 0);
    EXPECT_FALSE (knob.getProperties().contains ("koTooltip"));

    const auto image = snapshotOf (knob);
    EXPECT_EQ (countPixelsNear (image, theme.controlTrack, 2), 0);
    EXPECT_EQ (countPixelsNear (image, theme.knobPointer, 2), 0);
    // The body's centre is midway between knobTop and knobBottom.
    EXPECT_TRUE (coloursNear (image.getPixelAt (48, 65), theme.knobTop.interpolatedWith (theme.knobBottom, 0.5f), 4));
    EXPECT_EQ (knob.getBodyRenderCount(), 1);
}

TEST (KnobTooSmall, DrawsNoBodyButItsCaption)
{
    WidgetProcessor rig;
    Knob knob (rig.state, "gain", "gain", theme, false, {}, Knob::Size::Large);
    knob.setBounds (0, 0, 96, 40);

    const auto image = snapshotOf (knob);
    // The dial would be −14 px at this height, so the body is never rendered.
    EXPECT_EQ (knob.getBodyRenderCount(), 0);
    EXPECT_EQ (countPixelsNear (image, theme.knobTop, 6), 0);
    // The caption still shows ink in its 15 px strip.
    EXPECT_GT (inkOf (image.getClippedImage ({ 0, 0, 96, 15 })), 10.0);
}

} // namespace
