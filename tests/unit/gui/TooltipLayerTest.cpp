/*
 * Checks the tooltip layer in two halves. The first half tests the static helpers boxFor, placeBox
 * and tooltipFor on plain numbers and components. The second half drives the layer's show and hide
 * timing through an Editor rig, which rebuilds a component tree and replays mouse handling. boxFor
 * sizes the box from a measured text width, placeBox positions it against the target inside the
 * parent, and show puts the pending text there. A first hover waits showDelayMs, leaving arms a
 * hideDelayMs hide that a new hover cancels, and help mode skips the show delay. Timers are either
 * fired directly through elapse or left to run on their own.
 */
#include "gui/TooltipLayer.h"
#include "gui/TextWidth.h"
#include "gui/ko_Typography.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using ko::gui::Theme;
using ko::gui::TooltipLayer;
using namespace ko::tests::gui;

const Theme theme (juce::Colour (0xFF9333B8));

// The expected values fit t = textWidth + 8, width = min(ceil(t), 240) + 28, lines = max(2,
// floor(t / 240) + 1) and height = 20 + 14 per line. For example, 472 gives t = 480, and 480 / 240
// = 2, plus 1, gives 3 lines and 20 + 42 = 62 px. For 1000, t = 1008 gives floor(4.2) + 1 = 5
// lines and 90 px.
TEST (TooltipLayer, TheBoxGrowsWithTheTextUpTo240PixelsAndByLinesBeyond)
{
    const struct
    {
        float textWidth;
        int width, height, lines;
    } cases[] {
        // t = 108: one line of text still gets room for two.
        { 100.0f, 136, 48, 2 },
        // The width is rounded up.
        { 100.2f, 137, 48, 2 },
        { 0.0f, 36, 48, 2 },
        // t = 240 exactly, then t = 308: wrapped at 240.
        { 232.0f, 268, 48, 2 },
        { 300.0f, 268, 48, 2 },
        // t = 480, 508 and 1008.
        { 472.0f, 268, 62, 3 },
        { 500.0f, 268, 62, 3 },
        { 1000.0f, 268, 90, 5 },
    };

    for (const auto& c : cases)
    {
        const auto box = TooltipLayer::boxFor (c.textWidth);
        EXPECT_EQ (box.width, c.width) << c.textWidth;
        EXPECT_EQ (box.height, c.height) << c.textWidth;
        EXPECT_EQ (box.lines, c.lines) << c.textWidth;
    }
}

// The cases show the rule. x centres the box on the target using integer halves. y sits 4 px under
// the target unless the box would come closer than 2 px to the parent's bottom, in which case it
// goes 4 px above the target. The result is then clamped into a 2-px margin, with the left and top
// edges winning. For the first case: 100 + 96/2 - 136/2 = 80 and 284 + 140 + 4 = 428.
TEST (TooltipLayer, PlacesTheBoxUnderTheTargetOrAboveItKeptInsideTheParent)
{
    const TooltipLayer::Box small { 136, 48, 2 }, wide { 268, 48, 2 };
    // At the right edge the centred x, 532 + 48 - 134 = 446, would end at 714, so it is pulled
    // back to 640 - 2 - 268 = 370. In a 200-px parent both edges cannot hold, and the left clamp
    // to 2 wins.
    const struct
    {
        const char* what;
        TooltipLayer::Box box;
        juce::Rectangle<int> target;
        int parentWidth, parentHeight;
        juce::Rectangle<int> expected;
    } cases[] {
        { "centred, 4 px under the target", small, { 100, 284, 96, 140 }, 640, 496, { 80, 428, 136, 48 } },
        { "halves truncated", small, { 101, 50, 41, 21 }, 640, 496, { 53, 75, 136, 48 } },
        { "at the right edge", wide, { 532, 284, 96, 30 }, 640, 496, { 370, 318, 268, 48 } },
        { "at the left edge", wide, { 0, 100, 40, 20 }, 640, 496, { 2, 124, 268, 48 } },
        { "wider than the parent", wide, { 50, 100, 40, 20 }, 200, 496, { 2, 124, 268, 48 } },
        { "ending exactly 2 px above the bottom", small, { 100, 400, 40, 42 }, 640, 496, { 52, 446, 136, 48 } },
        { "a pixel closer: above", small, { 100, 400, 40, 43 }, 640, 496, { 52, 348, 136, 48 } },
        { "a bottom-bar control", small, { 20, 460, 28, 28 }, 640, 496, { 2, 408, 136, 48 } },
        { "no room either way", small, { 100, 20, 40, 40 }, 640, 80, { 52, 2, 136, 48 } },
        { "a target partly outside", small, { -30, -10, 40, 20 }, 640, 496, { 2, 14, 136, 48 } },
    };

    // For the bottom pair: 400 + 42 + 4 = 446 ends at 494, exactly 2 px above 496, so the box
    // stays under. One pixel taller ends at 495 and flips above, to 400 - 4 - 48 = 348. With no
    // room either way the top clamp gives 2.
    for (const auto& c : cases)
        EXPECT_EQ (TooltipLayer::placeBox (c.box, c.target, c.parentWidth, c.parentHeight), c.expected) << c.what;
}

