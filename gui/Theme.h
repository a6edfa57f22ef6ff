#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ko::gui
{

/** One shadow: its colour (alpha included), blur radius and offset, in logical pixels. The blur is a
    Gaussian whose sigma is half the radius. */
struct ShadowSpec
{
    juce::Colour colour { 0x00000000 };
    int radius = 8;
    juce::Point<int> offset { 0, 2 };
};

/** The interface kit's palette: fixed light blue-grey colours, the plug-in's accent and its soft
    variant, meter colours, corner radii, the knob arc width and five shadows.

    A plain value record built once per editor from the accent colour; every widget keeps its own
    copy, and nothing changes a theme after construction. */
struct Theme
{
    /** Builds the palette around the plug-in's accent; the accent keeps its own alpha, its soft
        variant always has alpha 0x4C. */
    explicit Theme (juce::Colour accentColour);

    // Grounds: the editor, its bars, the preset panel and meter backs, rules, display panels.
    juce::Colour background;
    juce::Colour barBackground;
    juce::Colour surface;
    juce::Colour stroke;
    juce::Colour displayBackground;
    // Curves and grids of the display views.
    juce::Colour curveFillLow;
    juce::Colour curveFillHigh;
    juce::Colour curveStroke;
    juce::Colour grid;
    // Chips, toggles, buttons, editors, menus and the tooltip box.
    juce::Colour controlFill;
    juce::Colour controlOutline;
    // Text and icons: main, labels, disabled.
    juce::Colour textPrimary;
    juce::Colour textSecondary;
    juce::Colour textDisabled;
    // The knob: body gradient, rim, value arc, pointer, track.
    juce::Colour knobTop;
    juce::Colour knobBottom;
    juce::Colour knobRim;
    juce::Colour knobValue;
    juce::Colour knobPointer;
    juce::Colour controlTrack;
    // Switched-on fills, the plug-in's accent and its soft variant (alpha 0x4C), text on dark fills.
    juce::Colour toggleOn;
    juce::Colour accent;
    juce::Colour accentSoft;
    juce::Colour textOnDark;
    // Level-meter zones below -18 dB, up to -6 dB, above, and the clip indicator.
    juce::Colour meterLow;
    juce::Colour meterMid;
    juce::Colour meterHot;
    juce::Colour clip;
    // The colour of every shadow, and the veil over the content while bypassed.
    juce::Colour shadowInk;
    juce::Colour scrim;

    // Corner radii (preset row, tooltip, panels) and the knob's arc width, in pixels.
    float radiusSmall = 6.0f;
    float radiusMedium = 10.0f;
    float radiusLarge = 14.0f;
    float arcWidth = 4.0f;

    // Shadows of the knob body (two), chips and round toggles, meter panels and the tooltip.
    ShadowSpec knobShadow;
    ShadowSpec knobContactShadow;
    ShadowSpec controlShadow;
    ShadowSpec panelShadow;
    ShadowSpec popupShadow;
};

} // namespace ko::gui
