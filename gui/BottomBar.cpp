/*
 * Lays out and paints the plugin's bottom strip: a bypass toggle, a delta toggle when a "delta"
 * parameter exists, labelled value chips packed from the right, an optional centred extra control,
 * and at the left a logo or text signature with the version. The geometry comes from the static
 * layOut and signature, which take only sizes and flags, so resized and paint just measure labels
 * and apply the results. addValueChip and setExtraControl call resized themselves, so a new part
 * gets bounds at once.
 */
#include "gui/BottomBar.h"

#include "gui/EmbeddedImage.h"
#include "gui/ko_Typography.h"

#include <cmath>

namespace ko::gui
{

namespace
{
constexpr int marginX = 14;
constexpr int marginY = 8;
constexpr int toggleSize = 28;
constexpr int toggleGap = 8;
constexpr int chipWidth = 66;
constexpr int chipHeight = 22;
constexpr int rightReserve = 18;
constexpr int labelPadding = 8;
constexpr int entryGap = 10;
constexpr int extraHeight = 22;
constexpr float labelFontHeight = 12.0f;
constexpr float versionFontHeight = 10.5f;
constexpr float logoHeight = 15.0f;

const char* const logoResource = "kologo_png";
} // namespace

BottomBar::BottomBar (ko::core::ProcessorBase& processorToShow, const Theme& themeToUse)
    : processor (processorToShow)
    , theme (themeToUse)
    , logo (embeddedLogo())
{
    auto& stateManager = processor.getStateManager();

    // resized and paint use the bypass toggle without a null check, so it is always created.
    bypassToggle = std::make_unique<RoundToggle> (stateManager, "bypass", RoundToggle::Icon::Power, theme,
                                                  "bypass: plugin klanglos durchschleifen");
    addAndMakeVisible (*bypassToggle);

    // A null deltaToggle is what later tells layOut and signature that there is no delta switch.
    if (stateManager.apvts.getParameter ("delta") != nullptr)
    {
        deltaToggle = std::make_unique<RoundToggle> (stateManager, "delta", RoundToggle::Icon::Delta, theme,
                                                     "delta: nur den bearbeiteten Anteil hoeren");
        addAndMakeVisible (*deltaToggle);
    }
}

BottomBar::~BottomBar() = default;

void BottomBar::setExtraControl (juce::Component& control, int width)
{
    // The bar keeps only a pointer and does not own the control.
    extraControl = &control;
    // A width of zero or less lets layOut choose min(width / 4, 130).
    extraControlWidth = width;
    addAndMakeVisible (control);
    resized();
}

void BottomBar::addValueChip (const juce::String& label, const juce::String& paramId, const juce::String& tooltip)
{
    auto& stateManager = processor.getStateManager();

    // A chip for a parameter the state lacks is silently not added.
    if (stateManager.apvts.getParameter (paramId) == nullptr)
        return;

    auto entry = std::make_unique<ChipEntry>();
    entry->label = label;
    entry->chip = std::make_unique<ValueChip> (stateManager, paramId, theme, tooltip);
    addAndMakeVisible (*entry->chip);
    chips.push_back (std::move (entry));
    resized();
}

BottomBar::Layout BottomBar::layOut (int width, int height, bool hasDelta, const std::vector<float>& labelWidths,
                                     std::optional<int> extraWidth)
{
    Layout layout;
    const int innerWidth = juce::jmax (width - 2 * marginX, 0);
    const int innerHeight = juce::jmax (height - 2 * marginY, 0);
    // Centred in the inner height: a 44 px bar gives innerHeight 28 and toggleY 8.
    const int toggleY = marginY + (innerHeight - toggleSize) / 2;

    // When the inner width is below 28 the slot shrinks and the toggle shifts left: innerWidth 20
    // puts it at x = 14 + (20 - 28) / 2 = 10.
    const int bypassSlot = juce::jmin (innerWidth, toggleSize);
    layout.bypass = { marginX + (bypassSlot - toggleSize) / 2, toggleY, toggleSize, toggleSize };

    if (hasDelta)
    {
        // With enough width the delta toggle sits at x = 14 + 28 + 8 = 50.
        const int gap = juce::jmin (innerWidth - bypassSlot, toggleGap);
        const int deltaSlot = juce::jmin (innerWidth - bypassSlot - gap, toggleSize);
        layout.delta = juce::Rectangle<int> (marginX + bypassSlot + gap + (deltaSlot - toggleSize) / 2, toggleY,
                                             toggleSize, toggleSize);
    }

    // Chips from the right, the last added rightmost; the switches do not narrow their room.
    layout.chips.resize (labelWidths.size());
    // Example: width 400 gives innerWidth 372 and room 354. One chip with a label 30.2 px wide
    // then gets chip x = 14 + 288 = 302, label width ceil(30.2) + 8 = 39 at x = 263, and room left
    // 239 after the gap.
    int room = innerWidth - juce::jmin (innerWidth, rightReserve);

    // Walks the indices downwards without underflowing the unsigned counter. With no chips the
    // body never runs.
    for (auto i = labelWidths.size(); i-- > 0;)
    {
        // Once room is used up, chipSlot is 0 and the chip keeps its 66 px, shifted left by half,
        // so chips overlap rather than shrink.
        const int chipSlot = juce::jmin (room, chipWidth);
        room -= chipSlot;
        const juce::Rectangle<int> chip (marginX + room + (chipSlot - chipWidth) / 2,
                                         marginY + (innerHeight - chipHeight) / 2, chipWidth, chipHeight);

        const int labelWidth = juce::jmin (static_cast<int> (std::ceil (labelWidths[i])) + labelPadding, room);
        room -= labelWidth;
        const juce::Rectangle<int> label (marginX + room, marginY, labelWidth, innerHeight);
        // The jmin keeps room from going negative.
        room -= juce::jmin (room, entryGap);

        layout.chips[i] = { chip, label };
    }

    if (extraWidth.has_value())
    {
        // Width 400 gives 100 px, and width 800 is capped at 130.
        const int extra = *extraWidth > 0 ? *extraWidth : juce::jmin (width / 4, 130);
        // Centred in the full bar, margins ignored.
        layout.extra = juce::Rectangle<int> ((width - extra) / 2, (height - extraHeight) / 2, extra, extraHeight);
    }

    return layout;
}

void BottomBar::resized()
{
    std::vector<float> labelWidths;
    // Measured with the same font paint draws the labels in, so the label rectangles fit the text.
    const auto labelFont = displayFont (labelFontHeight);

    for (const auto& entry : chips)
        labelWidths.push_back (labelFont.getStringWidthFloat (entry->label));

    const auto layout = layOut (getWidth(), getHeight(), deltaToggle != nullptr, labelWidths,
                                extraControl != nullptr ? std::optional<int> (extraControlWidth) : std::nullopt);

    bypassToggle->setBounds (layout.bypass);

    // layOut fills delta exactly when hasDelta was true, so the optional is set here.
    if (deltaToggle != nullptr)
        deltaToggle->setBounds (*layout.delta);

    for (std::size_t i = 0; i < chips.size(); ++i)
    {
        chips[i]->chipBounds = layout.chips[i].first;
        chips[i]->labelBounds = layout.chips[i].second;
        chips[i]->chip->setBounds (chips[i]->chipBounds);
    }

    if (extraControl != nullptr)
        extraControl->setBounds (*layout.extra);
}

juce::Image BottomBar::embeddedLogo()
{
    return decodeEmbeddedImage (logoResource);
}

BottomBar::Signature BottomBar::signature (const juce::Image& logo, int height, bool hasDelta,
                                           const juce::String& version)
{
    Signature result;
    // The start clears the switches: bypass ends at 14 + 28 = 42 and delta at 50 + 28 = 78.
    const int x0 = hasDelta ? 90 : 54;
    result.textX = x0;

    if (logo.isValid() && logo.getHeight() > 0)
    {
        // The logo is scaled to 15 px high at its own aspect ratio: a 60×30 image becomes 30 px
        // wide.
        const float logoWidth =
            static_cast<float> (logo.getWidth()) * logoHeight / static_cast<float> (logo.getHeight());
        result.logo = juce::Rectangle<float> (
            static_cast<float> (x0), static_cast<float> (height) * 0.5f - logoHeight * 0.5f, logoWidth, logoHeight);
        // The text then starts 8 px past the logo: 30 + 8 + 54 = 92 in that example.
        result.textX = static_cast<int> (logoWidth) + 8 + x0;
        result.text = "v" + version;
    }
    else
    {
        result.text = "de zarir  -  v" + version;
    }

    return result;
}

void BottomBar::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();

    g.fillAll (theme.barBackground);
    g.setColour (theme.stroke);
    // A 1 px line in the stroke colour along the top edge.
    g.fillRect (0, 0, width, 1);

    const auto left = signature (logo, height, deltaToggle != nullptr, processor.getPluginInfo().version);

    if (left.logo.has_value())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setOpacity (0.75f);
        g.drawImage (logo, *left.logo, juce::RectanglePlacement::centred);
        g.setOpacity (1.0f);
    }

    g.setFont (displayFont (versionFontHeight));
    g.setColour (theme.textDisabled);
    // The text box is 150 px wide, and longer text is shortened with an ellipsis.
    g.drawText (left.text, left.textX, 0, 150, height, juce::Justification::centredLeft, true);

    g.setFont (displayFont (labelFontHeight));
    g.setColour (theme.textSecondary);

    // Labels go into the bounds stored by resized, right-aligned against their chips.
    for (const auto& entry : chips)
        g.drawText (entry->label, entry->labelBounds, juce::Justification::centredRight, true);
}

} // namespace ko::gui
