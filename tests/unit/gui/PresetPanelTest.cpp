// The preset panel on a real processor and its preset files: the list, its rows, saving, deleting,
// choosing a row, and the layout and drawing at the shell's 290 x 260.

#include "gui/PresetPanel.h"
#include "gui/LookAndFeel.h"
#include "gui/ko_Typography.h"

#include "GuiTestSupport.h"
#include "PluginChecks.h"
#include "TestHelpers.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using ko::gui::PresetPanel;
using ko::gui::Theme;
using ko::tests::setParameter;
using ko::tests::testPresetFile;
using ko::tests::testPresetFolder;
using namespace ko::tests::gui;

const Theme theme (juce::Colour (0xFF0F7F8C));

struct Panel : ::testing::Test
{
    Panel()
    {
        host.setLookAndFeel (&lookAndFeel);
        host.setSize (400, 400);
        host.addChildComponent (panel);
        panel.setBounds (55, 62, 290, 260);
    }

    ~Panel() override { host.setLookAndFeel (nullptr); }

    juce::File folder() const { return testPresetFolder(); }

    juce::File fileOf (const juce::String& name) const { return testPresetFile (name); }

    void writeFile (const juce::String& name, float gain)
    {
        folder().createDirectory();
        ASSERT_TRUE (fileOf (name).replaceWithText ("<PARAMS><PARAM id=\"gain\" value=\"" + juce::String (gain) +
                                                    "\"/></PARAMS>"));
    }

    void show()
    {
        panel.setVisible (true);
        ASSERT_TRUE (panel.isVisible());
    }

    float gain() { return processor.getStateManager().apvts.getRawParameterValue ("gain")->load(); }

    /** A click as the user makes it: the button posts it, the message loop delivers it. */
    void click (juce::Button& button)
    {
        button.triggerClick();
        ko::tests::pumpMessages (100);
    }

    /** A press and release on the row, as the list box receives them. */
    void clickRow (int row)
    {
        const auto centre = panel.list.getRowPosition (row, true).getCentre();
        auto* rowComponent = panel.list.getComponentAt (centre);
        ASSERT_NE (rowComponent, nullptr) << row;
        ASSERT_EQ (panel.list.getRowNumberOfComponent (rowComponent), row);
        clickCentreOf (*rowComponent);
    }

    juce::String joinedNames() const { return panel.getNames().joinIntoString ("|"); }

    ko::tests::ScopedAppData appData;
    juce::SharedResourcePointer<ko::gui::TypefaceCache> typefaces;
    ko::tests::TestProcessor processor;
    ko::gui::LookAndFeel lookAndFeel { theme };
    juce::Component host;
    PresetPanel panel { processor.getPresetManager(), theme };
};

TEST_F (Panel, ListsFactoryPresetsFirstThenUserPresetsInNaturalOrderWhenShown)
{
    writeFile ("Mine 10", 1.0f);
    writeFile ("Mine 2", 2.0f);
    writeFile ("alpha", 3.0f);
    EXPECT_EQ (panel.getNumRows(), 0);

    show();
    EXPECT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|alpha|Mine 2|Mine 10");
    EXPECT_EQ (panel.getNumRows(), 6);
    EXPECT_EQ (panel.list.getNumRowsOnScreen() > 0, true);

    // Hidden, it keeps its list; shown again, it reads the folder again.
    panel.setVisible (false);
    writeFile ("beta", 4.0f);
    EXPECT_EQ (panel.getNumRows(), 6);
    show();
    EXPECT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|alpha|beta|Mine 2|Mine 10");
}

/** A row painted over the panel's surface. */
juce::Image paintedRow (PresetPanel& panel, int row, bool selected, int width = 270)
{
    return paintedOver (theme.surface, width, 24,
                        [&] (juce::Graphics& g) { panel.paintListBoxItem (row, g, width, 24, selected); });
}

