// The kit's widgets side by side in a window, bound to a real parameter tree, written into
// build/screenshots at scale 1 and 2 for a look by eye.

#include "gui/Knob.h"
#include "gui/LookAndFeel.h"
#include "gui/RoundToggle.h"
#include "gui/Toggle.h"
#include "gui/ValueChip.h"

#include "GuiTestSupport.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace ko::tests::gui;
using ko::gui::Knob;
using ko::gui::RoundToggle;

class WidgetGallery : public juce::Component
{
public:
    explicit WidgetGallery (ko::core::StateManager& state)
        : theme (juce::Colour (0xFFC98418))
        , lookAndFeel (theme)
        , gain (state, "gain", "gain", theme, true, "gain: pegel", Knob::Size::Large)
        , ratio (state, "ratio", "ratio", theme, false, "ratio: verhaeltnis", Knob::Size::Large)
        , time (state, "time", "time", theme, false, "time: zeit", Knob::Size::Medium)
        , cutoff (state, "cutoff", "sc filter", theme, false, "sc filter: hochpass", Knob::Size::Small)
        , missing (state, "noSuchId", "missing", theme, false, {}, Knob::Size::Medium)
        , bypass (state, "bypass", RoundToggle::Icon::Power, theme, "bypass")
        , delta (state, "enabled", RoundToggle::Icon::Delta, theme, "delta")
        , bypassOff (state, "noSuchId", RoundToggle::Icon::Power, theme, {})
        , autoToggle (state, "enabled", "auto", "auto")
        , listenToggle (state, "noSuchId", "listen", {})
        , mix (state, "mix", theme, "mix")
    {
        setLookAndFeel (&lookAndFeel);

        for (auto* widget :
             std::initializer_list<juce::Component*> { &gain, &ratio, &time, &cutoff, &missing, &bypass, &delta,
                                                       &bypassOff, &autoToggle, &listenToggle, &mix })
            addAndMakeVisible (widget);

        setSize (560, 240);
    }

    ~WidgetGallery() override { setLookAndFeel (nullptr); }

    void resized() override
    {
        int x = 12;
        for (auto* knob : { &gain, &ratio, &time, &cutoff, &missing })
        {
            knob->setBounds (x, 16, 96, 140);
            x += 104;
        }

        // A bottom bar: the round switches on the left, the toggles in the middle, a chip on the right.
        bypass.setBounds (14, 188, 28, 28);
        delta.setBounds (50, 188, 28, 28);
        bypassOff.setBounds (86, 188, 28, 28);
        autoToggle.setBounds (160, 191, 76, 22);
        listenToggle.setBounds (246, 191, 90, 22);
        mix.setBounds (460, 191, 66, 22);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (theme.background);
        g.setColour (theme.barBackground);
        g.fillRect (0, 176, getWidth(), getHeight() - 176);
        g.setColour (theme.stroke);
        g.fillRect (0, 176, getWidth(), 1);
    }

    juce::Point<float> ratioDial() const
    {
        return ratio.getBounds().toFloat().getPosition() + juce::Point<float> (48, 65);
    }

private:
    ko::gui::Theme theme;
    ko::gui::LookAndFeel lookAndFeel;
    Knob gain, ratio, time, cutoff, missing;
    RoundToggle bypass, delta, bypassOff;
    ko::gui::Toggle autoToggle, listenToggle;
    ko::gui::ValueChip mix;
};

TEST (WidgetGallery, OpensInAWindowAndWritesItsSnapshotsAtScaleOneAndTwo)
{
    WidgetProcessor rig;
    rig.set ("gain", -6.0f);
    rig.set ("ratio", 4.0f);
    rig.set ("time", 35.0f);
    rig.set ("cutoff", 20.0f);
    rig.set ("mix", 70.0f);
    rig.set ("enabled", 1.0f);

    WidgetGallery gallery (rig.state);
    gallery.setVisible (true);
    gallery.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    ASSERT_TRUE (pumpUntil ([&] { return gallery.isShowing(); }));

    // The pointer over the ratio knob: its value arc lights up.
    gallery.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, gallery.ratioDial(), {},
                                         juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    pumpMessages (50);

    for (const auto scale : { 1, 2 })
    {
        const auto image = gallery.createComponentSnapshot (gallery.getLocalBounds(), true, static_cast<float> (scale));
        EXPECT_EQ (image.getWidth(), 560 * scale);
        EXPECT_EQ (image.getHeight(), 240 * scale);
        EXPECT_TRUE (writeScreenshot (image, "widgets@" + juce::String (scale) + "x"));
    }

    gallery.removeFromDesktop();
}

} // namespace
