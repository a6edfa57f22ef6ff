#pragma once

#include "Processor.h"
#include "gui/EditorShell.h"

namespace ko::plugins::kocompressor
{

/** The compressor's window: the editor frame in the plug-in's base size and accent. */
class Editor : public ko::gui::EditorShell
{
public:
    explicit Editor (Processor& processor);
    ~Editor() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

} // namespace ko::plugins::kocompressor
