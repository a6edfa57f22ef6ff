// The detector high-pass with its 10 ms blend, against a model written from its description:
// a high-pass at the clamped frequency (q 0.707) that starts from rest when switched on, and a
// detector input x + (h - x) * blend whose blend steps by 1 / (0.01 * rate) per sample.

#include "core/dsp/DetectorHighPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
using ko::core::DetectorHighPass;
using ko::core::StateVariableFilter;

// Compares bit patterns, so a NaN matches a NaN with the same bits and -0.0 differs from +0.0,
// which == would not tell apart.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Uniform noise in [-1, 1) from a fixed seed, so the block and the model see identical samples on
// every run.
std::vector<float> noise (int numSamples, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> samples (static_cast<std::size_t> (numSamples));

    for (auto& s : samples)
        s = dist (rng);

    return samples;
}

/** The detector input sample by sample, kept apart from the block: its own filter, on flag and
    blend. */
struct Model
{
    // step is the blend change per sample, 1 / (0.01 * rate): at 48 kHz it is 1/480, so a full
    // fade takes 480 samples, or 10 ms.
    Model (double sampleRate, float frequencyHz)
        : step (static_cast<float> (1.0 / (0.01 * sampleRate)))
    {
        filter.prepare (sampleRate, 2);
        design (frequencyHz);
        // Prepared above 20.05 Hz the blend starts full; at or below that it starts at 0. Either
        // way there is no fade at first.
        blend = frequencyHz > 20.05f ? 1.0f : 0.0f;
    }

    void design (float frequencyHz)
    {
        // Frequencies under 5 Hz are raised to 5 Hz, and the cutoff is capped at 0.49 of the rate,
        // so 2000 Hz at 4 kHz becomes 1960 Hz.
        const float cutoff =
            frequencyHz < 5.0f ? 5.0f : std::min (static_cast<float> (0.49 * filter.sampleRate), frequencyHz);
        filter.type = StateVariableFilter::Type::HighPass;
        filter.cutoffHz = cutoff;
        filter.q = 0.707f;
        filter.gainDb = 0.0f;
        filter.updateCoefficients();
    }

    void beginBlock (float frequencyHz)
    {
        // Switching on from off clears the states, so the filter starts from rest. Retuning while
        // already on keeps them.
        if (frequencyHz > 20.05f)
        {
            if (!on)
                filter.reset();

            design (frequencyHz);
        }

        // Switching off leaves the tuning and the states as they were; only the blend's target
        // changes.
        on = frequencyHz > 20.05f;
    }

    /** One stereo sample; returns the left and right detector input. */
    std::pair<float, float> process (float x, float y, bool stereo)
    {
        const float target = on ? 1.0f : 0.0f;

        // The blend moves one step toward its target per sample and is clamped there, so it never
        // passes 0 or 1.
        if (target > blend)
            blend = std::min (blend + step, target);
        else if (target < blend)
            blend = std::max (blend - step, target);

        // At blend 0 the input passes straight through and the filter is not run, so its states
        // stand still.
        if (!(blend > 0.0f))
            return { x, stereo ? y : x };

        const float fx = filter.processSample (0, x);
        // In mono the left filtered value serves both sides, and filter channel 1 is never run.
        const float fy = stereo ? filter.processSample (1, y) : fx;
        const float yy = stereo ? y : x;
        // A crossfade between the dry input and the filtered one: x + (h - x) * blend.
        return { x + (fx - x) * blend, yy + (fy - yy) * blend };
    }

    StateVariableFilter filter;
    float step;
    float blend = 0.0f;
    bool on = false;
};

/** Runs the block and the model over the same input, in stretches of chunk samples, and checks
    every detector input sample and the filter states bit for bit. */
