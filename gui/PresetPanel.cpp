/*
 * Lists the preset manager's factory and user preset names in one list box, loads the preset of a
 * clicked row, and saves or deletes by the name field or the selected row. refresh rebuilds the
 * names array with factory names first and records how many there are, so a row's kind comes from
 * its position alone. Before each re-read the selection is captured as a name plus its repeat
 * count and is then restored from them. Save and delete report failures through showMessage, which
 * re-runs the layout so that a message line takes room from the bottom of the list.
 */
#include "gui/PresetPanel.h"

#include "gui/ko_Typography.h"

#include <algorithm>

namespace ko::gui
{
namespace
{
// Height of the message line and the gap kept between it and the list, in pixels.
constexpr int messageHeight = 16, messageGap = 4;

/** A row as the name it shows and how many rows above it show the same name: a user file under a
    factory preset's name is listed twice. */
struct ListedName
{
    juce::String name;
    // -1 marks no row, and rowOf then finds nothing.
    int occurrence = -1;
};

// Counts the earlier rows with the same text: for names Init, Warm, Warm, row 2 gives Warm with
// occurrence 1. A row out of range gives the empty default.
ListedName listedNameAt (const juce::StringArray& names, int row)
{
    if (row < 0 || row >= names.size())
        return {};

    int occurrence = 0;

    for (int i = 0; i < row; ++i)
        if (names[i] == names[row])
            ++occurrence;

    return { names[row], occurrence };
}

int rowOf (const juce::StringArray& names, const ListedName& listed)
{
    // Walks the rows and returns the one that is the listed name's occurrence-th repeat, so Warm
    // with occurrence 1 finds the second Warm even if other rows moved; no match, or occurrence
    // -1, gives -1.
    for (int i = 0, seen = 0; listed.occurrence >= 0 && i < names.size(); ++i)
        if (names[i] == listed.name && seen++ == listed.occurrence)
            return i;

    return -1;
}

/** The characters one by one, a space between each two. */
juce::String spaced (const char* characters)
{
    // For "abc" this yields "a b c".
    juce::StringArray each;

    for (auto* c = characters; *c != 0; ++c)
        each.add (juce::String::charToString (static_cast<juce::juce_wchar> (*c)));

    return each.joinIntoString (" ");
}

juce::String whySaveFailed (ko::core::PresetManager::NameFault fault)
{
    using Fault = ko::core::PresetManager::NameFault;

    // Empty and none have no reason text of their own and fall through to the general line below.
    switch (fault)
    {
        case Fault::factoryName:
            return "Factory presets cannot be replaced";
        case Fault::illegalCharacters:
            return "Not allowed: " + spaced (ko::core::PresetManager::illegalNameCharacters);
        case Fault::tooLong:
            return "Name too long";
        case Fault::reservedName:
            return "Name reserved by Windows";
        case Fault::differsOnlyInCase:
            return "Differs from a saved name only in case";
        case Fault::empty:
        case Fault::none:
            break;
    }

    return "Could not save the preset";
}
} // namespace

PresetPanel::PresetPanel (ko::core::PresetManager& manager, const Theme& themeToUse)
    : presetManager (manager)
    , theme (themeToUse)
{
    // The panel itself is the list box's model, supplying its row count, row painting and clicks.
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
    // Detaches the list from this model before the members, the list among them, are destroyed.
    list.setModel (nullptr);
}

void PresetPanel::refresh()
{
    // The list box keeps a selected row number, which a re-read may give to another preset.
    const auto chosen = listedNameAt (names, list.getSelectedRow (0));

    // Factory names go first, and factoryRows marks where the user names begin, which kindOfRow
    // relies on.
    names = presetManager.factoryNames();
    factoryRows = names.size();
    names.addArray (presetManager.userNames());
    // The list must learn the new row count before a row past the old count can be selected.
    list.updateContent();

    // Selects the row again by its name without scrolling, or clears the selection when that name
    // is gone.
    if (const int row = rowOf (names, chosen); row >= 0)
        list.selectRow (row, true, true);
    else
        list.deselectAllRows();

    list.repaint();
}

void PresetPanel::saveClicked()
{
    const auto name = nameEditor.getText().trim();

    // A blank or all-space name does nothing and leaves any earlier message in place.
    if (name.isEmpty())
        return;

    const bool saved = presetManager.savePreset (name);
    // Success clears the message; a failure asks the manager which rule the name breaks.
    showMessage (saved ? juce::String() : whySaveFailed (presetManager.checkName (name)));
    // Re-reads so that a newly saved name gets its row.
    refresh();
}

void PresetPanel::deleteClicked()
{
    const int row = list.getSelectedRow (0);

    if (!isValidRow (row))
        return;

    // The kind comes from the row's position, so a user file that shares a factory name is deleted
    // as a user preset.
    const auto kind = kindOfRow (row);
    const bool deleted = presetManager.deletePreset (names[row], kind);

    if (deleted)
        showMessage ({});
    else
        showMessage (kind == ko::core::PresetManager::Kind::factory ? "Factory presets cannot be deleted"
                                                                    : "Could not delete the preset");

    refresh();
    // refresh would reselect by name, for example a factory row of the same name, so the selection
    // is cleared after it.
    list.deselectAllRows();
}

void PresetPanel::showMessage (const juce::String& text)
{
    // An unchanged text skips the relayout and repaint.
    if (message == text)
        return;

    message = text;
    // The list's height depends on whether a message shows.
    resized();
    repaint();
}

void PresetPanel::visibilityChanged()
{
    // Each opening shows fresh names; closing drops a message so it is not seen again on the next
    // opening.
    if (isVisible())
        refresh();
    else
        showMessage ({});
}

void PresetPanel::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    // The shadow ink is drawn 2 px lower first and the surface over it, so only a sliver shows
    // along the bottom edge.
    g.setColour (theme.shadowInk.withAlpha (static_cast<juce::uint8> (0x59)));
    g.fillRoundedRectangle (0.0f, 2.0f, w, h, theme.radiusLarge);
    g.setColour (theme.surface);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, theme.radiusLarge);
    g.setColour (theme.stroke);
    // The outline is inset half a pixel so the 1 px stroke falls on whole pixels.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), theme.radiusLarge, 1.0f);

    if (message.isNotEmpty())
    {
        // Indented like the rows' names.
        g.setColour (theme.textSecondary);
        g.setFont (bodyFont (12.0f));
        g.drawText (message, messageArea.reduced (10, 0), juce::Justification::centredLeft, true);
    }
}

