/*
 * Sizes, places and paints the editor's single tooltip box. The shell sets target and pendingText
 * and then calls show, or lets the one-shot timer call it; hideSoon clears the target and arms
 * that same timer, and timerCallback reads hidePending to choose between the two. show measures
 * the text with the body font, then boxFor sizes the box and placeBox positions it in the parent's
 * coordinates.
 */
#include "gui/TooltipLayer.h"

#include "gui/TextWidth.h"
#include "gui/ko_Typography.h"

#include <algorithm>
#include <cmath>

namespace ko::gui
{

namespace
{
constexpr float fontHeight = 11.5f;
constexpr int maxTextWidth = 240;
constexpr int edgeGap = 2;   // from the parent's edges
constexpr int targetGap = 4; // from the target
constexpr float shadowMargin = 6.0f;
} // namespace

TooltipLayer::TooltipLayer (const Theme& themeToUse)
    : theme (themeToUse)
    , shadow (theme.popupShadow)
{
    // Mouse events pass through to the controls beneath, and the layer stays hidden until show
    // lays it out.
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
    setVisible (false);
}

TooltipLayer::~TooltipLayer()
{
    stopTimer();
}

const juce::Identifier& TooltipLayer::tooltipProperty()
{
    static const juce::Identifier property ("koTooltip");
    return property;
}

juce::String TooltipLayer::tooltipFor (const juce::Component& component)
{
    auto text = component.getProperties()[tooltipProperty()].toString();

    if (text.isEmpty())
        if (const auto* parent = component.getParentComponent())
            text = parent->getProperties()[tooltipProperty()].toString();

    return text;
}

TooltipLayer::Box TooltipLayer::boxFor (float textWidth) noexcept
{
    // Worked example: a 100 px text gives padded 108 and 2 lines, so a 136 x 48 box; a 500 px text
    // gives padded 508, lineWidth 240 and 508 / 240 + 1 = 3 lines, so a 268 x 62 box.
    const auto padded = static_cast<int> (std::ceil (textWidth)) + 8;
    const auto lineWidth = std::min (padded, maxTextWidth);

    Box box;
    // One more line than the text needs, so even a single line gets a roomy box.
    box.lines = padded / std::max (lineWidth, 1) + 1;
    box.width = lineWidth + 28;
    box.height = std::max (box.lines, 1) * 14 + 20;
    return box;
}

juce::Rectangle<int> TooltipLayer::placeBox (Box box, juce::Rectangle<int> targetArea, int parentWidth,
                                             int parentHeight) noexcept
{
    auto x = targetArea.getX() + targetArea.getWidth() / 2 - box.width / 2;
    // When the box is wider than the room left, the upper bound falls below edgeGap and the max
    // pins x there. Example: a target at x 100, 40 wide, with a 136 px box gives 52; in a 150 px
    // parent the bound is 12, so x becomes 12.
    x = x < edgeGap ? edgeGap : std::min (x, std::max (parentWidth - box.width - edgeGap, edgeGap));

    auto y = targetArea.getBottom() + targetGap;

    // Example: a target from y 180 to 200 gives y 204; a 48 px box in a 240 px parent would end at
    // 252, past 238, so it moves above to 180 - 48 - 4 = 128.
    if (y + box.height > parentHeight - edgeGap)
        y = std::max (targetArea.getY() - box.height - targetGap, edgeGap);

    return { x, y, box.width, box.height };
}

void TooltipLayer::show()
{
    stopTimer();

    auto* parent = getParentComponent();
    auto* hovered = target.get();

    if (parent == nullptr || hovered == nullptr || pendingText.isEmpty())
        return;

    shownText = pendingText;
    const auto box = boxFor (textWidth (bodyFont (fontHeight), shownText));
    // The target's bounds are converted into the parent's coordinates, the space setBounds uses.
    const auto targetArea = parent->getLocalArea (hovered, hovered->getLocalBounds());

    setBounds (placeBox (box, targetArea, parent->getWidth(), parent->getHeight()));
    setVisible (true);
    toFront (false);
    repaint();
}

void TooltipLayer::hideSoon()
{
    target = nullptr;
    hidePending = true;
    startTimer (hideDelayMs);
}

void TooltipLayer::timerCallback()
{
    stopTimer();

    if (hidePending)
        setVisible (false);
    else
        show();
}

void TooltipLayer::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    const auto radius = theme.radiusMedium;

    juce::Path box;
    box.addRoundedRectangle (shadowMargin, shadowMargin, std::max (width - 2.0f * shadowMargin, 0.0f),
                             std::max (height - 2.0f * shadowMargin, 0.0f), radius, radius, true, true, true, true);

    shadow.render (g, box);
    g.setColour (theme.controlFill);
    g.fillPath (box);

    g.setColour (theme.controlOutline);
    g.drawRoundedRectangle ({ shadowMargin + 0.5f, shadowMargin + 0.5f,
                              std::max (width - 2.0f * shadowMargin - 1.0f, 0.0f),
                              std::max (height - 2.0f * shadowMargin - 1.0f, 0.0f) },
                            radius, 1.0f);

    g.setColour (theme.textSecondary);
    g.setFont (bodyFont (fontHeight));
    // The text area is inset by 14 and 10 px, half of the 28 and 20 px that boxFor adds, and
    // drawFittedText squeezes the text into at most three lines.
    g.drawFittedText (shownText, { 14, 10, std::max (getWidth() - 28, 0), std::max (getHeight() - 20, 0) },
                      juce::Justification::centredLeft, 3);
}

} // namespace ko::gui
