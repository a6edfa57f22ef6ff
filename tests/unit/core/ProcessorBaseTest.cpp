/*
 * Tests check, through TestProcessor, how the processor base handles the host. It cuts host blocks
 * into pieces no larger than the prepared block size and leaves audio alone when it is unprepared
 * or the block is empty. It passes MIDI back unchanged, accepts or refuses the bus layouts in a
 * table, and answers parameter, bypass and program queries. Gain, set through the state manager's
 * tree state, is the effect being checked: each output sample must equal its input times the
 * linear gain, which proves the processing hook saw it exactly once. Every test builds its own
 * processor, and processing happens only after prepareToPlay.
 */
#include "TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using ko::tests::TestProcessor;
using Layout = juce::AudioProcessor::BusesLayout;

// Sample i of channel c is 0.001 * (i + 1) * (c + 1), so no sample is zero and the channels differ
// (channel 1, sample 0 is 0.002); a skipped or doubled gain therefore always shows.
juce::AudioBuffer<float> ramp (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, 0.001f * static_cast<float> (i + 1) * static_cast<float> (c + 1));
    return buffer;
}

void setGainDb (TestProcessor& processor, float db)
{
    // The parameter takes a normalised value, so the dB figure goes through convertTo0to1 first.
    auto* gain = processor.getStateManager().apvts.getParameter ("gain");
    gain->setValueNotifyingHost (gain->convertTo0to1 (db));
}

// One row: the block size given to prepareToPlay, the length of the host's buffer, and the sizes
// the hook must record in order.
struct SliceCase
{
    int prepared;
    int hostBlock;
    std::vector<int> expected;
};

class Slicing : public ::testing::TestWithParam<SliceCase>
{
};

TEST_P (Slicing, HandsTheHookAtMostThePreparedBlockInOrder)
{
    const auto& c = GetParam();
    TestProcessor processor;
    // Sizes are cut from the prepared size: with 512 prepared, a 1300-sample block gives 512, 512
    // and then 1300 - 1024 = 276.
    processor.prepareToPlay (48000.0, c.prepared);
    setGainDb (processor, 6.0f);

    auto buffer = ramp (2, c.hostBlock);
    // Processing is in place, so the untouched copy is the reference for the per-sample check.
    const auto original = buffer;
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    EXPECT_EQ (processor.processedBlockSizes, c.expected);

    // Every sample went through the hook exactly once, in place.
    const float gain = juce::Decibels::decibelsToGain (6.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < c.hostBlock; ++i)
            ASSERT_FLOAT_EQ (buffer.getSample (ch, i), original.getSample (ch, i) * gain) << ch << ":" << i;
}

// A host block equal to or smaller than the prepared size passes in one piece. A prepared size of
// 0 counts as 1, so 3 samples arrive as three 1-sample calls.
INSTANTIATE_TEST_SUITE_P (Table, Slicing,
                          ::testing::Values (SliceCase { 512, 1300, { 512, 512, 276 } },
                                             SliceCase { 512, 512, { 512 } }, SliceCase { 512, 100, { 100 } },
                                             SliceCase { 64, 128, { 64, 64 } }, SliceCase { 0, 3, { 1, 1, 1 } },
                                             SliceCase { 1, 2, { 1, 1 } }, SliceCase { 100, 1, { 1 } }));

// Before any prepare, the maximum block size reads 512. After release it keeps the last prepared
// size (256), while isPrepared goes false.
TEST (ProcessingFrame, PreparesWithTheClampedBlockSize)
{
    TestProcessor processor;
    EXPECT_FALSE (processor.isPrepared());
    EXPECT_EQ (processor.getMaximumBlockSize(), 512);

    // A block size of 0 is clamped to 1 and is not refused.
    processor.prepareToPlay (44100.0, 0);
    EXPECT_TRUE (processor.isPrepared());
    EXPECT_EQ (processor.preparedBlockSize, 1);
    EXPECT_DOUBLE_EQ (processor.preparedSampleRate, 44100.0);

    processor.prepareToPlay (96000.0, 256);
    EXPECT_EQ (processor.preparedBlockSize, 256);

    processor.releaseResources();
    EXPECT_FALSE (processor.isPrepared());
    EXPECT_EQ (processor.getMaximumBlockSize(), 256);
}

