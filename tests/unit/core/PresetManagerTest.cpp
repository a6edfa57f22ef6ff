#include "TestHelpers.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <future>
#include <vector>

namespace
{
using ko::tests::ParameterTraffic;
using ko::tests::ScopedAppData;
using ko::tests::testPresetFile;
using ko::tests::testPresetFolder;
using ko::tests::TestProcessor;

struct Presets : ::testing::Test
{
    float valueOf (const char* id) { return processor.getStateManager().apvts.getRawParameterValue (id)->load(); }

    void setValue (const char* id, float value)
    {
        auto* parameter = processor.getStateManager().apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::File folder() const { return testPresetFolder(); }

    juce::File fileOf (const juce::String& name) const { return testPresetFile (name); }

    void writeFile (const juce::String& name, const juce::String& content)
    {
        folder().createDirectory();
        ASSERT_TRUE (fileOf (name).replaceWithText (content));
    }

    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    ScopedAppData appData;
    TestProcessor processor;
    ko::core::PresetManager& presets = processor.getPresetManager();
};

TEST_F (Presets, FolderLivesUnderTheApplicationData)
{
    EXPECT_EQ (folder(), appData.getFolder().getChildFile ("De Zarir/KoTestPlugin/Presets"));
    EXPECT_FALSE (folder().exists());
}

TEST_F (Presets, ListFactoryFirstThenUserInNaturalOrder)
{
    writeFile ("Mine 10", "<PARAMS/>");
    writeFile ("Mine 2", "<PARAMS/>");
    writeFile ("alpha", "<PARAMS/>");
    folder().getChildFile ("not a preset.txt").replaceWithText ("x");
    folder().getChildFile ("Folder.kopreset").createDirectory();

    EXPECT_EQ (presets.allNames().joinIntoString ("|"), "Default|Level - Plus Six|Level - Quiet|alpha|Mine 2|Mine 10");
}

TEST_F (Presets, SavedFileReproducesEveryValueExceptBypass)
{
    setValue ("gain", 4.5f);
    setValue ("time", 33.0f);
    setValue ("enabled", 1.0f);
    setValue ("bypass", 1.0f);
    ASSERT_TRUE (presets.savePreset ("Vocal Take"));

    const auto file = folder().getChildFile ("Vocal Take.kopreset");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_FALSE (text.contains ("bypass"));
    EXPECT_EQ (presets.currentPresetName, "Vocal Take");

    TestProcessor other;
    auto& otherPresets = other.getPresetManager();
    ASSERT_TRUE (otherPresets.loadPreset ("Vocal Take"));
    auto& apvts = other.getStateManager().apvts;
    EXPECT_FLOAT_EQ (apvts.getRawParameterValue ("gain")->load(), 4.5f);
    EXPECT_FLOAT_EQ (apvts.getRawParameterValue ("time")->load(), 33.0f);
    EXPECT_FLOAT_EQ (apvts.getRawParameterValue ("enabled")->load(), 1.0f);
    EXPECT_FLOAT_EQ (apvts.getRawParameterValue ("bypass")->load(), 0.0f);
}

TEST_F (Presets, NamesUnderWhichAFileCouldNeverBeReachedAreRefused)
{
    for (const char* name : { "Default", "Level - Quiet", "Default:", "/:?*", "" })
    {
        EXPECT_FALSE (presets.savePreset (name)) << name;
    }
    EXPECT_FALSE (folder().exists() && folder().getNumberOfChildFiles (juce::File::findFiles) > 0);
}

// A typed name is stored as it stands or not at all: a name that the file system would store under
// another name (characters dropped, cut short, a device name, a letter case that a case-blind file
// system folds onto another preset) is refused and touches no file, above all not the preset it
// would have landed on.
TEST_F (Presets, NamesThatWouldBeStoredUnderAnotherNameAreRefused)
{
    using Fault = ko::core::PresetManager::NameFault;
    const auto ab = "<PARAMS><PARAM id=\"gain\" value=\"3\"/></PARAMS>";
    writeFile ("ab", ab);
    presets.currentPresetName = "Before";

    struct Case
    {
        juce::String name;
        Fault fault;
    };

    const Case cases[] = {
        { "a:b", Fault::illegalCharacters },
        { "a/b", Fault::illegalCharacters },
        { "Bus/Glue: 2", Fault::illegalCharacters },
        { "\"ab\"", Fault::illegalCharacters },
        { "a?b*", Fault::illegalCharacters },
        { "tab\tin", Fault::illegalCharacters },
        { juce::String::repeatedString ("a", 129), Fault::tooLong },
        // Written beside itself first under a temporary name 13 bytes longer: 234 bytes leave no room.
        { juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa4"), 117), Fault::tooLong },
        { juce::String::repeatedString (juce::CharPointer_UTF8 ("\xf0\x9f\x98\x80"), 59), Fault::tooLong },
        { "CON", Fault::reservedName },
        { "nul", Fault::reservedName },
        { "Com1.mix", Fault::reservedName },
        { "lpt9 ", Fault::reservedName },
        { "AB", Fault::differsOnlyInCase },
        { "Default", Fault::factoryName },
        { "", Fault::empty },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (presets.checkName (c.name), c.fault);
        EXPECT_FALSE (presets.savePreset (c.name));
        EXPECT_EQ (folder().getChildFile ("ab.kopreset").loadFileAsString(), ab);
        EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        EXPECT_EQ (presets.currentPresetName, "Before");
    }

    // What may be stored is stored under exactly the name typed, listed so, and loads; the preset of
    // the same name is replaced, as a user updates a preset.
    for (const auto& name : { juce::String ("ab"), juce::String ("x.y"), juce::String ("Con Brio"),
                              juce::String ("default"), juce::String::repeatedString ("a", 128),
                              juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa4"), 116) })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (presets.checkName (name), Fault::none);
        setValue ("gain", -5.0f);
        ASSERT_TRUE (presets.savePreset (name));
        EXPECT_TRUE (folder().getChildFile (name + ".kopreset").existsAsFile());
        EXPECT_TRUE (presets.userNames().contains (name));
        EXPECT_EQ (presets.currentPresetName, name);
        setValue ("gain", 0.0f);
        EXPECT_TRUE (presets.loadPreset (name));
        EXPECT_FLOAT_EQ (valueOf ("gain"), -5.0f);
    }
}

// A listed name reaches exactly the file it was listed from, even one put into the folder by hand
// with characters that a typed name may not hold; its look-alike under the legal name stays alone.
TEST_F (Presets, ListedFilesAreLoadedAndDeletedExactly)
{
    struct Case
    {
        juce::String listed, lookAlike;
    };

    const Case cases[] = {
        { "x,y", "xy" },          { "a:b", "ab" },
        { "Vox?", "Vox" },        { "back\\slash", "backslash" },
        { "@home #1", "home 1" }, { juce::String::repeatedString ("L", 140), juce::String::repeatedString ("L", 128) },
        { "only,one", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.listed);
        writeFile (c.listed, "<PARAMS><PARAM id=\"gain\" value=\"-2\"/></PARAMS>");

        if (c.lookAlike.isNotEmpty())
            writeFile (c.lookAlike, "<PARAMS><PARAM id=\"gain\" value=\"-9\"/></PARAMS>");

        ASSERT_TRUE (presets.userNames().contains (c.listed));

        ASSERT_TRUE (presets.loadPreset (c.listed));
        EXPECT_FLOAT_EQ (valueOf ("gain"), -2.0f);
        EXPECT_EQ (presets.currentPresetName, c.listed);

        EXPECT_TRUE (presets.deletePreset (c.listed));
        EXPECT_FALSE (folder().getChildFile (c.listed + ".kopreset").exists());
        EXPECT_FALSE (presets.userNames().contains (c.listed));
        EXPECT_TRUE (presets.currentPresetName.isEmpty());

        if (c.lookAlike.isNotEmpty())
        {
            EXPECT_TRUE (folder().getChildFile (c.lookAlike + ".kopreset").existsAsFile());
            EXPECT_TRUE (folder().getChildFile (c.lookAlike + ".kopreset").deleteFile());
        }
    }

    // A name that is no file name in the folder reaches no file at all.
    writeFile ("outside", "<PARAMS><PARAM id=\"gain\" value=\"-2\"/></PARAMS>");
    folder().getChildFile ("sub").createDirectory();

    for (const char* name : { "../Presets/outside", "sub/../outside", "/outside", "./outside", "~/../outside" })
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (presets.loadPreset (name));
        EXPECT_TRUE (presets.deletePreset (name));
        EXPECT_TRUE (folder().getChildFile ("outside.kopreset").existsAsFile());
    }
}

// Names a file system holds on Linux and Windows alike are stored, listed, loaded and deleted under
// exactly the name typed: '#', '@', ',', ';' and '^' are ordinary in file names, and a leading '~' is
// no home folder inside the preset folder. The name with those characters dropped is another preset,
// which nothing here reaches.
TEST_F (Presets, NamesBothFileSystemsHoldAreKeptAsTyped)
{
    using Fault = ko::core::PresetManager::NameFault;
    const juce::String lookAlikePreset ("<PARAMS><PARAM id=\"gain\" value=\"-9\"/></PARAMS>");

    struct Case
    {
        juce::String name, lookAlike;
    };

    const Case cases[] = {
        { "Vox #1", "Vox 1" },
        { "Drums, room", "Drums room" },
        { "Lead @ 2k", "Lead  2k" },
        { "Bass; tight", "Bass tight" },
        { "Up ^ down", "Up  down" },
        { "~Soft", "Soft" },
        { "~", {} },
        { "#@,;^~", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.lookAlike.isNotEmpty())
            writeFile (c.lookAlike, lookAlikePreset);

        EXPECT_EQ (presets.checkName (c.name), Fault::none);
        setValue ("gain", -5.0f);
        ASSERT_TRUE (presets.savePreset (c.name));
        EXPECT_TRUE (fileOf (c.name).existsAsFile());
        EXPECT_TRUE (presets.userNames().contains (c.name));

        setValue ("gain", 0.0f);
        EXPECT_TRUE (presets.loadPreset (c.name));
        EXPECT_FLOAT_EQ (valueOf ("gain"), -5.0f);
        EXPECT_EQ (presets.currentPresetName, c.name);

        EXPECT_TRUE (presets.deletePreset (c.name));
        EXPECT_FALSE (fileOf (c.name).exists());
        EXPECT_FALSE (presets.userNames().contains (c.name));
        EXPECT_TRUE (presets.currentPresetName.isEmpty());

        if (c.lookAlike.isNotEmpty())
        {
            EXPECT_EQ (fileOf (c.lookAlike).loadFileAsString(), lookAlikePreset);
            EXPECT_TRUE (fileOf (c.lookAlike).deleteFile());
        }
    }
}

// A file put into the folder by hand under a name that begins with '~' is listed and loads.
TEST_F (Presets, AHandPlacedFileBeginningWithATildeIsListedAndLoads)
{
    writeFile ("~Draft", "<PARAMS><PARAM id=\"gain\" value=\"-2\"/></PARAMS>");

    EXPECT_EQ (presets.userNames().joinIntoString ("|"), "~Draft");
    ASSERT_TRUE (presets.loadPreset ("~Draft"));
    EXPECT_FLOAT_EQ (valueOf ("gain"), -2.0f);
    EXPECT_EQ (presets.currentPresetName, "~Draft");
}

// A user file under a factory preset's name (copied in by hand, or saved before a later version
// shipped that name) is listed after the factory presets, and each kind loads and deletes only its own
// preset. The name alone still means the factory preset, which is never deleted.
TEST_F (Presets, AUserFileUnderAFactoryNameIsReachedByItsKind)
{
    using Kind = ko::core::PresetManager::Kind;
    writeFile ("Level - Quiet", "<PARAMS><PARAM id=\"gain\" value=\"-9\"/></PARAMS>");
    writeFile ("Mine", "<PARAMS><PARAM id=\"gain\" value=\"-4\"/></PARAMS>");
    ASSERT_EQ (presets.allNames().joinIntoString ("|"), "Default|Level - Plus Six|Level - Quiet|Level - Quiet|Mine");

    ASSERT_TRUE (presets.loadPreset ("Level - Quiet", Kind::user));
    EXPECT_FLOAT_EQ (valueOf ("gain"), -9.0f);
    EXPECT_FLOAT_EQ (valueOf ("time"), 10.0f);
    EXPECT_EQ (presets.currentPresetName, "Level - Quiet");

    ASSERT_TRUE (presets.loadPreset ("Level - Quiet", Kind::factory));
    EXPECT_FLOAT_EQ (valueOf ("gain"), -12.0f);
    EXPECT_FLOAT_EQ (valueOf ("time"), 50.0f);

    ASSERT_TRUE (presets.loadPreset ("Level - Quiet", Kind::user));
    ASSERT_TRUE (presets.loadPreset ("Level - Quiet"));
    EXPECT_FLOAT_EQ (valueOf ("gain"), -12.0f);

    // A kind that has no preset of that name loads nothing.
    EXPECT_FALSE (presets.loadPreset ("Default", Kind::user));
    EXPECT_FALSE (presets.loadPreset ("Mine", Kind::factory));
    EXPECT_FLOAT_EQ (valueOf ("gain"), -12.0f);
    EXPECT_EQ (presets.currentPresetName, "Level - Quiet");

    EXPECT_FALSE (presets.deletePreset ("Level - Quiet"));
    EXPECT_FALSE (presets.deletePreset ("Level - Quiet", Kind::factory));
    EXPECT_TRUE (fileOf ("Level - Quiet").existsAsFile());

    EXPECT_TRUE (presets.deletePreset ("Level - Quiet", Kind::user));
    EXPECT_FALSE (fileOf ("Level - Quiet").exists());
    EXPECT_EQ (presets.allNames().joinIntoString ("|"), "Default|Level - Plus Six|Level - Quiet|Mine");
    EXPECT_TRUE (presets.loadPreset ("Level - Quiet", Kind::factory));
    EXPECT_FLOAT_EQ (valueOf ("gain"), -12.0f);
}

TEST_F (Presets, LoadingAFactoryPresetResetsThenApplies)
{
    setValue ("mix", 10.0f);
    setValue ("bypass", 1.0f);
    ChangeCounter changes;
    presets.addChangeListener (&changes);

    ASSERT_TRUE (presets.loadPreset ("Level - Quiet"));
    ko::tests::pumpMessages();

    EXPECT_FLOAT_EQ (valueOf ("gain"), -12.0f);
    EXPECT_FLOAT_EQ (valueOf ("time"), 50.0f);
    EXPECT_FLOAT_EQ (valueOf ("mix"), 100.0f);  // back to its default
    EXPECT_FLOAT_EQ (valueOf ("bypass"), 1.0f); // never touched by presets
    EXPECT_EQ (presets.currentPresetName, "Level - Quiet");
    EXPECT_EQ (changes.count, 1);
    presets.removeChangeListener (&changes);
}

// One gesture for each move the host sees: none when nothing moves, one when the reset or the
// preset moves the value, two when both do (even when the preset restores the value it had).
TEST_F (Presets, EveryMoveIsOneHostGesture)
{
    setValue ("gain", 6.0f); // reset moves it to 0, preset "Plus Six" back to 6: two
    setValue ("mix", 50.0f); // reset moves it, the preset does not: one
    ParameterTraffic traffic (processor);

    ASSERT_TRUE (presets.loadPreset ("Level - Plus Six"));

    EXPECT_EQ (traffic.gesturesOf ("gain"), 2);
    EXPECT_EQ (traffic.gesturesOf ("mix"), 1);
    EXPECT_EQ (traffic.gesturesOf ("time"), 0);
    EXPECT_EQ (traffic.gesturesOf ("bypass"), 0);
    EXPECT_EQ (traffic.totalGestures(), 3);
    EXPECT_EQ (traffic.gestureEnds, traffic.gestures);

    ParameterTraffic again (processor);
    ASSERT_TRUE (presets.loadPreset ("Level - Plus Six"));
    EXPECT_EQ (again.totalGestures(), 2); // gain: to the default and back; nothing else moves
}

TEST_F (Presets, UserFileWithOddChildrenChangesOnlyTheRest)
{
    setValue ("time", 80.0f);
    setValue ("bypass", 1.0f);
    writeFile ("Odd", "<?xml version=\"1.0\"?>\n<ANY>"
                      "<PARAM id=\"gain\" value=\"-7.5\"/>"
                      "<X id=\"mix\" value=\"25\"/>"
                      "<PARAM id=\"ratio\"/>"
                      "<PARAM id=\"bypass\" value=\"0\"/>"
                      "<PARAM id=\"doesNotExist\" value=\"3\"/>"
                      "<PARAM id=\"cutoff\" value=\"nan\"/>"
                      "<PARAM id=\"time\" value=\"inf\"/>"
                      "<PARAM value=\"9\"/>"
                      "</ANY>");

    ASSERT_TRUE (presets.loadPreset ("Odd"));
    EXPECT_FLOAT_EQ (valueOf ("gain"), -7.5f);
    EXPECT_FLOAT_EQ (valueOf ("mix"), 25.0f);
    EXPECT_FLOAT_EQ (valueOf ("ratio"), 4.0f);   // no value: default
    EXPECT_FLOAT_EQ (valueOf ("cutoff"), 20.0f); // nan: absent, so default
    EXPECT_FLOAT_EQ (valueOf ("time"), 10.0f);   // inf: absent, so default
    EXPECT_FLOAT_EQ (valueOf ("bypass"), 1.0f);
}

TEST_F (Presets, FailedLoadsChangeNothing)
{
    setValue ("gain", 3.0f);
    writeFile ("Broken", "<PARAMS><PARAM id=\"gain\" value=\"1\"");
    folder().getChildFile ("AFolder.kopreset").createDirectory();
    ParameterTraffic traffic (processor);
    ChangeCounter changes;
    presets.addChangeListener (&changes);

    for (const char* name : { "Broken", "Missing", "AFolder" })
        EXPECT_FALSE (presets.loadPreset (name)) << name;

    ko::tests::pumpMessages();
    EXPECT_FLOAT_EQ (valueOf ("gain"), 3.0f);
    EXPECT_EQ (traffic.totalGestures(), 0);
    EXPECT_EQ (changes.count, 0);
    EXPECT_TRUE (presets.currentPresetName.isEmpty());
    presets.removeChangeListener (&changes);
}

// Entries of the preset folder that cannot be presets: listed like any other, but a load fails at
// once and changes nothing, instead of blocking, reading without end or overflowing the stack.
struct HostileEntry
{
    const char* name;
    std::function<void (const juce::File&)> make;
};

void PrintTo (const HostileEntry& entry, std::ostream* out)
{
    *out << entry.name;
}

juce::String repeated (const juce::String& text, int times)
{
    juce::String result;
    result.preallocateBytes (static_cast<size_t> (text.getNumBytesAsUTF8() * times));

    for (int i = 0; i < times; ++i)
        result << text;

    return result;
}

void writeText (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
}

constexpr int presetCap = 1 << 20;

const HostileEntry hostileEntries[] = {
    { "LinkToDevZero",
      [] (const juce::File& file) { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true)); } },
    { "LinkToDevUrandom",
      [] (const juce::File& file) { ASSERT_TRUE (juce::File ("/dev/urandom").createSymbolicLink (file, true)); } },
    { "Fifo", [] (const juce::File& file) { ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0); } },
    { "OverTheCap",
      [] (const juce::File& file)
      {
          const juce::String preset ("<PARAMS><PARAM id=\"gain\" value=\"-3\"/></PARAMS>");
          writeText (file, preset + juce::String::repeatedString (" ", presetCap + 1 - preset.length()));
      } },
    { "FortyThousandLevels",
      [] (const juce::File& file) { writeText (file, repeated ("<a>", 40000) + repeated ("</a>", 40000)); } },
    { "NestingHiddenBehindQuotedEnds",
      [] (const juce::File& file) { writeText (file, repeated ("<a v=\"/>\" w='>'>", 40000)); } },
    { "NineLevels", [] (const juce::File& file)
      { writeText (file, "<PARAMS>" + repeated ("<a>", 8) + repeated ("</a>", 8) + "</PARAMS>"); } },
    { "SelfExpandingEntity",
      [] (const juce::File& file)
      {
          writeText (file, "<!DOCTYPE PARAMS [<!ENTITY e \"&e;&e;\">]>"
                           "<PARAMS><PARAM id=\"gain\" value=\"&e;\"/></PARAMS>");
      } },
};

