/*
 * Tests cover StateManager saving and restoring a processor's state, migrating old versions, the
 * two snapshot slots, the placeholder for unknown parameter IDs, and undo and redo. A saved state
 * is a PARAMS value tree with stateVersion and editorScale properties and one child per parameter,
 * holding its id and value. A restore either installs a fully readable tree or changes nothing.
 * "Nothing changed" is checked by saving again and comparing bytes, and restoring drops the undo
 * history and any snapshots. Most helpers go through the processor's getStateInformation and
 * setStateInformation, so each test exercises the same path a host would.
 */
#include "core/StateManager.h"
#include "TestProcessor.h"
#include "core/ParameterFactory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using ko::core::StateManager;
using ko::tests::TestProcessor;

float valueOf (ko::core::ProcessorBase& processor, const char* id)
{
    // The raw atomic value is in the parameter's own units (dB, ms and so on), which is why the
    // expected numbers here are plain units and not normalised values.
    return processor.getStateManager().apvts.getRawParameterValue (id)->load();
}

void setValue (ko::core::ProcessorBase& processor, const char* id, float value)
{
    auto* parameter = processor.getStateManager().apvts.getParameter (id);
    // Values are given in parameter units and turned into the normalised form that
    // setValueNotifyingHost expects.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::MemoryBlock stateOf (ko::core::ProcessorBase& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (ko::core::ProcessorBase& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    tree.writeToStream (stream);
    // The flush makes the block hold exactly the written bytes before it is returned.
    stream.flush();
    return block;
}

// A processor whose every parameter has been moved away from its default, and whose scale is set.
struct EditedProcessorState : ::testing::Test
{
    // Every parameter moves off its default and the scale is set to 1.5. The saved bytes are taken
    // once and shared by each test in this fixture.
    EditedProcessorState()
    {
        setValue (source, "gain", 7.5f);
        setValue (source, "time", 42.0f);
        setValue (source, "cutoff", 120.0f);
        setValue (source, "mix", 35.0f);
        setValue (source, "ratio", 8.0f);
        setValue (source, "enabled", 1.0f);
        source.getStateManager().editorScale = 1.5f;
        saved = stateOf (source);
    }

    TestProcessor source;
    juce::MemoryBlock saved;
};

TEST_F (EditedProcessorState, StateRestoresEveryParameterAndScaleInAFreshInstance)
{
    // The fresh instance gets its own undo history and pending edits first, to show that a restore
    // both overwrites them and clears the history.
    TestProcessor fresh;
    setValue (fresh, "gain", -3.0f);
    fresh.getStateManager().undoManager.beginNewTransaction();
    setValue (fresh, "gain", -4.0f);
    // copyState pushes the not-yet-recorded parameter values into the tree, so the -4 edit is in
    // the history before the restore.
    fresh.getStateManager().apvts.copyState();

    restore (fresh, saved);

    EXPECT_FLOAT_EQ (valueOf (fresh, "gain"), 7.5f);
    EXPECT_FLOAT_EQ (valueOf (fresh, "time"), 42.0f);
    EXPECT_FLOAT_EQ (valueOf (fresh, "cutoff"), 120.0f);
    EXPECT_FLOAT_EQ (valueOf (fresh, "mix"), 35.0f);
    EXPECT_FLOAT_EQ (valueOf (fresh, "ratio"), 8.0f);
    EXPECT_FLOAT_EQ (valueOf (fresh, "enabled"), 1.0f);
    EXPECT_FLOAT_EQ (fresh.getStateManager().editorScale.load(), 1.5f);
    EXPECT_FALSE (fresh.getStateManager().undoManager.canUndo());
    // The restored tree carries the current version (2), whatever the saved bytes held.
    EXPECT_EQ (static_cast<int> (fresh.getStateManager().apvts.state.getProperty ("stateVersion")), 2);
}

