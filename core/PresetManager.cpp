#include "core/PresetManager.h"

#include "core/platform/Platform.h"

#include <cmath>

namespace ko::core
{
namespace
{
constexpr float gestureThreshold = 1.0e-6f;
const juce::String bypassId { "bypass" };

void moveAsGesture (juce::RangedAudioParameter& parameter, float normalisedTarget)
{
    if (std::abs (parameter.getValue() - normalisedTarget) > gestureThreshold)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalisedTarget);
        parameter.endChangeGesture();
    }
}

template <typename Visitor>
void forEachRangedParameter (juce::AudioProcessor& processor, Visitor&& visit)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            visit (*ranged);
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree, juce::String name,
                              std::vector<FactoryPreset> presets)
    : apvts (tree)
    , pluginName (std::move (name))
    , factoryPresets (std::move (presets))
{
    captureCleanState();
}

juce::File PresetManager::presetDirectory (const juce::String& name)
{
    const auto base = platform::applicationDataFolder();

    if (!base.has_value())
        return {};

    return base->getChildFile ("De Zarir").getChildFile (name).getChildFile ("Presets");
}

juce::StringArray PresetManager::factoryNames() const
{
    juce::StringArray names;

    for (const auto& preset : factoryPresets)
        names.add (preset.name);

    return names;
}

juce::StringArray PresetManager::userNames() const
{
    juce::StringArray names;
    const auto folder = presetDirectory (pluginName);

    if (folder == juce::File())
        return names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + fileExtension))
        names.add (file.getFileNameWithoutExtension());

    names.sortNatural();
    return names;
}

juce::StringArray PresetManager::allNames() const
{
    auto names = factoryNames();
    names.addArray (userNames());
    return names;
}

const FactoryPreset* PresetManager::findFactoryPreset (const juce::String& name) const
{
    for (const auto& preset : factoryPresets)
        if (preset.name == name)
            return &preset;

    return nullptr;
}

juce::File PresetManager::presetFile (const juce::String& name) const
{
    const auto folder = presetDirectory (pluginName);
    const auto fileName = juce::File::createLegalFileName (name);

    if (folder == juce::File() || fileName.isEmpty())
        return {};

    return folder.getChildFile (fileName + fileExtension);
}

void PresetManager::applyValue (const juce::String& id, float value)
{
    if (auto* parameter = apvts.getParameter (id))
    {
        const auto& range = parameter->getNormalisableRange();
        moveAsGesture (*parameter, range.convertTo0to1 (range.snapToLegalValue (value)));
    }
}

bool PresetManager::savePreset (const juce::String& name)
{
    // A user file listed under a factory name could never be loaded or deleted.
    const auto file = presetFile (name);

    if (findFactoryPreset (name) != nullptr || file == juce::File() ||
        findFactoryPreset (file.getFileNameWithoutExtension()) != nullptr ||
        !file.getParentDirectory().createDirectory())
        return false;

    // copyState already hands back a deep copy of our own to change.
    auto state = apvts.copyState();

    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).getProperty ("id").toString() == bypassId)
            state.removeChild (i, nullptr);

    const auto xml = state.createXml();

    if (xml == nullptr || !xml->writeTo (file))
        return false;

    currentPresetName = file.getFileNameWithoutExtension();
    captureCleanState();
    sendChangeMessage();
    return true;
}

bool PresetManager::loadPreset (const juce::String& name)
{
    if (const auto* preset = findFactoryPreset (name))
    {
        resetToDefaults();

        for (const auto& [id, value] : preset->values)
            applyValue (id, value);

        setCurrentPreset (name);
        return true;
    }

    const auto file = presetFile (name);

    if (file == juce::File() || !file.existsAsFile())
        return false;

    juce::XmlDocument document (file);
    const auto xml = document.getDocumentElement();

    if (xml == nullptr)
        return false;

    const auto tree = juce::ValueTree::fromXml (*xml);

    if (!tree.isValid())
        return false;

    resetToDefaults();

    for (const auto& child : tree)
    {
        const auto id = child.getProperty ("id").toString();

        if (id.isEmpty() || id == bypassId || !child.hasProperty ("value"))
            continue;

        // Text without a number reads 0, as JUCE reads it; "nan" and "inf" read as absent.
        const auto value = static_cast<float> (child.getProperty ("value").toString().getDoubleValue());

        if (std::isfinite (value))
            applyValue (id, value);
    }

    setCurrentPreset (name);
    return true;
}

void PresetManager::deletePreset (const juce::String& name)
{
    if (findFactoryPreset (name) != nullptr)
        return;

    if (const auto file = presetFile (name); file != juce::File())
        file.deleteFile();

    if (currentPresetName == name)
        currentPresetName.clear();

    sendChangeMessage();
}

void PresetManager::stepPreset (int delta)
{
    const auto names = allNames();
    const int count = names.size();

    if (count == 0)
        return;

    const int current = names.indexOf (currentPresetName);
    const int index = current < 0 ? 0 : ((count + current + delta) % count + count) % count;
    loadPreset (names[index]);
}

void PresetManager::resetToDefaults()
{
    forEachRangedParameter (apvts.processor,
                            [] (juce::RangedAudioParameter& parameter)
                            {
                                if (parameter.getParameterID() != bypassId)
                                    moveAsGesture (parameter, parameter.getDefaultValue());
                            });
}

void PresetManager::setCurrentPreset (const juce::String& name)
{
    currentPresetName = name;
    captureCleanState();
    sendChangeMessage();
}

void PresetManager::captureCleanState()
{
    cleanState.clear();
    forEachRangedParameter (apvts.processor, [this] (juce::RangedAudioParameter& parameter)
                            { cleanState[parameter.getParameterID()] = parameter.getValue(); });
}

} // namespace ko::core
