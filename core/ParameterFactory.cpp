/*
 * Builds juce::AudioParameterFloat objects for decibels, milliseconds, hertz, percent and ratios,
 * each pairing a range with a text function and a parse function. The make functions choose the
 * range, either linear or skewed so that a given centre sits mid-travel. Through makeParameter
 * they wrap the matching static text formatter and valueFromText in lambdas. The formatters pick
 * decimal places by magnitude, using isBelow so that values a few ulps short of a boundary take
 * the boundary's format. valueFromText is the shared inverse and returns the minimum for input it
 * cannot read.
 */
#include "core/ParameterFactory.h"

#include "core/OffFrequency.h"

#include <cmath>

namespace ko::core
{
namespace
{
// A value a hair below a text boundary (1 ms, 10 ms, 1000 Hz) reads as the boundary:
// JUCE's skew and snapping leave legal values such as 1 ms a few ulps short of the decimal they
// stand for, and "1.00 ms" for a step of exactly 1 ms would be wrong.
constexpr float boundaryTolerance = 1.0e-6f;

// True only when value falls short of boundary by more than the relative tolerance. For example,
// 0.9999999 is within 1e-6 of 1, so it counts as 1 and takes the one-decimal form.
bool isBelow (float value, float boundary)
{
    return value < boundary - std::abs (boundary) * boundaryTolerance;
}

juce::String roundedInteger (float value)
{
    // A NaN from a host, or a value beyond the integers, reads as the decimal texts read it instead
    // of going through an undefined conversion.
    if (!(std::abs (value) < 1.0e18f))
        return juce::String (value, 0);

    // std::round rounds half away from zero, so 149.5 ms reads "150 ms".
    return juce::String (static_cast<long long> (std::round (value)));
}

using TextFunction = std::function<juce::String (float, int)>;
using ValueFunction = std::function<float (const juce::String&)>;

std::unique_ptr<juce::AudioParameterFloat> makeParameter (const juce::String& id, int version, const juce::String& name,
                                                          juce::NormalisableRange<float> range, float defaultValue,
                                                          TextFunction toText, ValueFunction fromText)
{
    // Both text functions are attached through the attributes. Every lambda in this file ignores
    // the int that JUCE passes, a maximum string length.
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, version }, name, range, defaultValue,
                                                        juce::AudioParameterFloatAttributes()
                                                            .withStringFromValueFunction (std::move (toText))
                                                            .withValueFromStringFunction (std::move (fromText)));
}

juce::NormalisableRange<float> skewedRange (float min, float max, float interval, float centre)
{
    juce::NormalisableRange<float> range (min, max, interval);
    // setSkewForCentre maps centre to normalised 0.5, so values below centre get half the travel.
    range.setSkewForCentre (centre);
    return range;
}

ValueFunction readNumber (float min)
{
    // Captures min so that typed text which is not finite falls back to the parameter's minimum.
    // No off label is passed.
    return [min] (const juce::String& text) { return ParameterFactory::valueFromText (text, min); };
}
} // namespace

juce::String ParameterFactory::dbText (float value)
{
    return juce::String (value, 1) + " dB";
}

juce::String ParameterFactory::msText (float value)
{
    // Two decimals below 1 ms, one below 10 ms, and whole numbers above that: 0.25 reads "0.25
    // ms", 9.5 reads "9.5 ms", and 149.6 reads "150 ms".
    if (isBelow (value, 1.0f))
        return juce::String (value, 2) + " ms";

    if (isBelow (value, 10.0f))
        return juce::String (value, 1) + " ms";

    return roundedInteger (value) + " ms";
}

juce::String ParameterFactory::hzText (float value, float min, const juce::String& offLabel)
{
    // Anything up to min plus offMarginHz shows the off label, matching the point where the filter
    // switches in. With min 20, the label shows up to 20.05 Hz.
    if (offLabel.isNotEmpty() && value <= switchedOnAboveHz (min))
        return offLabel;

    if (isBelow (value, 1000.0f))
        return roundedInteger (value) + " Hz";

    // From 1000 Hz on, the text is kHz with one decimal: 6000 reads "6.0 kHz". A value such as
    // 999.9999 also lands here, since isBelow treats it as 1000.
    return juce::String (value / 1000.0f, 1) + " kHz";
}

juce::String ParameterFactory::percentText (float value)
{
    return roundedInteger (value) + " %";
}

juce::String ParameterFactory::ratioText (float value)
{
    return juce::String (value, 1) + ":1";
}

float ParameterFactory::valueFromText (const juce::String& text, float min, const juce::String& offLabel)
{
    const auto trimmed = text.trim();

    // The label is matched without regard to case after trimming, so " OFF " reads as the minimum.
    if (offLabel.isNotEmpty() && trimmed.equalsIgnoreCase (offLabel))
        return min;

    // getFloatValue reads the leading number and gives 0 for text without one. The finiteness
    // check sends overflowing input such as "1e999" to min.
    const auto number = trimmed.getFloatValue();

    if (!std::isfinite (number))
        return min;

    // Stripping the number's characters from the front leaves the unit: "6.5 kHz" becomes "khz"
    // and yields 6500. Any other unit, or none, leaves the number unchanged.
    const auto unit = trimmed.trimCharactersAtStart ("+-0123456789.eE ").toLowerCase();
    return unit.startsWith ("khz") ? number * 1000.0f : number;
}

std::unique_ptr<juce::AudioParameterFloat> ParameterFactory::makeDb (const juce::String& id, int version,
                                                                     const juce::String& name, float min, float max,
                                                                     float defaultValue)
{
    return makeParameter (
        id, version, name, { min, max, 0.01f }, defaultValue, [] (float value, int) { return dbText (value); },
        readNumber (min));
}

std::unique_ptr<juce::AudioParameterFloat> ParameterFactory::makeMs (const juce::String& id, int version,
                                                                     const juce::String& name, float min, float max,
                                                                     float defaultValue, float centre)
{
    return makeParameter (
        id, version, name, skewedRange (min, max, 0.01f, centre), defaultValue,
        [] (float value, int) { return msText (value); }, readNumber (min));
}

std::unique_ptr<juce::AudioParameterFloat> ParameterFactory::makeHz (const juce::String& id, int version,
                                                                     const juce::String& name, float min, float max,
                                                                     float defaultValue, const juce::String& offLabel)
{
    // The skew is centred on the geometric mean; for 20 to 20000 Hz that is about 632 Hz.
    const float centre = std::sqrt (min * max);

    return makeParameter (
        id, version, name, skewedRange (min, max, 0.1f, centre), defaultValue,
        [min, offLabel] (float value, int) { return hzText (value, min, offLabel); },
        [min, offLabel] (const juce::String& text) { return valueFromText (text, min, offLabel); });
}

std::unique_ptr<juce::AudioParameterFloat> ParameterFactory::makePercent (const juce::String& id, int version,
                                                                          const juce::String& name, float defaultValue)
{
    // The range is fixed at 0 to 100 with step 0.1, though the text rounds to whole percent: 40.4
    // shows "40 %".
    return makeParameter (
        id, version, name, { 0.0f, 100.0f, 0.1f }, defaultValue, [] (float value, int) { return percentText (value); },
        readNumber (0.0f));
}

std::unique_ptr<juce::AudioParameterFloat> ParameterFactory::makeRatio (const juce::String& id, int version,
                                                                        const juce::String& name, float min, float max,
                                                                        float defaultValue, float centre)
{
    return makeParameter (
        id, version, name, skewedRange (min, max, 0.01f, centre), defaultValue,
        [] (float value, int) { return ratioText (value); }, readNumber (min));
}

} // namespace ko::core