void expectSameAsModel (DetectorHighPass& block, Model& model, const std::vector<float>& left,
                        const std::vector<float>* right, int chunk)
{
    const int total = static_cast<int> (left.size());
    std::vector<float> detectorLeft (static_cast<std::size_t> (chunk)),
        detectorRight (static_cast<std::size_t> (chunk));

    // Chunked processing checks that the blend and the filter carry across block boundaries
    // exactly as the per-sample model does.
    for (int start = 0; start < total; start += chunk)
    {
        const int n = std::min (chunk, total - start);
        // process returns pointers to the samples the detector hears; when nothing is filtered,
        // the tests below show these are the input buffers themselves.
        const auto heard = block.process (left.data() + start, right != nullptr ? right->data() + start : nullptr,
                                          detectorLeft.data(), detectorRight.data(), n);

        for (int i = 0; i < n; ++i)
        {
            const auto index = static_cast<std::size_t> (start + i);
            const auto expected =
                model.process (left[index], right != nullptr ? (*right)[index] : left[index], right != nullptr);
            ASSERT_TRUE (sameBits (heard.left[i], expected.first)) << "left sample " << start + i;
            ASSERT_TRUE (sameBits (heard.right[i], expected.second)) << "right sample " << start + i;
        }
    }

    // The filter ran exactly where the model's did.
    for (std::size_t c = 0; c < 2; ++c)
    {
        // Matching states on both channels shows the filter ran on exactly the samples the model's
        // did.
        EXPECT_TRUE (sameBits (block.filter.state[c].ic1eq, model.filter.state[c].ic1eq)) << "channel " << c;
        EXPECT_TRUE (sameBits (block.filter.state[c].ic2eq, model.filter.state[c].ic2eq)) << "channel " << c;
    }
}

TEST (DetectorHighPass, PrepareTunesAHighPassAndSetsTheBlendAtOnce)
{
    struct Case
    {
        double sampleRate;
        float frequencyHz;
        float cutoffHz;
        float blend;
    };

    // 20 and 20.05 Hz stay off with blend 0, because the switch needs strictly more than 20.05 Hz.
    // 2000 Hz at 4 kHz is capped to 1960 Hz, and 0 Hz is raised to 5 Hz.
    for (const auto& c : { Case { 48000.0, 20.0f, 20.0f, 0.0f }, Case { 48000.0, 20.05f, 20.05f, 0.0f },
                           Case { 48000.0, 20.1f, 20.1f, 1.0f }, Case { 44100.0, 2000.0f, 2000.0f, 1.0f },
                           Case { 4000.0, 2000.0f, 1960.0f, 1.0f }, Case { 48000.0, 0.0f, 5.0f, 0.0f } })
    {
        DetectorHighPass highPass;
        // Three dirty channel states; prepare must resize them to two and zero both.
        highPass.filter.state.assign (3, { 0.5f, -0.5f });
        highPass.prepare (c.sampleRate, c.frequencyHz);

        EXPECT_EQ (highPass.filter.sampleRate, c.sampleRate);
        EXPECT_EQ (highPass.filter.type, StateVariableFilter::Type::HighPass);
        EXPECT_EQ (highPass.filter.cutoffHz, c.cutoffHz);
        EXPECT_EQ (highPass.filter.q, 0.707f);
        EXPECT_EQ (highPass.filter.gainDb, 0.0f);
        ASSERT_EQ (highPass.filter.state.size(), 2u);

        for (const auto& s : highPass.filter.state)
        {
            EXPECT_EQ (s.ic1eq, 0.0f);
            EXPECT_EQ (s.ic2eq, 0.0f);
        }

        // prepare sets the blend but not the on flag, which stays false until beginBlock switches
        // it on.
        EXPECT_FALSE (highPass.isOn());
        EXPECT_EQ (highPass.getBlend(), c.blend) << c.frequencyHz;
    }
}

TEST (DetectorHighPass, OffAndFadedOutHandsBackTheInputAndLeavesTheFilterAlone)
{
    DetectorHighPass highPass;
    highPass.prepare (48000.0, 20.0f);
    highPass.beginBlock (20.0f);
    // Prepared and begun at 20 Hz, the filter is off with blend 0. This marked state would show
    // any filter run.
    highPass.filter.state[0] = { 0.25f, -0.125f };

    const auto left = noise (64, 1), right = noise (64, 2);
    // Detector buffers pre-filled with 7 show that they are not written either.
    std::vector<float> detectorLeft (64, 7.0f), detectorRight (64, 7.0f);

    const auto stereo = highPass.process (left.data(), right.data(), detectorLeft.data(), detectorRight.data(), 64);
    EXPECT_EQ (stereo.left, left.data());
    EXPECT_EQ (stereo.right, right.data());

    // In mono, the right pointer handed back is the left input.
    const auto mono = highPass.process (left.data(), nullptr, detectorLeft.data(), detectorRight.data(), 64);
    EXPECT_EQ (mono.left, left.data());
    EXPECT_EQ (mono.right, left.data());

    EXPECT_EQ (detectorLeft, std::vector<float> (64, 7.0f));
    EXPECT_EQ (detectorRight, std::vector<float> (64, 7.0f));
    EXPECT_EQ (highPass.filter.state[0].ic1eq, 0.25f);
    EXPECT_EQ (highPass.filter.state[0].ic2eq, -0.125f);
}