class HostilePresetFile : public ::testing::TestWithParam<HostileEntry>
{
protected:
    ScopedAppData appData;
    TestProcessor processor;
    ko::core::PresetManager& presets = processor.getPresetManager();
};

TEST_P (HostilePresetFile, IsListedButFailsToLoadAtOnceChangingNothing)
{
    const auto folder = ko::core::PresetManager::presetDirectory ("KoTestPlugin");
    ASSERT_TRUE (folder.createDirectory());
    GetParam().make (folder.getChildFile ("Hostile.kopreset"));
    EXPECT_TRUE (presets.userNames().contains ("Hostile"));

    auto* gain = processor.getStateManager().apvts.getParameter ("gain");
    gain->setValueNotifyingHost (gain->convertTo0to1 (5.0f));
    presets.currentPresetName = "Before";
    ParameterTraffic traffic (processor);

    // A FIFO would block its reader until a writer comes: one comes after ten seconds, so that a
    // blocking load fails the test instead of hanging it.
    auto load = std::async (std::launch::async, [this] { return presets.loadPreset ("Hostile"); });

    if (load.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the load did not return";
        juce::FileOutputStream (folder.getChildFile ("Hostile.kopreset")).flush();
    }

    EXPECT_FALSE (load.get());
    EXPECT_FLOAT_EQ (gain->convertFrom0to1 (gain->getValue()), 5.0f);
    EXPECT_EQ (traffic.totalGestures(), 0);
    EXPECT_EQ (presets.currentPresetName, "Before");
}

