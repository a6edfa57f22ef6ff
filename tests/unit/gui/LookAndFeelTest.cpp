/*
 * Tests the kit's look and feel against a theme built from one accent colour: some tests read back
 * the colour ids it sets, and most paint through its drawing methods into images and then check
 * pixels, text ink and contrast. ButtonRig owns a look and feel, a parent and a button, and draws
 * the button straight through the look and feel with given hover and press flags. The drawn*
 * helpers return an image plus the rectangle where text sits over a single fill. The contrast test
 * reruns each helper under four accent colours.
 */
#include "gui/LookAndFeel.h"
#include "gui/ko_Typography.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace
{
using ko::gui::Theme;
using namespace ko::tests::gui;

// Shared by every test that does not build its own theme, so all expected colours below come from
// this one accent.
const Theme theme (juce::Colour (0xFF0F7F8C));

// Each case checks both that the JUCE id constant still has the listed number and that the look
// and feel maps it to the listed colour.
TEST (LookAndFeel, SetsTheSeventeenColourIdsFromTheTheme)
{
    const ko::gui::LookAndFeel lookAndFeel (theme);

    struct Case
    {
        int id;
        int expectedId;
        juce::Colour colour;
    };

    // The list box background is the one entry expected to be fully transparent rather than a
    // theme member.
    const std::vector<Case> cases {
        { juce::Label::textColourId, 0x1000281, theme.textSecondary },
        { juce::TextButton::buttonColourId, 0x1000100, theme.controlFill },
        { juce::TextButton::buttonOnColourId, 0x1000101, theme.accentSoft },
        { juce::TextButton::textColourOffId, 0x1000102, theme.textPrimary },
        { juce::TextButton::textColourOnId, 0x1000103, theme.textPrimary },
        { juce::TextEditor::backgroundColourId, 0x1000200, theme.controlFill },
        { juce::TextEditor::textColourId, 0x1000201, theme.textPrimary },
        { juce::TextEditor::outlineColourId, 0x1000205, theme.controlOutline },
        { juce::TextEditor::focusedOutlineColourId, 0x1000206, theme.accent },
        { juce::TextEditor::highlightColourId, 0x1000202, theme.accentSoft },
        { juce::CaretComponent::caretColourId, 0x1000204, theme.textPrimary },
        { juce::ListBox::backgroundColourId, 0x1002800, juce::Colour (0x00000000) },
        { juce::PopupMenu::backgroundColourId, 0x1000700, theme.controlFill },
        { juce::PopupMenu::textColourId, 0x1000600, theme.textPrimary },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x1000900, theme.accentSoft },
        { juce::ScrollBar::thumbColourId, 0x1000400, theme.stroke },
        { juce::Slider::textBoxTextColourId, 0x1001400, theme.textPrimary },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.id, c.expectedId);
        // The id is streamed in hex on failure so a mismatch can be matched back to its case.
        EXPECT_EQ (lookAndFeel.findColour (c.id), c.colour) << juce::String::toHexString (c.id);
    }
}

/** A text or toggle button on the kit's look and feel, inside a parent that can be disabled. */
template <typename ButtonType>
struct ButtonRig
{
    // Parent and button share bounds at the origin, so image coordinates equal button coordinates;
    // the 120 x 28 default is the geometry the text-button tests sample.
    explicit ButtonRig (int width = 120, int height = 28, const Theme& themeToUse = theme)
        : lookAndFeel (themeToUse)
    {
        button.setButtonText ("Save");
        // The look and feel member is constructed in the initialiser list, so it already exists
        // when the button is pointed at it here.
        button.setLookAndFeel (&lookAndFeel);
        parent.addAndMakeVisible (button);
        parent.setBounds (0, 0, width, height);
        button.setBounds (0, 0, width, height);
    }

    // Detaches the button before any member is destroyed, so the button never points at a look and
    // feel being torn down.
    ~ButtonRig() { button.setLookAndFeel (nullptr); }