// Texts are filled in from the top down. Each expectation shows which level tooltipFor reached:
// the child's own non-empty text, else its direct parent's, and never the grandparent's.
TEST (TooltipLayer, ReadsAComponentsTooltipOrItsParentsOneLevelUp)
{
    juce::Component grandParent, parent, child;
    grandParent.addChildComponent (parent);
    parent.addChildComponent (child);

    EXPECT_EQ (TooltipLayer::tooltipProperty().toString(), "koTooltip");
    EXPECT_EQ (TooltipLayer::tooltipFor (child), "");

    grandParent.getProperties().set (TooltipLayer::tooltipProperty(), "oben");
    EXPECT_EQ (TooltipLayer::tooltipFor (child), "") << "one level only";
    EXPECT_EQ (TooltipLayer::tooltipFor (parent), "oben");

    parent.getProperties().set (TooltipLayer::tooltipProperty(), "Eltern");
    EXPECT_EQ (TooltipLayer::tooltipFor (child), "Eltern");

    child.getProperties().set (TooltipLayer::tooltipProperty(), "eigener Text");
    EXPECT_EQ (TooltipLayer::tooltipFor (child), "eigener Text");

    child.getProperties().set (TooltipLayer::tooltipProperty(), "");
    EXPECT_EQ (TooltipLayer::tooltipFor (child), "Eltern") << "an empty text counts as none";
}

// A fresh layer has no size, no target and neither flag set. It passes clicks through on both its
// own area and its children, so being always on top never takes clicks from the editor.
TEST (TooltipLayer, StartsHiddenAndLetsEveryClickThrough)
{
    TooltipLayer layer (theme);
    EXPECT_FALSE (layer.isVisible());
    EXPECT_TRUE (layer.isAlwaysOnTop());
    EXPECT_TRUE (layer.getBounds().isEmpty());
    EXPECT_FALSE (layer.helpMode);
    EXPECT_FALSE (layer.hidePending);
    EXPECT_EQ (layer.target.get(), nullptr);

    bool selfClicks = true, childClicks = true;
    layer.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);
    EXPECT_FALSE (childClicks);
}

/** An editor's root as the shell builds it: the content 56 px down holding two knobs with tooltips, a
    caption without one, a knob's inner slider without text of its own, and the bottom bar with a
    control; the tooltip layer on top. */