/** A factory row: its name in the secondary text colour, tagged "FACTORY" at the right; a user row: its
    name in the primary text colour, untagged. */
void expectRowDrawnAs (PresetPanel& panel, int row, bool factory)
{
    SCOPED_TRACE (panel.getNames()[row] + " in row " + juce::String (row));
    const juce::Rectangle<int> nameArea (8, 0, 150, 24), tagArea (200, 0, 70, 24);
    const auto image = paintedRow (panel, row, false);
    const auto name = textOverFill (image, nameArea, theme.surface, factory ? theme.textSecondary : theme.textPrimary);
    EXPECT_GT (name.textPixels, 30);
    EXPECT_EQ (name.otherPixels, 0);
    EXPECT_GE (name.ink.getX(), 10);

    const auto tag = textOverFill (image, tagArea, theme.surface, theme.textDisabled);
    EXPECT_EQ (tag.otherPixels, 0);

    if (factory)
    {
        EXPECT_GT (tag.textPixels, 20);
        EXPECT_LE (tag.ink.getRight(), 260); // ends 10 px from the right edge
        EXPECT_GE (tag.ink.getRight(), 255);
    }
    else
    {
        EXPECT_EQ (tag.textPixels, 0);
    }
}

TEST_F (Panel, FactoryRowsAreSecondaryAndTaggedUserRowsArePrimary)
{
    writeFile ("Mine", 1.0f);
    writeFile ("default", 1.0f); // differs from a factory name only in case: a user row
    show();
    ASSERT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|default|Mine");

    struct Case
    {
        int row;
        bool factory;
    };

    for (const auto& c : { Case { 0, true }, Case { 2, true }, Case { 3, false }, Case { 4, false } })
        expectRowDrawnAs (panel, c.row, c.factory);

    // Selected: a rounded accentSoft fill from y 1 to height - 1; rows outside the list draw nothing.
    const auto selected = paintedRow (panel, 4, true);
    EXPECT_TRUE (pixelIs (selected, 135, 1, theme.surface.overlaidWith (theme.accentSoft)));
    EXPECT_TRUE (pixelIs (selected, 135, 22, theme.surface.overlaidWith (theme.accentSoft)));
    EXPECT_TRUE (pixelIs (selected, 135, 0, theme.surface));
    EXPECT_TRUE (pixelIs (selected, 135, 23, theme.surface));

    for (const int row : { -1, 5, 99 })
        EXPECT_EQ (countPixelsNear (paintedRow (panel, row, true), theme.surface, 0), 270 * 24) << row;
}

TEST_F (Panel, SaveTrimsTheNameWritesTheFileAndListsItAtOnce)
{
    show();
    panel.nameEditor.setText ("  Take 1  ");
    click (panel.saveButton);

    EXPECT_TRUE (fileOf ("Take 1").existsAsFile());
    EXPECT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|Take 1");
    EXPECT_EQ (panel.nameEditor.getText(), "  Take 1  ");
    EXPECT_EQ (processor.getPresetManager().currentPresetName, "Take 1");
}

TEST_F (Panel, EmptyNamesAndReturnSaveNothing)
{
    show();
    writeFile ("Elsewhere", 1.0f); // saved by another editor: listed only on a re-read

    for (const auto* text : { "", "   ", "\t  " })
    {
        panel.nameEditor.setText (text);
        click (panel.saveButton);
        EXPECT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet") << text;
    }

    panel.nameEditor.setText ("Typed");
    panel.nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FALSE (fileOf ("Typed").exists());
    EXPECT_EQ (folder().findChildFiles (juce::File::findFiles, false).size(), 1);
}

