#include "gui/PresetPanel.h"

#include "gui/ko_Typography.h"

#include <algorithm>

namespace ko::gui
{

PresetPanel::PresetPanel (ko::core::PresetManager& manager, const Theme& themeToUse)
    : presetManager (manager)
    , theme (themeToUse)
{
    list.setModel (this);
    list.setRowHeight (24);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);

    nameEditor.setFont (bodyFont (13.0f));
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setTextToShowWhenEmpty ("Preset-Name...", theme.textDisabled);

    saveButton.setButtonText ("Save");
    deleteButton.setButtonText ("Delete");
    saveButton.onClick = [this] { saveClicked(); };
    deleteButton.onClick = [this] { deleteClicked(); };

    addAndMakeVisible (list);
    addAndMakeVisible (nameEditor);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (deleteButton);
}

PresetPanel::~PresetPanel()
{
    list.setModel (nullptr);
}

void PresetPanel::refresh()
{
    names = presetManager.factoryNames();
    names.addArray (presetManager.userNames());
    list.updateContent();
    list.repaint();
}

void PresetPanel::saveClicked()
{
    const auto name = nameEditor.getText().trim();

    if (name.isEmpty())
        return;

    presetManager.savePreset (name);
    refresh();
}

void PresetPanel::deleteClicked()
{
    const int row = list.getSelectedRow (0);

    if (!isValidRow (row))
        return;

    presetManager.deletePreset (names[row]);
    refresh();

    // The row would otherwise stay selected and point at the next preset, one nobody chose.
    list.deselectAllRows();
}

void PresetPanel::visibilityChanged()
{
    if (isVisible())
        refresh();
}

void PresetPanel::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    g.setColour (theme.shadowInk.withAlpha (static_cast<juce::uint8> (0x59)));
    g.fillRoundedRectangle (0.0f, 2.0f, w, h, theme.radiusLarge);
    g.setColour (theme.surface);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, theme.radiusLarge);
    g.setColour (theme.stroke);
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), theme.radiusLarge, 1.0f);
}

void PresetPanel::resized()
{
    auto area = getLocalBounds().reduced (10);
    auto row = area.removeFromBottom (30);
    area.removeFromBottom (6);
    list.setBounds (area);

    deleteButton.setBounds (row.removeFromRight (60));
    row.removeFromRight (6);
    saveButton.setBounds (row.removeFromRight (60));
    row.removeFromRight (6);
    nameEditor.setBounds (row);
}

int PresetPanel::getNumRows()
{
    return names.size();
}

void PresetPanel::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (!isValidRow (rowNumber))
        return;

    if (rowIsSelected)
    {
        g.setColour (theme.accentSoft);
        g.fillRoundedRectangle (0.0f, 1.0f, static_cast<float> (width), static_cast<float> (height - 2),
                                theme.radiusSmall);
    }

    const auto& name = names[rowNumber];
    const bool factory = presetManager.factoryNames().contains (name);

    g.setColour (factory ? theme.textSecondary : theme.textPrimary);
    g.setFont (bodyFont (13.0f));
    g.drawText (name, juce::Rectangle<int> (10, 0, std::max (width - 20, 0), height), juce::Justification::centredLeft,
                true);

    if (factory)
    {
        g.setColour (theme.textDisabled);
        g.setFont (displayFont (9.0f).withExtraKerningFactor (0.02f));
        g.drawText ("FACTORY", juce::Rectangle<int> (0, 0, std::max (width - 10, 0), height),
                    juce::Justification::centredRight, true);
    }
}

void PresetPanel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (!isValidRow (row))
        return;

    presetManager.loadPreset (names[row]);

    if (onPresetChosen)
        onPresetChosen();
}

} // namespace ko::gui
