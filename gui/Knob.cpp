/*
 * Builds, lays out and paints the rotary knob. The constructor binds the invisible slider to the
 * parameter, and the slider's drag callbacks open and close one undo transaction around each drag.
 * resized recomputes the areas and clears the cached body scale. The next cached paint therefore
 * renders the shadowed body once into an image on the physical pixel grid, crops it to its inked
 * pixels and blits it. Live painting draws the body directly instead. Both paths then draw the
 * track arc, the value arc and the pointer from the slider's current proportion.
 */
#include "gui/Knob.h"

#include "core/StateManager.h"
#include "gui/CachedLayer.h"
#include "gui/CachedShadow.h"
#include "gui/TooltipLayer.h"
#include "gui/ko_Typography.h"

#include <algorithm>
#include <cmath>

namespace ko::gui
{

namespace
{
// Room around the slider area for the body's shadows to spread into before the image is cropped.
constexpr int bodyMargin = 20;
constexpr float twelveOClock = 6.283186f;
// Equals endAngle minus startAngle. twelveOClock lies one full turn past zero, inside the
// start-to-end span.
constexpr float travel = 4.7123895f;

juce::PathStrokeType arcStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

/** The smallest area holding every pixel of the image that is not fully transparent; empty when none is. */
juce::Rectangle<int> inkedBounds (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    juce::Rectangle<int> inked;

    for (int y = 0; y < pixels.height; ++y)
    {
        int first = -1, last = -1;

        for (int x = 0; x < pixels.width; ++x)
            if (reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y))->getAlpha() != 0)
            {
                // Each row adds its span from first to last inked pixel. A row inked at x 3 to 7
                // adds the rectangle (3, y, 5, 1) to the union.
                first = first < 0 ? x : first;
                last = x;
            }

        if (first >= 0)
            inked = inked.isEmpty() ? juce::Rectangle<int> (first, y, last + 1 - first, 1)
                                    : inked.getUnion ({ first, y, last + 1 - first, 1 });
    }

    return inked;
}
} // namespace

Knob::SilentSlider::SilentSlider()
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
{
}

// Caption, chip and gap each take what is left in that order. A height of 100 and width of 80 give
// caption 0..15, slider (0, 15, 80, 60) and chip (8, 80, 64, 20). In a short knob the chip stays
// 20 px high, centred on its smaller strip.
Knob::Layout Knob::layoutFor (int width, int height)
{
    Layout layout;
    const int lh = std::min (height, 15);
    layout.labelArea = { 0, 0, width, lh };

    const int rest = height - lh;
    const int ch = std::min (rest, 20);
    const int r2 = rest - ch;
    const int gap = std::min (r2, 5);
    layout.sliderArea = { 0, lh, width, r2 - gap };

    const int cw = std::min (width, 64);
    layout.chipBounds = { (width - cw) / 2, lh + rest - ch + (ch - 20) / 2, cw, 20 };
    return layout;
}

float Knob::maximumDiameter (Size size) noexcept
{
    switch (size)
    {
        case Size::Large:
            return 78.0f;
        case Size::Medium:
            return 60.0f;
        case Size::Small:
        default:
            return 46.0f;
    }
}

juce::Rectangle<float> Knob::dialBounds (juce::Rectangle<int> area, Size size) noexcept
{
    const auto s = area.toFloat();
    // With a slider area of (0, 15, 80, 60) and Large, the side is min(60 - 14, 78) = 46, giving
    // the square (17, 22, 46, 46).
    const auto d = std::min (std::min (s.getWidth(), s.getHeight()) - 14.0f, maximumDiameter (size));
    return { s.getX() + (s.getWidth() - d) * 0.5f, s.getY() + (s.getHeight() - d) * 0.5f, d, d };
}

