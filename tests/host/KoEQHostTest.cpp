// The built KoEQ module in a host: no latency, the response of a preset set through the host's
// parameters, and a state that brings back chosen values and the same sound in a fresh instance.

#include "HostSupport.h"

#include "../plugins/KoEQ/EqResponse.h"

#ifdef KO_MODULE_KOEQ

namespace
{
using namespace ko::tests::host;
using ko::tests::koeq::EqSettings;

// The module is loaded on the first call and then shared by every test in this file. As a
// function-local static it stays loaded until the program exits, so it outlives every instance the
// tests create from it.
const LoadedModule& eqModule()
{
    static const LoadedModule module (KO_MODULE_KOEQ);
    return module;
}

/** Sets the five parameters through the host's text entry, in the plug-in's units. */
void setAll (juce::AudioPluginInstance& instance, const char* hpf, const char* low, const char* mid,
             const char* midFreq, const char* high)
{
    // Each value is text that the parameter parses in its own units; "2500" for Mid Freq, for
    // example, reads back as "2.5 kHz" in the state test below.
    setParameterText (instance, "HPF", hpf);
    setParameterText (instance, "Low", low);
    setParameterText (instance, "Mid", mid);
    setParameterText (instance, "Mid Freq", midFreq);
    setParameterText (instance, "High", high);
}

TEST (KoEQInHost, ReportsNoLatency)
{
    // Latency must be zero at each of the three rates, with the block size held at 256.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto instance = eqModule().create (rate, 256);
        ASSERT_NE (instance, nullptr);
        EXPECT_EQ (instance->getLatencySamples(), 0) << rate;
    }
}

// "Creative - Telephone": high-pass 350 Hz, low -12 dB, mid +6 dB at 1500 Hz, high -9 dB.
TEST (KoEQInHost, TelephoneSettingsGiveTheAnalyticResponse)
{
    constexpr double rate = 48000.0;
    auto instance = eqModule().create (rate, 256);
    ASSERT_NE (instance, nullptr);
    setAll (*instance, "350", "-12", "6", "1500", "-9");
    // The same five values as plain numbers drive the analytic model, so the expected curve comes
    // from EqResponse and not from the plug-in.
    const EqSettings telephone { 350.0f, -12.0f, 6.0f, 1500.0f, -9.0f };

    // One instance serves every frequency, and each tone runs 2 × 12000 samples (0.5 s at 48 kHz).
    // Only the second half is measured, from sample settle onward, which gives the filters time to
    // forget the previous tone and settle on this one.
    const int settle = 12000;
    for (const double frequency : { 60.0, 200.0, 350.0, 800.0, 1500.0, 3000.0, 8000.0, 15000.0 })
    {
        auto buffer = sine (2, 2 * settle, frequency, rate, 0.5f);
        processInBlocks (*instance, buffer, 256);

        // The measured gain compares the fitted output level with the 0.5 input amplitude, and it
        // must match the model within 0.02 dB on both channels.
        const double expected = ko::tests::koeq::responseDb (telephone, frequency, rate);
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR (
                ko::tests::koeq::measuredGainDb (buffer.getReadPointer (c), settle, settle, frequency, rate, 0.5),
                expected, 0.02)
                << frequency << " Hz, channel " << c;
    }
}

TEST (KoEQInHost, StateBringsBackChosenValuesAndTheSameSound)
{
    auto source = eqModule().create();
    ASSERT_NE (source, nullptr);
    // The values include fractional decibels and a frequency that is not a round step, so a state
    // that lost precision would show in the texts checked below.
    setAll (*source, "123", "-4.5", "7.4", "2500", "-10.5");

    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto restored = eqModule().create();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    // Bypass is never set here, so the restored instance must report it as Off, as the source
    // does.
    const std::pair<const char*, const char*> texts[] {
        { "HPF", "123 Hz" },       { "Low", "-4.5 dB" },   { "Mid", "7.4 dB" },
        { "Mid Freq", "2.5 kHz" }, { "High", "-10.5 dB" }, { "Bypass", "Off" },
    };

    for (const auto& [name, text] : texts)
    {
        auto* parameter = parameterNamed (*restored, name);
        ASSERT_NE (parameter, nullptr) << name;
        EXPECT_EQ (parameter->getCurrentValueAsText(), text) << name;
        // getValue is the normalised 0..1 value, and it must agree with the source's within 1e-4
        // as well as in its displayed text.
        EXPECT_NEAR (parameter->getValue(), parameterNamed (*source, name)->getValue(), 1.0e-4f) << name;
    }

    // The check is sample-exact and both instances start fresh and get the same input, so any
    // restored parameter that differed would show up in the output.
    auto fromSource = sine (2, 4096, 180.0, 48000.0, 0.3f);
    auto fromRestored = fromSource;
    processInBlocks (*source, fromSource, 256);
    processInBlocks (*restored, fromRestored, 256);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (fromRestored.getSample (c, i), fromSource.getSample (c, i)) << c << ", " << i;
}

} // namespace

#endif