TEST_F (Panel, DeleteRemovesTheSelectedPresetAndASecondDeleteNothingMore)
{
    writeFile ("A", 1.0f);
    writeFile ("B", 2.0f);
    writeFile ("C", 3.0f);
    show();

    panel.list.selectRow (4);
    click (panel.deleteButton);
    EXPECT_FALSE (fileOf ("B").exists());
    EXPECT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|A|C");
    EXPECT_EQ (panel.list.getSelectedRow (0), -1);

    click (panel.deleteButton);
    EXPECT_TRUE (fileOf ("A").existsAsFile());
    EXPECT_TRUE (fileOf ("C").existsAsFile());
    EXPECT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|A|C");
}

// A user file under a factory preset's name (copied in by hand, or saved before a later version shipped
// that name) has a row of its own after the factory rows: drawn as a user row, it loads and deletes the
// user's file. The factory row of that name still loads the factory preset, is tagged and is not deleted.
TEST_F (Panel, AUserFileUnderAFactoryNameHasARowOfItsOwn)
{
    writeFile ("Level - Quiet", -9.0f);
    show();
    ASSERT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|Level - Quiet");

    expectRowDrawnAs (panel, 2, true);
    expectRowDrawnAs (panel, 3, false);

    int chosen = 0;
    panel.onPresetChosen = [&] { ++chosen; };
    clickRow (3);
    EXPECT_EQ (chosen, 1);
    EXPECT_FLOAT_EQ (gain(), -9.0f);
    EXPECT_EQ (processor.getPresetManager().currentPresetName, "Level - Quiet");

    clickRow (2);
    EXPECT_EQ (chosen, 2);
    EXPECT_FLOAT_EQ (gain(), -12.0f);

    panel.list.selectRow (2);
    click (panel.deleteButton);
    EXPECT_EQ (panel.getMessage(), "Factory presets cannot be deleted");
    EXPECT_TRUE (fileOf ("Level - Quiet").existsAsFile());
    EXPECT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|Level - Quiet");
    EXPECT_EQ (panel.list.getSelectedRow (0), -1);

    panel.list.selectRow (3);
    click (panel.deleteButton);
    EXPECT_FALSE (fileOf ("Level - Quiet").exists());
    EXPECT_TRUE (panel.getMessage().isEmpty());
    EXPECT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet");
    EXPECT_EQ (panel.list.getSelectedRow (0), -1);

    setParameter (processor, "gain", 0.0f);
    clickRow (2);
    EXPECT_FLOAT_EQ (gain(), -12.0f);
    expectRowDrawnAs (panel, 2, true);
}

TEST_F (Panel, ClickingARowLoadsItAndReportsTheChoice)
{
    writeFile ("Mine", -4.5f);
    show();

    clickRow (1);
    EXPECT_FLOAT_EQ (gain(), 6.0f);

    int chosen = 0;
    panel.onPresetChosen = [&] { ++chosen; };
    clickRow (3);
    EXPECT_FLOAT_EQ (gain(), -4.5f);
    EXPECT_EQ (chosen, 1);
    EXPECT_EQ (processor.getPresetManager().currentPresetName, "Mine");
    EXPECT_EQ (panel.list.getSelectedRow (0), 3);

    // A row whose file went away in the meantime loads nothing and still reports the click.
    ASSERT_TRUE (fileOf ("Mine").deleteFile());
    panel.list.deselectAllRows();
    clickRow (3);
    EXPECT_EQ (chosen, 2);
    EXPECT_FLOAT_EQ (gain(), -4.5f);
}

