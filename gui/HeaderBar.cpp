/*
 * Draws the plugin's header bar and routes its buttons to the processor's preset and state
 * managers. The title shows the embedded image with the name beside it, or a drawn crescent when
 * the image is invalid. The preset block holds prev, next and the current name. The right-hand
 * cluster holds the a/b snapshot slots, undo, redo, help and settings. Each action ends in
 * refresh(), which copies the name, its modified mark, the slot toggles and the undo/redo enabling
 * from the managers. refresh() also runs on preset-manager broadcasts and every 600 ms. layoutFor
 * and paintBar depend only on their arguments, so sizes can be checked without a component.
 */
#include "gui/HeaderBar.h"

#include "gui/EmbeddedImage.h"
#include "gui/ko_Typography.h"

#include <algorithm>
#include <cmath>

namespace ko::gui
{
namespace
{
// The cluster's parts add up to 165 px (28+3+28+8+22+22+8+22+2+22), so 7 px stay free left of slot
// a.
constexpr int clusterWidth = 172;
constexpr int presetBlockHeight = 28;
constexpr int presetBlockMaxWidth = 330;
// Width kept free right of the preset block, where the 172 px cluster sits, when the block is
// centred.
constexpr int rightReserve = 186;
// Normalised parameter values must differ by more than this to count as modified; 0.5 against
// 0.50005 stays clean.
constexpr float modifiedThreshold = 1.0e-4f;
constexpr const char* headerImageResource = "komoon1024_png";

// Largest square centred in the button, 2 px smaller than its short side: a 28×22 button gives a
// 20 px square at (4, 1).
juce::Rectangle<float> glyphSquare (const juce::Component& button)
{
    const auto w = static_cast<float> (button.getWidth());
    const auto h = static_cast<float> (button.getHeight());
    const auto s = std::min (w, h) - 2.0f;
    return { (w - s) / 2.0f, (h - s) / 2.0f, s, s };
}

// Angle runs clockwise from twelve o'clock with y pointing down: 0 gives the top point and π/2 the
// right one.
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// Negating direction negates both arc angles, which mirrors the glyph left to right, so redo is
// undo flipped. The arrowhead sits at the 0.6 end of the arc and points down.
void paintTurnArrow (juce::Graphics& g, juce::Point<float> centre, float radius, float direction)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, direction * 0.6f, direction * 4.8694687f, true);
    g.strokePath (arc, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto tip = onCircle (centre, radius, direction * 0.6f);
    juce::Path head;
    head.addTriangle (tip.x - 2.6f, tip.y - 1.2f, tip.x + 2.6f, tip.y - 1.2f, tip.x, tip.y + 3.0f);
    g.fillPath (head);
}

// Stroked ring with six tooth dots 60° apart, 2.6 px outside it; their outlines are stroked with
// the ring, and the hub dot is filled.
void paintGear (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    constexpr float dot = 2.6f;
    juce::Path gear;
    gear.addEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);

    for (int i = 0; i < 6; ++i)
    {
        const auto tooth =
            onCircle (centre, radius + dot, static_cast<float> (i) * juce::MathConstants<float>::pi / 3.0f);
        gear.addEllipse (tooth.x - dot / 2.0f, tooth.y - dot / 2.0f, dot, dot);
    }

    g.strokePath (gear, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.fillEllipse (centre.x - dot / 2.0f, centre.y - dot / 2.0f, dot, dot);
}
} // namespace

//==============================================================================
HeaderBar::IconButton::IconButton (const juce::String& name, Kind kindToDraw, const Theme& themeToUse)
    : juce::Button (name)
    , kind (kindToDraw)
    , theme (&themeToUse)
{
}

HeaderBar::IconButton::~IconButton() = default;

// A disabled button is greyed whether or not the mouse is over it.
juce::Colour HeaderBar::IconButton::glyphColour (const Theme& theme, bool enabled, bool highlighted)
{
    if (!enabled)
        return theme.textDisabled;

    return highlighted ? theme.textPrimary : theme.textSecondary;
}

