#include "Editor.h"

namespace ko::plugins::kogate
{

namespace
{
constexpr int frameWidth = 560;
constexpr int frameHeight = 500;
constexpr juce::uint32 accentArgb = 0xFF5F7A1E;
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

} // namespace ko::plugins::kogate