// The selection is the name the user chose: whatever a refresh does to the rows around it (a save of
// its own, presets saved or deleted elsewhere while the panel was hidden), the same name stays
// selected, or nothing is, so that Delete never reaches a preset nobody chose.
TEST_F (Panel, TheSelectionFollowsItsNameAcrossRefreshes)
{
    writeFile ("B", 2.0f);
    writeFile ("C", 3.0f);
    show();
    const auto selectedName = [this]
    {
        const int row = panel.list.getSelectedRow (0);
        return row < 0 ? juce::String ("(none)") : panel.getNames()[row];
    };

    panel.list.selectRow (4);
    ASSERT_EQ (selectedName(), "C");

    panel.nameEditor.setText ("A");
    click (panel.saveButton);
    ASSERT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|A|B|C");
    EXPECT_EQ (selectedName(), "C");

    click (panel.deleteButton);
    EXPECT_TRUE (fileOf ("B").existsAsFile());
    EXPECT_FALSE (fileOf ("C").exists());

    // Another instance adds and removes presets while the panel is hidden.
    panel.list.selectRow (4);
    ASSERT_EQ (selectedName(), "B");
    panel.setVisible (false);
    writeFile ("0 first", 1.0f);
    ASSERT_TRUE (fileOf ("A").deleteFile());
    show();
    EXPECT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|0 first|B");
    EXPECT_EQ (selectedName(), "B");

    panel.setVisible (false);
    ASSERT_TRUE (fileOf ("B").deleteFile());
    writeFile ("Z", 1.0f);
    show();
    EXPECT_EQ (selectedName(), "(none)");

    click (panel.deleteButton);
    EXPECT_TRUE (fileOf ("0 first").existsAsFile());
    EXPECT_TRUE (fileOf ("Z").existsAsFile());

    // A name listed twice (a user file under a factory name) keeps its own row.
    writeFile ("Default", 1.0f);
    panel.refresh();
    ASSERT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|0 first|Default|Z");
    panel.list.selectRow (4);
    writeFile ("A", 1.0f);
    panel.refresh();
    EXPECT_EQ (panel.list.getSelectedRow (0), 5);
}

// A file put into the folder by hand, with a character a typed name may not hold, is loaded and
// deleted itself, never its look-alike under the legal file name.
TEST_F (Panel, RowsReachTheFileTheyWereListedFrom)
{
    writeFile ("x,y", -3.0f);
    writeFile ("xy", -9.0f);
    show();
    ASSERT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|x,y|xy");

    clickRow (3);
    EXPECT_FLOAT_EQ (gain(), -3.0f);

    panel.list.selectRow (3);
    click (panel.deleteButton);
    EXPECT_FALSE (fileOf ("x,y").exists());
    EXPECT_TRUE (fileOf ("xy").existsAsFile());
    EXPECT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|xy");
    EXPECT_TRUE (panel.getMessage().isEmpty());
}

// Names both file systems hold, typed into the name field, are saved as typed, listed, loaded by their
// row and deleted by it, and the name with those characters dropped stays another preset; a file put in
// by hand under a name beginning with '~' is listed and loads.
TEST_F (Panel, NamesBothFileSystemsHoldAreSavedListedLoadedAndDeletedAsTyped)
{
    writeFile ("Vox 1", -9.0f);
    writeFile ("~Draft", -2.0f);
    show();
    ASSERT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|~Draft|Vox 1");

    clickRow (3);
    EXPECT_FLOAT_EQ (gain(), -2.0f);
    EXPECT_EQ (processor.getPresetManager().currentPresetName, "~Draft");
    const auto vox1 = fileOf ("Vox 1").loadFileAsString();

    for (const char* name : { "Vox #1", "Drums, room", "Lead @ 2k", "Bass; tight", "Up ^ down", "~Soft" })
    {
        SCOPED_TRACE (name);
        setParameter (processor, "gain", -5.0f);
        panel.nameEditor.setText (name);
        click (panel.saveButton);
        EXPECT_TRUE (panel.getMessage().isEmpty());
        EXPECT_TRUE (fileOf (name).existsAsFile());

        const int row = panel.getNames().indexOf (name);
        ASSERT_GE (row, 3);
        setParameter (processor, "gain", 0.0f);
        clickRow (row);
        EXPECT_FLOAT_EQ (gain(), -5.0f);
        EXPECT_EQ (processor.getPresetManager().currentPresetName, name);

        panel.list.selectRow (row);
        click (panel.deleteButton);
        EXPECT_TRUE (panel.getMessage().isEmpty());
        EXPECT_FALSE (fileOf (name).exists());
        EXPECT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|~Draft|Vox 1");
        EXPECT_EQ (fileOf ("Vox 1").loadFileAsString(), vox1);
    }
}

