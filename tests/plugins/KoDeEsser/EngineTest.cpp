// What every engine owes its host: the same output for mono and for stereo with identical
// channels, whatever the block size; recovery from a NaN or infinite burst; bypass reaching the
// dry signal; meters taken before the bypass crossfade; the gain-reduction pair; no latency.

#include "DeEsserUnderTest.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace ko::tests::deesser;

/** Settings under which the programme material is reduced by several dB during its bursts. */
void deEss (DeEsserUnderTest& rig)
{
    rig.set ("freq", 5200.0f);
    rig.set ("threshold", -34.0f);
    rig.set ("range", 14.0f);
}

TEST (KoDeEsserEngine, ReportsNoLatency)
{
    for (const double rate : { 44100.0, 48000.0, 192000.0 })
    {
        DeEsserUnderTest rig (rate);
        rig.prepare();
        EXPECT_EQ (rig.processor.getLatencySamples(), 0);
    }
}

TEST (KoDeEsserEngine, MonoEqualsStereoWithIdenticalChannels)
{
    for (const bool listen : { false, true })
    {
        DeEsserUnderTest mono (48000.0, 512, true), stereo (48000.0, 512, false);

        for (auto* rig : { &mono, &stereo })
        {
            deEss (*rig);
            rig->prepare();
            rig->set ("listen", listen ? 1.0f : 0.0f); // the fade runs during the first blocks
        }

        const auto material = programme (1, 24000, 48000.0);
        juce::AudioBuffer<float> monoBuffer (material), stereoBuffer (2, material.getNumSamples());
        stereoBuffer.copyFrom (0, 0, material, 0, 0, material.getNumSamples());
        stereoBuffer.copyFrom (1, 0, material, 0, 0, material.getNumSamples());

        mono.run (monoBuffer, 100);
        stereo.run (stereoBuffer, 100);

        for (int i = 0; i < material.getNumSamples(); ++i)
        {
            ASSERT_EQ (monoBuffer.getSample (0, i), stereoBuffer.getSample (0, i)) << i;
            ASSERT_EQ (stereoBuffer.getSample (1, i), stereoBuffer.getSample (0, i)) << i;
        }

        EXPECT_LT (stereo.processor.minGainDb[1].load(), -3.0f);
        EXPECT_EQ (mono.processor.minGainDb[1].load(), stereo.processor.minGainDb[1].load());
    }
}

class KoDeEsserBlockSizes : public ::testing::TestWithParam<double>
{
};