void PresetPanel::resized()
{
    auto area = getLocalBounds().reduced (10);
    // The bottom 30 px hold the name field and buttons, with 6 px above them.
    auto row = area.removeFromBottom (30);
    area.removeFromBottom (6);

    // A message takes the bottom of the list's room while it shows.
    messageArea = message.isEmpty() ? juce::Rectangle<int>() : area.removeFromBottom (messageHeight);
    area.removeFromBottom (messageArea.isEmpty() ? 0 : messageGap);
    list.setBounds (area);

    // Buttons take 60 px each from the right, with 6 px gaps; the name field gets what remains.
    deleteButton.setBounds (row.removeFromRight (60));
    row.removeFromRight (6);
    saveButton.setBounds (row.removeFromRight (60));
    row.removeFromRight (6);
    nameEditor.setBounds (row);
}

ko::core::PresetManager::Kind PresetPanel::kindOfRow (int row) const noexcept
{
    // Rows below factoryRows are factory presets, the rest user ones.
    return row < factoryRows ? ko::core::PresetManager::Kind::factory : ko::core::PresetManager::Kind::user;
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
        // The highlight is inset 1 px at top and bottom so that adjacent rows keep a gap.
        g.fillRoundedRectangle (0.0f, 1.0f, static_cast<float> (width), static_cast<float> (height - 2),
                                theme.radiusSmall);
    }

    const auto& name = names[rowNumber];
    const bool factory = kindOfRow (rowNumber) == ko::core::PresetManager::Kind::factory;

    // Factory names are drawn in the dimmer text colour, with a FACTORY tag right-aligned 10 px
    // from the edge.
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

    // Loads by name and the row's kind, then lets the owner react.
    presetManager.loadPreset (names[row], kindOfRow (row));

    if (onPresetChosen)
        onPresetChosen();
}

} // namespace ko::gui
