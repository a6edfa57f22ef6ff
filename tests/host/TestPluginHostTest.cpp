/*
 * Loads the test plug-in through the host support layer and checks what a host sees: its identity,
 * which bus layouts it accepts, its parameter order and texts, gain applied across block sizes,
 * state round trips, the wrapper's trailer on component state, rejection of damaged state, and
 * host bypass. Most tests share one module loaded by testModule and create a fresh instance each,
 * so parameter changes in one test do not reach another. The last test loads its own module.
 */
#include "HostSupport.h"

namespace
{
using namespace ko::tests::host;

const LoadedModule& testModule()
{
    // A function-local static, so the module is loaded once, on the first call, and then reused by
    // every test that calls testModule.
    static const LoadedModule module (KO_MODULE_KOTESTPLUGIN);
    return module;
}

float parameterValue (juce::AudioPluginInstance& instance, const char* name)
{
    // Returns the normalised value from getValue rather than text, so state comparisons do not
    // depend on display rounding.
    return parameterNamed (instance, name)->getValue();
}

TEST (TestPluginInHost, IdentityAsTheFactoryReportsIt)
{
    const auto& module = testModule();
    ASSERT_EQ (module.numTypesFound, 1);
    const auto& d = module.description;
    EXPECT_EQ (d.name, "KoTestPlugin");
    EXPECT_EQ (d.manufacturerName, "De Zarir");
    EXPECT_EQ (d.version, "1.0.0");
    EXPECT_EQ (d.category, "Fx|Dynamics");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (TestPluginInHost, AcceptsMonoAndStereoButNotMonoToStereo)
{
    auto instance = testModule().create();
    ASSERT_NE (instance, nullptr);
    instance->releaseResources(); // layouts are negotiated while inactive

    struct Case
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    };

    // Matching mono and stereo layouts must be accepted, but a mono input feeding a stereo output
    // must be refused.
    for (const auto& c : { Case { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
                           Case { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true },
                           Case { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (TestPluginInHost, ParametersInLayoutOrderWithBypassLastAsHostBypass)
{
    auto instance = testModule().create();
    ASSERT_NE (instance, nullptr);

    // Names must come in layout order, with Bypass last, because the next check expects the host's
    // bypass to be the final parameter.
    EXPECT_EQ (parameterNames (*instance).joinIntoString (","), "Gain,Time,Cutoff,Mix,Ratio,Enabled,Bypass");
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass, instance->getParameters().getLast());
    EXPECT_EQ (bypass->getText (0.0f, 100), "Off");
    // Cutoff's default displays as the lowercase word "off", not as a frequency.
    EXPECT_EQ (parameterNamed (*instance, "Cutoff")->getCurrentValueAsText(), "off");
    EXPECT_EQ (parameterNamed (*instance, "Time")->getCurrentValueAsText(), "10 ms");
    EXPECT_EQ (instance->getLatencySamples(), 0);
}

// A VST3 host never hands more than the prepared block (JUCE's wrapper copies into buffers of that
// size); the processor's own slicing of larger blocks is checked on the processor directly.
TEST (TestPluginInHost, ProcessesThroughTheHookInAnyBlockSizeUpToThePrepared)
{
    // Prepared for blocks of at most 512 samples, so every block size tried below stays within
    // that limit.
    auto instance = testModule().create (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    setParameterText (*instance, "Gain", "6.0 dB");

    // The first call carries the parameter change to the plug-in.
    auto warmUp = sine (2, 16, 440.0, 48000.0, 0.25f);
    processInBlocks (*instance, warmUp, 16);

    // 6 dB is a linear gain of about 1.995, and each output sample must equal the dry sample times
    // this within 1e-6.
    const float gain = juce::Decibels::decibelsToGain (6.0f);

    // Sizes 37 and 100 do not divide 1024, so the last block is partial: 1024 = 27 × 37 + 25, and
    // 1024 = 10 × 100 + 24.
    for (int blockSize : { 1, 37, 512, 100 })
    {
        auto buffer = sine (2, 1024, 440.0, 48000.0, 0.25f);
        const auto dry = buffer;
        processInBlocks (*instance, buffer, blockSize);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 1024; ++i)
                ASSERT_NEAR (buffer.getSample (c, i), dry.getSample (c, i) * gain, 1.0e-6f)
                    << "block " << blockSize << " at " << c << ":" << i;
    }
}

TEST (TestPluginInHost, StateRestoresEveryParameterInAFreshInstance)
{
    auto source = testModule().create();
    ASSERT_NE (source, nullptr);
    setParameterText (*source, "Gain", "-7.5");
    setParameterText (*source, "Time", "42 ms");
    setParameterText (*source, "Cutoff", "150 Hz");
    setParameterText (*source, "Mix", "35 %");
    setParameterText (*source, "Ratio", "8.0:1");
    parameterNamed (*source, "Enabled")->setValueNotifyingHost (1.0f);

    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto fresh = testModule().create();
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    // Bypass was never set, so this compares the default with the default.
    for (const char* name : { "Gain", "Time", "Cutoff", "Mix", "Ratio", "Enabled", "Bypass" })
        EXPECT_FLOAT_EQ (parameterValue (*fresh, name), parameterValue (*source, name)) << name;

    EXPECT_EQ (parameterNamed (*fresh, "Cutoff")->getCurrentValueAsText(), "150 Hz");
}

TEST (TestPluginInHost, ComponentStateEndsWithTheWrappersTrailer)
{
    auto instance = testModule().create();
    ASSERT_NE (instance, nullptr);
    const auto component = componentStateOf (*instance);

    // The string literal adds a terminating zero, which trailerSize drops. That leaves 16 zero
    // bytes plus the 15-character name, 31 bytes in all.
    const char trailer[] = "\0\0\0\0\0\0\0\0"
                           "\0\0\0\0\0\0\0\0"
                           "JUCEPrivateData";
    const auto trailerSize = sizeof (trailer) - 1;
    // Strictly greater, so at least one byte of the plug-in's tree sits before the trailer.
    ASSERT_GT (component.getSize(), trailerSize);
    EXPECT_EQ (0, std::memcmp (static_cast<const char*> (component.getData()) + component.getSize() - trailerSize,
                               trailer, trailerSize));

    // What comes before the trailer is the plug-in's own tree.
    const auto tree = juce::ValueTree::readFromData (component.getData(), component.getSize() - trailerSize);
    // The bytes before the trailer must parse as a tree whose type is PARAMS.
    EXPECT_TRUE (tree.hasType ("PARAMS"));
}

// Damaged component states, with and without the trailer, leave every value alone.
TEST (TestPluginInHost, CorruptStateLeavesTheValuesAlone)
{
    auto instance = testModule().create();
    ASSERT_NE (instance, nullptr);
    setParameterText (*instance, "Gain", "3.0 dB");
    setParameterText (*instance, "Mix", "60 %");
    const auto good = componentStateOf (*instance);
    // These values are captured after the edits, and every damaged state below must leave them
    // unchanged.
    const auto gain = parameterValue (*instance, "Gain");
    const auto mix = parameterValue (*instance, "Mix");

    const char trailerTail[] = "JUCEPrivateData";
    juce::MemoryBlock garbage ("\x07junk that is no tree", 21);
    juce::MemoryBlock cutInsideTree (good.getData(), good.getSize() / 2);
    // A private-data length that reaches before the start of the data: the wrapper then hands the
    // plug-in a negative size.
    juce::MemoryBlock damagedTrailer (good);
    // The length is stored little-endian, and its value is 5000 bytes more than the whole state.
    const auto tooLong = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint64> (good.getSize() + 5000));
    // The offset 15 + 8 is the size of the name plus the size of the uint64, so the length
    // overwrites the eight bytes just before the name.
    damagedTrailer.copyFrom (&tooLong, static_cast<int> (good.getSize() - 15 - 8), sizeof (tooLong));
    // This block holds only the 15-byte name, with none of the bytes that should come before it.
    juce::MemoryBlock onlyTrailer (trailerTail, 15);

    for (const auto* bytes : { &garbage, &cutInsideTree, &damagedTrailer, &onlyTrailer })
    {
        const auto hostState = withComponentState (*instance, *bytes);
        // Each damaged block goes back to the instance through the host's ordinary state call.
        instance->setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
        EXPECT_FLOAT_EQ (parameterValue (*instance, "Gain"), gain);
        EXPECT_FLOAT_EQ (parameterValue (*instance, "Mix"), mix);
    }
}

} // namespace

namespace
{
using namespace ko::tests::host;

// The host's bypass is the plug-in's own "bypass" parameter, and processing continues through the
// plug-in (which here simply stops applying its gain).
TEST (TestPluginInHost, HostBypassMovesThePluginsBypassParameter)
{
    // Loads its own module rather than using testModule, and prepares it for 64-sample blocks.
    auto instance = LoadedModule (KO_MODULE_KOTESTPLUGIN).create (48000.0, 64);
    ASSERT_NE (instance, nullptr);
    setParameterText (*instance, "Gain", "-6.0 dB");
    instance->getBypassParameter()->setValueNotifyingHost (1.0f);

    auto warmUp = sine (2, 64, 440.0, 48000.0, 0.5f);
    // As in the block-size test, this first pass carries the Gain and bypass changes to the
    // plug-in.
    processInBlocks (*instance, warmUp, 64);

    auto buffer = sine (2, 256, 440.0, 48000.0, 0.5f);
    const auto dry = buffer;
    processInBlocks (*instance, buffer, 64);

    EXPECT_EQ (parameterNamed (*instance, "Bypass")->getValue(), 1.0f);
    // Only channel 1 is checked: if the -6 dB gain were still applied, these samples would differ
    // from the dry ones.
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (buffer.getSample (1, i), dry.getSample (1, i)) << i;
}
} // namespace
