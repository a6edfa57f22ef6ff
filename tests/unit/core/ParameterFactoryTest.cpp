/*
 * Checks the factory's parameter makers: the text each value reads, the text functions alone at
 * rounding boundaries and on NaN, the ranges with their step, skew, default and flags, and typed
 * text read back into a value. Each maker helper returns a std::function that builds a new
 * parameter with the ID "p", so every parameterised case gets its own object and no state carries
 * over between cases. The cases are TextCase, SkewCase and ParseCase tables run through gtest's
 * value-parameterised suites.
 */
#include "core/ParameterFactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
using ko::core::ParameterFactory;
using Maker = std::function<std::unique_ptr<juce::AudioParameterFloat>()>;

// Captures the bounds by value, so one table row can build its parameter whenever the test asks.
Maker db (float min, float max, float def)
{
    return [=] { return ParameterFactory::makeDb ("p", 1, "P", min, max, def); };
}

Maker ms (float min, float max, float def, float centre)
{
    return [=] { return ParameterFactory::makeMs ("p", 1, "P", min, max, def, centre); };
}

// Keeps only the pointer to the "off" text; the tables pass string literals, which live for the
// whole run.
Maker hz (float min, float max, float def, const char* off)
{
    return [=] { return ParameterFactory::makeHz ("p", 1, "P", min, max, def, off); };
}

Maker percent (float def)
{
    return [=] { return ParameterFactory::makePercent ("p", 1, "P", def); };
}

Maker ratio (float min, float max, float def, float centre)
{
    return [=] { return ParameterFactory::makeRatio ("p", 1, "P", min, max, def, centre); };
}

// The text a value reads when handed straight to the parameter's text function.
juce::String textOf (juce::AudioParameterFloat& parameter, float value, int maxLength = 1024)
{
    const juce::AudioProcessorParameter& base = parameter;
    // getText takes a normalised value, so the plain value is converted first (-18 on -60..0 gives
    // 0.7); it is called through the base class, where the override is public.
    return base.getText (parameter.getNormalisableRange().convertTo0to1 (value), maxLength);
}

struct TextCase
{
    // A label only, printed with the value when a case fails.
    const char* what;
    Maker make;
    float value;
    const char* expected;
};

class ValueTexts : public ::testing::TestWithParam<TextCase>
{
};

TEST_P (ValueTexts, ReadAsTheUserExpects)
{
    const auto& c = GetParam();
    auto parameter = c.make();
    EXPECT_EQ (textOf (*parameter, c.value), juce::String (c.expected)) << c.what << " at " << c.value;
}

