/*
 * Pins every colour, radius and shadow of a Theme built from an accent, and shows that only the
 * accent and its soft variant depend on that accent. Two tables of pointers to members drive both
 * the value checks and differingFields, so adding a Theme field means adding it to the matching
 * table. Otherwise the field goes untested and unseen by the difference check.
 */
#include "gui/Theme.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using ko::gui::ShadowSpec;
using ko::gui::Theme;

struct ColourField
{
    const char* name;
    // A pointer to member, read as theme.*member, so one loop can visit every field.
    juce::Colour Theme::*member;
    juce::uint32 expected; // with the compressor's accent 0xFFC98418
};

const std::vector<ColourField> colourFields {
    { "background", &Theme::background, 0xFF9AB4D6 },
    { "barBackground", &Theme::barBackground, 0xFFA0B8D9 },
    { "surface", &Theme::surface, 0xFFA9BFDD },
    { "stroke", &Theme::stroke, 0xFF7E97BC },
    { "displayBackground", &Theme::displayBackground, 0xFFC9D3E8 },
    { "curveFillLow", &Theme::curveFillLow, 0xFF7B8FC5 },
    { "curveFillHigh", &Theme::curveFillHigh, 0xFF8496CA },
    { "curveStroke", &Theme::curveStroke, 0xFFFFFFFF },
    { "grid", &Theme::grid, 0xFFB4C1DC },
    { "controlFill", &Theme::controlFill, 0xFFF2F5FA },
    { "controlOutline", &Theme::controlOutline, 0xFFC2CCE0 },
    { "textPrimary", &Theme::textPrimary, 0xFF2F3542 },
    { "textSecondary", &Theme::textSecondary, 0xFF44506B },
    { "textDisabled", &Theme::textDisabled, 0xFF6F7D9C },
    { "knobTop", &Theme::knobTop, 0xFF4A4A55 },
    { "knobBottom", &Theme::knobBottom, 0xFF3A3A43 },
    { "knobRim", &Theme::knobRim, 0xFF2A2A32 },
    { "knobValue", &Theme::knobValue, 0xFFE9EDF5 },
    { "knobPointer", &Theme::knobPointer, 0xFFFAFBFD },
    { "controlTrack", &Theme::controlTrack, 0xFF8FA6C9 },
    { "toggleOn", &Theme::toggleOn, 0xFF3C3C46 },
    { "accent", &Theme::accent, 0xFFC98418 },
    { "accentSoft", &Theme::accentSoft, 0x4CC98418 },
    { "textOnDark", &Theme::textOnDark, 0xFFFFFFFF },
    { "meterLow", &Theme::meterLow, 0xFF58A98A },
    { "meterMid", &Theme::meterMid, 0xFFD9B15C },
    { "meterHot", &Theme::meterHot, 0xFFD08150 },
    { "clip", &Theme::clip, 0xFFD25C55 },
    { "shadowInk", &Theme::shadowInk, 0xFF1C2334 },
    { "scrim", &Theme::scrim, 0x8C9AB4D6 },
};

struct ShadowField
{
    const char* name;
    // Each shadow's colour shares the RGB of shadowInk and differs only in alpha.
    ShadowSpec Theme::*member;
    juce::uint32 colour;
    int radius;
    juce::Point<int> offset;
};

const std::vector<ShadowField> shadowFields {
    { "knobShadow", &Theme::knobShadow, 0x521C2334, 14, { 0, 6 } },
    { "knobContactShadow", &Theme::knobContactShadow, 0x2E1C2334, 4, { 0, 2 } },
    { "controlShadow", &Theme::controlShadow, 0x291C2334, 6, { 0, 2 } },
    { "panelShadow", &Theme::panelShadow, 0x141C2334, 12, { 0, 4 } },
    { "popupShadow", &Theme::popupShadow, 0x401C2334, 24, { 0, 10 } },
};

/** The names of the colour and shadow fields in which two themes differ. */
std::vector<std::string> differingFields (const Theme& a, const Theme& b)
{
    // Names follow table order, colours first and then shadows, so callers can compare the result
    // with an ordered list.
    std::vector<std::string> names;

    for (const auto& field : colourFields)
        if (a.*field.member != b.*field.member)
            names.emplace_back (field.name);

    for (const auto& field : shadowFields)
    {
        const auto& x = a.*field.member;
        const auto& y = b.*field.member;
        // All three parts of a ShadowSpec are compared; any one differing counts the field once.
        if (x.colour != y.colour || x.radius != y.radius || x.offset != y.offset)
            names.emplace_back (field.name);
    }

    return names;
}

TEST (Theme, EveryFieldHoldsItsValue)
{
    const Theme theme (juce::Colour (0xFFC98418));

    for (const auto& field : colourFields)
        EXPECT_EQ ((theme.*field.member).getARGB(), field.expected) << field.name;

    // Exact comparison is intended: these are constants, not computed values.
    EXPECT_EQ (theme.radiusSmall, 6.0f);
    EXPECT_EQ (theme.radiusMedium, 10.0f);
    EXPECT_EQ (theme.radiusLarge, 14.0f);
    EXPECT_EQ (theme.arcWidth, 4.0f);

    for (const auto& field : shadowFields)
    {
        const auto& shadow = theme.*field.member;
        EXPECT_EQ (shadow.colour.getARGB(), field.colour) << field.name;
        EXPECT_EQ (shadow.radius, field.radius) << field.name;
        EXPECT_EQ (shadow.offset, field.offset) << field.name;
    }
}

TEST (Theme, TheAccentKeepsItsAlphaWhileItsSoftVariantAlwaysHas0x4C)
{
    for (const juce::uint32 accent : { 0xFFC98418u, 0x80123456u, 0x00ABCDEFu, 0x4C0F7F8Cu })
    {
        const Theme theme ((juce::Colour (accent)));
        EXPECT_EQ (theme.accent.getARGB(), accent);
        // The soft variant keeps the accent's RGB and replaces its alpha with 0x4C. For example,
        // 0x00ABCDEF gives 0x4CABCDEF, so even a fully transparent accent gets a visible soft
        // variant.
        EXPECT_EQ (theme.accentSoft.getARGB(), 0x4C000000u | (accent & 0x00FFFFFFu));
    }
}

TEST (Theme, ThemesDifferOnlyInTheirAccents)
{
    const Theme compressor (juce::Colour (0xFFC98418));
    EXPECT_TRUE (differingFields (compressor, Theme (juce::Colour (0xFFC98418))).empty());

    // Listed in table order, since differingFields reports names in that order.
    const std::vector<std::string> accents { "accent", "accentSoft" };
    for (const juce::uint32 other : { 0xFF5F7A1Eu, 0xFF0F7F8Cu, 0xFF9333B8u })
        EXPECT_EQ (differingFields (compressor, Theme (juce::Colour (other))), accents);
}

TEST (Theme, ADefaultShadowIsTransparentBlackRadius8Offset2Down)
{
    // A default-constructed ShadowSpec, as used when a theme sets no shadow.
    const ShadowSpec shadow;
    EXPECT_EQ (shadow.colour.getARGB(), 0x00000000u);
    EXPECT_EQ (shadow.radius, 8);
    EXPECT_EQ (shadow.offset, juce::Point<int> (0, 2));
}

} // namespace
