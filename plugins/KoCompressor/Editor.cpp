#include "Editor.h"

namespace ko::plugins::kocompressor
{

namespace
{
constexpr int frameWidth = 640;
constexpr int frameHeight = 496;
constexpr juce::uint32 accentArgb = 0xFFC98418;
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

} // namespace ko::plugins::kocompressor