// The ms rows show the decimals following magnitude: two below 1 ms ("0.10 ms"), one below 10
// ("9.5 ms"), none from 10 up, with 99.5 rounding to "100 ms". The Hz rows show the "off" text
// only at the bottom value (20.1 already reads "20 Hz"), kHz with one decimal from 1000 Hz up, and
// 999.9 reading "1000 Hz".
INSTANTIATE_TEST_SUITE_P (Makers, ValueTexts,
                          ::testing::Values (TextCase { "dB", db (-60, 0, -30), -18.0f, "-18.0 dB" },
                                             TextCase { "dB", db (-60, 0, -30), 0.0f, "0.0 dB" },
                                             TextCase { "dB", db (-60, 0, -30), -30.0f, "-30.0 dB" },
                                             TextCase { "dB", db (0, 24, 0), 12.0f, "12.0 dB" },
                                             TextCase { "ms", ms (0.01f, 50, 1, 2), 0.01f, "0.01 ms" },
                                             TextCase { "ms", ms (0.1f, 100, 10, 10), 0.1f, "0.10 ms" },
                                             TextCase { "ms", ms (0.01f, 50, 1, 2), 1.0f, "1.0 ms" },
                                             TextCase { "ms", ms (0.01f, 50, 1, 2), 9.5f, "9.5 ms" },
                                             TextCase { "ms", ms (0.1f, 100, 10, 10), 10.0f, "10 ms" },
                                             TextCase { "ms", ms (10, 1000, 150, 150), 150.0f, "150 ms" },
                                             TextCase { "ms", ms (0.1f, 100, 10, 10), 99.5f, "100 ms" },
                                             TextCase { "ms", ms (0, 500, 50, 80), 0.0f, "0.00 ms" },
                                             TextCase { "Hz", hz (20, 500, 20, "off"), 20.0f, "off" },
                                             TextCase { "Hz", hz (20, 500, 20, "off"), 20.1f, "20 Hz" },
                                             TextCase { "Hz", hz (20, 500, 20, "off"), 500.0f, "500 Hz" },
                                             TextCase { "Hz", hz (20, 2000, 20, "off"), 2000.0f, "2.0 kHz" },
                                             TextCase { "Hz", hz (2000, 12000, 6000, ""), 2000.0f, "2.0 kHz" },
                                             TextCase { "Hz", hz (2000, 12000, 6000, ""), 6000.0f, "6.0 kHz" },
                                             TextCase { "Hz", hz (2000, 12000, 6000, ""), 12000.0f, "12.0 kHz" },
                                             TextCase { "Hz", hz (200, 8000, 1000, ""), 999.9f, "1000 Hz" },
                                             TextCase { "Hz", hz (200, 8000, 1000, ""), 1000.0f, "1.0 kHz" },
                                             TextCase { "%", percent (100), 100.0f, "100 %" },
                                             TextCase { "%", percent (100), 40.0f, "40 %" },
                                             TextCase { "%", percent (100), 99.6f, "100 %" },
                                             TextCase { "ratio", ratio (1, 20, 4, 4), 4.0f, "4.0:1" },
                                             TextCase { "ratio", ratio (1, 20, 4, 4), 1.5f, "1.5:1" },
                                             TextCase { "ratio", ratio (1, 20, 4, 4), 20.0f, "20.0:1" }));

// The text functions on their own, for values no parameter step can hold.
TEST (ValueTextFunctions, BoundariesAreTestedBeforeRounding)
{
    // The magnitude is picked on the unrounded value, so 0.999 keeps two decimals and shows "1.00
    // ms", and 9.96 keeps one and shows "10.0 ms".
    EXPECT_EQ (ParameterFactory::msText (0.999f), "1.00 ms");
    EXPECT_EQ (ParameterFactory::msText (9.96f), "10.0 ms");
    EXPECT_EQ (ParameterFactory::hzText (20.05f, 20.0f, "off"), "off");
    // 999.6 stays below 1000 before rounding, so it reads in Hz as "1000 Hz", not "1.0 kHz".
    EXPECT_EQ (ParameterFactory::hzText (999.6f, 200.0f, ""), "1000 Hz");
    EXPECT_EQ (ParameterFactory::hzText (999.4f, 200.0f, ""), "999 Hz");
}

TEST (ValueTextFunctions, HostLengthLimitNeverShortensText)
{
    auto gain = ParameterFactory::makeDb ("g", 1, "G", -60, 0, -18);
    // "-18.0 dB" fills the limit of 8 exactly; "12.0 kHz" below is twice the limit of 4 and must
    // still come back whole.
    EXPECT_EQ (textOf (*gain, -18.0f, 8), "-18.0 dB");
    auto freq = ParameterFactory::makeHz ("f", 1, "F", 2000, 12000, 12000, "");
    EXPECT_EQ (textOf (*freq, 12000.0f, 4), "12.0 kHz");
}

// Values reached through the parameter's own normalised travel are snapped by JUCE and may land a
// few ulps off the decimal; they must still read like the decimal they stand for.
TEST (ValueTextFunctions, SnappedValuesReadLikeTheirDecimal)
{
    auto attack = ParameterFactory::makeMs ("a", 1, "A", 0.01f, 50.0f, 1.0f, 2.0f);
    const auto& range = attack->getNormalisableRange();

    for (float value : { 1.0f, 10.0f, 2.0f, 0.5f, 25.0f })
    {
        attack->setValueNotifyingHost (range.convertTo0to1 (value));
        // The ms step is 0.01, so the expected text comes from the value rounded to hundredths:
        // 0.5 expects msText (0.5), "0.50 ms".
        const auto expected = ParameterFactory::msText (static_cast<float> (std::round (value * 100.0) / 100.0));
        EXPECT_EQ (attack->getCurrentValueAsText(), expected) << value;
    }

    // Back to 1.0 after the others: a snap that lands just below 1 must still read "1.0 ms" and
    // not "1.00 ms".
    attack->setValueNotifyingHost (range.convertTo0to1 (1.0f));
    EXPECT_EQ (attack->getCurrentValueAsText(), "1.0 ms");

    auto freq = ParameterFactory::makeHz ("f", 1, "F", 200.0f, 8000.0f, 1000.0f, "");
    freq->setValueNotifyingHost (freq->getNormalisableRange().convertTo0to1 (1000.0f));
    EXPECT_EQ (freq->getCurrentValueAsText(), "1.0 kHz");
}