INSTANTIATE_TEST_SUITE_P (Entries, HostilePresetFile, ::testing::ValuesIn (hostileEntries),
                          [] (const auto& row) { return std::string (row.param.name); });

// What the shape check lets through: everything a preset of ours can hold, up to the size cap.
TEST_F (Presets, FilesOfAPresetsShapeLoadUpToTheCap)
{
    const juce::String values ("<PARAM id=\"gain\" value=\"-3\"/><PARAM id=\"mix\" value=\"40\"/>");
    const juce::String cases[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- <a><a> --><PARAMS>" + values + "</PARAMS>",
        "<PARAMS note=\"a/>b>c\" other='<x>'><![CDATA[<a><a><a>]]>" + values + "</PARAMS>",
        "<PARAMS>some text<PARAM id=\"time\" value=\"20\">a note</PARAM>" + values + "</PARAMS>",
        "<PARAMS>" + repeated ("<a>", 7) + repeated ("</a>", 7) + values + "</PARAMS>",
    };

    for (const auto& text : cases)
    {
        writeFile ("Shaped", text);
        setValue ("gain", 0.0f);
        EXPECT_TRUE (presets.loadPreset ("Shaped")) << text;
        EXPECT_FLOAT_EQ (valueOf ("gain"), -3.0f) << text;
        EXPECT_FLOAT_EQ (valueOf ("mix"), 40.0f) << text;
    }

    const juce::String preset ("<PARAMS>" + values + "</PARAMS>");
    writeFile ("AtTheCap", preset + juce::String::repeatedString (" ", presetCap - preset.length()));
    ASSERT_EQ (folder().getChildFile ("AtTheCap.kopreset").getSize(), presetCap);
    setValue ("gain", 0.0f);
    EXPECT_TRUE (presets.loadPreset ("AtTheCap"));
    EXPECT_FLOAT_EQ (valueOf ("gain"), -3.0f);
}

