#include "gui/Toggle.h"
#include "gui/LookAndFeel.h"
#include "gui/RoundToggle.h"

#include "GuiTestSupport.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// Clicks on the toggles run in real windows: tests/unit/gui/window/ToggleMouseTest.cpp.

namespace
{
using namespace ko::tests::gui;
using ko::gui::RoundToggle;
using ko::gui::Toggle;

const ko::gui::Theme theme (juce::Colour (0xFFC98418));

TEST (Toggle, IsDrawnByTheLookAndFeelAsAPill)
{
    WidgetProcessor rig;
    ko::gui::LookAndFeel lookAndFeel (theme);
    Toggle toggle (rig.state, "enabled", "auto", {});
    toggle.setLookAndFeel (&lookAndFeel);
    toggle.setBounds (0, 0, 76, 22);

    EXPECT_TRUE (pixelIs (snapshotOf (toggle), 8, 11, theme.controlFill));
    rig.set ("enabled", 1.0f);
    EXPECT_TRUE (pixelIs (snapshotOf (toggle), 8, 11, theme.toggleOn));

    toggle.setLookAndFeel (nullptr);
}

/** Calls the function on every change of the parameter's value while it lives. */
class OnValueChange : private juce::AudioProcessorParameter::Listener
{
public:
    OnValueChange (juce::AudioProcessorParameter& parameterToWatch, std::function<void()> function)
        : parameter (parameterToWatch)
        , call (std::move (function))
    {
        parameter.addListener (this);
    }

    ~OnValueChange() override { parameter.removeListener (this); }

private:
    void parameterValueChanged (int, float) override { call(); }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    std::function<void()> call;
};

/** A toggle on "enabled" with the host moving "cutoff" at the moment the toggle follows a change of
    "enabled": just before the toggle hears of it (JUCE calls a parameter's listeners last-added first),
    so that the tree has a value it has not recorded yet, and a look just after whether the tree
    recorded it, which only a flush by the toggle can have done. The tree keeps its children in the
    order of their ids, so in a restore "cutoff" is bound to its new child before "enabled" moves. */
struct ToggleFollowingAChange : ::testing::Test
{
    static constexpr float movedCutoff = 300.0f;

    float recordedCutoff() { return rig.state.apvts.state.getChildWithProperty ("id", "cutoff").getProperty ("value"); }

    void hostMovesCutoff()
    {
        if (armed)
            rig.parameter ("cutoff").setValueNotifyingHost (rig.parameter ("cutoff").convertTo0to1 (movedCutoff));
    }

    void lookWhetherTheTreeRecordedIt()
    {
        recordedWhileFollowing |= armed && std::abs (recordedCutoff() - movedCutoff) < 1.0f;
    }

    WidgetProcessor rig;
    bool armed = false;
    bool recordedWhileFollowing = false;
    const OnValueChange afterTheToggle { rig.parameter ("enabled"), [this] { lookWhetherTheTreeRecordedIt(); } };
    Toggle toggle { rig.state, "enabled", "auto", {} };
    const OnValueChange beforeTheToggle { rig.parameter ("enabled"), [this] { hostMovesCutoff(); } };
};

struct ChangeNotFromTheUser
{
    const char* name;
    std::function<void (WidgetProcessor&)> prepare;
    std::function<void (WidgetProcessor&)> change;
};

void setEnabled (WidgetProcessor& rig, float value)
{
    rig.parameter ("enabled").setValueNotifyingHost (value);
}

/** "enabled" switched on as an undo step of its own. */
void switchOnAsOneStep (WidgetProcessor& rig)
{
    rig.state.undoManager.clearUndoHistory();
    rig.state.beginNewTransaction();
    setEnabled (rig, 1.0f);
    ko::core::flushParameterValues (rig.state.apvts);
}

TEST_F (ToggleFollowingAChange, NeitherRecordsNorDropsAValueTheTreeHasNotRecordedYet)
{
    juce::MemoryBlock stateWithEnabledOn;

    const ChangeNotFromTheUser changes[] {
        { "host automation", [] (WidgetProcessor&) {}, [] (WidgetProcessor& r) { setEnabled (r, 1.0f); } },
        { "undo", switchOnAsOneStep, [] (WidgetProcessor& r) { r.state.undo(); } },
        { "redo",
          [] (WidgetProcessor& r)
          {
              switchOnAsOneStep (r);
              r.state.undo();
          },
          [] (WidgetProcessor& r) { r.state.redo(); } },
        { "factory preset", [] (WidgetProcessor& r) { r.set ("enabled", 1.0f); },
          [] (WidgetProcessor& r) { r.processor.getPresetManager().loadPreset ("Default"); } },
        { "restored host state",
          [&stateWithEnabledOn] (WidgetProcessor& r)
          {
              r.set ("enabled", 1.0f);
              r.state.getState (stateWithEnabledOn);
              r.set ("enabled", 0.0f);
          },
          [&stateWithEnabledOn] (WidgetProcessor& r)
          { r.state.setState (stateWithEnabledOn.getData(), static_cast<int> (stateWithEnabledOn.getSize())); } },
        { "A/B switch",
          [] (WidgetProcessor& r)
          {
              r.set ("enabled", 1.0f);
              r.state.switchSnapshot (1);
              r.set ("enabled", 0.0f);
          },
          [] (WidgetProcessor& r) { r.state.switchSnapshot (0); } },
    };

    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.name);
        c.prepare (rig);
        const bool wasOn = toggle.getToggleState();