TEST_P (KoDeEsserBlockSizes, OutputDoesNotDependOnTheHostsBlockSize)
{
    const double rate = GetParam();
    const auto material = programme (2, static_cast<int> (0.25 * rate), rate);
    const int length = material.getNumSamples();

    auto processedIn = [&] (int blockSize, int preparedSize)
    {
        DeEsserUnderTest rig (rate, preparedSize);
        deEss (rig);
        rig.prepare();
        rig.set ("listen", 1.0f);
        juce::AudioBuffer<float> buffer (material);
        rig.run (buffer, blockSize);
        return std::make_pair (buffer, rig.processor.minGainDb[1].load());
    };

    const auto whole = processedIn (length, length);
    EXPECT_LT (whole.second, -3.0f);

    for (const int blockSize : { 1, 7, 64, 512, 2000 })
    {
        SCOPED_TRACE (blockSize);
        const auto blocks = processedIn (blockSize, 512); // 2000 reaches the processor in slices
        EXPECT_EQ (blocks.second, whole.second);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (blocks.first.getSample (ch, i), whole.first.getSample (ch, i)) << ch << " " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, KoDeEsserBlockSizes, ::testing::Values (22050.0, 44100.0, 96000.0, 192000.0));

struct BurstCase
{
    const char* name;
    float value;
};

class KoDeEsserBurst : public ::testing::TestWithParam<BurstCase>
{
};

// A burst inside block 15 (samples 1000..1015, block size 64) poisons that block; from the next
// block (sample 1024) on every output is finite, and once the envelopes have settled (the gain
// may have to recover from the full range with the 60 ms release) the output is that of a
// processor that never saw the burst.
TEST_P (KoDeEsserBurst, RecoversWithinOneBlockAfterTheBurst)
{
    const int length = 72000;
    const auto clean = programme (2, length, 48000.0);
    juce::AudioBuffer<float> burst (clean), reference (clean);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 1000; i < 1016; ++i)
            burst.setSample (ch, i, GetParam().value);

    DeEsserUnderTest poisoned (48000.0, 64), fresh (48000.0, 64);

    for (auto* rig : { &poisoned, &fresh })
    {
        deEss (*rig);
        rig->prepare();
    }

    poisoned.run (burst);
    fresh.run (reference);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 1024; i < length; ++i)
            ASSERT_TRUE (std::isfinite (burst.getSample (ch, i))) << ch << " " << i;

        for (int i = 48000; i < length; ++i)
            ASSERT_NEAR (burst.getSample (ch, i), reference.getSample (ch, i), 1.0e-5f) << ch << " " << i;
    }

    ko::tests::expectLevelsFollowWithin100Ms (burst, 1024, reference, 1024, 48000.0, 0.1);

    EXPECT_TRUE (std::isfinite (poisoned.processor.minGainDb[0].load()));
    EXPECT_TRUE (std::isfinite (poisoned.processor.minGainDb[1].load()));
}

INSTANTIATE_TEST_SUITE_P (Values, KoDeEsserBurst,
                          ::testing::Values (BurstCase { "NaN", std::numeric_limits<float>::quiet_NaN() },
                                             BurstCase { "PlusInf", std::numeric_limits<float>::infinity() },
                                             BurstCase { "MinusInf", -std::numeric_limits<float>::infinity() }),
                          [] (const auto& test) { return std::string (test.param.name); });

TEST (KoDeEsserEngine, BypassReachesTheDrySignalAfter30msAndMetersShowTheProcessedSignal)
{
    // Listening to the high band of a low tone: the processed signal is nearly silent, the dry
    // signal is not, so the two meters tell them apart.
    DeEsserUnderTest rig (48000.0, 64);
    rig.set ("listen", 1.0f);
    rig.prepare();

    const auto input = tone (2, 9600, 300.0, 48000.0, 0.5);
    juce::AudioBuffer<float> buffer (input);
    rig.runRange (buffer, 0, 3200);
    EXPECT_LT (buffer.getMagnitude (1600, 1600), 1.0e-3f); // once the tone's onset has passed

    rig.setBypass (true);
    rig.runRange (buffer, 3200, 6400);

    // 1440 samples of crossfade, then the dry input sample for sample.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 3200 + 1440; i < 9600; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << i;

    EXPECT_NEAR (buffer.getSample (0, 3200 + 720), 0.5f * input.getSample (0, 3200 + 720), 2.0e-3f);

    auto& processor = rig.processor;

    for (int ch = 0; ch < 2; ++ch)
    {
        processor.inputMeter.peak[ch].exchange (0.0f);
        processor.outputMeter.peak[ch].exchange (0.0f);
    }

    juce::AudioBuffer<float> more (input);
    rig.runRange (more, 0, 960);
    EXPECT_NEAR (more.getMagnitude (0, 0, 960), 0.5f, 1.0e-3f);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR (processor.inputMeter.peak[ch].load(), 0.5f, 1.0e-3f);
        EXPECT_LT (processor.outputMeter.peak[ch].load(), 1.0e-3f);
    }
}