// Stepping passes over entries that do not load and lands on the next one that does, in either
// direction.
TEST_F (Presets, SteppingPassesOverEntriesThatDoNotLoad)
{
    writeFile ("A", "<PARAMS><PARAM id=\"gain\" value=\"-1\"/></PARAMS>");
    writeFile ("B", "<PARAMS><PARAM id=\"gain\"");
    writeFile ("C", repeated ("<a>", 100) + repeated ("</a>", 100));
    writeFile ("D", "<PARAMS><PARAM id=\"gain\" value=\"-4\"/></PARAMS>");

    struct Step
    {
        const char* from;
        int delta;
        const char* to;
    };

    for (const auto& step : { Step { "A", 1, "D" }, Step { "D", -1, "A" }, Step { "D", 1, "Default" } })
    {
        presets.currentPresetName = step.from;
        presets.stepPreset (step.delta);
        EXPECT_EQ (presets.currentPresetName, step.to) << step.from << " " << step.delta;
    }

    EXPECT_FLOAT_EQ (valueOf ("gain"), 0.0f); // "Default" loaded last
}

// A file that cannot be removed (here a folder in its place, which no one's rights remove as a file)
// stays the current preset.
TEST_F (Presets, AFailedDeleteKeepsTheCurrentName)
{
    for (const char* name : { "Stuck", "~Stuck" })
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (fileOf (name).getChildFile ("inside").createDirectory());
        presets.currentPresetName = name;

        EXPECT_FALSE (presets.deletePreset (name));

        EXPECT_TRUE (fileOf (name).exists());
        EXPECT_EQ (presets.currentPresetName, name);
    }
}