    /** The button's background (for text buttons) and text, with the given flags. */
    juce::Image draw (bool highlighted, bool down)
    {
        // Calls the drawing methods directly instead of painting the component, so hover and press
        // come from the arguments rather than from mouse state.
        return paintedImage (button.getWidth(), button.getHeight(), 1.0f,
                             [&] (juce::Graphics& g)
                             {
                                 // Chosen at compile time; any other button type is drawn with
                                 // drawToggleButton.
                                 if constexpr (std::is_same_v<ButtonType, juce::TextButton>)
                                 {
                                     // Red is passed as the background colour; the tests expect
                                     // only theme fills, so red in the image would fail them.
                                     lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, highlighted,
                                                                       down);
                                     lookAndFeel.drawButtonText (g, button, highlighted, down);
                                 }
                                 else
                                 {
                                     lookAndFeel.drawToggleButton (g, button, highlighted, down);
                                 }
                             });
    }

    // Declared before the button so it is constructed first.
    ko::gui::LookAndFeel lookAndFeel;
    juce::Component parent;
    ButtonType button;
};

TEST (LookAndFeel, TextButtonBackgroundsInTheirStates)
{
    struct Case
    {
        bool toggled, highlighted, down;
        juce::Colour fill;
        bool outlined;
    };

    // Hover alone gives a fixed light fill rather than a theme member, pressing gives accentSoft
    // whether or not hovered, and a toggled button fills with toggleOn and drops the outline
    // whatever the flags.
    const std::vector<Case> cases {
        { false, false, false, theme.controlFill, true }, { false, true, false, juce::Colour (0xFFE8EBF0), true },
        { false, false, true, theme.accentSoft, true },   { false, true, true, theme.accentSoft, true },
        { true, false, false, theme.toggleOn, false },    { true, true, true, theme.toggleOn, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("toggled ") + (c.toggled ? "1" : "0") + " highlighted " +
                      (c.highlighted ? "1" : "0") + " down " + (c.down ? "1" : "0"));
        ButtonRig<juce::TextButton> rig;
        // With no caption, the centre pixel (60, 14) samples only the fill.
        rig.button.setButtonText ({});
        rig.button.setToggleState (c.toggled, juce::dontSendNotification);
        const auto image = rig.draw (c.highlighted, c.down);

        // The pill (0.5, 0.5, 119, 27) with radius 13.5: inside, its top edge, and beyond its round ends.
        EXPECT_TRUE (pixelIs (image, 60, 14, c.fill, 2));
        // (1, 1) lies outside the rounded end: its centre (1.5, 1.5) is about 17.7 px from the
        // end's centre (14, 14), beyond the radius 13.5, so it must be untouched.
        EXPECT_TRUE (pixelIs (image, 1, 1, juce::Colours::transparentBlack, 0));

        // Toggled buttons have no outline, so their top edge shows toggleOn at half alpha and is
        // checked with a looser tolerance of 3.
        if (c.outlined)
            EXPECT_TRUE (pixelIs (image, 60, 0, theme.controlOutline, 2));
        else
            EXPECT_TRUE (pixelIs (image, 60, 0, theme.toggleOn.withAlpha (0.5f), 3));
    }
}

TEST (LookAndFeel, TextButtonTextColours)
{
    struct Case
    {
        const char* name;
        bool toggled, enabled, parentEnabled;
        juce::Colour text;
    };

    // Being in a disabled parent counts as disabled, and a toggled button keeps textOnDark even
    // when disabled.
    const std::vector<Case> cases {
        { "enabled", false, true, true, theme.textPrimary },
        { "toggled", true, true, true, theme.textOnDark },
        { "disabled", false, false, true, theme.textDisabled },
        { "in a disabled parent", false, true, false, theme.textDisabled },
        { "toggled and disabled", true, false, true, theme.textOnDark },
    };

    for (const auto& c : cases)
    {
        // A fresh rig per case keeps one case's enabled and toggle state from reaching the next.
        ButtonRig<juce::TextButton> rig;
        rig.button.setToggleState (c.toggled, juce::dontSendNotification);
        rig.button.setEnabled (c.enabled);
        rig.parent.setEnabled (c.parentEnabled);
        const auto image = rig.draw (false, false);

        // Inside the pill every pixel is a blend of its fill and the text colour, and the text is centred.
        const auto text =
            textOverFill (image, { 16, 3, 88, 22 }, c.toggled ? theme.toggleOn : theme.controlFill, c.text);
        // No stray colours, more than 40 inked pixels, some close to the full text colour, and the
        // ink centred on the pill at (60, 14) within 2 px.
        EXPECT_EQ (text.otherPixels, 0) << c.name;
        EXPECT_GT (text.textPixels, 40) << c.name;
        EXPECT_GT (text.strongest, 0.8f) << c.name;
        EXPECT_NEAR (text.ink.getCentreX(), 60, 2) << c.name;
        EXPECT_NEAR (text.ink.getCentreY(), 14, 2) << c.name;
    }
}