void HeaderBar::IconButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                         bool shouldDrawButtonAsDown)
{
    const auto square = glyphSquare (*this);
    const auto s = square.getWidth();
    const auto centre = square.getCentre();
    // Glyph radius scales with the square: a 20 px square gives 5.2 px.
    const auto r = 0.26f * s;

    // Only help and settings get a round backing, darkened while pressed; undo and redo draw their
    // glyph bare.
    if (kind == Kind::Help || kind == Kind::Settings)
    {
        g.setColour (shouldDrawButtonAsDown ? theme->accentSoft : theme->controlFill);
        g.fillEllipse (square);
        g.setColour (shouldDrawButtonAsHighlighted ? theme->textSecondary : theme->controlOutline);
        g.drawEllipse (
            { square.getX() + 0.5f, square.getY() + 0.5f, std::max (s - 1.0f, 0.0f), std::max (s - 1.0f, 0.0f) }, 1.0f);
    }

    g.setColour (glyphColour (*theme, isEnabled(), shouldDrawButtonAsHighlighted));

    switch (kind)
    {
        case Kind::Undo:
            paintTurnArrow (g, centre, r, 1.0f);
            break;
        case Kind::Redo:
            paintTurnArrow (g, centre, r, -1.0f);
            break;
        case Kind::Help:
            // Font never drops below 11 even on small squares.
            g.setFont (displayFont (std::max (0.55f * s, 11.0f)));
            g.drawText ("?", square, juce::Justification::centred, false);
            break;
        case Kind::Settings:
            paintGear (g, centre, r);
            break;
    }
}

//==============================================================================
HeaderBar::HeaderBar (ko::core::ProcessorBase& processorToUse, const Theme& themeToUse)
    : processor (processorToUse)
    , theme (themeToUse)
    , undoButton ("undo", IconButton::Kind::Undo, theme)
    , redoButton ("redo", IconButton::Kind::Redo, theme)
    , helpButton ("help", IconButton::Kind::Help, theme)
    , settingsButton ("settings", IconButton::Kind::Settings, theme)
{
    // These manager references are captured by the lambdas below, so the processor must outlive
    // the bar.
    auto& presets = processor.getPresetManager();
    auto& state = processor.getStateManager();

    prevButton.setButtonText ("<");
    nextButton.setButtonText (">");
    // Only the preset changes here; the shown name follows through the change broadcast or the
    // timer.
    prevButton.onClick = [&presets] { presets.stepPreset (-1); };
    nextButton.onClick = [&presets] { presets.stepPreset (1); };
    presetNameButton.onClick = [this]
    {
        if (onPresetNameClicked)
            onPresetNameClicked();
    };
    slotAButton.setButtonText ("a");
    slotBButton.setButtonText ("b");
    // Slot indices 0 and 1 match the activeSnapshot comparisons in refresh().
    slotAButton.onClick = [this] { selectSlot (0); };
    slotBButton.onClick = [this] { selectSlot (1); };
    undoButton.onClick = [this, &state]
    {
        state.undo();
        // Refreshes at once so undo/redo enabling changes without waiting up to 600 ms for the
        // timer.
        refresh();
    };
    redoButton.onClick = [this, &state]
    {
        state.redo();
        refresh();
    };
    helpButton.onClick = [this]
    {
        if (onHelp)
            onHelp();
    };
    settingsButton.onClick = [this] { showSettingsMenu(); };

    for (auto* button : std::initializer_list<juce::Component*> { &prevButton, &nextButton, &presetNameButton,
                                                                  &slotAButton, &slotBButton, &undoButton, &redoButton,
                                                                  &helpButton, &settingsButton })
        addAndMakeVisible (button);

    // Paired with removeChangeListener in the destructor.
    presets.addChangeListener (this);
    // Fills texts and toggles before the first paint; the timer then repeats this so edits made
    // elsewhere show.
    refresh();
    startTimer (600);
}