Knob::Knob (ko::core::StateManager& stateManagerToUse, const juce::String& paramId, const juce::String& labelText,
            const Theme& themeToUse, bool isBipolar, const juce::String& tooltip, Size sizeToUse)
    : theme (themeToUse)
    , label (labelText)
    , bipolar (isBipolar)
    , size (sizeToUse)
    , bodyShadow (theme.knobShadow)
    , contactShadow (theme.knobContactShadow)
    , innerShadow (juce::Colour (0x40FFFFFF), 3, { 0, 1 })
    , stateManager (&stateManagerToUse)
{
    // With no parameter, no attachment or chip is made and the slider is never added. paint then
    // draws only the caption and the body, because parameter stays null.
    if (stateManager->apvts.getParameter (paramId) == nullptr)
    {
        setEnabled (false);
        return;
    }

    parameter = stateManager->getParameter (paramId);
    attachment =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (stateManager->apvts, paramId, slider);

    slider.setRotaryParameters (startAngle, endAngle, true);
    // The default is stored normalised. It is clamped to 0..1 and converted to the parameter's own
    // units, which the attached slider works in.
    slider.setDoubleClickReturnValue (
        true, parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue())),
        juce::ModifierKeys::altModifier);
    slider.setVelocityBasedMode (false);
    // Velocity mode is off by default and only Shift switches it on for a drag.
    slider.setVelocityModeParameters (0.12, 1, 0.0, true, juce::ModifierKeys::shiftModifier);
    slider.setMouseDragSensitivity (170);
    slider.onValueChange = [this] { repaint(); };
    slider.onDragStart = [this]
    {
        // Opening a new transaction before the first value change keeps the whole drag in one undo
        // step.
        stateManager->beginNewTransaction();
        dragging = true;
        repaint();
    };
    slider.onDragEnd = [this]
    {
        // The drag's last values belong to its own undo step, not to whatever the user does next.
        ko::core::flushParameterValues (stateManager->apvts);
        dragging = false;
        repaint();
    };

    // The knob also hears the slider's mouse events, so a pointer over the dial keeps the knob
    // hovered.
    slider.addMouseListener (this, false);

    chip = std::make_unique<ValueChip> (*stateManager, paramId, theme, tooltip);

    if (tooltip.isNotEmpty())
    {
        getProperties().set (TooltipLayer::tooltipProperty(), tooltip);
        slider.getProperties().set (TooltipLayer::tooltipProperty(), tooltip);
    }

    addAndMakeVisible (slider);
    addAndMakeVisible (*chip);
}

Knob::~Knob()
{
    slider.removeMouseListener (this);
}

void Knob::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void Knob::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void Knob::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    labelArea = layout.labelArea;
    sliderArea = layout.sliderArea;
    slider.setBounds (sliderArea);

    if (chip != nullptr)
        chip->setBounds (layout.chipBounds);

    // A zero scale never matches a real display scale, so the next cached paint renders the body
    // again at the new size.
    bodyImageScale = 0.0f;
}

bool Knob::hasBody() const noexcept
{
    // A dial under 8 px, or an empty slider area, gets no body at all.
    return knobBounds().getWidth() >= 8.0f && sliderArea.getWidth() > 0 && sliderArea.getHeight() > 0;
}

void Knob::renderBody (float scale)
{
    if (!hasBody())
    {
        bodyImage = {};
        return;
    }

    ++bodyRenderCount;

    // The image lies on the knob's physical pixel grid, so that it is blitted pixel for pixel where a scale
    // puts the slider area between physical pixels, as sharp as the body painted there.
    const auto physical = (sliderArea.expanded (bodyMargin).toFloat() * scale).getSmallestIntegerContainer();
    bodyImage = juce::Image (juce::Image::ARGB, std::max (physical.getWidth(), 1), std::max (physical.getHeight(), 1),
                             true, juce::SoftwareImageType());

    juce::Graphics g (bodyImage);
    // Logical coordinates are scaled to physical ones and then shifted, so the physical area's
    // top-left lands at the image's origin.
    g.addTransform (juce::AffineTransform::scale (scale).translated (static_cast<float> (-physical.getX()),
                                                                     static_cast<float> (-physical.getY())));
    paintBody (g);

    // Every pixel of the image costs a blend on each repaint: the margin the shadows leave clear goes.
    const auto inked = inkedBounds (bodyImage);
    // The origin is kept in physical pixels, so paint can put the cropped image back exactly where
    // its pixels were rendered.
    bodyImageOrigin = inked.getPosition() + physical.getPosition();
    bodyImage = bodyImage.getClippedImage (inked);
}