TEST (LookAndFeel, TextButtonFontIsTheDisplayFaceAtMostFourteenHigh)
{
    // Holding the shared cache keeps one instance alive, so the typeface pointer compared below is
    // the same one the look and feel gets.
    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    ButtonRig<juce::TextButton> rig;
    // At height 28 the font stops at the 14 cap; at height 20 it drops to 11.6, under the cap.
    const auto tall = rig.lookAndFeel.getTextButtonFont (rig.button, 28);
    EXPECT_FLOAT_EQ (tall.getHeight(), 14.0f);
    EXPECT_EQ (tall.getTypefacePtr(), typefaces->display);
    EXPECT_FLOAT_EQ (rig.lookAndFeel.getTextButtonFont (rig.button, 20).getHeight(), 11.6f);
}

TEST (LookAndFeel, ToggleButtonIsOnePillWithItsCaption)
{
    struct Case
    {
        bool on, highlighted;
        juce::Colour fill, rim, text;
    };

    // Off, the rim changes from controlOutline to textSecondary on hover; on, fill and rim are
    // both toggleOn and the caption is textOnDark whether hovered or not.
    const std::vector<Case> cases {
        { false, false, theme.controlFill, theme.controlOutline, theme.textPrimary },
        { false, true, theme.controlFill, theme.textSecondary, theme.textPrimary },
        { true, false, theme.toggleOn, theme.toggleOn, theme.textOnDark },
        { true, true, theme.toggleOn, theme.toggleOn, theme.textOnDark },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("on ") + (c.on ? "1" : "0") + " highlighted " + (c.highlighted ? "1" : "0"));
        // A 96 x 24 rig; (14, 12) lies inside the pill's left end, (48, 1) on its top rim and (1,
        // 1) outside its corner.
        ButtonRig<juce::ToggleButton> rig (96, 24);
        rig.button.setToggleState (c.on, juce::dontSendNotification);
        const auto image = rig.draw (c.highlighted, false);

        // The pill (1, 1, 94, 22), radius 11; when off its 1.2-px rim covers row 1 fully.
        EXPECT_TRUE (pixelIs (image, 14, 12, c.fill, 2));
        EXPECT_TRUE (pixelIs (image, 48, 1, c.rim, 2));
        EXPECT_TRUE (pixelIs (image, 1, 1, juce::Colours::transparentBlack, 0));
        // The caption area spans x 16 to 80, so centred text lands near x = 48, half the width.
        const auto text = textOverFill (image, { 16, 4, 64, 16 }, c.fill, c.text);
        EXPECT_EQ (text.otherPixels, 0);
        EXPECT_GT (text.textPixels, 30);
        EXPECT_GT (text.strongest, 0.8f);
        EXPECT_NEAR (text.ink.getCentreX(), 48, 2);
    }
}

TEST (LookAndFeel, LabelsUseTheBodyFaceAtTheirOwnHeight)
{
    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    ko::gui::LookAndFeel lookAndFeel (theme);
    juce::Label label;
    // The label's own height of 15.5 must survive, while the typeface is swapped for the body
    // face.
    label.setFont (juce::Font (15.5f));
    const auto font = lookAndFeel.getLabelFont (label);
    EXPECT_EQ (font.getHeight(), 15.5f);
    EXPECT_EQ (font.getTypefacePtr(), typefaces->body);
}