struct Editor
{
    // The layer is added last with addChildComponent, so it is a hidden child of the root like the
    // shipped layer is expected to be.
    Editor()
    {
        root.setBounds (0, 0, 640, 496);
        content.setBounds (0, 56, 640, 396);
        bottomBar.setBounds (0, 452, 640, 44);
        root.addAndMakeVisible (content);
        root.addAndMakeVisible (bottomBar);
        root.addChildComponent (layer);

        for (auto* control : { &threshold, &ratio, &caption })
            content.addAndMakeVisible (control);
        threshold.setBounds (12, 228, 96, 140);
        ratio.setBounds (116, 228, 96, 140);
        caption.setBounds (12, 208, 304, 16);
        // The slider gets no text of its own, so tooltipFor reaches its parent, threshold.
        threshold.addAndMakeVisible (slider);
        slider.setBounds (9, 10, 78, 78);
        bottomBar.addAndMakeVisible (bypass);
        bypass.setBounds (10, 8, 28, 28);

        threshold.getProperties().set (TooltipLayer::tooltipProperty(), "threshold: ab hier wird komprimiert");
        ratio.getProperties().set (TooltipLayer::tooltipProperty(), "ratio: kompressionsverhaeltnis 1:1 bis 20:1");
        bypass.getProperties().set (TooltipLayer::tooltipProperty(), "Bypass");
    }

    /** The box the layer shows for the text next to the target, in the root. */
    juce::Rectangle<int> boxFor (juce::Component& target, const juce::String& text)
    {
        // This measures with the 11.5-px body font. getLocalArea converts the target's bounds into
        // root coordinates, applying any transform in between. 640 x 496 is the root's size.
        const auto box = TooltipLayer::boxFor (ko::gui::textWidth (ko::gui::bodyFont (11.5f), text));
        return TooltipLayer::placeBox (box, root.getLocalArea (&target, target.getLocalBounds()), 640, 496);
    }

    // What the shell's mouse handlers do with the layer.
    void enter (juce::Component& component)
    {
        // When neither the component nor its parent has a text, the rig asks for a pending hide
        // rather than an immediate one, so a box already up stays for hideDelayMs.
        const auto text = TooltipLayer::tooltipFor (component);

        if (text.isEmpty())
        {
            layer.hideSoon();
            return;
        }

        // show keeps hidePending as it finds it (see ShowNeverClearsAPendingHide), so the hover
        // itself must clear the flag before a pending hide can be cancelled.
        layer.target = &component;
        layer.pendingText = text;
        layer.hidePending = false;

        // A box already on screen, or help mode, shows at once. Otherwise the first hover waits
        // showDelayMs on the layer's own timer, whose callback shows it.
        if (layer.isVisible() || layer.helpMode)
            layer.show();
        else
            layer.startTimer (TooltipLayer::showDelayMs);
    }

    void exit() { layer.hideSoon(); }

    void pressHelp()
    {
        // Switching help off stops the timer and hides the box at once, so neither a scheduled
        // show nor a pending hide fires later. Switching it on changes nothing until the next
        // hover.
        layer.helpMode = !layer.helpMode;

        if (!layer.helpMode)
        {
            layer.stopTimer();
            layer.setVisible (false);
        }
    }

    /** The running delay runs out. */
    void elapse()
    {
        // Asserting first keeps a test from firing a callback the layer never scheduled.
        ASSERT_TRUE (layer.isTimerRunning());
        layer.timerCallback();
    }

    // Holding the shared typeface cache for the rig's lifetime keeps it alive across every
    // measurement in a test.
    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    juce::Component root, content, bottomBar;
    juce::Component threshold, ratio, caption, slider, bypass;
    TooltipLayer layer { theme };
};