TEST_F (EditedProcessorState, StateHoldsTheTreeVersionAndScale)
{
    // The bytes are read back here as a plain tree, without going through the manager.
    const auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    ASSERT_TRUE (tree.hasType ("PARAMS"));
    // Exactly two root properties, in this order, stored as int and double. Any change to these
    // properties changes the saved bytes.
    EXPECT_EQ (tree.getNumProperties(), 2);
    EXPECT_EQ (tree.getPropertyName (0).toString(), "stateVersion");
    EXPECT_EQ (tree.getPropertyName (1).toString(), "editorScale");
    EXPECT_TRUE (tree.getProperty ("stateVersion").isInt());
    EXPECT_TRUE (tree.getProperty ("editorScale").isDouble());

    juce::StringArray ids;
    for (const auto& child : tree)
        ids.add (child.getProperty ("id").toString());

    // Children in parameter-id order, "bypass" included.
    EXPECT_EQ (ids.joinIntoString (","), "bypass,cutoff,enabled,gain,mix,ratio,time");
}

TEST_F (EditedProcessorState, SavingTwiceGivesIdenticalBytes)
{
    // Saving has no hidden changing state, so repeated saves of an unchanged processor give
    // identical bytes.
    EXPECT_EQ (stateOf (source), saved);
}

// Every cut of a real state, from one byte short of whole down to a single byte, is refused
// and leaves the values, the scale and the undo history alone.
TEST_F (EditedProcessorState, TruncatedStateChangesNothingAtAnyLength)
{
    TestProcessor target;
    setValue (target, "gain", -5.0f);
    target.getStateManager().editorScale = 0.75f;
    // The target's own saved bytes are the yardstick: after each cut, saving again must give
    // exactly these bytes.
    const auto before = stateOf (target);

    // The length runs from one short of whole down to 1. Length 0 is covered by the size test
    // further down.
    for (size_t length = saved.getSize() - 1; length > 0; --length)
    {
        target.setStateInformation (saved.getData(), static_cast<int> (length));
        ASSERT_EQ (stateOf (target), before) << "cut at " << length << " of " << saved.getSize();
    }
}

TEST_F (EditedProcessorState, TrailingBytesAfterACompleteTreeAreIgnored)
{
    TestProcessor target;
    auto padded = saved;
    // The padded bytes still restore, because reading stops after one complete tree and ignores
    // what follows.
    padded.append ("\0\0\0\0", 4);
    restore (target, padded);
    EXPECT_FLOAT_EQ (valueOf (target, "gain"), 7.5f);
}

struct InvalidState
{
    const char* what;
    // make builds the bad bytes, optionally from a valid state given to it.
    std::function<juce::MemoryBlock (const juce::MemoryBlock& valid)> make;
};

class InvalidStates : public ::testing::TestWithParam<InvalidState>
{
};

TEST_P (InvalidStates, ChangeNothing)
{
    TestProcessor source;
    setValue (source, "gain", 3.0f);
    // The valid state from another processor is what the byte-edit rows start from.
    const auto valid = stateOf (source);

    TestProcessor target;
    setValue (target, "gain", -2.0f);
    target.getStateManager().editorScale = 1.25f;
    // The target's saved bytes before the attempt; any change at all to values or scale would
    // alter them.
    const auto before = stateOf (target);

    const auto bytes = GetParam().make (valid);
    target.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
    EXPECT_EQ (stateOf (target), before) << GetParam().what;
}

juce::MemoryBlock flipped (juce::MemoryBlock block, size_t index, uint8_t value)
{
    // The block is taken by value, so the shared valid state stays intact.
    static_cast<uint8_t*> (block.getData())[index] = value;
    return block;
}

/** A state that would install cleanly ("gain" at 1 dB) but for one text: the child's type, a property
    name or a text value, given as raw bytes. */
juce::MemoryBlock stateWithText (const char* childType, const char* propertyName, const char* textValue)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // The root holds no properties and one child. The child's type, one property name and one text
    // value are written as raw bytes, so the rows can put bytes in them that are not valid UTF-8.
    out.writeString ("PARAMS");
    out.writeCompressedInt (0);
    out.writeCompressedInt (1);
    out.write (childType, std::strlen (childType) + 1);
    // The child gets three properties: id, value and the extra text property.
    out.writeCompressedInt (3);
    out.writeString ("id");
    juce::var ("gain").writeToStream (out);
    out.writeString ("value");
    juce::var (1.0).writeToStream (out);
    out.write (propertyName, std::strlen (propertyName) + 1);
    // The length covers the type byte, the text and its terminating zero: for "cafe" that is 4 + 2
    // = 6.
    out.writeCompressedInt (static_cast<int> (std::strlen (textValue) + 2));
    out.writeByte (5); // a text value, written with its terminating zero
    out.write (textValue, std::strlen (textValue) + 1);
    // The child itself has no children.
    out.writeCompressedInt (0);
    out.flush();
    return block;
}

