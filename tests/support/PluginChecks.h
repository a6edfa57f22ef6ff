#pragma once

#include "core/ProcessorBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ko::tests
{

/** One host parameter as the plug-in's table gives it. Skew 0 means not checked (bool). */
struct ParameterRow
{
    const char* id;
    const char* name;
    float min, max, defaultValue;
    float skew;
    const char* defaultText;
};

/** One factory preset: its name and its values in layout order. */
struct PresetRow
{
    const char* name;
    std::vector<float> values;
};

/** After a burst of bad input: in every 10 ms window of the 100 ms from outputStart on, each
    channel of the output is within toleranceDb of the reference from referenceStart on (what the
    processor makes of the same material without the burst), RMS over the window, silence read as
    -200 dB. */
inline void expectLevelsFollowWithin100Ms (const juce::AudioBuffer<float>& output, int outputStart,
                                           const juce::AudioBuffer<float>& reference, int referenceStart,
                                           double sampleRate, double toleranceDb)
{
    const int window = static_cast<int> (sampleRate * 0.01);
    const auto levelDb = [window] (const juce::AudioBuffer<float>& buffer, int channel, int from)
    {
        EXPECT_LE (from + window, buffer.getNumSamples());
        const auto rms = from + window <= buffer.getNumSamples() ? buffer.getRMSLevel (channel, from, window) : 0.0f;
        return 20.0 * std::log10 (std::max (static_cast<double> (rms), 1.0e-10));
    };

    for (int channel = 0; channel < output.getNumChannels(); ++channel)
        for (int w = 0; w < 10; ++w)
            EXPECT_NEAR (levelDb (output, channel, outputStart + w * window),
                         levelDb (reference, channel, referenceStart + w * window), toleranceDb)
                << "channel " << channel << ", " << w * 10 << " to " << (w + 1) * 10 << " ms after the burst";
}

/** Sets a parameter to a value in its own units through the parameter tree, as a host or the
    editor would. */
inline void setParameter (ko::core::ProcessorBase& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getStateManager().apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline juce::String idOf (juce::AudioProcessorParameter* parameter)
{
    return dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID;
}

/** The layout: the rows in order, then "bypass" last; ranges, defaults, skews and default texts. */
inline void expectLayout (ko::core::ProcessorBase& processor, const std::vector<ParameterRow>& rows)
{
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), static_cast<int> (rows.size()) + 1);
    EXPECT_EQ (idOf (parameters.getLast()), "bypass");
    EXPECT_EQ (parameters.getLast(), processor.getBypassParameter());

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        auto* parameter = parameters[static_cast<int> (i)];
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        SCOPED_TRACE (row.id);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (idOf (parameter), row.id);
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getVersionHint(), 1);

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.min);
        EXPECT_FLOAT_EQ (range.end, row.max);
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue);

        if (row.skew != 0.0f)
        {
            EXPECT_NEAR (range.skew, row.skew, 5.0e-5f);
        }

        EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 100), row.defaultText);
    }
}

/** Every preset, loaded through the preset manager, sets exactly its values; the list keeps the
    table's order; loading "Default" afterwards restores every default. */
inline void expectPresets (ko::core::ProcessorBase& processor, const std::vector<ParameterRow>& layout,
                           const std::vector<PresetRow>& presets)
{
    auto& manager = processor.getPresetManager();
    auto& apvts = processor.getStateManager().apvts;

    juce::StringArray expectedNames;
    for (const auto& preset : presets)
        expectedNames.add (preset.name);

    EXPECT_EQ (manager.factoryNames(), expectedNames);

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name);
        ASSERT_EQ (preset.values.size(), layout.size());
        ASSERT_TRUE (manager.loadPreset (preset.name));
        EXPECT_EQ (manager.currentPresetName, preset.name);

        for (size_t i = 0; i < layout.size(); ++i)
        {
            auto* parameter = apvts.getParameter (layout[i].id);
            const auto expected = parameter->getNormalisableRange().snapToLegalValue (preset.values[i]);
            EXPECT_NEAR (apvts.getRawParameterValue (layout[i].id)->load(), expected, 1.0e-4f) << layout[i].id;
        }

        EXPECT_FALSE (processor.getBypassParameter()->getValue() >= 0.5f);
    }

    ASSERT_TRUE (manager.loadPreset ("Default"));
    for (auto* parameter : processor.getParameters())
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << idOf (parameter);
}

} // namespace ko::tests
