/*
 * Runs a realistic dynamics-plus-equaliser chain built from the core blocks and injects a burst of
 * NaN or infinity. When the owner calls each block's resetIfNonFinite before every block, the
 * output must be finite and audible from the next block on, and must match the clean run about a
 * second later. Three chains run side by side on the same input: one that recovers, one stuck with
 * no checks, and a checked reference that never sees the burst. Before the burst, the checked and
 * unchecked chains must agree bit for bit, so the checks change nothing on finite data.
 */
#include "core/dsp/Ballistics.h"
#include "core/dsp/GainComputer.h"
#include "core/dsp/LevelDetector.h"
#include "core/dsp/StateVariableFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using namespace ko::core;

constexpr double sampleRate = 48000.0;
// At 48 kHz a 256-sample block lasts about 5.3 ms, so 190 blocks after the burst span about one
// second.
constexpr int blockSize = 256;

/** A dynamics processor and an equaliser in a row, built the way the plug-ins use the blocks:
    a high-passed, stereo-linked detector path with peak and RMS followers and a static curve,
    fast and slow gain envelopes blended by the crest factor, the gain applied to the input, and a
    bell and a high shelf on the result. With `recover` set, the owner checks each block's states
    once before its sample loop, as the plug-ins do. */
struct Chain
{
    // High-passes only the detector's input; the gain is applied to the unfiltered input samples.
    StateVariableFilter sidechain;
    LevelDetector peakDetector;
    LevelDetector rmsDetector;
    GainComputer curve;
    Ballistics fastEnvelope;
    Ballistics slowEnvelope;
    StateVariableFilter bell;
    StateVariableFilter shelf;
    // When set, process checks all seven stateful blocks once per block; resets accumulates how
    // many of them reported a non-finite state.
    bool recover = false;
    int resets = 0;

    void prepare()
    {
        sidechain.prepare (sampleRate, 2);
        sidechain.type = StateVariableFilter::Type::HighPass;
        sidechain.cutoffHz = 80.0f;
        sidechain.q = 0.707f;
        sidechain.updateCoefficients();

        // The peak detector is fast and the RMS detector slower, so their ratio, the crest factor,
        // rises on transients.
        setUpDetector (peakDetector, false, 0.5f, 50.0f);
        setUpDetector (rmsDetector, true, 5.0f, 200.0f);

        curve.thresholdDb = -24.0f;
        curve.ratio = 4.0f;
        curve.kneeDb = 6.0f;

        // Unlike the detectors, these envelopes have attackWhenFalling set. They follow a gain in
        // dB that moves downwards as gain reduction deepens.
        setUpEnvelope (fastEnvelope, 5.0f, 50.0f);
        setUpEnvelope (slowEnvelope, 5.0f, 300.0f);

        bell.prepare (sampleRate, 2);
        bell.type = StateVariableFilter::Type::Bell;
        bell.cutoffHz = 1200.0f;
        bell.q = 0.7f;
        bell.gainDb = 4.0f;
        bell.updateCoefficients();

        shelf.prepare (sampleRate, 2);
        shelf.type = StateVariableFilter::Type::HighShelf;
        shelf.cutoffHz = 8000.0f;
        shelf.q = 0.7f;
        shelf.gainDb = -3.0f;
        shelf.updateCoefficients();
    }

    // Sets every field and then computes coefficients once, leaving the detector at state 0.
    static void setUpDetector (LevelDetector& d, bool rms, float attackMs, float releaseMs)
    {
        d.rms = rms;
        d.envelope.sampleRate = sampleRate;
        d.envelope.attackWhenFalling = false;
        d.envelope.attackMs = attackMs;
        d.envelope.releaseMs = releaseMs;
        d.envelope.updateCoefficients();
        d.envelope.state = 0.0f;
    }