INSTANTIATE_TEST_SUITE_P (
    Table, InvalidStates,
    ::testing::Values (
        InvalidState { "empty", [] (const juce::MemoryBlock&) { return juce::MemoryBlock(); } },
        InvalidState { "another tree type",
                       [] (const juce::MemoryBlock&)
                       {
                           // The type differs from PARAMS by one letter, and its editorScale alone
                           // must not be installed.
                           juce::ValueTree tree ("PARAM");
                           tree.setProperty ("editorScale", 2.0, nullptr);
                           return bytesOf (tree);
                       } },
        InvalidState { "not a tree", [] (const juce::MemoryBlock&) { return juce::MemoryBlock ("hello world", 11); } },
        InvalidState { "text instead of a tree",
                       [] (const juce::MemoryBlock&)
                       {
                           // The same content written as XML text is refused; only the binary tree
                           // form is read.
                           const juce::String xml ("<PARAMS><PARAM id=\"gain\" value=\"1\"/></PARAMS>");
                           return juce::MemoryBlock (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
                       } },
        InvalidState { "child count larger than the data",
                       [] (const juce::MemoryBlock&)
                       {
                           juce::MemoryBlock block;
                           juce::MemoryOutputStream out (block, false);
                           out.writeString ("PARAMS");
                           out.writeCompressedInt (0);
                           // A child count far beyond the bytes that follow must not be read past
                           // the end.
                           out.writeCompressedInt (100000);
                           out.flush();
                           return block;
                       } },
        InvalidState { "negative property count",
                       [] (const juce::MemoryBlock&)
                       {
                           juce::MemoryBlock block;
                           juce::MemoryOutputStream out (block, false);
                           out.writeString ("PARAMS");
                           // A negative property count is refused and not treated as zero.
                           out.writeCompressedInt (-3);
                           out.flush();
                           return block;
                       } },
        InvalidState { "value length past the end",
                       [] (const juce::MemoryBlock& valid)
                       {
                           // The first property's value length byte sits right after "PARAMS\0",
                           // the property count and "stateVersion\0".
                           const size_t at = 7 + 2 + 13;
                           // Raising this single byte claims a value longer than the data after
                           // it.
                           return flipped (valid, at, 0x7f);
                       } },
        InvalidState { "text value that is not UTF-8",
                       [] (const juce::MemoryBlock&) { return stateWithText ("PARAM", "note", "caf\xc3"); } },
        InvalidState { "property name that is not UTF-8",
                       [] (const juce::MemoryBlock&) { return stateWithText ("PARAM", "n\x80te", "cafe"); } },
        InvalidState { "child type that is not UTF-8",
                       [] (const juce::MemoryBlock&) { return stateWithText ("PAR\xffM", "note", "cafe"); } },
        InvalidState { "ValueTree of type PARAMS in a bigger garbage stream", [] (const juce::MemoryBlock& valid)
                       {
                           juce::MemoryBlock block (valid);
                           // The valid tree's first half is followed by bytes that do not finish
                           // it.
                           block.setSize (valid.getSize() / 2);
                           block.append ("\xff\xff\xff\xff", 4);
                           return block;
                       } }));

// The hand-built state of the table above, with valid texts in any script: it installs.
TEST (StateRestore, TextsInAnyScriptInstall)
{
    TestProcessor target;
    // Valid UTF-8 in a property name and text value installs the gain value, and the extra
    // property is kept on the gain child.
    restore (target, stateWithText ("PARAM", "n\xc3\xb6te", "\xe6\x97\xa5\xe6\x9c\xac caf\xc3\xa9"));
    EXPECT_FLOAT_EQ (valueOf (target, "gain"), 1.0f);
    EXPECT_EQ (target.getStateManager()
                   .apvts.state.getChildWithProperty ("id", "gain")
                   .getProperty (juce::String::fromUTF8 ("n\xc3\xb6te")),
               juce::var (juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac caf\xc3\xa9")));
}

TEST (StateRestore, NegativeOrZeroSizeIsNoState)
{
    TestProcessor target;
    setValue (target, "gain", 4.0f);
    const auto before = stateOf (target);
    const char bytes[] = "PARAMS";

    // A size of zero or below, and a null pointer even with a positive size, each count as no
    // state at all.
    target.setStateInformation (bytes, 0);
    target.setStateInformation (bytes, -12);
    target.setStateInformation (nullptr, 100);
    EXPECT_EQ (stateOf (target), before);
}

TEST (StateRestore, NonFiniteValuesCountAsAbsent)
{
    TestProcessor source;
    setValue (source, "gain", 6.0f);
    setValue (source, "mix", 20.0f);
    // The saved state is edited as a tree: NaN, infinity and the string "nan" each count as a
    // missing value.
    auto tree = juce::ValueTree::readFromData (stateOf (source).getData(), stateOf (source).getSize());
    tree.getChildWithProperty ("id", "gain").setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr);
    tree.getChildWithProperty ("id", "time").setProperty ("value", std::numeric_limits<double>::infinity(), nullptr);
    tree.getChildWithProperty ("id", "ratio").setProperty ("value", "nan", nullptr);
    tree.setProperty ("editorScale", std::numeric_limits<double>::quiet_NaN(), nullptr);

    TestProcessor target;
    setValue (target, "gain", -9.0f);
    setValue (target, "time", 70.0f);
    target.getStateManager().editorScale = 1.75f;
    // A child whose value is not finite resets that parameter to its default and does not keep the
    // target's value: gain goes from -9 to 0 and time from 70 to 10. A NaN scale becomes 1.
    restore (target, bytesOf (tree));

    EXPECT_FLOAT_EQ (valueOf (target, "gain"), 0.0f);  // absent: the default
    EXPECT_FLOAT_EQ (valueOf (target, "time"), 10.0f); // absent: the default
    EXPECT_FLOAT_EQ (valueOf (target, "ratio"), 4.0f); // absent: the default
    EXPECT_FLOAT_EQ (valueOf (target, "mix"), 20.0f);  // the finite values install
    EXPECT_FLOAT_EQ (target.getStateManager().editorScale.load(), 1.0f);

    // No parameter ends up holding a non-finite normalised value.
    for (auto* parameter : target.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()));
}

TEST (StateRestore, MissingScaleIsOneAndPartialChildrenInstallOnlyThemselves)
{
    // A tree with only a gain child and no version or scale still installs.
    juce::ValueTree tree ("PARAMS");
    juce::ValueTree gain ("PARAM");
    gain.setProperty ("id", "gain", nullptr).setProperty ("value", -6.0, nullptr);
    tree.appendChild (gain, nullptr);

    TestProcessor target;
    setValue (target, "mix", 50.0f);
    target.getStateManager().editorScale = 2.0f;
    restore (target, bytesOf (tree));

    // Here a parameter without any child keeps its current value (mix stays at 50), unlike the
    // non-finite case above, where a present child reset the value to its default. A missing scale
    // becomes 1.
    EXPECT_FLOAT_EQ (valueOf (target, "gain"), -6.0f);
    EXPECT_FLOAT_EQ (valueOf (target, "mix"), 50.0f);
    EXPECT_FLOAT_EQ (target.getStateManager().editorScale.load(), 1.0f);
    // The parameters without a child got one appended.
    EXPECT_TRUE (target.getStateManager().apvts.state.getChildWithProperty ("id", "mix").isValid());
}

// A bare processor to host a StateManager whose migration hook can be watched.
struct BareProcessor : juce::AudioProcessor
{
    // Every override is a stub; this processor only gives the StateManager under test an owner.
    const juce::String getName() const override { return "Bare"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

struct WatchedStateManager : StateManager
{
    using StateManager::StateManager;

    // Records each version it is called with, then overwrites level with -1. If -1 ends up
    // installed, the migration ran before the install.
    void migrate (juce::ValueTree& state, int fromVersion) override
    {
        migratedFrom.push_back (fromVersion);
        state.getChildWithProperty ("id", "level").setProperty ("value", -1.0, nullptr);
    }

    std::vector<int> migratedFrom;
};

juce::AudioProcessorValueTreeState::ParameterLayout levelLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // A single parameter, level, is enough to show whether the stored 5 or the migrated -1 was
    // installed.
    layout.add (ko::core::ParameterFactory::makeDb ("level", 1, "Level", -10, 10, 0));
    return layout;
}

TEST (StateRestore, OlderVersionsAreMigratedBeforeInstalling)
{
    struct Case
    {
        juce::var storedVersion;
        std::vector<int> expected;
    };

    // With the manager at version 2, a missing version counts as 1, so both the missing and the 1
    // cases migrate from 1. Versions 2 and 3 install the stored 5 unchanged.
    for (const auto& c : { Case { juce::var(), { 1 } }, Case { 1, { 1 } }, Case { 2, {} }, Case { 3, {} } })
    {
        BareProcessor processor;
        WatchedStateManager manager (processor, 2, levelLayout());

        juce::ValueTree tree ("PARAMS");
        if (!c.storedVersion.isVoid())
            tree.setProperty ("stateVersion", c.storedVersion, nullptr);
        juce::ValueTree level ("PARAM");
        level.setProperty ("id", "level", nullptr).setProperty ("value", 5.0, nullptr);
        tree.appendChild (level, nullptr);

        const auto bytes = bytesOf (tree);
        manager.setState (bytes.getData(), static_cast<int> (bytes.getSize()));

        EXPECT_EQ (manager.migratedFrom, c.expected) << c.storedVersion.toString();
        EXPECT_FLOAT_EQ (manager.apvts.getRawParameterValue ("level")->load(), c.expected.empty() ? 5.0f : -1.0f);
    }
}

TEST (StateManagerParts, UnknownIdsShareOnePlaceholderTheHostNeverSees)
{
    TestProcessor processor;
    auto& state = processor.getStateManager();
    // Any unknown ID returns the same placeholder object, so callers never get null.
    auto* a = state.getParameter ("nope");
    auto* b = state.getParameter ("other");

    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a, b);
    EXPECT_EQ (a->getParameterID(), "__missing__");
    EXPECT_EQ (a->getName (100), "Missing");
    EXPECT_FLOAT_EQ (a->getValue(), 0.0f);
    // Known IDs resolve to the tree state's own parameter objects.
    EXPECT_EQ (state.getParameter ("gain"), state.apvts.getParameter ("gain"));

    // The placeholder is not among the parameters the processor lists for the host.
    for (auto* parameter : processor.getParameters())
        EXPECT_NE (parameter, a);
}

TEST (StateManagerParts, SnapshotsClampTheirSlotAndStayOutOfTheHostState)
{
    TestProcessor processor;
    auto& state = processor.getStateManager();
    setValue (processor, "gain", 2.0f);
    // Slots are clamped into range: -5 stores into slot 0 and 7 into slot 1.
    state.storeSnapshot (-5);
    setValue (processor, "gain", 3.0f);
    state.storeSnapshot (7);

    EXPECT_DOUBLE_EQ (
        static_cast<double> (state.snapshots[0].getChildWithProperty ("id", "gain").getProperty ("value")), 2.0);
    EXPECT_DOUBLE_EQ (
        static_cast<double> (state.snapshots[1].getChildWithProperty ("id", "gain").getProperty ("value")), 3.0);

    TestProcessor restored;
    // Snapshots stay out of the saved state; after a restore both slots are empty and slot 0 is
    // active.
    restore (restored, stateOf (processor));
    EXPECT_FALSE (restored.getStateManager().snapshots[0].isValid());
    EXPECT_FALSE (restored.getStateManager().snapshots[1].isValid());
    EXPECT_EQ (restored.getStateManager().activeSnapshot, 0);
}

double storedValueOf (const juce::ValueTree& snapshot, const char* id)
{
    return static_cast<double> (snapshot.getChildWithProperty ("id", id).getProperty ("value"));
}

TEST (StateManagerParts, SwitchingSlotsComparesTwoStatesWithoutTouchingTheStoredOne)
{
    TestProcessor processor;
    auto& state = processor.getStateManager();
    setValue (processor, "gain", 2.0f);
    state.beginNewTransaction();
    setValue (processor, "time", 20.0f);
    state.apvts.copyState();
    ASSERT_TRUE (state.undoManager.canUndo());

    // The first switch to B keeps the values (and their history): B starts as a copy of A.
    state.switchSnapshot (1);
    EXPECT_EQ (state.activeSnapshot, 1);
    EXPECT_FLOAT_EQ (valueOf (processor, "gain"), 2.0f);
    EXPECT_DOUBLE_EQ (storedValueOf (state.snapshots[0], "gain"), 2.0);
    EXPECT_FALSE (state.snapshots[1].isValid());
    EXPECT_TRUE (state.undoManager.canUndo());

    setValue (processor, "gain", -6.0f);
    // Going back to A stores B's -6 in slot 1 and loads A's stored values (gain 2, time 20).
    // Loading a slot clears both undo and redo.
    state.switchSnapshot (0);
    EXPECT_EQ (state.activeSnapshot, 0);
    EXPECT_FLOAT_EQ (valueOf (processor, "gain"), 2.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "time"), 20.0f);
    EXPECT_DOUBLE_EQ (storedValueOf (state.snapshots[1], "gain"), -6.0);
    EXPECT_FALSE (state.undoManager.canUndo());
    EXPECT_FALSE (state.undoManager.canRedo());

    // Edits in A after the switch stay out of A's stored snapshot.
    setValue (processor, "gain", 9.0f);
    state.apvts.copyState();
    EXPECT_DOUBLE_EQ (storedValueOf (state.snapshots[0], "gain"), 2.0);
    // ValueTree equality compares object identity, so this shows the live tree is separate from
    // the stored one.
    EXPECT_FALSE (state.apvts.state == state.snapshots[0]);

    // Leaving A stores its later edit (9) into slot 0, and B's stored -6 comes back.
    state.switchSnapshot (1);
    EXPECT_FLOAT_EQ (valueOf (processor, "gain"), -6.0f);
    EXPECT_DOUBLE_EQ (storedValueOf (state.snapshots[0], "gain"), 9.0);
    setValue (processor, "gain", 1.0f);
    state.apvts.copyState();
    // Edits in B after loading it stay out of B's stored snapshot.
    EXPECT_DOUBLE_EQ (storedValueOf (state.snapshots[1], "gain"), -6.0);
}