TEST_F (Presets, DeleteRemovesUserFilesAndClearsTheCurrentName)
{
    ASSERT_TRUE (presets.savePreset ("Temp"));
    ChangeCounter changes;
    presets.addChangeListener (&changes);

    EXPECT_FALSE (presets.deletePreset ("Default"));
    ko::tests::pumpMessages();
    EXPECT_EQ (changes.count, 0);

    EXPECT_TRUE (presets.deletePreset ("Temp"));
    ko::tests::pumpMessages();
    EXPECT_FALSE (folder().getChildFile ("Temp.kopreset").exists());
    EXPECT_TRUE (presets.currentPresetName.isEmpty());
    EXPECT_EQ (changes.count, 1);

    EXPECT_TRUE (presets.deletePreset ("Never Existed")); // nothing left to delete is no failure
    ko::tests::pumpMessages();
    EXPECT_EQ (changes.count, 2);
    presets.removeChangeListener (&changes);
}

TEST_F (Presets, SteppingWrapsAndStartsAtTheTop)
{
    writeFile ("Zed", "<PARAMS><PARAM id=\"gain\" value=\"-1\"/></PARAMS>");

    struct Step
    {
        const char* from;
        int delta;
        const char* to;
    };

    for (const auto& s : { Step { "", 1, "Default" }, Step { "", -1, "Default" }, Step { "Unlisted", -1, "Default" },
                           Step { "Default", -1, "Zed" }, Step { "Zed", 1, "Default" },
                           Step { "Default", 1, "Level - Plus Six" }, Step { "Level - Quiet", 1, "Zed" } })
    {
        presets.currentPresetName = s.from;
        presets.stepPreset (s.delta);
        EXPECT_EQ (presets.currentPresetName, s.to) << s.from << " " << s.delta;
    }
}