TEST (TooltipLayer, ShowsAFirstTooltipAfter350MillisecondsUnderItsControl)
{
    Editor editor;
    editor.enter (editor.threshold);
    EXPECT_FALSE (editor.layer.isVisible());
    EXPECT_TRUE (editor.layer.isTimerRunning());
    EXPECT_EQ (editor.layer.getTimerInterval(), TooltipLayer::showDelayMs);
    EXPECT_EQ (TooltipLayer::showDelayMs, 350);

    editor.elapse();
    EXPECT_TRUE (editor.layer.isVisible());
    EXPECT_FALSE (editor.layer.isTimerRunning());
    EXPECT_EQ (editor.layer.getShownText(), "threshold: ab hier wird komprimiert");
    // The bounds must equal what boxFor and placeBox give for the same text with the root as
    // parent, so show follows those helpers.
    EXPECT_EQ (editor.layer.getBounds(), editor.boxFor (editor.threshold, editor.layer.getShownText()));
    EXPECT_EQ (editor.layer.getY(), 56 + 228 + 140 + 4);
    EXPECT_EQ (editor.layer.getHeight(), 48);
}

TEST (TooltipLayer, ItsOwnTimerShowsAndHidesTheBox)
{
    Editor editor;
    editor.enter (editor.threshold);
    // There is no elapse here: the layer's own timers must show and then hide the box while
    // pumpUntil waits.
    EXPECT_TRUE (pumpUntil ([&] { return editor.layer.isVisible(); }));
    editor.exit();
    EXPECT_TRUE (pumpUntil ([&] { return !editor.layer.isVisible(); }));
    EXPECT_FALSE (editor.layer.isTimerRunning());
}

TEST (TooltipLayer, MovingToTheNextControlWhileOneShowsMovesTheBoxAtOnce)
{
    Editor editor;
    editor.enter (editor.threshold);
    editor.elapse();

    // Leaving starts the 120-ms hide; entering the next control within it moves the box at once.
    editor.exit();
    // Leaving drops the target at once but keeps the box visible, with hidePending set and the
    // timer restarted at hideDelayMs.
    EXPECT_TRUE (editor.layer.hidePending);
    EXPECT_EQ (editor.layer.target.get(), nullptr);
    EXPECT_EQ (editor.layer.getTimerInterval(), TooltipLayer::hideDelayMs);
    EXPECT_EQ (TooltipLayer::hideDelayMs, 120);
    EXPECT_TRUE (editor.layer.isVisible());

    // Because the box is visible, enter calls show directly. show stops the running hide timer and
    // moves the box under ratio.
    editor.enter (editor.ratio);
    EXPECT_TRUE (editor.layer.isVisible());
    EXPECT_FALSE (editor.layer.hidePending);
    EXPECT_FALSE (editor.layer.isTimerRunning()) << "the pending hide is gone";
    EXPECT_EQ (editor.layer.getShownText(), "ratio: kompressionsverhaeltnis 1:1 bis 20:1");
    EXPECT_EQ (editor.layer.getBounds(), editor.boxFor (editor.ratio, editor.layer.getShownText()));
}

TEST (TooltipLayer, LeavingHidesTheBoxAfter120Milliseconds)
{
    Editor editor;
    editor.enter (editor.ratio);
    editor.elapse();
    editor.exit();
    // This second elapse fires the hide, not a show.
    editor.elapse();
    EXPECT_FALSE (editor.layer.isVisible());

    // With nothing on screen the next control waits its 350 ms again.
    editor.enter (editor.threshold);
    EXPECT_FALSE (editor.layer.isVisible());
    EXPECT_EQ (editor.layer.getTimerInterval(), TooltipLayer::showDelayMs);
}

TEST (TooltipLayer, AControlWithoutTextHidesTheBoxAfter120Milliseconds)
{
    Editor editor;
    editor.enter (editor.threshold);
    editor.elapse();

    editor.exit();
    // The caption has no text and neither has content, so this enter only re-arms the pending
    // hide, and the old box stays until it fires.
    editor.enter (editor.caption);
    EXPECT_TRUE (editor.layer.hidePending);
    EXPECT_EQ (editor.layer.getTimerInterval(), TooltipLayer::hideDelayMs);
    EXPECT_TRUE (editor.layer.isVisible());
    editor.elapse();
    EXPECT_FALSE (editor.layer.isVisible());
}

