#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace ko::core
{

/** A processor's parameter state: the parameter tree with its undo history, the editor scale that
    travels with the host project, the A/B snapshots and the host-state reader and writer.

    The host state is the tree "PARAMS" as a JUCE ValueTree binary stream, with the root properties
    "stateVersion" and "editorScale". A restore is all or nothing: bytes that do not parse completely
    change nothing.
*/
class StateManager
{
public:
    /** Builds the undo manager and the parameter tree on the processor from the layout. */
    StateManager (juce::AudioProcessor& processor, int stateVersion,
                  juce::AudioProcessorValueTreeState::ParameterLayout layout);

    virtual ~StateManager() = default;

    /** Called before a restored tree older than stateVersion is installed; may change it in place. */
    virtual void migrate (juce::ValueTree& state, int fromVersion);

    /** The tree's parameter of this id, or the shared placeholder "__missing__"; never null. */
    juce::RangedAudioParameter* getParameter (const juce::String& id);

    /** Writes the host state into the block, replacing its content. */
    void getState (juce::MemoryBlock& destination);

    /** Restores a host state when the bytes hold a complete, valid one; otherwise changes nothing. */
    void setState (const void* data, int sizeInBytes);

    /** Starts a new undo transaction (a drag that begins); edits made before it stay in the one
        before. */
    void beginNewTransaction();

    /** Undoes the last transaction, the edits not yet recorded in the tree included. */
    void undo();

    /** Redoes the last undone transaction; edits made since the undo replace it instead. */
    void redo();

    /** Copies the current parameter state into A/B slot 0 or 1 (other values are clamped). */
    void storeSnapshot (int slot);

    /** The A/B switch: for any slot other than the active one, stores the current state in the
        active slot and makes the other slot active. When that slot holds a snapshot, a copy of it
        becomes the live tree (clearing the undo history), so later edits never reach the stored
        snapshot; an empty slot takes the current values as its working state. */
    void switchSnapshot (int slot);

    static constexpr const char* treeType = "PARAMS";
    static constexpr int undoMaxUnits = 30720;
    static constexpr int undoMinTransactions = 30;

    const int stateVersion;
    juce::UndoManager undoManager { undoMaxUnits, undoMinTransactions };
    juce::AudioProcessorValueTreeState apvts;
    std::atomic<float> editorScale { 1.0f };
    std::unique_ptr<juce::AudioParameterFloat> placeholder;
    juce::ValueTree snapshots[2];
    int activeSnapshot = 0;
};

/** Writes the parameter values the tree has not recorded yet (JUCE records them on a timer) into
    it, each into the undo transaction that is open now. */
void flushParameterValues (juce::AudioProcessorValueTreeState& apvts);

/** Closes the open undo transaction, the edits not yet recorded included, and starts a new one:
    one user action then becomes one undo step. */
void beginUndoTransaction (juce::AudioProcessorValueTreeState& apvts);

} // namespace ko::core