// A NaN normalised value from a host stays NaN through JUCE's range, so the value texts receive
// NaN: each names it, with its unit, instead of converting it to an integer (undefined).
TEST (ValueTextFunctions, NaNReadsAsNaN)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (ParameterFactory::dbText (nan), "nan dB");
    EXPECT_EQ (ParameterFactory::msText (nan), "nan ms");
    // The Hz text reads NaN in kHz, as no comparison with 1000 holds for it.
    EXPECT_EQ (ParameterFactory::hzText (nan, 20.0f, "off"), "nan kHz");
    EXPECT_EQ (ParameterFactory::percentText (nan), "nan %");
    EXPECT_EQ (ParameterFactory::ratioText (nan), "nan:1");
}

struct SkewCase
{
    Maker make;
    float min, max, interval, defaultValue, skew;
};

class Ranges : public ::testing::TestWithParam<SkewCase>
{
};

TEST_P (Ranges, HaveTheirStepSkewAndDefault)
{
    const auto& c = GetParam();
    auto parameter = c.make();
    const auto& range = parameter->getNormalisableRange();

    EXPECT_FLOAT_EQ (range.start, c.min);
    EXPECT_FLOAT_EQ (range.end, c.max);
    EXPECT_FLOAT_EQ (range.interval, c.interval);
    // The table's skews have five decimals, so they are compared to within 5e-5 and not to float
    // precision.
    EXPECT_NEAR (range.skew, c.skew, 5.0e-5);
    EXPECT_FALSE (range.symmetricSkew);
    // The parameter is new, so get() is still its default.
    EXPECT_FLOAT_EQ (parameter->get(), c.defaultValue);
    EXPECT_EQ (parameter->getVersionHint(), 1);
    // The unit is part of the value text, so the label stays empty.
    EXPECT_EQ (parameter->getLabel(), juce::String());
    EXPECT_TRUE (parameter->isAutomatable());
    EXPECT_FALSE (parameter->isMetaParameter());
}

// dB and percent are linear (skew 1). For ms and ratio the skew puts the centre argument at half
// travel: skew = ln 0.5 / ln ((centre - min) / (max - min)); for ms (0.1, 100, 10, 10) that is ln
// 0.5 / ln (9.9 / 99.9) = 0.29985. The Hz skews put the geometric mean of the bounds there: for
// 20..500, sqrt (20 · 500) = 100 gives ln 0.5 / ln (80 / 480) = 0.38685.
INSTANTIATE_TEST_SUITE_P (Makers, Ranges,
                          ::testing::Values (SkewCase { db (-60, 0, -30), -60, 0, 0.01f, -30, 1.0f },
                                             SkewCase { ms (0.1f, 100, 10, 10), 0.1f, 100, 0.01f, 10, 0.29985f },
                                             SkewCase { ms (0.01f, 50, 1, 2), 0.01f, 50, 0.01f, 1, 0.21502f },
                                             SkewCase { ms (0, 500, 50, 80), 0, 500, 0.01f, 50, 0.37824f },
                                             SkewCase { ms (5, 2000, 200, 200), 5, 2000, 0.01f, 200, 0.29808f },
                                             SkewCase { hz (2000, 12000, 6000, ""), 2000, 12000, 0.1f, 6000, 0.55979f },
                                             SkewCase { hz (20, 500, 20, "off"), 20, 500, 0.1f, 20, 0.38685f },
                                             SkewCase { hz (20, 2000, 20, "off"), 20, 2000, 0.1f, 20, 0.28906f },
                                             SkewCase { percent (40), 0, 100, 0.1f, 40, 1.0f },
                                             SkewCase { ratio (1, 20, 4, 4), 1, 20, 0.01f, 4, 0.37552f }));