    static void setUpEnvelope (Ballistics& b, float attackMs, float releaseMs)
    {
        b.sampleRate = sampleRate;
        b.attackWhenFalling = true;
        b.attackMs = attackMs;
        b.releaseMs = releaseMs;
        b.updateCoefficients();
        b.state = 0.0f;
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        if (recover)
        {
            // Every call, not just the first that finds something: || would skip the rest.
            const bool any[] = { sidechain.resetIfNonFinite(),    peakDetector.resetIfNonFinite(),
                                 rmsDetector.resetIfNonFinite(),  fastEnvelope.resetIfNonFinite(),
                                 slowEnvelope.resetIfNonFinite(), bell.resetIfNonFinite(),
                                 shelf.resetIfNonFinite() };
            // Each true is one block whose state was found non-finite and zeroed. A positive total
            // shows the checks fired.
            resets += static_cast<int> (std::count (std::begin (any), std::end (any), true));
        }

        // inputBlock always builds two channels, and only channels 0 and 1 are touched.
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float xL = left[i];
            const float xR = right[i];
            const float dL = sidechain.processSample (0, xL);
            const float dR = sidechain.processSample (1, xR);

            const float a = std::max (std::abs (dL), std::abs (dR));
            // The level is floored at -120 dB so that zero never reaches log10. For example, 0.5
            // gives about -6 dB. A NaN fails the comparison and also reads -120.
            const float levelDb = a > 0.0f ? std::max (20.0f * std::log10 (a), -120.0f) : -120.0f;
            const float target = curve.gainDb (levelDb);

            const float peak = peakDetector.process (dL, dR);
            const float rms = rmsDetector.process (dL, dR);
            // Maps peak/rms onto 0 to 1: a ratio of 1.5 or less gives 0, and 4.5 or more gives 1.
            // A steady sine's ratio is about 1.41, so it leans on the slow envelope. Flooring rms
            // at 1e-6 keeps silence from dividing by zero.
            const float crest = std::clamp ((peak / std::max (rms, 1.0e-6f) - 1.5f) / 3.0f, 0.0f, 1.0f);

            const float fast = fastEnvelope.process (target);
            const float slow = slowEnvelope.process (target);
            // Blends toward the fast envelope on transients and toward the slow one on steady
            // material.
            const float reductionDb = (1.0f - crest) * slow + crest * fast;
            // -6 dB gives 10^-0.3 ≈ 0.501. At -100 dB or below the gain is 0. A NaN reduction also
            // fails the comparison and gives 0, which is how an unchecked chain can fall silent
            // instead of emitting NaN.
            const float gain = reductionDb > -100.0f ? std::pow (10.0f, reductionDb * 0.05f) : 0.0f;

            left[i] = gain * xL;
            right[i] = gain * xR;
        }

        // The equaliser runs after the gain, a whole channel at a time, bell before shelf.
        for (int c = 0; c < 2; ++c)
        {
            bell.processBlock (c, buffer.getWritePointer (c), buffer.getNumSamples());
            shelf.processBlock (c, buffer.getWritePointer (c), buffer.getNumSamples());
        }
    }
};

// 220 Hz on the left and 330 Hz on the right at amplitude 0.5, with a 3 Hz tremolo scaling between
// 0.2 and 1.0, so the compressor keeps moving. Time comes from the absolute sample index, so
// blocks join without a seam.
float inputAt (int channel, int n)
{
    const double t = n / sampleRate;
    return static_cast<float> (0.5 * std::sin (2.0 * 3.141592653589793 * (220.0 + 110.0 * channel) * t) *
                               (0.6 + 0.4 * std::sin (2.0 * 3.141592653589793 * 3.0 * t)));
}

juce::AudioBuffer<float> inputBlock (int block)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, inputAt (c, block * blockSize + i));
    return buffer;
}

// The value written, which channels receive it, and how many consecutive samples it covers.
struct Burst
{
    const char* name;
    float value;
    bool left;
    bool right;
    int length;
};

