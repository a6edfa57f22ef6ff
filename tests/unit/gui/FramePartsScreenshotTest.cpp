// The header bar with the preset panel open below it, as the editor frame places them, for each of
// the four plug-ins at scale 1. The renderings land in build/screenshots for a look by eye.

#include "gui/HeaderBar.h"
#include "gui/LookAndFeel.h"
#include "gui/PresetPanel.h"
#include "gui/ko_Typography.h"

#include "GuiTestSupport.h"
#include "ShippedPlugIns.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using ko::gui::HeaderBar;
using ko::gui::PresetPanel;
using ko::gui::Theme;

/** The top of an editor: the header across the base width and the open panel centred below it. */
class FrameTop : public juce::Component
{
public:
    FrameTop (ko::core::ProcessorBase& processor, juce::Colour accent, int baseWidth)
        : theme (accent)
        , lookAndFeel (theme)
        , header (processor, theme)
        , panel (processor.getPresetManager(), theme)
    {
        setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (header);
        addChildComponent (panel);
        setSize (baseWidth, 62 + 260 + 18);
        header.setBounds (0, 0, baseWidth, 56);
        panel.setBounds (baseWidth / 2 - 145, 62, 290, 260);
    }

    ~FrameTop() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (theme.background); }

    Theme theme;
    ko::gui::LookAndFeel lookAndFeel;
    HeaderBar header;
    PresetPanel panel;
};

TEST (FramePartsScreenshots, HeaderAndOpenPresetPanelOfEachPlugIn)
{
    const ko::tests::ScopedAppData appData;
    const juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;

    for (const auto& plugIn : ko::tests::gui::shippedPlugIns)
    {
        SCOPED_TRACE (plugIn.name);
        const auto processor = plugIn.create();
        auto& presets = processor->getPresetManager();
        ASSERT_EQ (processor->getName(), plugIn.name);

        // One user preset below the factory ones, the second factory preset loaded and then edited.
        const auto second = presets.factoryNames()[1];
        ASSERT_TRUE (presets.savePreset ("My Take"));
        ASSERT_TRUE (presets.loadPreset (second));
        auto* first = dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[0]);
        first->setValueNotifyingHost (first->getValue() > 0.5f ? 0.2f : 0.8f);

        FrameTop top (*processor, juce::Colour (plugIn.accent), plugIn.baseWidth);
        top.header.refresh();
        top.panel.setVisible (true);
        top.panel.list.selectRow (1);

        EXPECT_EQ (top.header.presetNameButton.getButtonText(), second + " *");
        EXPECT_EQ (top.panel.getNumRows(), plugIn.factoryPresets + 1);
        EXPECT_EQ (top.panel.getNames()[0], "Default");
        EXPECT_EQ (top.panel.getNames()[plugIn.factoryPresets], "My Take");

        const auto image = top.createComponentSnapshot (top.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getWidth(), plugIn.baseWidth);
        EXPECT_TRUE (ko::tests::gui::writeScreenshot (image, juce::String ("header-and-presets-") + plugIn.name));
    }
}

} // namespace