TEST (StateManagerParts, SwitchingToTheActiveSlotChangesNothing)
{
    TestProcessor processor;
    auto& state = processor.getStateManager();
    setValue (processor, "gain", 2.0f);
    state.apvts.copyState();

    // Switching to the slot already active does nothing: no snapshot is stored and the undo
    // history survives.
    state.switchSnapshot (0);

    EXPECT_EQ (state.activeSnapshot, 0);
    EXPECT_FALSE (state.snapshots[0].isValid());
    EXPECT_TRUE (state.undoManager.canUndo());
}

// JUCE writes parameter values into the tree, and so into the undo history, on a timer. An edit
// the timer has not reached yet still belongs to the step it was made in.
TEST (StateManagerParts, UndoStepsIncludeEditsTheTreeHasNotRecordedYet)
{
    TestProcessor processor;
    auto& state = processor.getStateManager();

    state.beginNewTransaction();
    // No copyState is called before the undo, so each step must capture values the timer has not
    // yet written to the tree.
    setValue (processor, "gain", 2.0f);
    state.beginNewTransaction();
    setValue (processor, "gain", 5.0f);
    state.undo();
    EXPECT_FLOAT_EQ (valueOf (processor, "gain"), 2.0f);
    state.redo();
    EXPECT_FLOAT_EQ (valueOf (processor, "gain"), 5.0f);
    // Two undos go back past both steps to gain's default of 0.
    state.undo();
    state.undo();
    EXPECT_FLOAT_EQ (valueOf (processor, "gain"), 0.0f);

    // A new edit after an undo replaces what could have been redone.
    setValue (processor, "time", 30.0f);
    state.redo();
    EXPECT_FLOAT_EQ (valueOf (processor, "gain"), 0.0f);
    EXPECT_FALSE (state.undoManager.canRedo());
}

} // namespace
