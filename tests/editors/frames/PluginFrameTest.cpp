// Each plug-in's editor as its processor creates it: the frame in the plug-in's base size and accent,
// rendered at scales 1 and 1.5 into build/screenshots for a look by eye.

#include "GuiTestSupport.h"
#include "TestHelpers.h"
#include "gui/EditorShell.h"

#include "plugins/KoCompressor/Processor.h"
#include "plugins/KoDeEsser/Processor.h"
#include "plugins/KoEQ/Processor.h"
#include "plugins/KoGate/Processor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
// One row of the parameterised test: how to build the plug-in's processor, and the base size and
// accent its editor must open with.
struct PluginFrame
{
    std::string name;
    // Each test calls this for a fresh processor, so no editor state carries from one row to the
    // next.
    std::function<std::unique_ptr<ko::core::ProcessorBase>()> makeProcessor;
    int width, height;
    juce::uint32 accent;
};

// gtest prints the parameter by this name rather than by its raw bytes, which include a
// std::function.
void PrintTo (const PluginFrame& frame, std::ostream* out)
{
    *out << frame.name;
}

template <typename Processor>
std::unique_ptr<ko::core::ProcessorBase> make()
{
    return std::make_unique<Processor>();
}

const PluginFrame frames[] = {
    { "KoCompressor", make<ko::plugins::kocompressor::Processor>, 640, 496, 0xFFC98418 },
    { "KoGate", make<ko::plugins::kogate::Processor>, 560, 500, 0xFF5F7A1E },
    { "KoDeEsser", make<ko::plugins::kodeesser::Processor>, 560, 480, 0xFF0F7F8C },
    { "KoEQ", make<ko::plugins::koeq::Processor>, 640, 496, 0xFF9333B8 },
};

class PluginFrameTest : public ::testing::TestWithParam<PluginFrame>
{
protected:
    // Its folder is the root under which the test expects each plug-in's ui-scale file.
    const ko::tests::ScopedAppData appData;
};

TEST_P (PluginFrameTest, OpensTheFrameInItsBaseSizeAndAccent)
{
    const auto& frame = GetParam();
    auto processor = frame.makeProcessor();
    // Declared after processor, so the editor is destroyed before the processor that created it.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto* shell = dynamic_cast<ko::gui::EditorShell*> (editor.get());
    ASSERT_NE (shell, nullptr);

    EXPECT_EQ (shell->getWidth(), frame.width);
    EXPECT_EQ (shell->getHeight(), frame.height);
    EXPECT_EQ (shell->baseWidth, frame.width);
    EXPECT_EQ (shell->baseHeight, frame.height);
    EXPECT_EQ (shell->theme.accent, juce::Colour (frame.accent));
    // Content sits 56 below the top and is 100 shorter than the frame: KoGate's 560×500 gives (0,
    // 56, 560, 400), leaving 44 at the bottom.
    EXPECT_EQ (shell->content.getBounds(), juce::Rectangle<int> (0, 56, frame.width, frame.height - 100));
    EXPECT_EQ (shell->uiScaleFile(),
               appData.getFolder().getChildFile ("De Zarir").getChildFile (frame.name).getChildFile ("ui-scale.txt"));

    for (const float scale : { 1.0f, 1.5f })
    {
        // At scale 1.5, KoGate becomes 840×750 and KoCompressor 960×744.
        shell->setSize (juce::roundToInt (static_cast<float> (frame.width) * scale),
                        juce::roundToInt (static_cast<float> (frame.height) * scale));
        // A snapshot scale of 1 makes the image's pixel size match the component's current size.
        const auto image = shell->createComponentSnapshot (shell->getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (ko::tests::gui::writeScreenshot (image, "frame-" + juce::String (frame.name) + "-" +
                                                                 ko::tests::gui::scaleSuffix (scale)));
    }
}

// Names each test after its row, such as
// Plugins/PluginFrameTest.OpensTheFrameInItsBaseSizeAndAccent/KoGate.
INSTANTIATE_TEST_SUITE_P (Plugins, PluginFrameTest, ::testing::ValuesIn (frames),
                          [] (const auto& test) { return test.param.name; });

} // namespace
