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

    juce::Colour background;
    juce::Colour barBackground;
    juce::Colour surface;
    juce::Colour stroke;
    juce::Colour displayBackground;
    juce::Colour curveFillLow;
    juce::Colour curveFillHigh;
    juce::Colour curveStroke;
    juce::Colour grid;
    juce::Colour controlFill;
    juce::Colour controlOutline;
    juce::Colour textPrimary;
    juce::Colour textSecondary;
    juce::Colour textDisabled;
    juce::Colour knobTop;
    juce::Colour knobBottom;
    juce::Colour knobRim;
    juce::Colour knobValue;
    juce::Colour knobPointer;
    juce::Colour controlTrack;
    juce::Colour toggleOn;
    juce::Colour accent;
    juce::Colour accentSoft;
    juce::Colour textOnDark;
    juce::Colour meterLow;
    juce::Colour meterMid;
    juce::Colour meterHot;
    juce::Colour clip;
    juce::Colour shadowInk;
    juce::Colour scrim;

    float radiusSmall = 6.0f;
    float radiusMedium = 10.0f;
    float radiusLarge = 14.0f;
    float arcWidth = 4.0f;

    ShadowSpec knobShadow;
    ShadowSpec knobContactShadow;
    ShadowSpec controlShadow;
    ShadowSpec panelShadow;
    ShadowSpec popupShadow;
};

} // namespace ko::gui