void Knob::paintBody (juce::Graphics& g)
{
    const auto dial = knobBounds();
    const auto bx = dial.getX(), by = dial.getY(), d = dial.getWidth();
    juce::Path body;
    body.addEllipse (bx, by, d, d);

    // The drop shadows go beneath the fill. The inner shadow comes after the fill and rim, and the
    // faint highlight ring comes last.
    bodyShadow.render (g, body);
    contactShadow.render (g, body);

    g.setGradientFill (
        juce::ColourGradient (theme.knobTop, bx + d * 0.5f, by, theme.knobBottom, bx + d * 0.5f, by + d, false));
    g.fillPath (body);

    g.setColour (theme.knobRim);
    // The 1.5-px rim is inset by half its width so it lies inside the ellipse. The max keeps a
    // tiny dial from giving a negative size.
    g.drawEllipse (bx + 0.75f, by + 0.75f, std::max (d - 1.5f, 0.0f), std::max (d - 1.5f, 0.0f), 1.5f);

    innerShadow.render (g, body);

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x1A)));
    g.drawEllipse (bx + 2.0f, by + 2.0f, std::max (d - 4.0f, 0.0f), std::max (d - 4.0f, 0.0f), 1.0f);
}

void Knob::paint (juce::Graphics& g)
{
    g.setColour (theme.textSecondary);
    g.setFont (displayFont (13.0f));
    g.drawText (label, labelArea, juce::Justification::centred, true);

    if (CachedLayer::isPaintingLive())
    {
        if (hasBody())
            paintBody (g);
    }
    else
    {
        // The body is rendered again only when the display scale moves by more than 0.01 from the
        // cached one.
        if (const auto scale = CachedShadow::renderScaleFor (g); std::abs (scale - bodyImageScale) > 0.01f)
        {
            bodyImageScale = scale;
            renderBody (scale);
        }

        if (bodyImage.isValid())
        {
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            // The image is placed at its physical origin and then scaled by 1/scale back into
            // logical coordinates. An origin of (-30, -8) at scale 1.5 lands at (-20, -5.33).
            g.drawImageTransformed (
                bodyImage,
                juce::AffineTransform::translation (bodyImageOrigin.toFloat()).scaled (1.0f / bodyImageScale));
        }
    }

    const auto dial = knobBounds();
    const auto d = dial.getWidth();

    // A slider area under 14 px leaves no dial to draw arcs around.
    if (parameter == nullptr || d <= 0.0f)
        return;

    const auto cx = dial.getCentreX(), cy = dial.getCentreY();
    // The arcs run 5 px outside the dial's edge.
    const auto r = d * 0.5f + 5.0f;
    // q is the slider's proportion, 0..1, honouring any skew. At q = 0.5 the angle is startAngle +
    // travel/2, which is twelve o'clock.
    const auto q = static_cast<float> (slider.valueToProportionOfLength (slider.getValue()));
    const auto a = q * travel + startAngle;
    const bool lit = hovered || dragging;

    juce::Path track;
    track.addCentredArc (cx, cy, r, r, 0.0f, startAngle, endAngle, true);
    g.setColour (theme.controlTrack);
    g.strokePath (track, arcStroke (theme.arcWidth));

    // Ordering the two ends lets a bipolar arc run either way from twelve o'clock. At q = 0.5 it
    // has zero length.
    const auto t = bipolar ? twelveOClock : startAngle;
    juce::Path value;
    value.addCentredArc (cx, cy, r, r, 0.0f, std::min (a, t), std::max (a, t), true);

    if (lit)
    {
        g.setColour (theme.accentSoft);
        g.strokePath (value, arcStroke (theme.arcWidth * 2.4f));
    }

    g.setColour (lit ? theme.accent : theme.knobValue);
    g.strokePath (value, arcStroke (theme.arcWidth));

    // The pointer sits at least 5 px, or 10% of the diameter, inside the edge; sin gives x and
    // -cos gives y for angles clockwise from twelve. A 46-px dial gives ri = 18 and a 4.5-px dot.
    const auto ri = d * 0.5f - std::max (d * 0.1f, 5.0f);
    const auto z = std::max (d * 0.085f, 4.5f);
    g.setColour (theme.knobPointer);
    g.fillEllipse (cx + ri * std::sin (a) - z * 0.5f, cy - ri * std::cos (a) - z * 0.5f, z, z);
}

} // namespace ko::gui