TEST_F (Presets, CleanStateFollowsLoadsAndSavesButNotHostRestores)
{
    ASSERT_TRUE (presets.loadPreset ("Level - Plus Six"));
    auto* gain = processor.getStateManager().apvts.getParameter ("gain");
    EXPECT_FLOAT_EQ (presets.cleanState.at ("gain"), gain->getValue());
    EXPECT_EQ (presets.cleanState.size(), processor.getParameters().size());

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    setValue ("gain", -20.0f);
    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (presets.currentPresetName, "Level - Plus Six");
    EXPECT_FLOAT_EQ (presets.cleanState.at ("gain"), gain->convertTo0to1 (6.0f));
}

// A load or a step is one undo step: the edit before it (even one the tree has not recorded yet)
// and the edit after it each stay in their own.
TEST_F (Presets, LoadsAndStepsAreUndoneOnTheirOwn)
{
    writeFile ("Mine", "<PARAMS><PARAM id=\"gain\" value=\"-9\"/></PARAMS>");

    struct Case
    {
        const char* what;
        std::function<void()> act;
        float gainAfter;
    };

    const std::vector<Case> cases {
        { "factory load", [this] { presets.loadPreset ("Level - Plus Six"); }, 6.0f },
        { "user load", [this] { presets.loadPreset ("Mine"); }, -9.0f },
        { "step forward", [this] { presets.stepPreset (1); }, 6.0f },
        { "step back", [this] { presets.stepPreset (-1); }, -9.0f },
    };

    auto& state = processor.getStateManager();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (presets.loadPreset ("Default"));
        state.undoManager.clearUndoHistory();

        state.beginNewTransaction();
        setValue ("gain", 3.0f);
        setValue ("time", 40.0f);
        c.act();
        ASSERT_FLOAT_EQ (valueOf ("gain"), c.gainAfter);
        ASSERT_FLOAT_EQ (valueOf ("time"), 10.0f);
        setValue ("mix", 50.0f);

        state.undo();
        EXPECT_FLOAT_EQ (valueOf ("mix"), 100.0f);
        EXPECT_FLOAT_EQ (valueOf ("gain"), c.gainAfter);

        state.undo();
        EXPECT_FLOAT_EQ (valueOf ("gain"), 3.0f);
        EXPECT_FLOAT_EQ (valueOf ("time"), 40.0f);

        state.undo();
        EXPECT_FLOAT_EQ (valueOf ("gain"), 0.0f);
        EXPECT_FLOAT_EQ (valueOf ("time"), 10.0f);
        EXPECT_FALSE (state.undoManager.canUndo());
    }
}

