#pragma once

#include "core/ProcessorBase.h"
#include "gui/RoundToggle.h"
#include "gui/Theme.h"
#include "gui/ValueChip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

namespace ko::gui
{

/** The footer of every editor: the bypass switch (and a delta switch when the plug-in has a "delta"
    parameter), the maker's logo and the version on the left, one optional control of the plug-in's
    in the middle, and labelled value chips on the right.

    The bar lays itself out once in base coordinates; the editor frame scales it with everything else. */
class BottomBar : public juce::Component
{
public:
    /** One labelled chip. */
    struct ChipEntry
    {
        juce::String label;
        std::unique_ptr<ValueChip> chip;
        juce::Rectangle<int> chipBounds;
        juce::Rectangle<int> labelBounds;
    };

    BottomBar (ko::core::ProcessorBase& processor, const Theme& theme);
    ~BottomBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Adds a chip for the parameter with a caption to its left; nothing when the tree lacks the id. */
    void addValueChip (const juce::String& label, const juce::String& paramId, const juce::String& tooltip);

    /** Shows the plug-in editor's own control centred in the bar, at the width (0: the default). */
    void setExtraControl (juce::Component& control, int width);

    /** A control of the plug-in editor's, centred in the bar; setExtraControl sets it, adds it and lays out. */
    juce::Component* extraControl = nullptr;

    /** Its width; 0 takes a quarter of the bar, at most 130 px. */
    int extraControlWidth = 0;

    //==============================================================================
    /** Where everything goes in a bar of the size. */
    struct Layout
    {
        juce::Rectangle<int> bypass;
        std::optional<juce::Rectangle<int>> delta;

        /** Chip and caption boxes, in the order the chips were added. */
        std::vector<std::pair<juce::Rectangle<int>, juce::Rectangle<int>>> chips;

        std::optional<juce::Rectangle<int>> extra;
    };

    /** The layout of a bar: whether it has the delta switch, the chips' caption widths in the order
        they were added, and the extra control's width when there is one. */
    static Layout layOut (int width, int height, bool hasDelta, const std::vector<float>& labelWidths,
                          std::optional<int> extraWidth);

    /** What the left of the bar shows after the switches. */
    struct Signature
    {
        std::optional<juce::Rectangle<float>> logo;
        int textX = 0;
        juce::String text;
    };

    /** The logo's box (when the image is valid) and where and what the version text is. */
    static Signature signature (const juce::Image& logo, int height, bool hasDelta, const juce::String& version);

    /** The maker's logo from the module's embedded resources, decoded; invalid when missing or
        undecodable. The bar decodes it once, when it is built. */
    static juce::Image embeddedLogo();

private:
    ko::core::ProcessorBase& processor;
    const Theme theme;
    const juce::Image logo;
    std::unique_ptr<RoundToggle> bypassToggle;
    std::unique_ptr<RoundToggle> deltaToggle;
    std::vector<std::unique_ptr<ChipEntry>> chips;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomBar)
};

} // namespace ko::gui