// Audio passes through untouched both before the first prepare and after release. Once prepared,
// buffers with no samples or no channels still never reach the hook.
TEST (ProcessingFrame, UnpreparedOrEmptyBlocksPassUntouched)
{
    TestProcessor processor;
    setGainDb (processor, 12.0f);
    juce::MidiBuffer midi;

    auto before = ramp (2, 64);
    auto buffer = before;
    processor.processBlock (buffer, midi); // never prepared
    processor.prepareToPlay (48000.0, 64);
    processor.releaseResources();
    processor.processBlock (buffer, midi); // released

    // Channel 1 carries the larger ramp values, so a 12 dB gain applied there would be plain to
    // see.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (buffer.getSample (1, i), before.getSample (1, i));

    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> noSamples (2, 0), noChannels (0, 64);
    processor.processBlock (noSamples, midi);
    processor.processBlock (noChannels, midi);
    EXPECT_TRUE (processor.processedBlockSizes.empty());
}

TEST (ProcessingFrame, MidiComesBackUnchanged)
{
    TestProcessor processor;
    processor.prepareToPlay (48000.0, 32);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 100), 9);
    const juce::MidiBuffer before (midi);

    auto buffer = ramp (2, 32);
    processor.processBlock (buffer, midi);

    // Each event is compared by its position and its raw bytes, so any change to order, timing or
    // content fails.
    ASSERT_EQ (midi.getNumEvents(), before.getNumEvents());
    auto a = midi.cbegin();
    for (const auto event : before)
    {
        const auto got = *a++;
        EXPECT_EQ (got.samplePosition, event.samplePosition);
        EXPECT_EQ (got.getMessage().getRawDataSize(), event.getMessage().getRawDataSize());
        EXPECT_EQ (0, std::memcmp (got.data, event.data, static_cast<size_t> (event.numBytes)));
    }
}

// The channel sets are made when a case runs: a table of sets would outlive JUCE's leak detector,
// which then reports them at exit.
using ChannelSet = juce::AudioChannelSet (*)();

// One layout row: a label for failure messages, factories for the input and output sets, the
// stereo-only option passed to the processor, and the expected answer.
struct LayoutCase
{
    const char* what;
    ChannelSet input, output;
    bool stereoOnly;
    bool accepted;
};

class Layouts : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (Layouts, AreAcceptedOrRefused)
{
    const auto& c = GetParam();
    // The last field of the info turns on stereo-only mode for the rows that ask for it.
    TestProcessor processor ({ "KoTestPlugin", "1.0.0", 2, c.stereoOnly });
    Layout layout;
    layout.inputBuses.add (c.input());
    layout.outputBuses.add (c.output());
    EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.what;
}

using Set = juce::AudioChannelSet;

// Without stereo-only, mono and stereo are accepted only when input matches output, and disabled
// or 5.1 sets are refused. With it, mono is refused as well.
INSTANTIATE_TEST_SUITE_P (
    Table, Layouts,
    ::testing::Values (LayoutCase { "stereo", &Set::stereo, &Set::stereo, false, true },
                       LayoutCase { "mono", &Set::mono, &Set::mono, false, true },
                       LayoutCase { "mono to stereo", &Set::mono, &Set::stereo, false, false },
                       LayoutCase { "stereo to mono", &Set::stereo, &Set::mono, false, false },
                       LayoutCase { "disabled", &Set::disabled, &Set::disabled, false, false },
                       LayoutCase { "5.1", &Set::create5point1, &Set::create5point1, false, false },
                       LayoutCase { "stereo only: stereo", &Set::stereo, &Set::stereo, true, true },
                       LayoutCase { "stereo only: mono", &Set::mono, &Set::mono, true, false }));

TEST (ProcessorSeenByHost, ParametersInLayoutOrderWithBypassLastServingAsHostBypass)
{
    TestProcessor processor;
    juce::StringArray ids;
    // Every parameter is cast to the ID-carrying type; a null here would crash, so each parameter
    // the processor lists must have an ID.
    for (auto* parameter : processor.getParameters())
        ids.add (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID);

    // The order follows the layout, with bypass appended last.
    EXPECT_EQ (ids.joinIntoString (","), "gain,time,cutoff,mix,ratio,enabled,bypass");

    // The host bypass is the same object as the last listed parameter. It is off by default, has
    // version hint 1 and can be automated.
    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (processor.getBypassParameter());
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass, processor.getParameters().getLast());
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_FALSE (bypass->get());
    EXPECT_EQ (bypass->getVersionHint(), 1);
    EXPECT_TRUE (bypass->isAutomatable());
}

TEST (ProcessorSeenByHost, AnswersTheHostsQueries)
{
    TestProcessor processor;
    EXPECT_EQ (processor.getName(), "KoTestPlugin");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // There is one program: selecting program 3 and renaming program 0 are both ignored, and its
    // name stays the plugin's name.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "KoTestPlugin");

    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getPluginInfo().version, "1.0.0");
}

} // namespace
