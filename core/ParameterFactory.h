#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ko::core
{

/** Makers of the plug-ins' float parameters: range, step, skew and the texts in which values are
    shown to the user and the host, and read back from typed text. */
class ParameterFactory
{
public:
    ParameterFactory() = delete;

    /** Decibels, linear, step 0.01: "-18.0 dB". */
    static std::unique_ptr<juce::AudioParameterFloat>
    makeDb (const juce::String& id, int version, const juce::String& name, float min, float max, float defaultValue);

    /** Milliseconds, step 0.01, skewed so that centre sits mid-travel: "0.10 ms", "9.5 ms", "150 ms". */
    static std::unique_ptr<juce::AudioParameterFloat> makeMs (const juce::String& id, int version,
                                                              const juce::String& name, float min, float max,
                                                              float defaultValue, float centre);

    /** Hertz, step 0.1, centred on the geometric mean of the range: "20 Hz", "6.0 kHz", or the off
        label (when not empty) at the minimum. */
    static std::unique_ptr<juce::AudioParameterFloat> makeHz (const juce::String& id, int version,
                                                              const juce::String& name, float min, float max,
                                                              float defaultValue, const juce::String& offLabel);

    /** Percent 0..100, linear, step 0.1: "40 %". */
    static std::unique_ptr<juce::AudioParameterFloat> makePercent (const juce::String& id, int version,
                                                                   const juce::String& name, float defaultValue);

    /** Ratio, step 0.01, skewed so that centre sits mid-travel: "4.0:1". */
    static std::unique_ptr<juce::AudioParameterFloat> makeRatio (const juce::String& id, int version,
                                                                 const juce::String& name, float min, float max,
                                                                 float defaultValue, float centre);

    /** The value texts, exposed so that displays can format values the way the parameters do. */
    static juce::String dbText (float value);
    static juce::String msText (float value);
    static juce::String hzText (float value, float min, const juce::String& offLabel);
    static juce::String percentText (float value);
    static juce::String ratioText (float value);

    /** Reads typed text back: the leading number in the parameter's unit, "k" before "Hz" means
        thousands, and the off label means the minimum. */
    static float valueFromText (const juce::String& text, float min, const juce::String& offLabel = {});
};

} // namespace ko::core
