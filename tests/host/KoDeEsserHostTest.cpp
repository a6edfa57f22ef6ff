// The built KoDeEsser module in a host: no latency, the sibilant band reduced while the low band
// passes, and a saved state that brings back chosen settings, down to the audio they make.

#include "HostSupport.h"
#include "SineFit.h"

#ifdef KO_MODULE_KODEESSER

namespace
{
using namespace ko::tests::host;

constexpr double sampleRate = 48000.0;

/** The amplitude of the sine of this frequency in samples [start, start + count) of a channel. */
double amplitudeAt (const juce::AudioBuffer<float>& buffer, int channel, int start, int count, double frequency)
{
    return ko::tests::fittedAmplitude (buffer.getReadPointer (channel), start, count, frequency, sampleRate);
}

/** 0.5 at 500 Hz plus, when asked, 0.5 at 8 kHz, on both channels, one second. */
juce::AudioBuffer<float> lowAndSibilant (bool withSibilant)
{
    auto buffer = sine (2, 48000, 500.0, sampleRate, 0.5f);

    if (withSibilant)
    {
        const auto sibilant = sine (2, 48000, 8000.0, sampleRate, 0.5f);

        for (int channel = 0; channel < 2; ++channel)
            buffer.addFrom (channel, 0, sibilant, channel, 0, buffer.getNumSamples());
    }

    return buffer;
}

TEST (KoDeEsserHost, ReportsNoLatency)
{
    const LoadedModule module (KO_MODULE_KODEESSER);

    for (const auto& [rate, block] :
         { std::pair { 44100.0, 512 }, std::pair { 48000.0, 256 }, std::pair { 96000.0, 64 } })
    {
        auto instance = module.create (rate, block);
        ASSERT_NE (instance, nullptr);
        EXPECT_EQ (instance->getLatencySamples(), 0) << rate;
    }
}

TEST (KoDeEsserHost, ReducesALoud8kHzToneWhileA500HzTonePasses)
{
    const LoadedModule module (KO_MODULE_KODEESSER);
    auto instance = module.create (sampleRate, 256);
    ASSERT_NE (instance, nullptr);

    // The defaults: split at 6 kHz, threshold -30 dB, range 12 dB.
    auto buffer = lowAndSibilant (true);
    processInBlocks (*instance, buffer, 256);

    for (int channel = 0; channel < 2; ++channel)
    {
        const double low = amplitudeAt (buffer, channel, 24000, 24000, 500.0);
        const double sibilant = amplitudeAt (buffer, channel, 24000, 24000, 8000.0);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (low / 0.5), 0.0, 0.05);
        EXPECT_LT (juce::Decibels::gainToDecibels (sibilant / 0.5), -6.0);
    }

    // Alone, the 500 Hz tone leaves the 8 kHz band quiet: nothing is reduced.
    auto quiet = module.create (sampleRate, 256);
    ASSERT_NE (quiet, nullptr);
    auto lowOnly = lowAndSibilant (false);
    processInBlocks (*quiet, lowOnly, 256);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (amplitudeAt (lowOnly, 0, 24000, 24000, 500.0) / 0.5), 0.0, 0.05);
}

TEST (KoDeEsserHost, StateRoundTripBringsBackChosenSettings)
{
    const LoadedModule module (KO_MODULE_KODEESSER);
    auto source = module.create();
    ASSERT_NE (source, nullptr);

    setParameterText (*source, "Frequency", "7.8 kHz");
    setParameterText (*source, "Threshold", "-26 dB");
    setParameterText (*source, "Range", "6 dB");
    auto* listen = parameterNamed (*source, "Listen");
    ASSERT_NE (listen, nullptr);
    listen->setValueNotifyingHost (1.0f);

    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto restored = module.create();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    EXPECT_EQ (parameterNamed (*restored, "Frequency")->getCurrentValueAsText(), "7.8 kHz");
    EXPECT_EQ (parameterNamed (*restored, "Threshold")->getCurrentValueAsText(), "-26.0 dB");
    EXPECT_EQ (parameterNamed (*restored, "Range")->getCurrentValueAsText(), "6.0 dB");
    EXPECT_EQ (parameterNamed (*restored, "Listen")->getValue(), 1.0f);
    EXPECT_EQ (parameterNamed (*restored, "Bypass")->getValue(), 0.0f);

    // Listening to the high band: the 500 Hz tone is all but gone.
    restored->prepareToPlay (sampleRate, 256);
    auto buffer = lowAndSibilant (false);
    processInBlocks (*restored, buffer, 256);
    EXPECT_LT (amplitudeAt (buffer, 0, 24000, 24000, 500.0), 1.0e-3);
}

} // namespace

#endif