/** The pixel on the arc of the given radius around the centre at the angle (clockwise from twelve). */
juce::Point<int> onArc (juce::Point<float> centre, float radius, float angle)
{
    // y is negated because screen y grows downwards: angle 0 gives (cx, cy - r), the top, and pi /
    // 2 gives (cx + r, cy), the right.
    return (centre + juce::Point<float> (radius * std::sin (angle), -radius * std::cos (angle))).toInt();
}

TEST (LookAndFeel, RotarySliderDrawsATrackAndAValueArc)
{
    ko::gui::LookAndFeel lookAndFeel (theme);
    juce::Slider slider;
    // 1.25 pi is lower left and 2.75 pi lower right, a 1.5 pi sweep that leaves a gap around the
    // bottom.
    constexpr float start = juce::MathConstants<float>::pi * 1.25f, end = juce::MathConstants<float>::pi * 2.75f;

    // 100 x 100 at (0, 0): centre (50, 50), radius min(88, 88) / 2 - 4 = 40, arcs 4 px wide.
    const auto image = paintedImage (100, 100, 1.0f,
                                     [&] (juce::Graphics& g)
                                     { lookAndFeel.drawRotarySlider (g, 0, 0, 100, 100, 0.5f, start, end, slider); });
    const juce::Point<float> centre (50.0f, 50.0f);

    // With the slider at 0.5, points before halfway along the sweep lie on the value arc and
    // points after it on the track.
    for (const float along : { 0.05f, 0.25f, 0.45f })
    {
        const auto at = onArc (centre, 40.0f, start + along * (end - start));
        EXPECT_TRUE (pixelIs (image, at.x, at.y, theme.accent, 2)) << along;
    }

    for (const float along : { 0.55f, 0.75f, 0.95f })
    {
        const auto at = onArc (centre, 40.0f, start + along * (end - start));
        EXPECT_TRUE (pixelIs (image, at.x, at.y, theme.controlTrack, 2)) << along;
    }

    // No thumb, pointer or text: inside the arc and in the gap at the bottom nothing is drawn.
    EXPECT_EQ (
        boundsOfPixels (image.getClippedImage ({ 25, 25, 50, 50 }), [] (juce::Colour c) { return c.getAlpha() > 0; }),
        juce::Rectangle<int>());
    // (50, 90) is the point at radius 40 straight below the centre, inside the gap between the
    // arc's ends.
    EXPECT_TRUE (pixelIs (image, 50, 90, juce::Colours::transparentBlack, 0));
}

TEST (LookAndFeel, ATinyRotarySliderStillDrawsArcsOfRadiusOneAtItsCentre)
{
    ko::gui::LookAndFeel lookAndFeel (theme);
    juce::Slider slider;
    // A slider position of 1.0 makes the value arc cover the whole sweep, so the accent lies over
    // all of the track.
    const auto image = paintedImage (30, 30, 1.0f,
                                     [&] (juce::Graphics& g)
                                     { lookAndFeel.drawRotarySlider (g, 10, 10, 10, 8, 1.0f, 3.9f, 8.6f, slider); });

    // No room left after the 6-px margins: centre (16, 16), arcs of radius 1 stroked 4 wide, so all
    // ink lies within 3 px of the centre, the full value arc on top.
    const auto drawn = boundsOfPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; });
    EXPECT_FALSE (drawn.isEmpty());
    // Radius 1 plus half of the 4-px stroke keeps ink within 3 px of the centre (16, 16), so
    // inside the box from 13 to 18.
    EXPECT_TRUE (juce::Rectangle<int> (13, 13, 6, 6).contains (drawn)) << drawn.toString();
    // (16, 15) sits one pixel above the centre, on the accent arc.
    EXPECT_TRUE (pixelIs (image, 16, 15, theme.accent, 2));
}

