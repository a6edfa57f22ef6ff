#pragma once

#include "core/FactoryPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace ko::core
{

/** Factory presets (compiled in) and user presets (one ".kopreset" XML file each) behind one list
    of names. Loads are host-visible parameter gestures; the values after a load or save are the
    clean state against which the editor marks the preset as modified. Message thread only. */
class PresetManager : public juce::ChangeBroadcaster
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& apvts, juce::String pluginName,
                   std::vector<FactoryPreset> factoryPresets);

    ~PresetManager() override = default;

    static constexpr const char* fileExtension = ".kopreset";

    /** What Windows refuses in a file name (Linux refuses only '/'); a preset name holds none of them
        and no control character. */
    static constexpr const char* illegalNameCharacters = "\":<>*|?\\/";

    /** <application data>/De Zarir/<plugin>/Presets, not created; an empty File when there is no
        application-data folder. */
    static juce::File presetDirectory (const juce::String& pluginName);

    /** The factory names in table order. */
    juce::StringArray factoryNames() const;

    /** The user files' names (file name without extension), in natural order. */
    juce::StringArray userNames() const;

    /** Factory names followed by user names: the list that is shown and stepped through. */
    juce::StringArray allNames() const;

    /** Why a typed name cannot be stored as it stands, or none. */
    enum class NameFault
    {
        none,
        empty,
        factoryName,
        illegalCharacters,
        tooLong,
        reservedName,
        differsOnlyInCase,
    };

    /** Whether a name can be stored as a user preset under exactly that name on every system we run on,
        without replacing a preset of another name. */
    NameFault checkName (const juce::String& name) const;

    /** Writes the current values (without "bypass") as a user preset, replacing the preset of the same
        name. False, writing nothing, for a name that checkName refuses or when the file cannot be
        written. */
    bool savePreset (const juce::String& name);

    /** Where a listed preset comes from. A user file may carry a factory preset's name (copied in by
        hand, or saved before a later version shipped that name) and is then listed twice: each row
        loads and deletes its own preset through the overloads that take the kind. */
    enum class Kind
    {
        factory,
        user,
    };

    /** Applies a factory preset, or else the user file of that name, as one undo step of its own.
        False when there is none or the file cannot be a preset (not a regular file, larger than
        1 MiB, nested deeper than a preset, no XML); nothing changes then. */
    bool loadPreset (const juce::String& name);

    /** As loadPreset (name), but only the preset of that kind: the user file even under a factory
        name. */
    bool loadPreset (const juce::String& name, Kind kind);

    /** Deletes a user preset's file; factory names are left alone. The current name is cleared
        only when its file is gone. True when no file of that name is left (also when there was
        none); false for a factory name or a file that could not be removed. */
    bool deletePreset (const juce::String& name);

    /** As deletePreset (name), but by kind: the user file even under a factory name; false for a
        factory preset, which is never deleted. */
    bool deletePreset (const juce::String& name, Kind kind);

    /** Loads the entry delta places away from the current one, wrapping at both ends. An entry
        that fails to load is passed over for the next one in the same direction, at most once
        round the list. */
    void stepPreset (int delta);

    /** Every parameter except "bypass" back to its default, one gesture per changed parameter. */
    void resetToDefaults();

    /** Makes the name current and records the clean state. */
    void setCurrentPreset (const juce::String& name);

    /** Records every ranged parameter's normalised value as the clean state. */
    void captureCleanState();

    juce::AudioProcessorValueTreeState& apvts;
    const juce::String pluginName;
    const std::vector<FactoryPreset> factoryPresets;
    juce::String currentPresetName;
    std::map<juce::String, float> cleanState;

private:
    const FactoryPreset* findFactoryPreset (const juce::String& name) const;
    juce::File presetFile (const juce::String& name) const;
    void applyValue (const juce::String& id, float value);
    void finishLoading (const juce::String& name);
};

} // namespace ko::core
