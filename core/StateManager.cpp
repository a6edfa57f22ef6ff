#include "core/StateManager.h"

#include "core/BinaryTreeReader.h"

#include <cmath>

namespace ko::core
{
namespace
{
const juce::Identifier stateVersionId { "stateVersion" };
const juce::Identifier editorScaleId { "editorScale" };
const juce::Identifier valueId { "value" };

bool isFiniteNumber (const juce::var& value)
{
    return std::isfinite (static_cast<double> (value));
}

// A stored value that is not a finite number counts as absent: the parameter then takes its
// default, as for a child without a value, instead of carrying NaN to the audio thread.
void removeNonFiniteValues (juce::ValueTree& state)
{
    for (auto child : state)
        if (child.hasProperty (valueId) && !isFiniteNumber (child.getProperty (valueId)))
            child.removeProperty (valueId, nullptr);
}

// A parameter the restored tree does not mention keeps its current value. JUCE 7 would append an
// empty child for it and so reset it to its default; handing it its current child avoids that.
void keepUnmentionedParameters (juce::ValueTree& restored, juce::AudioProcessorValueTreeState& apvts)
{
    const auto current = apvts.copyState();

    for (const auto& child : current)
    {
        const auto id = child.getProperty ("id").toString();

        if (apvts.getParameter (id) != nullptr && !restored.getChildWithProperty ("id", id).isValid())
            restored.appendChild (child.createCopy(), nullptr);
    }
}

int readStoredVersion (const juce::ValueTree& state)
{
    const auto stored = state.getProperty (stateVersionId);

    if (stored.isVoid() || !isFiniteNumber (stored))
        return 1;

    const auto number = static_cast<double> (stored);
    return number >= std::numeric_limits<int>::max()   ? std::numeric_limits<int>::max()
           : number <= std::numeric_limits<int>::min() ? std::numeric_limits<int>::min()
                                                       : static_cast<int> (stored);
}

float readEditorScale (const juce::ValueTree& state)
{
    const auto stored = state.getProperty (editorScaleId, 1.0);
    const auto scale = static_cast<float> (static_cast<double> (stored));
    return std::isfinite (scale) ? scale : 1.0f;
}
} // namespace

StateManager::StateManager (juce::AudioProcessor& processor, int version,
                            juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : stateVersion (version)
    , apvts (processor, &undoManager, juce::Identifier (treeType), std::move (layout))
{
}

void StateManager::migrate (juce::ValueTree&, int) {}

juce::RangedAudioParameter* StateManager::getParameter (const juce::String& id)
{
    if (auto* parameter = apvts.getParameter (id))
        return parameter;

    if (placeholder == nullptr)
        placeholder = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "__missing__", 1 }, "Missing",
                                                                   juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f);

    return placeholder.get();
}

void StateManager::getState (juce::MemoryBlock& destination)
{
    auto state = apvts.copyState();
    state.setProperty (stateVersionId, stateVersion, nullptr);
    state.setProperty (editorScaleId, static_cast<double> (editorScale.load()), nullptr);

    juce::MemoryOutputStream stream (destination, false);
    state.writeToStream (stream);
}

void StateManager::setState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    auto state = readCompleteValueTree (data, static_cast<std::size_t> (sizeInBytes));

    if (!state.isValid() || state.getType() != apvts.state.getType())
        return;

    removeNonFiniteValues (state);

    if (const auto storedVersion = readStoredVersion (state); storedVersion < stateVersion)
        migrate (state, storedVersion);

    keepUnmentionedParameters (state, apvts);
    editorScale.store (readEditorScale (state));
    apvts.replaceState (state);
}

void StateManager::beginNewTransaction()
{
    beginUndoTransaction (apvts);
}

void StateManager::undo()
{
    flushParameterValues (apvts);
    undoManager.undo();
}

void StateManager::redo()
{
    flushParameterValues (apvts);
    undoManager.redo();
}

void StateManager::storeSnapshot (int slot)
{
    // copyState already hands back a deep copy that shares nothing with the live tree.
    snapshots[juce::jlimit (0, 1, slot)] = apvts.copyState();
}

void StateManager::switchSnapshot (int slot)
{
    if (slot == activeSnapshot)
        return;

    storeSnapshot (activeSnapshot);
    const int other = 1 - activeSnapshot;

    // replaceState adopts the tree it is given: handing it the stored one would let every later
    // edit write through into the snapshot.
    if (snapshots[other].isValid())
        apvts.replaceState (snapshots[other].createCopy());

    activeSnapshot = other;
}

void flushParameterValues (juce::AudioProcessorValueTreeState& apvts)
{
    // copyState is the public way to make the tree catch up with the parameters.
    apvts.copyState();
}

void beginUndoTransaction (juce::AudioProcessorValueTreeState& apvts)
{
    flushParameterValues (apvts);

    if (apvts.undoManager != nullptr)
        apvts.undoManager->beginNewTransaction();
}

} // namespace ko::core
