// The de-esser's editor: the listen switch in the bottom bar follows the parameter however it moves
// (host automation from the audio thread, preset loads, a restored host state) and a click on it is
// one gesture the host sees.

#include "GuiTestSupport.h"
#include "PluginChecks.h"
#include "TestHelpers.h"
#include "gui/EditorShell.h"
#include "gui/Toggle.h"
#include "plugins/KoDeEsser/Processor.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
using ko::tests::gui::findDescendant;
using ko::tests::gui::pumpUntil;

struct DeEsserEditor : ::testing::Test
{
    DeEsserEditor()
    {
        editor.reset (processor.createEditor());
        shell = dynamic_cast<ko::gui::EditorShell*> (editor.get());
        toggle = dynamic_cast<ko::gui::Toggle*> (shell->bottomBar.extraControl);
    }

    bool listenOn() { return processor.getStateManager().apvts.getRawParameterValue ("listen")->load() > 0.5f; }

    juce::AudioProcessorParameter& listen() { return *processor.getStateManager().apvts.getParameter ("listen"); }

    const ko::tests::ScopedAppData appData;
    ko::plugins::kodeesser::Processor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    ko::gui::EditorShell* shell = nullptr;
    ko::gui::Toggle* toggle = nullptr;
};

TEST_F (DeEsserEditor, TheListenSwitchFollowsAutomationFromTheAudioThread)
{
    ASSERT_NE (toggle, nullptr);
    ASSERT_FALSE (toggle->getToggleState());

    for (const bool on : { true, false, true })
    {
        std::thread audioThread ([&] { listen().setValueNotifyingHost (on ? 1.0f : 0.0f); });
        audioThread.join();
        EXPECT_EQ (listenOn(), on);
        EXPECT_TRUE (pumpUntil ([&] { return toggle->getToggleState() == on; })) << "switched " << on;
    }
}

TEST_F (DeEsserEditor, TheListenSwitchFollowsPresetLoadsAndARestoredState)
{
    ASSERT_NE (toggle, nullptr);
    auto& presets = processor.getPresetManager();

    // A user preset with listen on, then back to "Default" (every factory preset has it off).
    ko::tests::setParameter (processor, "listen", 1.0f);
    ASSERT_TRUE (presets.savePreset ("Listening"));
    ASSERT_TRUE (presets.loadPreset ("Default"));
    EXPECT_FALSE (listenOn());
    EXPECT_TRUE (pumpUntil ([&] { return !toggle->getToggleState(); }));

    ASSERT_TRUE (presets.loadPreset ("Listening"));
    EXPECT_TRUE (listenOn());
    EXPECT_TRUE (pumpUntil ([&] { return toggle->getToggleState(); }));

    presets.stepPreset (1); // wraps round to "Default"
    EXPECT_TRUE (pumpUntil ([&] { return !toggle->getToggleState(); }));

    // A host state saved with listen on, restored over listen off.
    ko::tests::setParameter (processor, "listen", 1.0f);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    ko::tests::setParameter (processor, "listen", 0.0f);
    ASSERT_TRUE (pumpUntil ([&] { return !toggle->getToggleState(); }));
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_TRUE (listenOn());
    EXPECT_TRUE (pumpUntil ([&] { return toggle->getToggleState(); }));
}

TEST_F (DeEsserEditor, AClickOnTheListenSwitchIsOneGestureTheHostSees)
{
    ASSERT_NE (toggle, nullptr);
    const ko::tests::ParameterTraffic traffic (processor);
    const int index = listen().getParameterIndex();

    toggle->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return listenOn(); }));
    EXPECT_EQ (traffic.gesturesOf ("listen"), 1);
    EXPECT_EQ (traffic.gestureEnds.at (index), 1);
    EXPECT_EQ (traffic.totalGestures(), 1) << "nothing else moved";
    EXPECT_TRUE (toggle->getToggleState());

    toggle->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return !listenOn(); }));
    EXPECT_EQ (traffic.gesturesOf ("listen"), 2);
}

} // namespace
