#include "core/PresetManager.h"

#include "core/PluginInfo.h"
#include "core/StateManager.h"
#include "core/platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace ko::core
{
namespace
{
constexpr float gestureThreshold = 1.0e-6f;
const juce::String bypassId { "bypass" };

/** A preset is a few hundred bytes; a larger file is no preset of ours and is not read. */
constexpr std::size_t maxPresetBytes = 1 << 20;

/** A preset is two levels deep (the root and one element per value). Deeper text is refused before
    the XML reader, which recurses once per level, ever sees it. */
constexpr int maxPresetDepth = 8;

bool startsWith (juce::String::CharPointerType text, const char* prefix)
{
    for (; *prefix != 0; ++prefix, ++text)
        if (*text != static_cast<juce::juce_wchar> (*prefix))
            return false;

    return true;
}

/** Moves past the first occurrence of the terminator, or to the end of the text. */
void skipPast (juce::String::CharPointerType& text, const char* terminator)
{
    while (!text.isEmpty() && !startsWith (text, terminator))
        ++text;

    for (auto* t = terminator; *t != 0 && !text.isEmpty(); ++t)
        ++text;
}

/** Whether XML text looks like something a preset can be: no element deeper than maxPresetDepth and
    no document type declaration (whose entities the XML reader would expand without limit). Comments,
    character data, processing instructions and quoted attribute values are skipped as the reader
    skips them, so no '>' or '/' inside them changes the count. */
bool hasPresetShape (const juce::String& text)
{
    int depth = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        ++p;

        if (startsWith (p, "!--"))
        {
            skipPast (p, "-->");
        }
        else if (startsWith (p, "![CDATA["))
        {
            skipPast (p, "]]>");
        }
        else if (*p == '!')
        {
            return false;
        }
        else if (*p == '?')
        {
            skipPast (p, "?>");
        }
        else if (*p == '/')
        {
            // Never below the top: stray closing tags cannot buy room for deeper nesting.
            depth = std::max (depth - 1, 0);
            skipPast (p, ">");
        }
        else
        {
            if (++depth > maxPresetDepth)
                return false;

            juce::juce_wchar quote = 0, previous = 0;

            for (; !p.isEmpty(); ++p)
            {
                const auto c = *p;

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    if (previous == '/')
                        --depth;

                    ++p;
                    break;
                }

                previous = c;
            }
        }
    }

    return true;
}

/** Drops the text between elements, which a tree has no place for (and carries no value). */
void removeText (juce::XmlElement& element)
{
    element.deleteAllTextElements();

    for (auto* child : element.getChildIterator())
        removeText (*child);
}

/** The root element of a user preset file, without text, or null for anything that cannot be a
    preset: no regular file (a FIFO, a device, a folder), too large, too deeply nested, or no XML. */
std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file)
{
    const auto data = platform::readRegularFile (file, maxPresetBytes);

    if (!data.has_value())
        return {};

    const auto text = juce::String::createStringFromData (data->getData(), static_cast<int> (data->getSize()));

    if (!hasPresetShape (text))
        return {};

    auto xml = juce::XmlDocument (text).getDocumentElement();

    if (xml != nullptr)
        removeText (*xml);

    return xml;
}

/** Characters that no file name may hold on one of the systems we run on, and control characters,
    which Windows refuses. */
bool hasIllegalCharacters (const juce::String& name)
{
    if (name.containsAnyOf (PresetManager::illegalNameCharacters))
        return true;

    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return true;

    return false;
}

/** Within JUCE's cap on a legal file name (128 characters) and within the 255 bytes a Linux file name
    may take (Windows counts UTF-16 units, never more than UTF-8 bytes), for the preset file and for
    the temporary file it is written to first, whose name is "_temp" and up to 8 hex digits longer. */
bool fitsAFileName (const juce::String& name)
{
    constexpr int maxNameLength = 128;
    constexpr std::size_t maxFileNameBytes = 255, temporarySuffixBytes = 13;
    const auto extensionBytes = std::char_traits<char>::length (PresetManager::fileExtension);

    return name.length() <= maxNameLength &&
           name.getNumBytesAsUTF8() + temporarySuffixBytes + extensionBytes <= maxFileNameBytes;
}