TEST (Ranges, CentreSitsAtHalfTravel)
{
    auto freq = ParameterFactory::makeHz ("f", 1, "F", 2000, 12000, 6000, "");
    // 4898.98 is sqrt (2000 · 12000), the geometric mean that the Hz skew centres.
    EXPECT_NEAR (freq->getNormalisableRange().convertFrom0to1 (0.5f), 4898.98f, 0.1f);
    auto time = ParameterFactory::makeMs ("t", 1, "T", 0.1f, 100.0f, 10.0f, 10.0f);
    // For ms the centre argument, here 10, is what half travel reaches.
    EXPECT_NEAR (time->getNormalisableRange().convertFrom0to1 (0.5f), 10.0f, 0.01f);
}

struct ParseCase
{
    Maker make;
    const char* text;
    float expected;
};

class TextEntry : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P (TextEntry, ReadsBackWhatTheParameterShows)
{
    const auto& c = GetParam();
    auto parameter = c.make();
    const auto& range = parameter->getNormalisableRange();
    const juce::AudioProcessorParameter& base = *parameter;
    // Going through setValueNotifyingHost snaps and clamps the parsed value as a host edit would.
    parameter->setValueNotifyingHost (base.getValueForText (c.text));
    // Compared with the expected value snapped to the step, within 1e-3; "-100" on -60..0 has to
    // land on -60.
    EXPECT_NEAR (parameter->get(), range.snapToLegalValue (c.expected), 1.0e-3f) << c.text;
}

// The rows show units as optional ("7500", "2.5"), "kHz" scaling by 1000 and the "off" text
// reading as the minimum.
INSTANTIATE_TEST_SUITE_P (Makers, TextEntry,
                          ::testing::Values (ParseCase { db (-60, 0, -30), "-18.0 dB", -18.0f },
                                             ParseCase { db (0, 24, 0), "12 dB", 12.0f },
                                             ParseCase { db (-60, 0, -30), "-100", -60.0f },
                                             ParseCase { hz (2000, 12000, 6000, ""), "6.0 kHz", 6000.0f },
                                             ParseCase { hz (2000, 12000, 6000, ""), "6 kHz", 6000.0f },
                                             ParseCase { hz (2000, 12000, 6000, ""), "7500", 7500.0f },
                                             ParseCase { hz (20, 500, 20, "off"), "off", 20.0f },
                                             ParseCase { hz (20, 500, 20, "off"), "120 Hz", 120.0f },
                                             ParseCase { hz (20, 2000, 20, "off"), "1.5 kHz", 1500.0f },
                                             ParseCase { ms (10, 1000, 150, 150), "250 ms", 250.0f },
                                             ParseCase { ms (0.1f, 100, 10, 10), "0.50 ms", 0.5f },
                                             ParseCase { percent (100), "40 %", 40.0f },
                                             ParseCase { ratio (1, 20, 4, 4), "4.0:1", 4.0f },
                                             ParseCase { ratio (1, 20, 4, 4), "2.5", 2.5f }));

TEST (TextEntry, GarbageAndNonFiniteTextStayInRange)
{
    auto parameter = ParameterFactory::makeDb ("g", 1, "G", -60, 0, -30);

    // Non-finite and unparsable text, including the empty string, must still give a normalised
    // value in [0, 1].
    for (const char* text : { "nan", "inf", "-inf", "loud", "" })
    {
        // getValueForText is called through the base class, as in textOf.
        const auto normalised = static_cast<const juce::AudioProcessorParameter&> (*parameter).getValueForText (text);
        EXPECT_TRUE (std::isfinite (normalised)) << text;
        EXPECT_GE (normalised, 0.0f) << text;
        EXPECT_LE (normalised, 1.0f) << text;
    }
}

} // namespace