// What the panel area between the list and the name field shows, painted over the panel.
TextOverFill messageInk (PresetPanel& panel)
{
    const auto image = paintedOver (theme.background, panel.getWidth(), panel.getHeight(),
                                    [&] (juce::Graphics& g) { panel.paint (g); });
    return textOverFill (image, { 12, panel.list.getBottom(), 266, panel.nameEditor.getY() - panel.list.getBottom() },
                         theme.surface, theme.textSecondary);
}

// A save or delete that fails says so in a line of its own above the name field, keeps what was typed
// and changes nothing else; the next save or delete that works, or hiding the panel, takes it away.
TEST_F (Panel, FailedSavesAndDeletesAreShown)
{
    writeFile ("ab", 3.0f);
    const auto ab = fileOf ("ab").loadFileAsString();
    show();
    ASSERT_TRUE (panel.getMessage().isEmpty());
    EXPECT_EQ (messageInk (panel).textPixels, 0);

    struct Case
    {
        const char* typed;
        const char* message;
    };

    for (const auto& c :
         { Case { "con", "Name reserved by Windows" }, Case { "AB", "Differs from a saved name only in case" },
           Case { "Level - Quiet", "Factory presets cannot be replaced" },
           Case { "a:b", "Not allowed: \" : < > * | ? \\ /" } })
    {
        SCOPED_TRACE (c.typed);
        panel.nameEditor.setText (c.typed);
        click (panel.saveButton);
        EXPECT_EQ (panel.getMessage(), c.message);
        EXPECT_EQ (panel.nameEditor.getText(), c.typed);
        EXPECT_EQ (fileOf ("ab").loadFileAsString(), ab);
        EXPECT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|ab");
    }

    // The line is drawn in the secondary text colour in room the list gives up while it shows.
    const auto ink = messageInk (panel);
    EXPECT_GT (ink.textPixels, 30);
    EXPECT_EQ (ink.otherPixels, 0);
    EXPECT_GE (ink.ink.getX(), 20);
    EXPECT_LT (panel.list.getBottom(), 214);

    for (const float scale : { 1.0f, 2.0f })
        EXPECT_TRUE (writeScreenshot (panel.createComponentSnapshot (panel.getLocalBounds(), true, scale),
                                      "preset-panel-refused-name-" + scaleSuffix (scale)));

    panel.nameEditor.setText ("Fine");
    click (panel.saveButton);
    EXPECT_TRUE (panel.getMessage().isEmpty());
    EXPECT_EQ (panel.list.getBounds(), juce::Rectangle<int> (10, 10, 270, 204));

    // A folder that cannot be made (a file stands in its place): the save fails visibly.
    ASSERT_TRUE (folder().deleteRecursively());
    ASSERT_TRUE (folder().replaceWithText ("not a folder"));
    panel.nameEditor.setText ("Lost");
    click (panel.saveButton);
    EXPECT_EQ (panel.getMessage(), "Could not save the preset");
    EXPECT_EQ (panel.nameEditor.getText(), "Lost");
    EXPECT_TRUE (processor.getPresetManager().currentPresetName == "Fine");

    // Hiding takes the line away.
    panel.setVisible (false);
    EXPECT_TRUE (panel.getMessage().isEmpty());
    ASSERT_TRUE (folder().deleteFile());
}

