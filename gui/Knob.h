#pragma once

#include "gui/DropShadow.h"
#include "gui/InnerShadow.h"
#include "gui/Theme.h"
#include "gui/ValueChip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ko::core
{
class StateManager;
}

namespace ko::gui
{

/** The rotary control of the editors: a caption on top, a dial in the middle and a value chip beneath.

    An invisible slider takes the mouse (170 px of drag span the range, Shift drags by velocity,
    double-click or Alt-click returns to the default) and is bound to the parameter through the tree's
    slider attachment, so each drag is one host gesture and one undo step. The knob draws the dial
    itself: a shadowed body rendered once per display scale into an image, a track arc, a value arc
    (from twelve o'clock when bipolar) that turns to the accent while hovered or dragged, and a pointer.
    A knob whose parameter id the tree lacks is disabled and shows only its caption and body. */
class Knob : public juce::Component
{
public:
    /** Caps the dial's diameter: 78, 60 or 46 px. */
    enum class Size
    {
        Large = 0,
        Medium = 1,
        Small = 2
    };

    /** The dial's mouse target and value holder; it draws nothing. */
    class SilentSlider : public juce::Slider
    {
    public:
        SilentSlider();
        void paint (juce::Graphics&) override {}
    };

    /** Where the caption, the slider and the chip lie in a knob of a size. */
    struct Layout
    {
        juce::Rectangle<int> labelArea;
        juce::Rectangle<int> sliderArea;
        juce::Rectangle<int> chipBounds;
    };

    static Layout layoutFor (int width, int height);

    /** The largest dial diameter of a size; a value outside the enumeration counts as Small. */
    static float maximumDiameter (Size size) noexcept;

    /** The dial square, centred in the slider area, 14 px smaller than its smaller side and at most the
        size's diameter. Its side is negative in a slider area under 14 px. */
    static juce::Rectangle<float> dialBounds (juce::Rectangle<int> sliderArea, Size size) noexcept;

    /** Angles of the travel, clockwise from twelve o'clock: lower left to lower right. */
    static constexpr float startAngle = 3.926991f;
    static constexpr float endAngle = 8.6393805f;

    Knob (ko::core::StateManager& stateManager, const juce::String& paramId, const juce::String& label,
          const Theme& theme, bool bipolar, const juce::String& tooltip, Size size);
    ~Knob() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider& getSlider() noexcept { return slider; }
    ValueChip* getChip() const noexcept { return chip.get(); }

    /** The caption above the dial. */
    const juce::String& getLabel() const noexcept { return label; }

    /** The size that caps the dial's diameter. */
    Size getSize() const noexcept { return size; }

    /** Whether the value arc starts at twelve o'clock. */
    bool isBipolar() const noexcept { return bipolar; }

    /** How often the body image was rendered: once per size or display scale. */
    int getBodyRenderCount() const noexcept { return bodyRenderCount; }

private:
    juce::Rectangle<float> knobBounds() const noexcept { return dialBounds (sliderArea, size); }
    bool hasBody() const noexcept;
    void renderBody (float scale);

    /** The dial's body with its shadows, in the knob's coordinates. */
    void paintBody (juce::Graphics& g);

    SilentSlider slider;
    Theme theme;
    juce::String label;
    bool bipolar = false;
    bool hovered = false;
    bool dragging = false;
    Size size = Size::Large;
    DropShadow bodyShadow;
    DropShadow contactShadow;
    InnerShadow innerShadow;
    ko::core::StateManager* stateManager = nullptr;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    std::unique_ptr<ValueChip> chip;
    juce::Rectangle<int> labelArea;
    juce::Rectangle<int> sliderArea;
    juce::Image bodyImage;
    juce::Point<int> bodyImageOrigin; // of the cropped image, in the knob's physical pixels
    float bodyImageScale = 0.0f;
    int bodyRenderCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace ko::gui
