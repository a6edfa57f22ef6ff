#include "Editor.h"

namespace ko::plugins::kodeesser
{

namespace
{
constexpr int frameWidth = 560;
constexpr int frameHeight = 480;
constexpr juce::uint32 accentArgb = 0xFF0F7F8C;
} // namespace

Editor::Editor (Processor& processorToEdit)
    : EditorShell (processorToEdit, juce::Colour (accentArgb), frameWidth, frameHeight)
{
}

Editor::~Editor() = default;

juce::AudioProcessorEditor* Processor::createEditor()
{
    return new Editor (*this);
}

} // namespace ko::plugins::kodeesser
