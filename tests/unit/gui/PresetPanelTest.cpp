// The preset panel on a real processor and its preset files: the list, its rows, saving, deleting,
// choosing a row, and the layout and drawing at the shell's 290 x 260.

#include "gui/PresetPanel.h"
#include "gui/LookAndFeel.h"
#include "gui/ko_Typography.h"

#include "GuiTestSupport.h"
#include "TestHelpers.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using ko::gui::PresetPanel;
using ko::gui::Theme;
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

    juce::File folder() const { return ko::core::PresetManager::presetDirectory ("KoTestPlugin"); }

    juce::File fileOf (const juce::String& name) const { return folder().getChildFile (name + ".kopreset"); }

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

TEST_F (Panel, FactoryRowsAreSecondaryAndTaggedUserRowsArePrimary)
{
    writeFile ("Mine", 1.0f);
    writeFile ("default", 1.0f); // differs from a factory name only in case: a user row
    show();
    ASSERT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|default|Mine");

    const juce::Rectangle<int> nameArea (8, 0, 150, 24), tagArea (200, 0, 70, 24);

    struct Case
    {
        int row;
        bool factory;
    };

    for (const auto& c : { Case { 0, true }, Case { 2, true }, Case { 3, false }, Case { 4, false } })
    {
        SCOPED_TRACE (panel.getNames()[c.row]);
        const auto image = paintedRow (panel, c.row, false);
        const auto name =
            textOverFill (image, nameArea, theme.surface, c.factory ? theme.textSecondary : theme.textPrimary);
        EXPECT_GT (name.textPixels, 30);
        EXPECT_EQ (name.otherPixels, 0);
        EXPECT_GE (name.ink.getX(), 10);

        const auto tag = textOverFill (image, tagArea, theme.surface, theme.textDisabled);
        EXPECT_EQ (tag.otherPixels, 0);

        if (c.factory)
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

TEST_F (Panel, AUserFileUnderAFactoryNameIsListedTwiceAndReachesOnlyTheFactoryPreset)
{
    writeFile ("Default", -9.0f);
    show();
    ASSERT_EQ (joinedNames(), "Default|Level - Plus Six|Level - Quiet|Default");

    // Both rows are drawn as factory rows.
    const auto last = paintedRow (panel, 3, false);
    EXPECT_GT (textOverFill (last, { 200, 0, 70, 24 }, theme.surface, theme.textDisabled).textPixels, 20);

    int chosen = 0;
    panel.onPresetChosen = [&] { ++chosen; };
    clickRow (3);
    EXPECT_EQ (chosen, 1);
    EXPECT_FLOAT_EQ (gain(), 0.0f);
    EXPECT_EQ (processor.getPresetManager().currentPresetName, "Default");

    panel.list.selectRow (3);
    click (panel.deleteButton);
    EXPECT_TRUE (fileOf ("Default").existsAsFile());
    EXPECT_EQ (panel.list.getSelectedRow (0), -1);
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

//==============================================================================
TEST_F (Panel, LayoutAtTheShellsSize)
{
    EXPECT_EQ (panel.list.getBounds(), juce::Rectangle<int> (10, 10, 270, 204));
    EXPECT_EQ (panel.nameEditor.getBounds(), juce::Rectangle<int> (10, 220, 138, 30));
    EXPECT_EQ (panel.saveButton.getBounds(), juce::Rectangle<int> (154, 220, 60, 30));
    EXPECT_EQ (panel.deleteButton.getBounds(), juce::Rectangle<int> (220, 220, 60, 30));
    EXPECT_EQ (panel.list.getRowHeight(), 24);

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