TEST (DetectorHighPass, SwitchingOnStartsFromRestAndRetuningKeepsTheStates)
{
    DetectorHighPass highPass;
    highPass.prepare (48000.0, 20.0f);
    // Marked states that switching on must clear.
    highPass.filter.state[0] = { 0.25f, -0.125f };
    highPass.filter.state[1] = { -0.5f, 0.75f };

    highPass.beginBlock (500.0f);
    EXPECT_TRUE (highPass.isOn());
    EXPECT_EQ (highPass.filter.cutoffHz, 500.0f);

    for (const auto& s : highPass.filter.state)
    {
        EXPECT_EQ (s.ic1eq, 0.0f);
        EXPECT_EQ (s.ic2eq, 0.0f);
    }

    // While on, a new frequency retunes without a reset.
    highPass.filter.state[1] = { -0.5f, 0.75f };
    highPass.beginBlock (800.0f);
    EXPECT_EQ (highPass.filter.cutoffHz, 800.0f);
    EXPECT_EQ (highPass.filter.state[1].ic1eq, -0.5f);

    // Switched off, it keeps its tuning and its states.
    highPass.beginBlock (20.0f);
    EXPECT_FALSE (highPass.isOn());
    EXPECT_EQ (highPass.filter.cutoffHz, 800.0f);
    EXPECT_EQ (highPass.filter.state[1].ic2eq, 0.75f);

    // Switched on again, it starts from rest once more.
    highPass.beginBlock (300.0f);
    EXPECT_EQ (highPass.filter.state[1].ic1eq, 0.0f);
    EXPECT_EQ (highPass.filter.state[1].ic2eq, 0.0f);
}

TEST (DetectorHighPass, BlendsInOver10MsAndMatchesTheModel)
{
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (const int chunk : { 1, 7, 256 })
        {
            DetectorHighPass highPass;
            highPass.prepare (sampleRate, 20.0f);
            Model model (sampleRate, 20.0f);
            highPass.beginBlock (500.0f);
            model.beginBlock (500.0f);

            // 10 ms of fading, then settled: the blend crosses 0..1 in 0.01 * rate steps.
            const auto fadeSamples = static_cast<int> (std::lround (0.01 * sampleRate));
            // Stopping two samples short of the fade leaves the blend just under 1, and the next
            // 1000 samples complete it.
            const auto left = noise (fadeSamples - 2, 3), right = noise (fadeSamples - 2, 4);
            expectSameAsModel (highPass, model, left, &right, chunk);
            EXPECT_GT (highPass.getBlend(), 0.99f);
            EXPECT_LT (highPass.getBlend(), 1.0f);

            const auto more = noise (1000, 5), moreRight = noise (1000, 6);
            expectSameAsModel (highPass, model, more, &moreRight, chunk);
            EXPECT_EQ (highPass.getBlend(), 1.0f);
        }
}

