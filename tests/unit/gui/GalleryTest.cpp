// Renders the kit's foundations side by side into build/screenshots, to be looked at by eye: the
// look and feel's controls in their states, the paint functions and the shadows, at scale 2.

#include "gui/DropShadow.h"
#include "gui/InnerShadow.h"
#include "gui/LookAndFeel.h"
#include "gui/PaintFunctions.h"
#include "gui/ko_Typography.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using ko::gui::Theme;

/** The controls of the look and feel, laid out on the editor background. */
class ControlsSheet : public juce::Component
{
public:
    explicit ControlsSheet (const Theme& themeToUse)
        : theme (themeToUse)
        , lookAndFeel (theme)
    {
        // Children that have no look and feel of their own draw with their parent's, so setting it
        // on the sheet styles every control below.
        setLookAndFeel (&lookAndFeel);

        // The texts line up with the states set next: index 1 is toggled and index 2 disabled, and
        // index 0 is left as it is.
        const char* texts[] { "normal", "toggled", "disabled" };
        for (int i = 0; i < 3; ++i)
        {
            buttons[i].setButtonText (texts[i]);
            addAndMakeVisible (buttons[i]);
        }
        buttons[1].setToggleState (true, juce::dontSendNotification);
        buttons[2].setEnabled (false);

        toggles[0].setButtonText ("auto makeup");
        toggles[1].setButtonText ("listen");
        toggles[1].setToggleState (true, juce::dontSendNotification);
        for (auto& toggle : toggles)
            addAndMakeVisible (toggle);

        // With no text box and a range of 0 to 1, the values 0, 0.35 and 1 show an empty, a
        // partial and a full rotary arc.
        for (auto& slider : sliders)
        {
            slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            slider.setRange (0.0, 1.0);
            addAndMakeVisible (slider);
        }
        sliders[0].setValue (0.0);
        sliders[1].setValue (0.35);
        sliders[2].setValue (1.0);

        label.setText ("threshold", juce::dontSendNotification);
        label.setFont (juce::Font (13.0f));
        addAndMakeVisible (label);

        // Setting the size calls resized(), which places the children; at scale 2 the snapshot
        // comes out 840 by 400 pixels.
        setSize (420, 200);
    }

    // The look and feel is a member, and members are destroyed only after this body runs, so the
    // component must stop pointing at it first.
    ~ControlsSheet() override { setLookAndFeel (nullptr); }

    void resized() override
    {
        // The buttons are 88 wide at a 100 step, so they start at x 16, 116 and 216 with 12 pixels
        // between them.
        for (int i = 0; i < 3; ++i)
            buttons[i].setBounds (16 + i * 100, 16, 88, 28);
        toggles[0].setBounds (16, 60, 110, 24);
        toggles[1].setBounds (136, 60, 80, 24);
        for (int i = 0; i < 3; ++i)
            sliders[i].setBounds (16 + i * 90, 100, 80, 80);
        label.setBounds (300, 120, 100, 20);
    }

    void paint (juce::Graphics& g) override { g.fillAll (theme.background); }

private:
    // Declared before lookAndFeel, so it is already built when the constructor's initialiser list
    // hands it to lookAndFeel; swapping the two fields would pass an unbuilt theme.
    Theme theme;
    ko::gui::LookAndFeel lookAndFeel;
    juce::TextButton buttons[3];
    juce::ToggleButton toggles[2];
    juce::Slider sliders[3];
    juce::Label label;
};

