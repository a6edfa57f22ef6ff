// The kit's widgets side by side in a window, bound to a real parameter tree, the meters fed by a moving
// signal, written into build/screenshots at scale 1 and 2 for a look by eye.

#include "gui/GainReductionMeter.h"
#include "gui/Knob.h"
#include "gui/LevelMeter.h"
#include "gui/LookAndFeel.h"
#include "gui/RoundToggle.h"
#include "gui/SectionLabel.h"
#include "gui/Toggle.h"
#include "gui/TooltipLayer.h"
#include "gui/ValueChip.h"

#include "GuiTestSupport.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace
{
using namespace ko::tests::gui;
using ko::gui::Knob;
using ko::gui::RoundToggle;

/** What a processor feeds the meters: input and output levels and the gain-reduction pair. */
struct MeterFeed
{
    /** One 10-ms block at 48 kHz of a sine whose level swells and falls with the frame, the output
        compressed by as much as the reduction shows. */
    void pushBlock (int frame)
    {
        const auto swell = 0.5f + 0.45f * std::sin (0.035f * static_cast<float> (frame));
        const auto reductionDb = -14.0f * std::max (0.0f, swell - 0.3f);
        juce::AudioBuffer<float> block (2, 480);

        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto phase = static_cast<float> (frame * 480 + i) * 0.0654f;
            block.setSample (0, i, swell * std::sin (phase));
            block.setSample (1, i, 0.8f * swell * std::sin (phase + 0.4f));
        }

        input.measure (block);
        block.applyGain (juce::Decibels::decibelsToGain (reductionDb + 4.0f));
        output.measure (block);

        minGainDb[0] = std::min (minGainDb[0].load(), reductionDb);
        minGainDb[1] = std::min (minGainDb[1].load(), reductionDb);
    }

    ko::core::MeterSource input, output;
    std::atomic<float> minGainDb[2] { 0.0f, 0.0f };
};

class WidgetGallery : public juce::Component
{
public:
    WidgetGallery (ko::core::StateManager& state, MeterFeed& feed)
        : theme (juce::Colour (0xFFC98418))
        , lookAndFeel (theme)
        , compressionLabel ("compression", theme)
        , timingLabel ("timing / detector", theme)
        , gain (state, "gain", "gain", theme, true, "gain: pegel, -24 bis 24 dB", Knob::Size::Large)
        , ratio (state, "ratio", "ratio", theme, false, "ratio: kompressionsverhaeltnis 1:1 bis 20:1",
                 Knob::Size::Large)
        , time (state, "time", "time", theme, false, "time: zeit", Knob::Size::Medium)
        , cutoff (state, "cutoff", "sc filter", theme, false, "sc filter: hochpass", Knob::Size::Small)
        , missing (state, "noSuchId", "missing", theme, false, {}, Knob::Size::Medium)
        , grMeter (feed.minGainDb, theme, -24.0f)
        , inMeter (feed.input, theme, 2, "in")
        , outMeter (feed.output, theme, 2, "out")
        , bypass (state, "bypass", RoundToggle::Icon::Power, theme, "bypass")
        , delta (state, "enabled", RoundToggle::Icon::Delta, theme, "delta")
        , bypassOff (state, "noSuchId", RoundToggle::Icon::Power, theme, {})
        , autoToggle (state, "enabled", "auto", "auto")
        , listenToggle (state, "noSuchId", "listen", {})
        , mix (state, "mix", theme, "mix")
        , tooltips (theme)
    {
        setLookAndFeel (&lookAndFeel);

        for (auto* widget : std::initializer_list<juce::Component*> {
                 &compressionLabel, &timingLabel, &gain, &ratio, &time, &cutoff, &missing, &grMeter, &inMeter,
                 &outMeter, &bypass, &delta, &bypassOff, &autoToggle, &listenToggle, &mix })
            addAndMakeVisible (widget);

        addChildComponent (tooltips);
        setSize (640, 390);
    }