        armed = true;
        recordedWhileFollowing = false;
        c.change (rig);
        armed = false;

        ASSERT_NE (toggle.getToggleState(), wasOn) << "the toggle follows the change";
        EXPECT_FALSE (recordedWhileFollowing) << "the toggle flushed the parameter values";

        // Inside an undo the undo manager refuses the flush's writes, and the value is lost to the tree.
        ko::core::flushParameterValues (rig.state.apvts);
        EXPECT_EQ (recordedCutoff(), rig.valueOf ("cutoff")) << "the host's value was dropped";

        rig.set ("cutoff", 20.0f);
        rig.set ("enabled", 0.0f);
    }
}

TEST (RoundToggle, FollowsItsParameter)
{
    WidgetProcessor rig;
    RoundToggle toggle { rig.state, "bypass", RoundToggle::Icon::Power, theme, "bypass: durchschleifen" };
    EXPECT_EQ (toggle.getProperties()["koTooltip"].toString(), "bypass: durchschleifen");

    rig.set ("bypass", 1.0f);
    EXPECT_TRUE (toggle.isOn());
    rig.set ("bypass", 0.0f);
    EXPECT_FALSE (toggle.isOn());
}

struct RoundCase
{
    const char* name;
    RoundToggle::Icon icon;
    bool on;
    juce::Colour fill;
};

TEST (RoundToggleLooks, ACentredCircleFilledByStateAndIcon)
{
    const RoundCase cases[] {
        { "power off", RoundToggle::Icon::Power, false, theme.controlFill },
        { "power on: dark", RoundToggle::Icon::Power, true, theme.textPrimary },
        { "delta off", RoundToggle::Icon::Delta, false, theme.controlFill },
        { "delta on: the accent", RoundToggle::Icon::Delta, true, theme.accent },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WidgetProcessor rig;
        rig.set ("enabled", c.on ? 1.0f : 0.0f);
        RoundToggle toggle (rig.state, "enabled", c.icon, theme, {});

        // 40 x 28: the 26-px circle stands centred at x 7..33.
        toggle.setBounds (0, 0, 40, 28);
        const auto image = snapshotOf (toggle);
        EXPECT_TRUE (pixelIs (image, 10, 14, c.fill));
        EXPECT_TRUE (pixelIs (image, 30, 14, c.fill));
        EXPECT_LT (image.getPixelAt (4, 14).getAlpha(), 0x30);
        EXPECT_LT (image.getPixelAt (36, 14).getAlpha(), 0x30);

        // The glyph in the middle, in white on a filled circle, else in the secondary text colour.
        const auto glyph = c.on ? theme.textOnDark : theme.textSecondary;
        EXPECT_GT (countPixelsNear (image, glyph, 24, { 14, 8, 12, 12 }), 3);
    }
}

TEST (RoundToggleWithoutParameter, IsDisabledAndPaintedOff)
{
    WidgetProcessor rig;
    RoundToggle toggle (rig.state, "delta", RoundToggle::Icon::Delta, theme, {});
    toggle.setBounds (0, 0, 28, 28);

    EXPECT_FALSE (toggle.isEnabled());
    EXPECT_FALSE (toggle.isOn());
    EXPECT_TRUE (pixelIs (snapshotOf (toggle), 5, 14, theme.controlFill));
}

} // namespace