TEST (LookAndFeel, TextJuceDrawsOverTheKitsFillsIsInThemeColours)
{
    // JUCE's dark defaults for these are white, drawn over the near-white menu and the soft accent.
    const ko::gui::LookAndFeel lookAndFeel (theme);

    // Each of these three ids must resolve to textPrimary.
    for (const int id :
         std::initializer_list<int> { juce::PopupMenu::headerTextColourId, juce::PopupMenu::highlightedTextColourId,
                                      juce::TextEditor::highlightedTextColourId })
        EXPECT_EQ (lookAndFeel.findColour (id), theme.textPrimary) << juce::String::toHexString (id);
}

/** What a case drew, and where its text lies over a single fill. */
struct DrawnText
{
    // The whole painted row or component, used to find the ground colour around the text.
    juce::Image image;
    // Where the text lies over one fill, so the contrast check samples only ink and that fill.
    juce::Rectangle<int> textArea;
};

// Paints the menu background first, so each row's text is measured on the same ground a real menu
// shows.
DrawnText drawnMenuRow (const Theme& themeToUse, int height,
                        const std::function<void (ko::gui::LookAndFeel&, juce::Graphics&, juce::Rectangle<int>)>& draw)
{
    ko::gui::LookAndFeel lookAndFeel (themeToUse);
    const juce::Rectangle<int> row (0, 0, 200, height);
    const auto image =
        paintedImage (row.getWidth(), row.getHeight(), 1.0f,
                      [&] (juce::Graphics& g)
                      {
                          lookAndFeel.drawPopupMenuBackgroundWithOptions (g, row.getWidth(), row.getHeight(), {});
                          draw (lookAndFeel, g, row);
                      });

    // Inside the menu's 1-px rim and the highlight's 1-px inset.
    return { image, row.reduced (2) };
}

DrawnText drawnMenuHeader (const Theme& themeToUse)
{
    // As tall as JUCE makes a section header: half as tall again as an item.
    return drawnMenuRow (themeToUse, 33,
                         [] (ko::gui::LookAndFeel& lookAndFeel, juce::Graphics& g, juce::Rectangle<int> row)
                         { lookAndFeel.drawPopupMenuSectionHeaderWithOptions (g, row, "KoGate  v1.0.0", {}); });
}

DrawnText drawnMenuItem (const Theme& themeToUse, bool highlighted)
{
    // The caption is the text measured; the item is given a non-zero id.
    juce::PopupMenu::Item item ("size 125 %");
    item.itemID = 2;
    return drawnMenuRow (themeToUse, 22,
                         [&] (ko::gui::LookAndFeel& lookAndFeel, juce::Graphics& g, juce::Rectangle<int> row)
                         { lookAndFeel.drawPopupMenuItemWithOptions (g, row, highlighted, item, {}); });
}

// A 138 x 30 editor with the body font at 13; when selected, the text area is the bounds of all
// seven characters of "My Take", otherwise the editor inset by 3.
DrawnText drawnTextEditor (const Theme& themeToUse, bool selected)
{
    ko::gui::LookAndFeel lookAndFeel (themeToUse);
    juce::TextEditor editor;
    editor.setLookAndFeel (&lookAndFeel);
    editor.setBounds (0, 0, 138, 30);
    editor.setFont (ko::gui::bodyFont (13.0f));
    editor.setText ("My Take", false);

    // Without the keyboard focus (a headless test has none) JUCE lays the selection on at half strength.
    if (selected)
        editor.setHighlightedRegion ({ 0, 7 });

    DrawnText drawn { snapshotOf (editor),
                      selected ? editor.getTextBounds ({ 0, 7 }).getBounds() : editor.getLocalBounds().reduced (3) };
    // The look and feel is local to this helper, so the editor is detached before returning; the
    // snapshot is already taken.
    editor.setLookAndFeel (nullptr);
    return drawn;
}

template <typename ButtonType>
DrawnText drawnButton (const Theme& themeToUse, bool toggled, bool highlighted, bool down)
{
    // Uses the same sizes and caption areas as the button tests: 120 x 28 with (16, 3, 88, 22) for
    // text buttons, 96 x 24 with (16, 4, 64, 16) for toggle buttons.
    const bool text = std::is_same_v<ButtonType, juce::TextButton>;
    ButtonRig<ButtonType> rig (text ? 120 : 96, text ? 28 : 24, themeToUse);
    rig.button.setToggleState (toggled, juce::dontSendNotification);
    return { rig.draw (highlighted, down),
             text ? juce::Rectangle<int> (16, 3, 88, 22) : juce::Rectangle<int> (16, 4, 64, 16) };
}