HeaderBar::~HeaderBar()
{
    // Stops the timer and leaves the broadcaster before members are destroyed, so no refresh
    // reaches a half-destroyed bar.
    stopTimer();
    processor.getPresetManager().removeChangeListener (this);

    // An open menu would outlive us and keep drawing with the editor's look and feel.
    if (settingsMenuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

//==============================================================================
bool HeaderBar::differsFromCleanState (const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                       const std::map<juce::String, float>& cleanState)
{
    // Counts only ranged parameters that have an entry in cleanState; any others, and an empty
    // map, never make the preset modified.
    for (auto* parameter : parameters)
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        const auto clean = cleanState.find (ranged->getParameterID());

        if (clean != cleanState.end() && std::abs (ranged->getValue() - clean->second) > modifiedThreshold)
            return true;
    }

    return false;
}

juce::String HeaderBar::presetText (const juce::String& currentName, bool modified)
{
    // An empty name shows as "default", and a modified one as "default *".
    const auto name = currentName.isEmpty() ? juce::String ("default") : currentName;
    return modified ? name + " *" : name;
}

void HeaderBar::refresh()
{
    const auto& presets = processor.getPresetManager();
    auto& state = processor.getStateManager();

    presetNameButton.setButtonText (
        presetText (presets.currentPresetName, differsFromCleanState (processor.getParameters(), presets.cleanState)));
    // Both toggles are written, so a snapshot index other than 0 or 1 leaves neither lit.
    slotAButton.setToggleState (state.activeSnapshot == 0, juce::dontSendNotification);
    slotBButton.setToggleState (state.activeSnapshot == 1, juce::dontSendNotification);
    undoButton.setEnabled (state.undoManager.canUndo());
    redoButton.setEnabled (state.undoManager.canRedo());
}

void HeaderBar::selectSlot (int slot)
{
    processor.getStateManager().switchSnapshot (slot);
    refresh();
}

//==============================================================================
juce::PopupMenu HeaderBar::buildSettingsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    const auto& info = processor.getPluginInfo();
    menu.addSectionHeader (info.name + "  v" + info.version);
    // Information only: a disabled item with no action.
    menu.addItem ("latency: " + juce::String (processor.getLatencySamples()) + " smp", false, false, nullptr);
    menu.addSeparator();

    // Each size item captures its factor (125 gives 1.25). The SafePointer makes a choice made
    // after the bar is gone do nothing.
    for (const int percent : { 100, 125, 150, 200 })
    {
        const auto factor = static_cast<float> (percent) / 100.0f;
        menu.addItem ("size " + juce::String (percent) + " %",
                      [safeThis = juce::Component::SafePointer<HeaderBar> (this), factor]
                      {
                          if (safeThis != nullptr && safeThis->onScale)
                              safeThis->onScale (factor);
                      });
    }

    return menu;
}

void HeaderBar::showSettingsMenu()
{
    // Set before the async show and cleared by its callback, so the destructor knows whether a
    // menu may still be up.
    settingsMenuOpen = true;
    buildSettingsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&settingsButton),
                                       [safeThis = juce::Component::SafePointer<HeaderBar> (this)] (int)
                                       {
                                           if (safeThis != nullptr)
                                               safeThis->settingsMenuOpen = false;
                                       });
}

//==============================================================================
juce::Font HeaderBar::nameFont (int headerWidth, bool besideImage)
{
    // Four sizes: beside the image 20 wide or 17 narrow, beside the crescent 18 or 16.
    const bool wide = isWide (headerWidth);
    return titleFont (besideImage ? (wide ? 20.0f : 17.0f) : (wide ? 18.0f : 16.0f));
}

int HeaderBar::titleWidthFor (int headerWidth, int nameWidth)
{
    const int logo = isWide (headerWidth) ? 26 : 22;
    // Logo, 16 px gap, name plus 4 capped at 160, and 16 px: a wide bar with a 90 px name gives
    // 26+16+94+16 = 152.
    return logo + 16 + std::min (nameWidth + 4, 160) + 16;
}

int HeaderBar::titleWidth() const
{
    // Measured with the beside-image font even when the crescent is drawn instead.
    const auto nameWidth = nameFont (getWidth(), true).getStringWidthFloat (processor.getPluginInfo().name);
    return titleWidthFor (getWidth(), static_cast<int> (std::ceil (nameWidth)));
}

