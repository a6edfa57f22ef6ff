// Each built module's editor opened by JUCE's VST3 hosting in a window on the screen: it draws its
// frame in its base size and answers a pointer the way it answers a user's.

#include "DesktopSupport.h"
#include "GuiTestSupport.h"
#include "HostSupport.h"
#include "ModuleTable.h"
#include "gui/Theme.h"

#include <string>
#include <vector>

namespace
{
using namespace ko::tests::desktop;
using ko::tests::host::LoadedModule;

/** A module and the frame its editor opens in. */
struct HostedFrame
{
    const char* sharedObject;
    std::string name;
    int width, height;
    juce::uint32 accent;
};

void PrintTo (const HostedFrame& frame, std::ostream* out)
{
    *out << frame.name;
}

std::vector<HostedFrame> hostedFrames()
{
    std::vector<HostedFrame> frames { { KO_MODULE_KOTESTPLUGIN, "KoTestPlugin", 640, 496, 0xFF2F6DB5 } };
#ifdef KO_MODULE_KOCOMPRESSOR
    frames.push_back ({ KO_MODULE_KOCOMPRESSOR, "KoCompressor", 640, 496, 0xFFC98418 });
#endif
#ifdef KO_MODULE_KOGATE
    frames.push_back ({ KO_MODULE_KOGATE, "KoGate", 560, 500, 0xFF5F7A1E });
#endif
#ifdef KO_MODULE_KODEESSER
    frames.push_back ({ KO_MODULE_KODEESSER, "KoDeEsser", 560, 480, 0xFF0F7F8C });
#endif
#ifdef KO_MODULE_KOEQ
    frames.push_back ({ KO_MODULE_KOEQ, "KoEQ", 640, 496, 0xFF9333B8 });
#endif
    return frames;
}

class HostedEditorTest : public ::testing::TestWithParam<HostedFrame>
{
};

TEST_P (HostedEditorTest, OpensItsFrameInTheHostsWindow)
{
    const auto& frame = GetParam();
    const LoadedModule module (frame.sharedObject);
    auto instance = module.create();
    ASSERT_NE (instance, nullptr);

    HostedEditor hosted (*instance);
    ASSERT_NE (hosted.get(), nullptr);
    // JUCE 7's VST3 wrapper checks a size in single precision and rounds up, so a host may see one
    // pixel more (the de-esser's 560 x 480 becomes 560 x 481).
    EXPECT_NEAR (hosted.get()->getWidth(), frame.width, 1);
    EXPECT_NEAR (hosted.get()->getHeight(), frame.height, 1);

    // The module's own window draws the frame: its ground in the middle of the content area.
    const ko::gui::Theme theme { juce::Colour (frame.accent) };
    ASSERT_TRUE (pumpUntil (
        [&] {
            return ko::tests::gui::coloursNear (hosted.capture().getPixelAt (frame.width / 2, 200), theme.background,
                                                2);
        }));

    ko::tests::gui::writeScreenshot (hosted.capture(), "hosted-" + juce::String (frame.name));
}

INSTANTIATE_TEST_SUITE_P (Modules, HostedEditorTest, ::testing::ValuesIn (hostedFrames()),
                          [] (const auto& test) { return test.param.name; });

} // namespace