TEST (TooltipLayer, AnInnerPartShowsItsParentsTextUnderItself)
{
    Editor editor;
    editor.enter (editor.slider);
    editor.elapse();
    // The target stays the slider, not the parent whose text is shown, so the box goes under the
    // slider: 56 + 228 + 10 + 78 + 4 = 376.
    EXPECT_EQ (editor.layer.target.get(), &editor.slider);
    EXPECT_EQ (editor.layer.getShownText(), "threshold: ab hier wird komprimiert");
    EXPECT_EQ (editor.layer.getBounds(), editor.boxFor (editor.slider, editor.layer.getShownText()));
    EXPECT_EQ (editor.layer.getY(), 56 + 228 + 10 + 78 + 4);
}

TEST (TooltipLayer, ABottomBarControlGetsItsBoxAbove)
{
    Editor editor;
    editor.enter (editor.bypass);
    editor.elapse();
    EXPECT_EQ (editor.layer.getBounds(), editor.boxFor (editor.bypass, "Bypass"));
    // The bypass top in the root is 452 + 8 = 460. Below would end at 540, past 494, so the box's
    // bottom sits 4 px above at 456. The centred x, 10 + 14 - 68 = -44, is clamped to 2.
    EXPECT_EQ (editor.layer.getBottom(), 452 + 8 - 4);
    EXPECT_EQ (editor.layer.getX(), 2);
}

TEST (TooltipLayer, FollowsTheRootsTransformsToTheTarget)
{
    // A transform between the target and the layer's parent moves the box with it.
    Editor editor;
    // The translation moves ratio's centre from x 164 to 184 and its bottom from y 424 to 394 in
    // root coordinates.
    editor.content.setTransform (juce::AffineTransform::translation (20.0f, -30.0f));
    editor.enter (editor.ratio);
    editor.elapse();
    EXPECT_EQ (editor.layer.getX(), editor.boxFor (editor.ratio, editor.layer.getShownText()).getX());
    EXPECT_EQ (editor.layer.getX(), 116 + 48 + 20 - editor.layer.getWidth() / 2);
    EXPECT_EQ (editor.layer.getY(), 56 + 228 + 140 + 4 - 30);
}

TEST (TooltipLayer, HelpModeShowsEveryTooltipAtOnceAndItsEndHidesTheBox)
{
    Editor editor;
    editor.pressHelp();
    EXPECT_TRUE (editor.layer.helpMode);

    // In help mode the box appears without any timer.
    editor.enter (editor.threshold);
    EXPECT_TRUE (editor.layer.isVisible());
    EXPECT_FALSE (editor.layer.isTimerRunning());

    // Leaving still hides after 120 ms, and the next hover shows at once again.
    editor.exit();
    editor.elapse();
    EXPECT_FALSE (editor.layer.isVisible());
    editor.enter (editor.ratio);
    EXPECT_TRUE (editor.layer.isVisible());

    // Switching help off hides a visible box immediately, and a pending hide with it.
    editor.exit();
    // Leaving first leaves a pending hide running, which switching help off must stop along with
    // the box.
    editor.pressHelp();
    EXPECT_FALSE (editor.layer.helpMode);
    EXPECT_FALSE (editor.layer.isVisible());
    EXPECT_FALSE (editor.layer.isTimerRunning());
}

