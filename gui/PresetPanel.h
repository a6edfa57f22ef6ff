#pragma once

#include "core/PresetManager.h"
#include "gui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ko::gui
{

/** The drop-down panel that lists every preset (factory ones first, each tagged "FACTORY", then the
    user's own), loads one when its row is clicked, and saves or deletes user presets by name. A row
    loads, deletes and is drawn as the kind it was listed as: a user file under a factory preset's name
    has a user row of its own.

    The preset manager keeps the presets; the panel re-reads its names whenever it is shown and after
    its own save or delete. The selection follows its name through every re-read (or is cleared when
    the name is gone), and a delete clears it, so that Delete never removes a preset the user did not
    choose. A save or delete that fails says why in a line above the name field. Message thread only. */
class PresetPanel : public juce::Component, public juce::ListBoxModel
{
public:
    PresetPanel (ko::core::PresetManager& presetManager, const Theme& theme);
    ~PresetPanel() override;

    /** Called after a click on a row has loaded that preset (the shell hides the panel). */
    std::function<void()> onPresetChosen;

    /** Re-reads the names from the preset manager and updates the list. */
    void refresh();

    /** The names shown, one per row. */
    const juce::StringArray& getNames() const noexcept { return names; }

    /** Why the last save or delete failed, shown above the name field; empty when none did. */
    const juce::String& getMessage() const noexcept { return message; }

    /** The click handlers of the two buttons. */
    void saveClicked();
    void deleteClicked();

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

    ko::core::PresetManager& presetManager;
    const Theme theme;

private:
    bool isValidRow (int row) const noexcept { return row >= 0 && row < names.size(); }
    ko::core::PresetManager::Kind kindOfRow (int row) const noexcept;
    void showMessage (const juce::String& text);

    juce::StringArray names;
    int factoryRows = 0;
    juce::String message;
    juce::Rectangle<int> messageArea;

public:
    juce::ListBox list;
    juce::TextEditor nameEditor;
    juce::TextButton saveButton;
    juce::TextButton deleteButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPanel)
};

} // namespace ko::gui