    ~WidgetGallery() override { setLookAndFeel (nullptr); }

    void resized() override
    {
        compressionLabel.setBounds (12, 8, 304, 16);
        timingLabel.setBounds (324, 8, 224, 16);

        int x = 12;
        for (auto* knob : { &gain, &ratio, &time, &cutoff, &missing })
        {
            knob->setBounds (x, 28, 96, 140);
            x += 104;
        }

        grMeter.setBounds (12, 180, 300, 150);
        inMeter.setBounds (556, 28, 36, 205);
        outMeter.setBounds (596, 28, 36, 205);

        // A bottom bar: the round switches on the left, the toggles in the middle, a chip on the right.
        bypass.setBounds (14, 354, 28, 28);
        delta.setBounds (50, 354, 28, 28);
        bypassOff.setBounds (86, 354, 28, 28);
        autoToggle.setBounds (244, 357, 76, 22);
        listenToggle.setBounds (330, 357, 90, 22);
        mix.setBounds (542, 357, 66, 22);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (theme.background);
        g.setColour (theme.barBackground);
        g.fillRect (0, 346, getWidth(), getHeight() - 346);
        g.setColour (theme.stroke);
        g.fillRect (0, 346, getWidth(), 1);
    }

    /** Moves every meter on to the time, as their timers do. */
    void tickMeters (double nowMs)
    {
        grMeter.tick (nowMs);
        inMeter.tick (nowMs);
        outMeter.tick (nowMs);
    }

    /** The tooltip of the knob, as the editor shows it when the pointer rests there. */
    void showTooltipOf (Knob& knob)
    {
        tooltips.setBounds (getLocalBounds());
        tooltips.target = &knob;
        tooltips.pendingText = ko::gui::TooltipLayer::tooltipFor (knob);
        tooltips.show();
    }

    ko::gui::Theme theme;
    ko::gui::LookAndFeel lookAndFeel;
    ko::gui::SectionLabel compressionLabel, timingLabel;
    Knob gain, ratio, time, cutoff, missing;
    ko::gui::GainReductionMeter grMeter;
    ko::gui::LevelMeter inMeter, outMeter;
    RoundToggle bypass, delta, bypassOff;
    ko::gui::Toggle autoToggle, listenToggle;
    ko::gui::ValueChip mix;
    ko::gui::TooltipLayer tooltips;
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

    MeterFeed feed;
    WidgetGallery gallery (rig.state, feed);
    gallery.setVisible (true);
    gallery.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    ASSERT_TRUE (pumpUntil ([&] { return gallery.isShowing(); }));

    // Five seconds of signal, one block per 10 ms and a meter frame every 33 ms.
    auto nowMs = juce::Time::getMillisecondCounterHiRes();
    for (int frame = 0; frame < 150; ++frame)
    {
        for (int block = 0; block < 3; ++block)
            feed.pushBlock (frame * 3 + block);

        gallery.tickMeters (nowMs += 33.0);
    }

    // The pointer over the ratio knob lights its value arc; its tooltip shows beneath it.
    gallery.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                         gallery.ratio.getBounds().toFloat().getCentre(), {},
                                         juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    gallery.showTooltipOf (gallery.ratio);
    EXPECT_TRUE (gallery.tooltips.isVisible());
    EXPECT_EQ (gallery.tooltips.getShownText(), "ratio: kompressionsverhaeltnis 1:1 bis 20:1");

    for (const auto scale : { 1, 2 })
    {
        const auto image = gallery.createComponentSnapshot (gallery.getLocalBounds(), true, static_cast<float> (scale));
        EXPECT_EQ (image.getWidth(), 640 * scale);
        EXPECT_EQ (image.getHeight(), 390 * scale);
        EXPECT_TRUE (writeScreenshot (image, "widgets@" + juce::String (scale) + "x"));
    }

    gallery.removeFromDesktop();
}

} // namespace