HeaderBar::Layout HeaderBar::layoutFor (int width, int height, int titleWidth)
{
    Layout layout;

    // Inset 12 px across and 14 px down, so a 56 px bar gets 28 px tall buttons. Parts are then
    // taken from the right edge inward.
    auto cluster = juce::Rectangle<int> (0, 0, std::max (width, 0), std::max (height, 0)).reduced (12, 14);
    cluster = cluster.removeFromRight (clusterWidth);
    layout.settings = cluster.removeFromRight (28);
    cluster.removeFromRight (3);
    layout.help = cluster.removeFromRight (28);
    cluster.removeFromRight (8);
    layout.redo = cluster.removeFromRight (22);
    layout.undo = cluster.removeFromRight (22);
    cluster.removeFromRight (8);
    // Slot buttons lose 1 px top and bottom.
    layout.slotB = cluster.removeFromRight (22).reduced (0, 1);
    cluster.removeFromRight (2);
    layout.slotA = cluster.removeFromRight (22).reduced (0, 1);

    // Width left after the title and the reserve. E.g. width 900, title 152: avail 562, the block
    // is 330 wide at x = 152 + 116 = 268, centred vertically.
    const int avail = std::max (std::max (width - titleWidth, 0) - rightReserve, 0);
    const int blockWidth = std::min (avail, presetBlockMaxWidth);
    auto block = juce::Rectangle<int> (titleWidth + (avail - blockWidth) / 2, (height - presetBlockHeight) / 2,
                                       blockWidth, presetBlockHeight);
    // Arrows take 22 px each, and the name keeps the rest less 3 px a side: 280 px in a full
    // block.
    layout.prev = block.removeFromLeft (22);
    layout.next = block.removeFromRight (22);
    layout.presetName = block.reduced (3, 0);
    return layout;
}

void HeaderBar::resized()
{
    // Title width is measured again on each resize, as it depends on the width-dependent font.
    const auto layout = layoutFor (getWidth(), getHeight(), titleWidth());
    prevButton.setBounds (layout.prev);
    nextButton.setBounds (layout.next);
    presetNameButton.setBounds (layout.presetName);
    slotAButton.setBounds (layout.slotA);
    slotBButton.setBounds (layout.slotB);
    undoButton.setBounds (layout.undo);
    redoButton.setBounds (layout.redo);
    helpButton.setBounds (layout.help);
    settingsButton.setBounds (layout.settings);
}

//==============================================================================
juce::Image HeaderBar::headerImage()
{
    // Decodes anew on every call, so callers keep the result rather than calling it per paint.
    return decodeEmbeddedImage (headerImageResource);
}

// Reads no members, so the whole bar can be drawn from its arguments alone.
void HeaderBar::paintBar (juce::Graphics& g, const Theme& theme, const juce::String& name, int width, int height,
                          int titleWidth, const juce::Image& image)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);

    g.setColour (theme.barBackground);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));
    g.setColour (theme.stroke);
    // 1 px divider along the bottom edge.
    g.fillRect (juce::Rectangle<float> (0.0f, h - 1.0f, w, 1.0f));

    g.setColour (theme.textPrimary);

    if (image.isValid())
    {
        const int s = isWide (width) ? 26 : 22;
        const auto size = static_cast<float> (s);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (image, { 16.0f, h / 2.0f - size / 2.0f, size, size }, juce::RectanglePlacement::centred);

        // Name starts 8 px after the logo. With a wide title of 152 the space is 152 - 4 - 50 =
        // 98. At 30 px or less the name is left out.
        const int textX = s + 16 + 8;
        const int space = titleWidth - 4 - textX;

        if (space > 30)
        {
            g.setColour (theme.textPrimary);
            g.setFont (nameFont (width, true));
            g.drawText (name, juce::Rectangle<int> (textX, 0, space, height), juce::Justification::centredLeft, true);
        }

        // The crescent and its fixed name box are only for a missing image.
        return;
    }

    juce::Path crescent;
    crescent.addEllipse (0.0f, 0.0f, 20.0f, 20.0f);
    crescent.addEllipse (4.6f, 2.2f, 15.6f, 15.6f);
    // Even-odd filling cuts the smaller, offset disc out of the 20 px one, leaving a crescent. It
    // is moved to x 16 and centred vertically.
    crescent.setUsingNonZeroWinding (false);
    crescent.applyTransform (juce::AffineTransform::translation (16.0f, h / 2.0f - 10.0f));
    g.setColour (theme.accent);
    g.fillPath (crescent);

    g.setColour (theme.textPrimary);
    g.setFont (nameFont (width, false));
    // This fallback name box has a fixed width and ignores titleWidth.
    g.drawText (name, juce::Rectangle<int> (44, 0, isWide (width) ? 190 : 100, height),
                juce::Justification::centredLeft, true);
}

void HeaderBar::paint (juce::Graphics& g)
{
    paintBar (g, theme, processor.getPluginInfo().name, getWidth(), getHeight(), titleWidth(), image);
}

void HeaderBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

void HeaderBar::timerCallback()
{
    refresh();
}

} // namespace ko::gui