/** Windows' device names, which name no file whatever extension follows them. */
bool isReservedDeviceName (const juce::String& name)
{
    const auto base = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;

    if (base.length() != 4 || !(base.startsWith ("COM") || base.startsWith ("LPT")))
        return false;

    const auto number = base[3];
    return (number >= '0' && number <= '9') || number == 0xb9 || number == 0xb2 || number == 0xb3;
}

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

    return base->getChildFile (vendorName).getChildFile (name).getChildFile ("Presets");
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

    if (folder == juce::File() || name.isEmpty())
        return {};

    // The name is the file's name as listed: only a name that is a file of its own in the folder
    // reaches a file (nothing through a path, nothing outside). Built as a path rather than through
    // getChildFile, which reads a name beginning with '~' as a path from a home folder.
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + name + fileExtension);

    if (file.getParentDirectory() != folder || file.getFileNameWithoutExtension() != name)
        return {};

    return file;
}

void PresetManager::applyValue (const juce::String& id, float value)
{
    if (auto* parameter = apvts.getParameter (id))
    {
        const auto& range = parameter->getNormalisableRange();
        moveAsGesture (*parameter, range.convertTo0to1 (range.snapToLegalValue (value)));
    }
}

PresetManager::NameFault PresetManager::checkName (const juce::String& name) const
{
    if (name.isEmpty())
        return NameFault::empty;

    if (findFactoryPreset (name) != nullptr)
        return NameFault::factoryName;

    if (hasIllegalCharacters (name))
        return NameFault::illegalCharacters;

    if (!fitsAFileName (name))
        return NameFault::tooLong;

    if (isReservedDeviceName (name))
        return NameFault::reservedName;

    // On a file system blind to letter case (Windows') such a name would replace the other preset.
    for (const auto& existing : userNames())
        if (existing != name && existing.equalsIgnoreCase (name))
            return NameFault::differsOnlyInCase;

    return NameFault::none;
}

bool PresetManager::savePreset (const juce::String& name)
{
    // A user file listed under a factory name could never be loaded or deleted, and a name stored
    // under another could replace a preset the user never chose.
    if (checkName (name) != NameFault::none)
        return false;

    const auto file = presetFile (name);

    if (file == juce::File() || !file.getParentDirectory().createDirectory())
        return false;

    // copyState already hands back a deep copy of our own to change.
    auto state = apvts.copyState();

    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).getProperty ("id").toString() == bypassId)
            state.removeChild (i, nullptr);

    const auto xml = state.createXml();

    if (xml == nullptr || !xml->writeTo (file))
        return false;

    currentPresetName = name;
    captureCleanState();
    sendChangeMessage();
    return true;
}

bool PresetManager::loadPreset (const juce::String& name)
{
    return loadPreset (name, findFactoryPreset (name) != nullptr ? Kind::factory : Kind::user);
}

bool PresetManager::loadPreset (const juce::String& name, Kind kind)
{
    if (kind == Kind::factory)
    {
        const auto* preset = findFactoryPreset (name);

        if (preset == nullptr)
            return false;

        beginUndoTransaction (apvts);
        resetToDefaults();

        for (const auto& [id, value] : preset->values)
            applyValue (id, value);

        finishLoading (name);
        return true;
    }

    const auto file = presetFile (name);

    if (file == juce::File())
        return false;

    const auto xml = readPresetXml (file);

    if (xml == nullptr)
        return false;

    const auto tree = juce::ValueTree::fromXml (*xml);

    if (!tree.isValid())
        return false;

    beginUndoTransaction (apvts);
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

    finishLoading (name);
    return true;
}

void PresetManager::finishLoading (const juce::String& name)
{
    // The load is one undo step of its own: what follows it, even an edit the tree has not yet
    // recorded, never joins it.
    beginUndoTransaction (apvts);
    setCurrentPreset (name);
}

bool PresetManager::deletePreset (const juce::String& name)
{
    return findFactoryPreset (name) == nullptr && deletePreset (name, Kind::user);
}

bool PresetManager::deletePreset (const juce::String& name, Kind kind)
{
    if (kind == Kind::factory)
        return false;

    // A file that stays (a read-only folder, say) is still the current preset.
    const auto file = presetFile (name);
    const bool gone = file == juce::File() || file.deleteFile();

    if (gone && currentPresetName == name)
        currentPresetName.clear();

    sendChangeMessage();
    return gone;
}

void PresetManager::stepPreset (int delta)
{
    const auto names = allNames();
    const int count = names.size();

    if (count == 0)
        return;

    const auto wrapped = [count] (int index) { return (index % count + count) % count; };
    const int current = names.indexOf (currentPresetName);
    const int first = current < 0 ? 0 : wrapped (current + delta);
    const int direction = delta < 0 ? -1 : 1;

    // An entry that does not load is passed over, in the same direction, until one loads or every
    // other entry has been tried once.
    const int attempts = current < 0 ? count : count - 1;

    for (int attempt = 0; attempt < std::max (attempts, 1); ++attempt)
        if (loadPreset (names[wrapped (first + attempt * direction)]))
            return;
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