void PrintTo (const Burst& b, std::ostream* os)
{
    *os << b.name;
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

class NonFiniteRecovery : public ::testing::TestWithParam<Burst>
{
};

TEST_P (NonFiniteRecovery, ChainRecoversWithinOneBlock)
{
    const auto& burst = GetParam();
    constexpr int burstBlock = 40;
    // 231 blocks in all: 40 clean blocks, the burst block, and 190 after it.
    constexpr int numBlocks = burstBlock + 1 + 190; // about a second after the burst

    Chain recovering, stuck, reference;
    for (auto* chain : { &recovering, &stuck, &reference })
        chain->prepare();
    // Reference runs the checks too, so its zero reset count shows the checks never fire on clean
    // input.
    recovering.recover = true;
    reference.recover = true;

    juce::AudioBuffer<float> lastStuck;

    for (int block = 0; block < numBlocks; ++block)
    {
        auto clean = inputBlock (block);
        // The burst is written into a copy; clean stays untouched for the reference.
        auto hit = clean;

        if (block == burstBlock)
        {
            // The burst starts at sample 100. Even the 100-sample run ends at 199, inside the
            // 256-sample block.
            for (int i = 100; i < 100 + burst.length; ++i)
            {
                if (burst.left)
                    hit.setSample (0, i, burst.value);
                if (burst.right)
                    hit.setSample (1, i, burst.value);
            }
        }

        // Separate copies give both chains identical input without either seeing the other's
        // output.
        auto outRecovering = hit;
        auto outStuck = hit;
        recovering.process (outRecovering);
        stuck.process (outStuck);
        reference.process (clean);

        if (block < burstBlock)
        {
            // Finite input: the checks change nothing, bit for bit.
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ (std::memcmp (outRecovering.getReadPointer (c), outStuck.getReadPointer (c),
                                        blockSize * sizeof (float)),
                           0);
            ASSERT_EQ (recovering.resets, 0);
            continue;
        }

        if (block == burstBlock)
            continue; // the burst's own block is lost

        // From the next block on: finite, audible, and soon the same as if nothing had happened.
        double energy = 0.0, referenceEnergy = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const float y = outRecovering.getSample (c, i);
                ASSERT_TRUE (std::isfinite (y)) << burst.name << " block " << block << " sample " << i;
                energy += static_cast<double> (y) * y;
                referenceEnergy += static_cast<double> (clean.getSample (c, i)) * clean.getSample (c, i);
            }

        // Energy must reach at least half the clean input's. This demands the chain stays audible,
        // not that it matches the reference.
        EXPECT_GT (energy, 0.5 * referenceEnergy) << burst.name << " block " << block << " is too quiet";

        // About a second after the burst, the recovering output must match the clean chain within
        // 1e-4.
        if (block == numBlocks - 1)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    EXPECT_NEAR (outRecovering.getSample (c, i), clean.getSample (c, i), 1.0e-4f) << burst.name;
            // Keeps the stuck chain's final block for the check after the loop.
            lastStuck = outStuck;
        }
    }

    EXPECT_GT (recovering.resets, 0);
    EXPECT_EQ (reference.resets, 0);

    // Without the checks the same burst silences the chain (only the equaliser's tail is left) or
    // leaves it non-finite for good.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
        {
            const float y = lastStuck.getSample (c, i);
            // Either outcome counts as stuck: still non-finite, or silent apart from a tail below
            // 1e-6.
            EXPECT_TRUE (!std::isfinite (y) || std::abs (y) < 1.0e-6f) << burst.name << " recovered without the checks";
        }
}

INSTANTIATE_TEST_SUITE_P (Bursts, NonFiniteRecovery,
                          ::testing::Values (Burst { "one NaN left", nan, true, false, 1 },
                                             Burst { "one +Inf right", inf, false, true, 1 },
                                             Burst { "one -Inf both", -inf, true, true, 1 },
                                             Burst { "NaN run both", nan, true, true, 100 },
                                             Burst { "Inf run left", inf, true, false, 37 }),
                          [] (const auto& testInfo)
                          {
                              // Test names may hold only letters, digits and underscores, so "one
                              // +Inf right" becomes "one__Inf_right".
                              std::string name = testInfo.param.name;
                              for (auto& ch : name)
                                  if (!std::isalnum (static_cast<unsigned char> (ch)))
                                      ch = '_';
                              return name;
                          });

} // namespace
