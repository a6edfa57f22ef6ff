// The built KoGate module in a host: the latency it reports, a burst gated through it, and its
// state carried into a fresh instance.

#include "HostSupport.h"

#ifdef KO_MODULE_KOGATE

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <random>
#include <vector>

namespace
{
using namespace ko::tests::host;

struct ReportedLatency
{
    double sampleRate;
    int samples;
};

void PrintTo (const ReportedLatency& row, std::ostream* out)
{
    *out << row.sampleRate << "Hz";
}

class KoGateHostLatency : public ::testing::TestWithParam<ReportedLatency>
{
};

/** The latency changes the host hears of. */
struct LatencyChanges : juce::AudioProcessorListener
{
    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            heard.push_back (processor->getLatencySamples());
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    std::vector<int> heard;
};

/** The latency the module itself answers, as a host reads it once the plug-in is active. */
Steinberg::uint32 latencyOfTheComponent (juce::AudioPluginInstance& instance)
{
    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }

        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    instance.getExtensions (visitor);
    Steinberg::Vst::IAudioProcessor* processor = nullptr;

    if (visitor.component == nullptr ||
        visitor.component->queryInterface (Steinberg::Vst::IAudioProcessor_iid,
                                           reinterpret_cast<void**> (&processor)) != Steinberg::kResultOk)
        return 0;

    const auto latency = processor->getLatencySamples();
    processor->release();
    return latency;
}

// The gate sets its latency when the host activates it and calls nothing back from there: the
// host reads it once the plug-in is active. JUCE's own host reads it earlier, between
// setupProcessing and setActive, and otherwise only when told of a change, so it hears of no change
// and has the gate's latency from its next preparation on.
TEST_P (KoGateHostLatency, IsReadFromTheActivePluginAndNeverCalledBackDuringActivation)
{
    const LoadedModule module (KO_MODULE_KOGATE);
    auto instance = module.createUnprepared (GetParam().sampleRate, 512);
    ASSERT_NE (instance, nullptr);
    LatencyChanges changes;
    instance->addListener (&changes);

    instance->prepareToPlay (GetParam().sampleRate, 512);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    EXPECT_EQ (latencyOfTheComponent (*instance), static_cast<Steinberg::uint32> (GetParam().samples));
    EXPECT_TRUE (changes.heard.empty());
    // What JUCE's host read before it activated the plug-in.
    EXPECT_EQ (instance->getLatencySamples(), 0);

    instance->releaseResources();
    instance->prepareToPlay (GetParam().sampleRate, 512);

    EXPECT_EQ (instance->getLatencySamples(), GetParam().samples);

    instance->removeListener (&changes);
}

INSTANTIATE_TEST_SUITE_P (Rates, KoGateHostLatency,
                          ::testing::Values (ReportedLatency { 44100.0, 66 }, ReportedLatency { 48000.0, 72 },
                                             ReportedLatency { 96000.0, 144 }),
                          [] (const auto& row) { return std::to_string (static_cast<int> (row.param.sampleRate)); });

TEST (KoGateHost, GatesQuietNoiseAroundABurstAndPassesTheBurstDelayed)
{
    constexpr double sampleRate = 48000.0;
    constexpr int latency = 72;
    const LoadedModule module (KO_MODULE_KOGATE);
    auto instance = module.create (sampleRate, 256);
    ASSERT_NE (instance, nullptr);
    setParameterText (*instance, "Hold", "10 ms");
    setParameterText (*instance, "Release", "20 ms");

    // Threshold -40 dB and range -80 dB as by default.
    // Noise at about -66 dB for 0.5 s, a 1 kHz burst at -6 dB for 0.3 s, noise again for 1 s.
    constexpr int quiet = 24000, burst = 14400, after = 48000;
    juce::AudioBuffer<float> input (2, quiet + burst + after);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-0.0005f, 0.0005f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const bool inBurst = i >= quiet && i < quiet + burst;
            const auto tone = 0.5 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate);
            input.setSample (c, i, inBurst ? static_cast<float> (tone) : noise (rng));
        }

    juce::AudioBuffer<float> output;
    output.makeCopyOf (input);
    processInBlocks (*instance, output, 256);

    // Before the burst: the delayed noise, exactly 80 dB down. After it, once the hold (10 ms)
    // and the release (20 ms) have run their course: 80 dB down again, to within the last few
    // thousandths of a dB that the release leaves.
    const float closed = std::pow (10.0f, -80.0f * 0.05f);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = latency; i < quiet; ++i)
            ASSERT_EQ (output.getSample (c, i), closed * input.getSample (c, i - latency)) << "sample " << i;

        for (int i = quiet + burst + 24000; i < input.getNumSamples(); ++i)
        {
            const float expected = closed * input.getSample (c, i - latency);
            ASSERT_NEAR (output.getSample (c, i), expected, 1.0e-3f * std::abs (expected)) << "sample " << i;
        }
    }

    // The burst passes at full level, delayed by the latency (the gate opened during the lookahead).
    for (int c = 0; c < 2; ++c)
        for (int i = quiet + latency + 480; i < quiet + burst; ++i)
            ASSERT_NEAR (output.getSample (c, i), input.getSample (c, i - latency), 1.0e-4f) << "sample " << i;

    // The gate opened while the burst was still in the lookahead: its first cycle (48 samples)
    // already leaves more than 50 dB above the closed level.
    const auto firstCycle = output.getMagnitude (0, quiet + latency, 48);
    EXPECT_GT (firstCycle, 0.5f * closed * std::pow (10.0f, 50.0f / 20.0f));
}

TEST (KoGateHost, StateCarriesEveryValueIntoAFreshInstance)
{
    const LoadedModule module (KO_MODULE_KOGATE);
    auto source = module.create();
    ASSERT_NE (source, nullptr);

    const std::vector<std::pair<juce::String, juce::String>> values {
        { "Threshold", "-33.5 dB" }, { "Attack", "2.5 ms" },  { "Hold", "120 ms" },
        { "Release", "350 ms" },     { "Range", "-45.0 dB" }, { "SC Filter", "150 Hz" },
    };

    for (const auto& [name, text] : values)
        setParameterText (*source, name, text);

    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto fresh = module.create();
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    for (const auto& [name, text] : values)
    {
        auto* parameter = parameterNamed (*fresh, name);
        ASSERT_NE (parameter, nullptr) << name;
        EXPECT_EQ (parameter->getCurrentValueAsText(), text) << name;
    }

    EXPECT_EQ (parameterNamed (*fresh, "Bypass")->getValue(), 0.0f);
}

} // namespace

#endif
