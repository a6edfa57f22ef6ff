#pragma once

#include "core/ProcessorBase.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

namespace ko::gui
{

/** The bar across the top of every editor: the plug-in's image and name, the preset block ("<", the
    current preset's name with " *" while the parameters differ from it, ">"), and on the right the
    A/B slots, undo, redo, help and settings.

    It works on the processor's presets, A/B snapshots and undo history directly, and hands three
    actions to its owner: a click on the preset name, the help button and a size chosen in the
    settings menu. What it shows is read afresh on every refresh: at construction, on the preset
    manager's change messages, every 600 ms and after an A/B switch. Message thread only. */
class HeaderBar : public juce::Component, public juce::ChangeListener, public juce::Timer
{
public:
    /** A round icon button drawn from the theme; it points at its header's theme copy. */
    class IconButton : public juce::Button
    {
    public:
        enum class Kind : int
        {
            Undo = 0,
            Redo = 1,
            Help = 2,
            Settings = 3
        };

        IconButton (const juce::String& name, Kind kind, const Theme& theme);
        ~IconButton() override;

        /** The glyph's colour: textDisabled when disabled (itself or through a parent), textPrimary
            while hovered, else textSecondary. */
        static juce::Colour glyphColour (const Theme& theme, bool enabled, bool highlighted);

        /** Public so that a state can be drawn without a mouse. */
        void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        const Kind kind;
        const Theme* const theme;
    };

    /** Where resized puts the buttons. */
    struct Layout
    {
        juce::Rectangle<int> prev, next, presetName, slotA, slotB, undo, redo, help, settings;
    };

    HeaderBar (ko::core::ProcessorBase& processor, const Theme& theme);
    ~HeaderBar() override;

    /** Called by a click on the preset name (the shell shows or hides the preset panel). */
    std::function<void()> onPresetNameClicked;

    /** Called by the help button (the shell toggles the tooltips' help mode). */
    std::function<void()> onHelp;

    /** Called with 1.0, 1.25, 1.5 or 2.0 when a size is chosen in the settings menu. */
    std::function<void (float)> onScale;

    /** Brings the preset name, its mark, the A/B lights and the undo/redo states up to date. */
    void refresh();

    /** Switches the A/B comparison to slot 0 (A) or 1 (B), then refreshes. */
    void selectSlot (int slot);

    /** The settings menu: "<name>  v<version>", the latency in samples, and the four sizes. Each
        size's action reaches onScale only while this header still exists: JUCE posts the action
        and may run it after the editor has closed. */
    juce::PopupMenu buildSettingsMenu();

    /** Width of the image-and-name block at the left, for this header's width and plug-in name. */
    int titleWidth() const;

    /** The pure layout of resized for a header of this size. */
    static Layout layoutFor (int width, int height, int titleWidth);

    /** The title block's width from the name's width in pixels (already rounded up): 16 px margin,
        the image, and the name plus 20 px, the name's part at most 176. */
    static int titleWidthFor (int headerWidth, int nameWidth);

    /** The wide variant (26-px image, name at 20) from a width of 540 px. */
    static bool isWide (int headerWidth) noexcept { return headerWidth >= 540; }

    /** The font of the plug-in name beside the image, or of the fallback name box. */
    static juce::Font nameFont (int headerWidth, bool besideImage);

    /** Whether any ranged parameter with a clean-state entry is more than 1e-4 of its normalised
        range away from it. */
    static bool differsFromCleanState (const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                       const std::map<juce::String, float>& cleanState);

    /** The preset button's text: the name, "default" without one, and " *" when modified. */
    static juce::String presetText (const juce::String& currentName, bool modified);

    /** The background, the bottom rule and the title block; without a valid image, a drawn crescent
        and a fixed-width name box instead. */
    static void paintBar (juce::Graphics& g, const Theme& theme, const juce::String& name, int width, int height,
                          int titleWidth, const juce::Image& image);

    /** The header image from the module's resources, decoded; invalid when it is missing. The header
        decodes it once, when it is built. */
    static juce::Image headerImage();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    ko::core::ProcessorBase& processor;
    const Theme theme;
    juce::TextButton prevButton;
    juce::TextButton nextButton;
    juce::TextButton presetNameButton;
    juce::TextButton slotAButton;
    juce::TextButton slotBButton;
    IconButton undoButton;
    IconButton redoButton;
    IconButton helpButton;
    IconButton settingsButton;

private:
    void showSettingsMenu();

    const juce::Image image = headerImage();

    // Set while a menu this header opened is on screen, so that closing the header closes it too.
    bool settingsMenuOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};

} // namespace ko::gui