TEST (TooltipLayer, ShowLeavesTheLayerAloneWithoutParentLiveTargetOrText)
{
    Editor editor;

    // The target is deleted while the first tooltip waits.
    auto transient = std::make_unique<juce::Component>();
    transient->getProperties().set (TooltipLayer::tooltipProperty(), "gleich weg");
    editor.content.addAndMakeVisible (*transient);
    transient->setBounds (300, 20, 40, 40);
    editor.enter (*transient);
    // With the target deleted before the delay ends, the timer callback shows nothing, stops the
    // timer and sets no text.
    transient.reset();
    editor.elapse();
    EXPECT_FALSE (editor.layer.isVisible());
    EXPECT_FALSE (editor.layer.isTimerRunning());
    EXPECT_TRUE (editor.layer.getShownText().isEmpty());

    // An empty text, and a layer without a parent.
    editor.layer.target = &editor.ratio;
    // show with an empty pendingText keeps the layer hidden even with a live target.
    editor.layer.pendingText = {};
    editor.layer.show();
    EXPECT_FALSE (editor.layer.isVisible());

    // The orphan has no parent to place against. Its show must still stop the running timer and
    // leave the text unset.
    TooltipLayer orphan (theme);
    juce::Component target;
    orphan.target = &target;
    orphan.pendingText = "ohne Eltern";
    orphan.startTimer (TooltipLayer::showDelayMs);
    orphan.show();
    EXPECT_FALSE (orphan.isVisible());
    EXPECT_FALSE (orphan.isTimerRunning());
    EXPECT_TRUE (orphan.getShownText().isEmpty());
}

TEST (TooltipLayer, ShowNeverClearsAPendingHide)
{
    Editor editor;
    editor.enter (editor.threshold);
    editor.elapse();
    // Forcing the flag before show proves show neither clears it nor skips updating the text.
    editor.layer.hidePending = true;
    editor.layer.target = &editor.ratio;
    editor.layer.show();
    EXPECT_TRUE (editor.layer.hidePending);
    EXPECT_EQ (editor.layer.getShownText(), editor.layer.pendingText);
}

TEST (TooltipLayer, PaintsATextBoxWithItsShadowMargin)
{
    Editor editor;
    // A text long enough for three lines of the box, whatever the face measures.
    juce::String longText ("threshold: ab hier wird komprimiert, -60 bis 0 dB");
    // Growing the text to at least 500 px makes t at least 508, which gives at least 3 lines
    // (height 62 or more) with width capped at 268, whatever the face measures.
    while (ko::gui::textWidth (ko::gui::bodyFont (11.5f), longText) < 500.0f)
        longText << "; darunter bleibt das Signal unberuehrt";
    editor.threshold.getProperties().set (TooltipLayer::tooltipProperty(), longText);
    editor.enter (editor.threshold);
    editor.elapse();
    ASSERT_TRUE (editor.layer.isVisible());
    EXPECT_EQ (editor.layer.getBounds(), editor.boxFor (editor.threshold, longText));
    const auto width = editor.layer.getWidth(), height = editor.layer.getHeight();
    ASSERT_EQ (width, 268);
    ASSERT_GE (height, 62);

    const auto image = snapshotOf (editor.layer);
    EXPECT_TRUE (writeScreenshot (editor.layer.createComponentSnapshot (editor.layer.getLocalBounds(), true, 2.0f),
                                  "tooltip@2x"));

    // Inside the box: its fill with the text over it, wrapped into more than two lines.
    const auto text = textOverFill (image, { 14, 10, width - 28, height - 20 }, theme.controlFill, theme.textSecondary);
    EXPECT_GT (text.textPixels, 300);
    EXPECT_EQ (text.otherPixels, 0);
    // Ink taller than 28 px means more than two lines of text were drawn.
    EXPECT_GT (text.ink.getHeight(), 28);

    // Its outline, and the shadow in the margin beneath it.
    EXPECT_TRUE (pixelIs (image, width / 2, 6, theme.controlOutline, 2));
    EXPECT_TRUE (pixelIs (image, width / 2, 8, theme.controlFill, 2));
    EXPECT_TRUE (pixelIs (image, width / 2, height - 7, theme.controlOutline, 2));
    const auto shadow = image.getPixelAt (width / 2, height - 3);
    EXPECT_GT (shadow.getAlpha(), 0);
    EXPECT_LT (shadow.getAlpha(), theme.popupShadow.colour.getAlpha());
}

} // namespace
