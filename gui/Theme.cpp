/*
 * Builds the fixed palette of a theme around a given accent colour. Most colours are constants;
 * the soft accent, the scrim and the five shadows are derived from other members, which the
 * initialiser list reads after those members are set, because members are initialised in
 * declaration order.
 */
#include "gui/Theme.h"

namespace ko::gui
{

namespace
{
// Every shadow uses the same ink with its own alpha, blur radius and a purely vertical offset.
ShadowSpec inkShadow (juce::Colour ink, juce::uint8 alpha, int radius, int offsetY)
{
    return { ink.withAlpha (alpha), radius, { 0, offsetY } };
}
} // namespace

Theme::Theme (juce::Colour accentColour)
    : background (0xFF9AB4D6)
    , barBackground (0xFFA0B8D9)
    , surface (0xFFA9BFDD)
    , stroke (0xFF7E97BC)
    , displayBackground (0xFFC9D3E8)
    , curveFillLow (0xFF7B8FC5)
    , curveFillHigh (0xFF8496CA)
    , curveStroke (0xFFFFFFFF)
    , grid (0xFFB4C1DC)
    , controlFill (0xFFF2F5FA)
    , controlOutline (0xFFC2CCE0)
    , textPrimary (0xFF2F3542)
    , textSecondary (0xFF44506B)
    , textDisabled (0xFF6F7D9C)
    , knobTop (0xFF4A4A55)
    , knobBottom (0xFF3A3A43)
    , knobRim (0xFF2A2A32)
    , knobValue (0xFFE9EDF5)
    , knobPointer (0xFFFAFBFD)
    , controlTrack (0xFF8FA6C9)
    , toggleOn (0xFF3C3C46)
    , accent (accentColour)
    , accentSoft (accentColour.withAlpha (static_cast<juce::uint8> (0x4C)))
    , textOnDark (0xFFFFFFFF)
    , meterLow (0xFF58A98A)
    , meterMid (0xFFD9B15C)
    , meterHot (0xFFD08150)
    , clip (0xFFD25C55)
    , shadowInk (0xFF1C2334)
    , scrim (background.withAlpha (static_cast<juce::uint8> (0x8C)))
    , knobShadow (inkShadow (shadowInk, 0x52, 14, 6))
    , knobContactShadow (inkShadow (shadowInk, 0x2E, 4, 2))
    , controlShadow (inkShadow (shadowInk, 0x29, 6, 2))
    , panelShadow (inkShadow (shadowInk, 0x14, 12, 4))
    , popupShadow (inkShadow (shadowInk, 0x40, 24, 10))
{
}

} // namespace ko::gui