TEST_F (Presets, LoadingDefaultRestoresEveryDefault)
{
    ASSERT_TRUE (presets.loadPreset ("Level - Quiet"));
    setValue ("ratio", 12.0f);
    ASSERT_TRUE (presets.loadPreset ("Default"));

    for (auto* parameter : processor.getParameters())
    {
        if (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID != "bypass")
        {
            EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue());
        }
    }
}

} // namespace

namespace
{
// Without "APPDATA" and without the system's own folder there is nowhere to keep presets: saving
// fails and nothing is listed, rather than writing below the file-system root.
TEST (PresetsWithoutApplicationData, SaveFailsAndNothingIsListed)
{
    const auto previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    const auto previousAppData = juce::SystemStats::getEnvironmentVariable ("APPDATA", {});
    setenv ("HOME", "/nonexistent-home-for-tests", 1);
    unsetenv ("APPDATA");

    {
        TestProcessor processor;
        auto& presets = processor.getPresetManager();
        EXPECT_EQ (ko::core::PresetManager::presetDirectory ("KoTestPlugin"), juce::File());
        EXPECT_FALSE (presets.savePreset ("Anything"));
        EXPECT_FALSE (presets.loadPreset ("Anything"));
        EXPECT_EQ (presets.allNames().joinIntoString ("|"), "Default|Level - Plus Six|Level - Quiet");
    }

    setenv ("HOME", previousHome.toRawUTF8(), 1);
    setenv ("APPDATA", previousAppData.toRawUTF8(), 1);
}
} // namespace