TEST (KoDeEsserEngine, MetersReadTheInputAndTheProcessedOutput)
{
    DeEsserUnderTest rig;
    rig.set ("freq", 2000.0f);
    rig.set ("threshold", -40.0f);
    rig.set ("range", 12.0f);
    rig.prepare();

    // A loud sibilant tone: the output is 12 dB down once the gain has settled.
    auto buffer = quadratureTone (24000, sibilantHz, 48000.0, 0.8);
    rig.runRange (buffer, 0, 19200);

    auto& processor = rig.processor;

    for (int ch = 0; ch < 2; ++ch)
    {
        processor.inputMeter.peak[ch].exchange (0.0f);
        processor.inputMeter.rms[ch].exchange (0.0f);
        processor.outputMeter.peak[ch].exchange (0.0f);
        processor.outputMeter.rms[ch].exchange (0.0f);
    }

    rig.runRange (buffer, 19200, 4800);

    // The output: the high band 12 dB down plus the untouched low band.
    const ButterworthSections sections (sibilantHz, 2000.0, 48000.0);
    const double outputGain = std::abs (std::pow (10.0, -12.0 / 20.0) * sections.highBand() + sections.lowBand());

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR (processor.inputMeter.peak[ch].load(), 0.8f, 1.0e-3f);
        EXPECT_NEAR (processor.inputMeter.rms[ch].load(), 0.8f / std::sqrt (2.0f), 2.0e-3f);
        EXPECT_NEAR (processor.outputMeter.rms[ch].load(), 0.8 / std::sqrt (2.0) * outputGain, 1.0e-3);
    }

    EXPECT_FALSE (processor.outputMeter.clip.load());
}

// [0] is what the meter takes by exchanging it with 0; [1] keeps the lowest gain until the meter
// resets it. Both are only ever lowered by the processor.
TEST (KoDeEsserEngine, GainReductionPairKeepsTheLowestGainUntilTaken)
{
    DeEsserUnderTest rig;
    rig.set ("freq", 2000.0f);
    rig.set ("threshold", -40.0f);
    rig.set ("range", 24.0f);
    rig.prepare();

    auto& pair = rig.processor.minGainDb;
    EXPECT_EQ (pair[0].load(), 0.0f);
    EXPECT_EQ (pair[1].load(), 0.0f);

    // 10 dB over the threshold: -9 dB.
    const double amplitude = std::pow (10.0, -30.0 / 20.0) * std::sqrt (2.0) /
                             std::abs (ButterworthSections (sibilantHz, 2000.0, 48000.0).highBand());
    auto loud = quadratureTone (24000, sibilantHz, 48000.0, amplitude);
    rig.run (loud);
    EXPECT_NEAR (pair[0].load(), -9.0f, 2.0e-3f);
    EXPECT_EQ (pair[1].load(), pair[0].load());

    // The editor takes [0] and the user resets [1]; the gain then recovers in silence.
    pair[0].exchange (0.0f);
    pair[1].store (0.0f);
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    rig.run (silence);
    const float firstSecond = pair[0].exchange (0.0f);
    EXPECT_LT (firstSecond, -8.5f); // the lowest gain of that second is its first one
    EXPECT_EQ (pair[1].load(), firstSecond);

    silence.clear();
    rig.run (silence);
    const float secondSecond = pair[0].load();
    EXPECT_GT (secondSecond, -0.1f);
    EXPECT_LE (secondSecond, 0.0f);
    EXPECT_EQ (pair[1].load(), firstSecond);
}

TEST (KoDeEsserEngine, PrepareKeepsMetersAndTheGainReductionPair)
{
    DeEsserUnderTest rig;
    rig.prepare();
    rig.processor.minGainDb[0].store (-6.5f);
    rig.processor.minGainDb[1].store (-7.0f);
    rig.processor.inputMeter.peak[0].store (0.25f);
    rig.prepare();
    EXPECT_EQ (rig.processor.minGainDb[0].load(), -6.5f);
    EXPECT_EQ (rig.processor.minGainDb[1].load(), -7.0f);
    EXPECT_EQ (rig.processor.inputMeter.peak[0].load(), 0.25f);
}

} // namespace