TEST (DetectorHighPass, BlendsOutOver10MsAndThenTheFilterStandsStill)
{
    for (const int chunk : { 1, 100, 256 })
    {
        DetectorHighPass highPass;
        highPass.prepare (48000.0, 500.0f);
        Model model (48000.0, 500.0f);
        highPass.beginBlock (500.0f);
        model.beginBlock (500.0f);

        const auto settle = noise (2000, 7), settleRight = noise (2000, 8);
        expectSameAsModel (highPass, model, settle, &settleRight, chunk);

        // Switched off: the filter keeps running on its last tuning while the blend falls.
        highPass.beginBlock (20.0f);
        model.beginBlock (20.0f);
        const auto fade = noise (400, 9), fadeRight = noise (400, 10);
        // A copy of the states shows the filter still runs during the fade-out.
        const auto before = highPass.filter.state;
        expectSameAsModel (highPass, model, fade, &fadeRight, chunk);
        // 400 of the 480 fade samples have passed, so the blend is not yet at 0.
        EXPECT_GT (highPass.getBlend(), 0.0f);
        EXPECT_NE (highPass.filter.state[0].ic1eq, before[0].ic1eq);

        const auto rest = noise (600, 11), restRight = noise (600, 12);
        // 600 more samples carry the fade past its 480 samples, so the blend settles at exactly 0.
        expectSameAsModel (highPass, model, rest, &restRight, chunk);
        EXPECT_EQ (highPass.getBlend(), 0.0f);

        // At a blend of 0 the filter does not run: its states stand still, the input is heard as it is.
        const auto standing = highPass.filter.state;
        std::vector<float> detectorLeft (300), detectorRight (300);
        const auto later = noise (300, 13), laterRight = noise (300, 14);
        const auto heard =
            highPass.process (later.data(), laterRight.data(), detectorLeft.data(), detectorRight.data(), 300);
        EXPECT_EQ (heard.left, later.data());
        EXPECT_EQ (heard.right, laterRight.data());

        for (std::size_t c = 0; c < 2; ++c)
        {
            EXPECT_EQ (highPass.filter.state[c].ic1eq, standing[c].ic1eq);
            EXPECT_EQ (highPass.filter.state[c].ic2eq, standing[c].ic2eq);
        }
    }
}

TEST (DetectorHighPass, MonoHearsTheLeftOnBothSidesAndLeavesChannel1Alone)
{
    for (const float frequencyHz : { 20.0f, 150.0f })
    {
        DetectorHighPass highPass;
        highPass.prepare (48000.0, frequencyHz);
        Model model (48000.0, frequencyHz);
        // The same marked channel-1 state goes into both; mono runs never run channel 1.
        highPass.filter.state[1] = { 0.375f, -0.25f };
        model.filter.state[1] = { 0.375f, -0.25f };

        // Settled, then fading in (or out), then settled again.
        for (const float next : { frequencyHz, frequencyHz > 20.05f ? 20.0f : 150.0f, frequencyHz })
        {
            highPass.beginBlock (next);
            model.beginBlock (next);
            const auto input = noise (700, 15);
            expectSameAsModel (highPass, model, input, nullptr, 64);
        }

        // In both runs some beginBlock switches on from off, since prepare leaves the flag off.
        // That clears channel 1 too, even though mono never runs it.
        EXPECT_EQ (highPass.filter.state[1].ic1eq, 0.0f) << "switching on clears both channels";

        std::vector<float> detectorLeft (8), detectorRight (8, 9.0f);
        const auto input = noise (8, 16);
        // Marked again after the clear, to show that a mono process leaves channel 1 alone.
        highPass.filter.state[1] = { 0.375f, -0.25f };
        const auto heard = highPass.process (input.data(), nullptr, detectorLeft.data(), detectorRight.data(), 8);
        EXPECT_EQ (heard.right, heard.left);
        EXPECT_EQ (detectorRight, std::vector<float> (8, 9.0f));
        EXPECT_EQ (highPass.filter.state[1].ic1eq, 0.375f);
    }
}

TEST (DetectorHighPass, ResetIfNonFiniteClearsAFilterANonFiniteSampleReached)
{
    DetectorHighPass highPass;
    highPass.prepare (48000.0, 200.0f);
    highPass.beginBlock (200.0f);

    std::vector<float> input (16, 0.5f), detectorLeft (16), detectorRight (16);
    input[3] = std::numeric_limits<float>::quiet_NaN();
    // Prepared and begun at 200 Hz, the filter is on with blend 1, so the NaN at sample 3 runs
    // through it on both sides.
    highPass.process (input.data(), input.data(), detectorLeft.data(), detectorRight.data(), 16);

    // Returns true after zeroing the states the NaN reached, on every channel.
    EXPECT_TRUE (highPass.resetIfNonFinite());
    for (const auto& s : highPass.filter.state)
    {
        EXPECT_EQ (s.ic1eq, 0.0f);
        EXPECT_EQ (s.ic2eq, 0.0f);
    }
    // Nothing non-finite is left, so a second call returns false.
    EXPECT_FALSE (highPass.resetIfNonFinite());
}

} // namespace