TEST (LookAndFeel, EveryTextItDrawsStandsOutFromItsGround)
{
    // Keeps the typeface cache alive across all cases, so every case draws with the same loaded
    // faces.
    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;

    // WCAG's bar for body text. Disabled text (buttons, the menu's inactive items) is exempt from it, and a
    // pressed button's translucent fill shows only while the button is held.
    constexpr double minimumContrast = 4.5;

    struct Case
    {
        const char* name;
        std::function<DrawnText (const Theme&)> draw;
    };

    // Ten drawing cases, each run under every accent below, so a failure names both the case and
    // the accent.
    const std::vector<Case> cases {
        { "menu section header", [] (const Theme& t) { return drawnMenuHeader (t); } },
        { "menu item", [] (const Theme& t) { return drawnMenuItem (t, false); } },
        { "highlighted menu item", [] (const Theme& t) { return drawnMenuItem (t, true); } },
        { "text editor", [] (const Theme& t) { return drawnTextEditor (t, false); } },
        { "selected text in a text editor", [] (const Theme& t) { return drawnTextEditor (t, true); } },
        { "text button", [] (const Theme& t) { return drawnButton<juce::TextButton> (t, false, false, false); } },
        { "hovered text button",
          [] (const Theme& t) { return drawnButton<juce::TextButton> (t, false, true, false); } },
        { "toggled text button",
          [] (const Theme& t) { return drawnButton<juce::TextButton> (t, true, false, false); } },
        { "toggle button off",
          [] (const Theme& t) { return drawnButton<juce::ToggleButton> (t, false, false, false); } },
        { "toggle button on", [] (const Theme& t) { return drawnButton<juce::ToggleButton> (t, true, false, false); } },
    };

    // The soft accent behind highlighted and selected text differs between the plug-ins.
    for (const juce::uint32 accent : { 0xFFC98418u, 0xFF5F7A1Eu, 0xFF0F7F8Cu, 0xFF9333B8u })
    {
        // A theme differs only in its accent here, so each pass checks how the accent-derived
        // colours behave under the same drawing.
        const Theme themeOfPlugIn { juce::Colour (accent) };

        for (const auto& c : cases)
        {
            const auto drawn = c.draw (themeOfPlugIn);
            // Reports the text ink, the ground behind it and their contrast ratio within the
            // case's text area.
            const auto text = inkOnGround (drawn.image, drawn.textArea);
            EXPECT_GE (text.ratio, minimumContrast)
                << c.name << ", accent " << juce::String::toHexString (static_cast<int> (accent)) << ": ink "
                << text.ink.toDisplayString (false) << " on " << text.ground.toDisplayString (false);
        }
    }
}

// Both pieces must leave every pixel at zero alpha.
TEST (LookAndFeel, ListBoxBackgroundAndCornerResizerDrawNothing)
{
    ko::gui::LookAndFeel lookAndFeel (theme);

    juce::ListBox list;
    list.setLookAndFeel (&lookAndFeel);
    list.setBounds (0, 0, 60, 40);
    // The list is snapshot at 60 x 40 while the kit's look and feel is attached, then detached
    // before the look and feel goes out of scope.
    const auto listImage = snapshotOf (list);
    list.setLookAndFeel (nullptr);
    EXPECT_TRUE (boundsOfPixels (listImage, [] (juce::Colour c) { return c.getAlpha() > 0; }).isEmpty());

    const auto corner =
        paintedImage (16, 16, 1.0f, [&] (juce::Graphics& g) { lookAndFeel.drawCornerResizer (g, 16, 16, true, true); });
    EXPECT_TRUE (boundsOfPixels (corner, [] (juce::Colour c) { return c.getAlpha() > 0; }).isEmpty());
}

} // namespace
