// The built KoCompressor.vst3 in a host: no latency, compression by the curve, the smooth bypass
// and a state that brings back specific settings.

#include "HostSupport.h"

#ifdef KO_MODULE_KOCOMPRESSOR

#include <cmath>

namespace
{
using namespace ko::tests::host;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

std::unique_ptr<juce::AudioPluginInstance> createCompressor()
{
    const LoadedModule module (KO_MODULE_KOCOMPRESSOR);
    return module.create (sampleRate, blockSize);
}

double levelDb (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    return 20.0 * std::log10 (buffer.getMagnitude (channel, start, length));
}

TEST (KoCompressorInHost, ReportsNoLatency)
{
    auto instance = createCompressor();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getLatencySamples(), 0);
}

struct LoudSineCase
{
    const char* name;
    const char* threshold;
    const char* ratio;
    double expectedDb; // the soft-knee curve at 0 dB: (1/R - 1) x (0 - T)
};

class KoCompressorInHostCurve : public ::testing::TestWithParam<LoudSineCase>
{
};

void PrintTo (const LoudSineCase& c, std::ostream* os)
{
    *os << c.name;
}

// A 0 dBFS 1 kHz sine, well above the knee: in steady state its crests come out reduced by the
// curve's gain at 0 dB (a fast attack catches each crest, a long release holds between them).
TEST_P (KoCompressorInHostCurve, LoudSineIsReducedByTheCurve)
{
    const auto& c = GetParam();
    auto instance = createCompressor();
    ASSERT_NE (instance, nullptr);
    setParameterText (*instance, "Threshold", c.threshold);
    setParameterText (*instance, "Ratio", c.ratio);
    setParameterText (*instance, "Attack", "0.1");
    setParameterText (*instance, "Release", "1000");

    const auto input = sine (2, 48000, 1000.0, sampleRate, 1.0f);
    auto output = input;
    processInBlocks (*instance, output, blockSize);

    for (int channel = 0; channel < 2; ++channel)
    {
        const double reduction = levelDb (output, channel, 47520, 480) - levelDb (input, channel, 47520, 480);
        EXPECT_NEAR (reduction, c.expectedDb, 0.05) << channel;
    }
}

INSTANTIATE_TEST_SUITE_P (KoCompressor, KoCompressorInHostCurve,
                          ::testing::Values (LoudSineCase { "Default", "-18", "4", -13.5 },
                                             LoudSineCase { "LowThreshold", "-30", "2", -15.0 },
                                             LoudSineCase { "HighThresholdSteep", "-6", "10", -5.4 }),
                          [] (const auto& test) { return std::string (test.param.name); });

// Bypass switched on while the compressor works hard: after 30 ms (1440 samples at 48 kHz) the
// output is the input, sample for sample.
TEST (KoCompressorInHost, BypassReachesTheDrySignalAfter30Ms)
{
    auto instance = createCompressor();
    ASSERT_NE (instance, nullptr);
    setParameterText (*instance, "Threshold", "-40");
    setParameterText (*instance, "Ratio", "10");

    auto warmUp = sine (2, 24000, 1000.0, sampleRate, 1.0f);
    processInBlocks (*instance, warmUp, blockSize);
    ASSERT_LT (levelDb (warmUp, 0, 23520, 480), -20.0);

    instance->getBypassParameter()->setValueNotifyingHost (1.0f);
    const auto input = sine (2, 8192, 1000.0, sampleRate, 1.0f);
    auto output = input;
    processInBlocks (*instance, output, blockSize);

    EXPECT_NE (output.getSample (0, 700), input.getSample (0, 700));
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 1440; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (channel, i), input.getSample (channel, i)) << channel << " " << i;
}

// Specific settings survive the host's state in a fresh instance, and the two then sound the same.
TEST (KoCompressorInHost, StateBringsBackSpecificSettings)
{
    auto source = createCompressor();
    ASSERT_NE (source, nullptr);

    const std::pair<const char*, const char*> settings[] = {
        { "Threshold", "-24.5" }, { "Ratio", "6" }, { "Attack", "3.5" },    { "Release", "420" },
        { "Makeup", "4.5" },      { "Mix", "65" },  { "SC Filter", "150" },
    };
    for (const auto& [name, text] : settings)
        setParameterText (*source, name, text);
    parameterNamed (*source, "Auto Makeup")->setValueNotifyingHost (1.0f);

    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto restored = createCompressor();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    const std::pair<const char*, const char*> expected[] = {
        { "Threshold", "-24.5 dB" }, { "Ratio", "6.0:1" },      { "Attack", "3.5 ms" },
        { "Release", "420 ms" },     { "Makeup", "4.5 dB" },    { "Auto Makeup", "On" },
        { "Mix", "65 %" },           { "SC Filter", "150 Hz" }, { "Bypass", "Off" },
    };
    for (const auto& [name, text] : expected)
    {
        EXPECT_EQ (parameterNamed (*source, name)->getCurrentValueAsText(), text) << name;
        EXPECT_EQ (parameterNamed (*restored, name)->getCurrentValueAsText(), text) << name;
    }

    auto fromSource = sine (2, 24000, 440.0, sampleRate, 0.8f);
    auto fromRestored = fromSource;
    processInBlocks (*source, fromSource, blockSize);
    processInBlocks (*restored, fromRestored, blockSize);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < fromSource.getNumSamples(); ++i)
            ASSERT_EQ (fromRestored.getSample (channel, i), fromSource.getSample (channel, i)) << channel << " " << i;
}

} // namespace

#endif
