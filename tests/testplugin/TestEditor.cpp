/*
 * Builds the test plug-in's editor, the shared frame sized and coloured by the processor's
 * constants.
 */
#include "TestProcessor.h"

#include "gui/EditorShell.h"

namespace ko::tests
{

juce::AudioProcessorEditor* TestProcessor::createEditor()
{
    return new ko::gui::EditorShell (*this, juce::Colour (editorAccent), editorWidth, editorHeight);
}

} // namespace ko::tests
