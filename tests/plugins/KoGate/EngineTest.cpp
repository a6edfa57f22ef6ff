// What every engine guarantees: the same output whatever the host's block size, at any sample
// rate, mono like stereo, recovery from NaN and infinity, a bypass that reaches the dry signal
// after 30 ms, and meters that read before the bypass crossfade.

#include "GateUnderTest.h"

namespace
{
using namespace ko::tests::kogate;

/** Settings that keep the gate busy on programme material. */
void setBusy (GateUnderTest& gate, float scHpf)
{
    gate.set ("threshold", -30.0f);
    gate.set ("attack", 0.5f);
    gate.set ("hold", 20.0f);
    gate.set ("release", 80.0f);
    gate.set ("range", -50.0f);
    gate.set ("scHpf", scHpf);
}

struct BlockCase
{
    const char* name;
    float scHpfAtPrepare;
    float scHpfWhileRunning;
};

void PrintTo (const BlockCase& row, std::ostream* out)
{
    *out << row.name;
}

class KoGateBlockSizes : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P (KoGateBlockSizes, GiveTheSameOutputAsOneBlock)
{
    constexpr double sampleRate = 48000.0;
    const auto input = programme (2, 36000, sampleRate);
    const auto& param = GetParam();

    auto render = [&] (int maximumBlockSize, int blockSize)
    {
        GateUnderTest gate;
        setBusy (gate, param.scHpfAtPrepare);
        gate.prepare (sampleRate, maximumBlockSize);
        gate.set ("scHpf", param.scHpfWhileRunning); // a change fades the high-pass in or out over 10 ms
        auto buffer = copyOf (input);
        gate.run (buffer, blockSize);
        return buffer;
    };

    const auto whole = render (input.getNumSamples(), input.getNumSamples());