/** The paint functions and the shadows the widgets will use. */
void paintDisplays (juce::Graphics& g, const Theme& theme, ko::gui::DropShadow& panelShadow,
                    ko::gui::DropShadow& knobShadow, ko::gui::DropShadow& contactShadow, ko::gui::InnerShadow& inner,
                    ko::gui::DropShadow& controlShadow)
{
    g.fillAll (theme.background);

    const juce::Rectangle<float> panel (16.0f, 16.0f, 260.0f, 150.0f);
    ko::gui::drawPanel (g, panel, theme, &panelShadow);
    // The plot is inset 12 across and 10 down: x 28 to 264, y 26 to 156. The grid lines therefore
    // fall at y 66 and y 116.
    const auto plot = panel.reduced (12.0f, 10.0f);
    ko::gui::drawGridLine (g, plot, plot.getY() + 40.0f, theme, "-12");
    ko::gui::drawGridLine (g, plot, plot.getY() + 90.0f, theme, "-24");

    juce::Path curve;
    curve.startNewSubPath (plot.getX(), plot.getY() + 60.0f);
    // The control point sits at the start's height, so the curve runs flat from y 86, then bends
    // down to y 146 at the right edge.
    curve.quadraticTo (plot.getCentreX(), plot.getY() + 60.0f, plot.getRight(), plot.getBottom() - 10.0f);
    ko::gui::drawCurveFilledToBottom (g, curve, plot, theme);

    const juce::Rectangle<float> second (16.0f, 190.0f, 260.0f, 80.0f);
    // This second panel is drawn without a shadow, next to the shadowed panel above.
    ko::gui::drawPanel (g, second, theme, nullptr);
    juce::Path reduction;
    const auto area = second.reduced (12.0f, 10.0f);
    reduction.startNewSubPath (area.getX(), area.getY());
    reduction.lineTo (area.getX() + 80.0f, area.getY() + 40.0f);
    reduction.lineTo (area.getX() + 160.0f, area.getY() + 10.0f);
    reduction.lineTo (area.getRight(), area.getY());
    ko::gui::drawCurveFilledToTop (g, reduction, area, theme);
    ko::gui::drawGridLine (g, area, area.getBottom() - 8.0f, theme, "-6");

    // A knob body as the knob draws it: two drop shadows, gradient, rim, inner shadow, ring.
    juce::Path body;
    // The body is 78 across with its centre at (349, 79), which is why the gradient runs straight
    // down at x 349 from y 40 to y 118.
    body.addEllipse (310.0f, 40.0f, 78.0f, 78.0f);
    knobShadow.render (g, body);
    contactShadow.render (g, body);
    g.setGradientFill (juce::ColourGradient (theme.knobTop, 349.0f, 40.0f, theme.knobBottom, 349.0f, 118.0f, false));
    g.fillPath (body);
    g.setColour (theme.knobRim);
    // The rim is inset by half its 1.5 stroke, so the stroke ends flush with the body's edge at
    // 310 and 388.
    g.drawEllipse (310.75f, 40.75f, 76.5f, 76.5f, 1.5f);
    inner.render (g, body);
    g.setColour (juce::Colour (0x1AFFFFFF));
    g.drawEllipse (312.0f, 42.0f, 74.0f, 74.0f, 1.0f);

    // A value chip's pill with its shadow and text.
    juce::Path pill;
    // A corner radius of 10 is half the 20 height, so both ends are full semicircles.
    pill.addRoundedRectangle (317.0f, 150.0f, 64.0f, 20.0f, 10.0f);
    controlShadow.render (g, pill);
    g.setColour (theme.controlFill);
    g.fillPath (pill);
    g.setColour (theme.controlOutline);
    g.drawRoundedRectangle (317.5f, 150.5f, 63.0f, 19.0f, 9.5f, 1.0f);
    g.setColour (theme.textPrimary);
    g.setFont (ko::gui::bodyFont (13.0f));
    g.drawText ("-18.0 dB", juce::Rectangle<float> (317.0f, 150.0f, 64.0f, 20.0f), juce::Justification::centred, true);

    g.setColour (theme.textPrimary);
    g.setFont (ko::gui::titleFont (20.0f));
    g.drawText ("KoCompressor", juce::Rectangle<float> (300.0f, 200.0f, 160.0f, 28.0f),
                juce::Justification::centredLeft, true);
    g.setFont (ko::gui::displayFont (13.0f));
    g.setColour (theme.textSecondary);
    g.drawText ("threshold", juce::Rectangle<float> (300.0f, 232.0f, 160.0f, 18.0f), juce::Justification::centredLeft,
                true);
}

TEST (Gallery, WritesTheFoundationsIntoScreenshots)
{
    // Every colour and shadow below is read from this one Theme.
    const Theme theme (juce::Colour (0xFFC98418));

    ControlsSheet sheet (theme);
    // Scale 2 doubles the 420 by 200 sheet into an 840 by 400 image.
    const auto controls = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, 2.0f);
    EXPECT_TRUE (ko::tests::gui::writeScreenshot (controls, "look-and-feel"));

    ko::gui::DropShadow panelShadow (theme.panelShadow), knobShadow (theme.knobShadow),
        contactShadow (theme.knobContactShadow), controlShadow (theme.controlShadow);
    // The shadows are built once and reused by both paints below.
    ko::gui::InnerShadow inner (juce::Colour (0x40FFFFFF), 3, { 0, 1 });
    const auto displays = ko::tests::gui::paintedImage (
        480, 290, 2.0f,
        [&] (juce::Graphics& g)
        { paintDisplays (g, theme, panelShadow, knobShadow, contactShadow, inner, controlShadow); });
    EXPECT_TRUE (ko::tests::gui::writeScreenshot (displays, "paint-functions-and-shadows"));

    // The knob and the chip close up at scale 4, where the inner shadow's light rim shows.
    const auto closeUp = ko::tests::gui::paintedImage (
        480, 290, 4.0f,
        [&] (juce::Graphics& g)
        { paintDisplays (g, theme, panelShadow, knobShadow, contactShadow, inner, controlShadow); });
    // At scale 4 the 480 by 290 image is 1920 by 1160. The clip spans logical x 295 to 415 and y
    // 25 to 180, which covers the knob (x 310 to 388, y 40 to 118) and the pill (y 150 to 170).
    EXPECT_TRUE (
        ko::tests::gui::writeScreenshot (closeUp.getClippedImage ({ 1180, 100, 480, 620 }), "knob-shadows-close-up"));
}

} // namespace