TEST_F (Panel, FailedDeletesAreShown)
{
    writeFile ("Stuck", 1.0f);
    show();
    ASSERT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|Stuck");

    panel.list.selectRow (1);
    click (panel.deleteButton);
    EXPECT_EQ (panel.getMessage(), "Factory presets cannot be deleted");

    // The listed file turned into something a delete cannot remove (a folder with content).
    ASSERT_TRUE (fileOf ("Stuck").deleteFile());
    ASSERT_TRUE (fileOf ("Stuck").getChildFile ("inside").createDirectory());
    panel.list.selectRow (3);
    click (panel.deleteButton);
    EXPECT_EQ (panel.getMessage(), "Could not delete the preset");
    EXPECT_TRUE (fileOf ("Stuck").isDirectory());

    ASSERT_TRUE (fileOf ("Stuck").deleteRecursively());
    writeFile ("Gone", 1.0f);
    panel.refresh();
    panel.list.selectRow (3);
    click (panel.deleteButton);
    EXPECT_FALSE (fileOf ("Gone").exists());
    EXPECT_TRUE (panel.getMessage().isEmpty());
}

//==============================================================================
TEST_F (Panel, LayoutAtTheShellsSize)
{
    EXPECT_EQ (panel.list.getBounds(), juce::Rectangle<int> (10, 10, 270, 204));
    EXPECT_EQ (panel.nameEditor.getBounds(), juce::Rectangle<int> (10, 220, 138, 30));
    EXPECT_EQ (panel.saveButton.getBounds(), juce::Rectangle<int> (154, 220, 60, 30));
    EXPECT_EQ (panel.deleteButton.getBounds(), juce::Rectangle<int> (220, 220, 60, 30));
    EXPECT_EQ (panel.list.getRowHeight(), 24);

    // A message line takes the bottom of the list's room, above the name field.
    panel.nameEditor.setText ("a:b");
    click (panel.saveButton);
    ASSERT_TRUE (panel.getMessage().isNotEmpty());
    EXPECT_EQ (panel.list.getBounds(), juce::Rectangle<int> (10, 10, 270, 184));
    EXPECT_EQ (panel.nameEditor.getBounds(), juce::Rectangle<int> (10, 220, 138, 30));

    for (const auto& [w, h] : { std::pair { 100, 50 }, std::pair { 0, 0 }, std::pair { 20, 300 } })
    {
        panel.setSize (w, h);

        for (auto* child : panel.getChildren())
        {
            EXPECT_GE (child->getWidth(), 0) << w << "x" << h;
            EXPECT_GE (child->getHeight(), 0) << w << "x" << h;
        }
    }
}

TEST_F (Panel, PaintsASurfaceWithARoundedOutline)
{
    show();
    const auto image = paintedOver (theme.background, 290, 260, [&] (juce::Graphics& g) { panel.paint (g); });

    EXPECT_TRUE (pixelIs (image, 145, 130, theme.surface));
    EXPECT_TRUE (pixelIs (image, 145, 0, theme.stroke));
    EXPECT_TRUE (pixelIs (image, 0, 130, theme.stroke));
    EXPECT_TRUE (pixelIs (image, 289, 130, theme.stroke));
    EXPECT_TRUE (pixelIs (image, 0, 0, theme.background)); // outside the 14-px corner

    // The under-shadow darkens the bottom corners' edge, not the ground beside the panel's top.
    const auto corner = image.getPixelAt (3, 257);
    EXPECT_LT (corner.getBrightness(), theme.background.getBrightness());
}

TEST_F (Panel, NameFieldShowsItsHintInTheDisabledColour)
{
    EXPECT_EQ (panel.nameEditor.getTextToShowWhenEmpty(), "Preset-Name...");
    EXPECT_EQ (panel.nameEditor.getFont().getTypefacePtr(), typefaces->body);
    EXPECT_FLOAT_EQ (panel.nameEditor.getFont().getHeight(), 13.0f);
    EXPECT_EQ (panel.saveButton.getButtonText(), "Save");
    EXPECT_EQ (panel.deleteButton.getButtonText(), "Delete");
    EXPECT_EQ (panel.list.findColour (juce::ListBox::backgroundColourId), juce::Colours::transparentBlack);
}

} // namespace