    for (const int blockSize : { 1, 7, 64, 512, 1300 })
    {
        SCOPED_TRACE (blockSize);
        const auto blocks = render (512, blockSize); // 1300 arrives in slices of 512
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (firstDifference (blocks.getReadPointer (c), whole.getReadPointer (c), input.getNumSamples()), -1)
                << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P (Detector, KoGateBlockSizes,
                          ::testing::Values (BlockCase { "HighPassOff", 20.0f, 20.0f },
                                             BlockCase { "HighPassOn", 300.0f, 300.0f },
                                             BlockCase { "HighPassFadingIn", 20.0f, 300.0f },
                                             BlockCase { "HighPassFadingOut", 300.0f, 20.0f }),
                          [] (const auto& row) { return std::string (row.param.name); });

struct RateCase
{
    double sampleRate;
    int lookahead;   // round (0.0015 * rate)
    int holdSamples; // round (0.05 * rate)
};

void PrintTo (const RateCase& row, std::ostream* out)
{
    *out << row.sampleRate << "Hz";
}

class KoGateSampleRates : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (KoGateSampleRates, ScaleTheDetectorHoldAndLookahead)
{
    const auto [sampleRate, lookahead, holdSamples] = GetParam();
    GateUnderTest gate;
    gate.set ("threshold", -10.0f);
    gate.set ("range", -40.0f);
    gate.prepare (sampleRate);
    EXPECT_EQ (gate.processor.getLatencySamples(), lookahead);

    constexpr float quiet = 0.001f, loud = 0.5f;
    const int quietLength = static_cast<int> (sampleRate * 0.01);
    const auto input = steps (2, { { quietLength, quiet }, { quietLength, loud }, { 8 * quietLength, quiet } });
    auto output = copyOf (input);
    const auto states = gate.runRecordingStates (output);

    // The detector (attack 0.1 ms) rises from the quiet level; its first level above T opens.
    const double a = formula::coefficient (0.1, sampleRate);
    const double openLevel = std::pow (10.0, gate.value ("threshold") / 20.0);
    int k = 1;
    while (loud - (loud - quiet) * std::pow (a, k) <= openLevel)
        ++k;
    EXPECT_GT (std::abs (loud - (loud - quiet) * std::pow (a, k) - openLevel), 1.0e-3);
    EXPECT_EQ (indexOf (states, GateState::Attack), quietLength + k - 1);

    // The hold lasts 50 ms in samples of this rate.
    const int hold = indexOf (states, GateState::Hold);
    EXPECT_EQ (indexOf (states, GateState::Release, hold) - hold, holdSamples);

    // Closed: the range as a factor on the input delayed by the lookahead.
    const float closed = formula::gain (-40.0f);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (output.getSample (c, lookahead - 1), 0.0f);
        EXPECT_EQ (output.getSample (c, quietLength - 1), closed * input.getSample (c, quietLength - 1 - lookahead));
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, KoGateSampleRates,
                          ::testing::Values (RateCase { 22050.0, 33, 1103 },    // 1102.5 rounds up
                                             RateCase { 44100.0, 66, 2205 },    //
                                             RateCase { 96000.0, 144, 4800 },   //
                                             RateCase { 192000.0, 288, 9600 }), //
                          [] (const auto& row) { return std::to_string (static_cast<int> (row.param.sampleRate)); });

class KoGateChannels : public ::testing::TestWithParam<float>
{
};

TEST_P (KoGateChannels, MonoIsStereoWithIdenticalChannels)
{
    constexpr double sampleRate = 44100.0;
    const auto material = programme (1, 30000, sampleRate);

    GateUnderTest mono, stereo;
    setBusy (mono, GetParam());
    setBusy (stereo, GetParam());
    mono.prepare (sampleRate, 256);
    stereo.prepare (sampleRate, 256);

    auto monoBuffer = copyOf (material);
    juce::AudioBuffer<float> stereoBuffer (2, material.getNumSamples());
    stereoBuffer.copyFrom (0, 0, material, 0, 0, material.getNumSamples());
    stereoBuffer.copyFrom (1, 0, material, 0, 0, material.getNumSamples());

    mono.run (monoBuffer, 256);
    stereo.run (stereoBuffer, 256);

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (
            firstDifference (stereoBuffer.getReadPointer (c), monoBuffer.getReadPointer (0), material.getNumSamples()),
            -1)
            << "channel " << c;
}

TEST_P (KoGateChannels, OnlyTheFirstTwoAreGated)
{
    constexpr double sampleRate = 44100.0;
    const auto material = programme (3, 20000, sampleRate);

    GateUnderTest three, two;
    setBusy (three, GetParam());
    setBusy (two, GetParam());
    three.prepare (sampleRate, 256);
    two.prepare (sampleRate, 256);

    auto threeBuffer = copyOf (material);
    juce::AudioBuffer<float> twoBuffer (2, material.getNumSamples());
    twoBuffer.copyFrom (0, 0, material, 0, 0, material.getNumSamples());
    twoBuffer.copyFrom (1, 0, material, 1, 0, material.getNumSamples());

    three.run (threeBuffer, 256);
    two.run (twoBuffer, 256);

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (
            firstDifference (threeBuffer.getReadPointer (c), twoBuffer.getReadPointer (c), material.getNumSamples()),
            -1);

    EXPECT_EQ (firstDifference (threeBuffer.getReadPointer (2), material.getReadPointer (2), material.getNumSamples()),
               -1);
}

INSTANTIATE_TEST_SUITE_P (HighPass, KoGateChannels, ::testing::Values (20.0f, 500.0f),
                          [] (const auto& row)
                          { return row.param > 20.0f ? std::string ("On") : std::string ("Off"); });

struct BurstCase
{
    const char* name;
    float value;
    float scHpf;
};

void PrintTo (const BurstCase& row, std::ostream* out)
{
    *out << row.name;
}

class KoGateNonFiniteBurst : public ::testing::TestWithParam<BurstCase>
{
};

TEST_P (KoGateNonFiniteBurst, RecoversWithinOneBlock)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    // The burst ends with a block, so the lookahead still holds its last samples when the next
    // block begins.
    constexpr int burstStart = 50 * blockSize + 40, burstLength = 2 * blockSize - 40;
    constexpr int afterBurstBlock = (burstStart + burstLength + blockSize - 1) / blockSize * blockSize;
    const auto& param = GetParam();

    const auto input = programme (2, 48000, sampleRate);
    auto buffer = copyOf (input);
    for (int c = 0; c < 2; ++c)
        for (int i = burstStart; i < burstStart + burstLength; ++i)
            buffer.setSample (c, i, param.value);

    GateUnderTest gate;
    setBusy (gate, param.scHpf);
    gate.prepare (sampleRate, blockSize);
    gate.run (buffer, blockSize);

    // Finite from the first block that starts after the burst.
    for (int c = 0; c < 2; ++c)
        for (int i = afterBurstBlock; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << "channel " << c << " sample " << i;

    // The same as a processor that never saw the burst and starts where it ended: the detector,
    // the state machine and the envelope start afresh, closed, so the outputs agree as soon as
    // the lookahead holds only samples from after the burst.
    GateUnderTest fresh;
    setBusy (fresh, param.scHpf);
    fresh.prepare (sampleRate, blockSize);
    const int remaining = input.getNumSamples() - afterBurstBlock;
    juce::AudioBuffer<float> tail (2, remaining);
    for (int c = 0; c < 2; ++c)
        tail.copyFrom (c, 0, input, c, afterBurstBlock, remaining);
    fresh.run (tail, blockSize);

    ko::tests::expectLevelsFollowWithin100Ms (buffer, afterBurstBlock, tail, 0, sampleRate, 0.1);

    const int settled = 72; // the lookahead at 48 kHz
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (firstDifference (buffer.getReadPointer (c, afterBurstBlock + settled),
                                    tail.getReadPointer (c, settled), remaining - settled),
                   -1)
            << "channel " << c;
}

INSTANTIATE_TEST_SUITE_P (
    Bursts, KoGateNonFiniteBurst,
    ::testing::Values (BurstCase { "NaN", std::numeric_limits<float>::quiet_NaN(), 20.0f },
                       BurstCase { "NaNThroughHighPass", std::numeric_limits<float>::quiet_NaN(), 200.0f },
                       BurstCase { "Infinity", std::numeric_limits<float>::infinity(), 20.0f },
                       BurstCase { "MinusInfinityThroughHighPass", -std::numeric_limits<float>::infinity(), 200.0f }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (KoGateBypass, ReachesTheDelayedDrySignalAfter30MsAndReturnsToTheProcessedOne)
{
    constexpr double sampleRate = 44100.0;
    constexpr int lookahead = 66, ramp = 1323; // floor (0.03 * 44100)
    constexpr int blockSize = 147;
    constexpr int onAt = 20 * blockSize, offAt = 60 * blockSize;
    const auto input = programme (2, 44100, sampleRate);

    // The same gate without bypass: what the processed path gives.
    GateUnderTest plain;
    setBusy (plain, 20.0f);
    plain.prepare (sampleRate, blockSize);
    auto processed = copyOf (input);
    plain.run (processed, blockSize);

    GateUnderTest gate;
    setBusy (gate, 20.0f);
    gate.prepare (sampleRate, blockSize);
    auto buffer = copyOf (input);

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        gate.setBypassed (start >= onAt && start < offAt);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, blockSize);
        juce::MidiBuffer midi;
        gate.processor.processBlock (block, midi);
    }

    for (int c = 0; c < 2; ++c)
    {
        // Before the switch: processed; 30 ms after it: exactly the dry input, delayed like the
        // processed path; 30 ms after switching back: exactly the processed signal again.
        EXPECT_EQ (firstDifference (buffer.getReadPointer (c), processed.getReadPointer (c), onAt), -1);
        EXPECT_EQ (firstDifference (buffer.getReadPointer (c, onAt + ramp),
                                    input.getReadPointer (c, onAt + ramp - lookahead), offAt - onAt - ramp),
                   -1);
        EXPECT_EQ (firstDifference (buffer.getReadPointer (c, offAt + ramp), processed.getReadPointer (c, offAt + ramp),
                                    buffer.getNumSamples() - offAt - ramp),
                   -1);

        // Half-way through the fade, neither.
        const int middle = onAt + ramp / 2;
        EXPECT_NE (
            firstDifference (buffer.getReadPointer (c, middle), input.getReadPointer (c, middle - lookahead), 64), -1);
        EXPECT_NE (firstDifference (buffer.getReadPointer (c, middle), processed.getReadPointer (c, middle), 64), -1);
    }
}

TEST (KoGateMeters, ReadTheInputAndTheProcessedOutputWhileBypassed)
{
    constexpr double sampleRate = 48000.0;
    constexpr int lookahead = 72;
    GateUnderTest gate;
    gate.prepare (sampleRate, 512);
    gate.setBypassed (true);

    // Quiet noise, 14 dB below the -40 dB threshold: the processed signal is the input delayed and
    // attenuated by the -80 dB range, while the bypassed output is the delayed input itself.
    auto input = programme (2, 4096, sampleRate);
    input.applyGain (0.001f);
    auto buffer = copyOf (input);
    gate.run (buffer, 512); // past the 30 ms fade

    for (auto* meter : { &gate.processor.inputMeter, &gate.processor.outputMeter })
        for (auto& peak : meter->peak)
            peak.exchange (0.0f);

    juce::AudioBuffer<float> block (2, 512);
    for (int c = 0; c < 2; ++c)
        block.copyFrom (c, 0, input, c, 0, 512);
    const auto dry = copyOf (block);
    gate.run (block, 512);

    const float factor = formula::gain (-80.0f);
    for (int c = 0; c < 2; ++c)
    {
        float inputPeak = 0.0f, processedPeak = 0.0f;
        for (int i = 0; i < 512; ++i)
        {
            inputPeak = std::max (inputPeak, std::abs (dry.getSample (c, i)));
            const int from = i - lookahead; // from the end of the previous pass
            const float delayed =
                from < 0 ? input.getSample (c, input.getNumSamples() + from) : dry.getSample (c, from);
            processedPeak = std::max (processedPeak, std::abs (factor * delayed));
            ASSERT_EQ (block.getSample (c, i), delayed);
        }

        EXPECT_EQ (gate.processor.inputMeter.peak[c].load(), inputPeak);
        EXPECT_EQ (gate.processor.outputMeter.peak[c].load(), processedPeak);
    }
}

} // namespace
