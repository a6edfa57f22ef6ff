#pragma once

#include "gui/DropShadow.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ko::gui
{

/** The editor's one floating tooltip box, shown below (or, with no room, above) the hovered control in
    place of the system's tooltip window.

    The editor shell owns it as the topmost child of its scaled root and drives it from its mouse
    handlers: on entering a component with a tooltip it sets target, pendingText and hidePending =
    false, then shows the box at once (when one is visible or helpMode is on) or starts the timer with
    showDelayMs; on leaving it calls hideSoon. One timer serves both delays; hidePending tells which one
    is running. The text comes from the component property tooltipProperty(). Clicks pass through the
    layer. Message thread only. */
class TooltipLayer : public juce::Component, public juce::Timer
{
public:
    /** The delays of a first tooltip after the pointer arrives, and of hiding after it leaves. */
    static constexpr int showDelayMs = 350;
    static constexpr int hideDelayMs = 120;

    /** The size of the box for a text, and the lines its height allows for. */
    struct Box
    {
        int width = 0;
        int height = 0;
        int lines = 0;
    };

    explicit TooltipLayer (const Theme& theme);
    ~TooltipLayer() override;

    /** Lays out pendingText next to target and shows it; without a parent, a live target or a text it
        only stops the timer. */
    void show();

    /** Forgets the target and hides the box after hideDelayMs, unless a new target arrives first. */
    void hideSoon();

    /** Hides the box when a hide was pending, else shows pendingText. */
    void timerCallback() override;

    void paint (juce::Graphics& g) override;

    /** The text the box paints. */
    const juce::String& getShownText() const noexcept { return shownText; }

    /** The component property that holds a component's tooltip text: "koTooltip". */
    static const juce::Identifier& tooltipProperty();

    /** The tooltip of a hovered component: its own text, else its direct parent's (one level only). */
    static juce::String tooltipFor (const juce::Component& component);

    /** The box for a text of the width: 8 px of padding, wrapped at 240 px, 14 px per line and 20 px
        of margin in height, 28 in width (the shadow's margin included). */
    static Box boxFor (float textWidth) noexcept;

    /** The box's bounds in the parent: centred under the target 4 px below it, kept 2 px inside the
        parent's width, and placed above the target when it would come closer than 2 px to the parent's
        bottom. */
    static juce::Rectangle<int> placeBox (Box box, juce::Rectangle<int> target, int parentWidth,
                                          int parentHeight) noexcept;

    /** The component the tooltip belongs to; null once hideSoon ran. */
    juce::WeakReference<juce::Component> target;

    /** The text to show next. */
    juce::String pendingText;

    /** The running timer is to hide the box rather than show it. */
    bool hidePending = false;

    /** Help mode: tooltips show without delay. The shell switches it; not saved. */
    bool helpMode = false;

private:
    Theme theme;
    DropShadow shadow;
    juce::String shownText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipLayer)
};

} // namespace ko::gui
